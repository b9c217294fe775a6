#!/usr/bin/env bash
# The 32-bit run: the i686 test suite (the services, core and controls
# layers and the helper library in one wine32 process, the setup's
# in-process tests in a second), then the i686 TamiloSetup.exe on screen, its first page compared
# pixel by pixel with the x64 build's.
#
# This kernel runs 32-bit x86 code only through the qemu-user emulator, so
# the i386 binfmt entry is enabled for this run only (everything 64-bit calls
# /usr/lib/wine/wine64 directly and is unaffected). The i686 programs run as
# 32-bit programs of the x64 tests' win64 prefix, as the product runs on the
# users' 64-bit Windows: only the programs themselves are emulated, while
# the server and Wine's services, desktop included, are the native 64-bit
# ones. Under emulation every process start still costs about a minute, so
# one persistent server runs every step below.
#
# Usage: scripts/smoke32.sh [--suite-only | --page-only]
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
steps=${1:-all}
exe="$ROOT/build/x86/bin/smoke32_tests.exe"
setup86="$ROOT/dist/x86/TamiloSetup.exe"
setup64="$ROOT/dist/x64/TamiloSetup.exe"
for f in "$exe" "$setup86"; do
  [ -f "$f" ] || { echo "smoke32: $f is missing (make build-x86)" >&2; exit 1; }
done

BINFMT=/proc/sys/fs/binfmt_misc
ENTRY=$BINFMT/qemu-i386
was_enabled=0
enable_i386() {
  [ -e "$BINFMT/register" ] || mount -t binfmt_misc binfmt_misc "$BINFMT"
  if [ ! -e "$ENTRY" ]; then
    # i386 ELF executables, run by the statically linked emulator (flag F:
    # the interpreter is opened now, so it works inside any mount namespace).
    echo ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' \
      > "$BINFMT/register"
  elif head -1 "$ENTRY" | grep -q enabled; then
    was_enabled=1
  fi
  echo 1 > "$ENTRY"
}
restore_i386() {
  [ "$was_enabled" = 1 ] || echo 0 > "$ENTRY" 2>/dev/null || true
}

export QEMU_CPU=max
WINE32=/usr/lib/wine/wine

own_display=0
cleanup() {
  /usr/lib/wine/wineserver64 -k 2>/dev/null || true
  restore_i386
  [ "$own_display" = 1 ] && [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT
enable_i386
[ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1 || own_display=1
ensure_display

started=$(date +%s)
elapsed() { echo $(( $(date +%s) - started )); }

# The prefix, with its font replacements, is the x64 tests' one (made here
# when this runs alone). From here one persistent server runs every program:
# otherwise the server, and Wine's services with it, stop after each program
# and start again for the next; the clean-up stops it.
ensure_prefix64
/usr/lib/wine/wineserver64 -p 2>/dev/null || true

status=0
if [ "$steps" != "--page-only" ]; then
  echo "smoke32: running $(basename "$exe") under wine32 ($(elapsed) s so far)"
  # The suites this run takes by default: those that draw text and
  # pictures control by control, cross into the helper library (theme,
  # skins, attributes, ClearType text), call through the generic call or
  # the delay-load helper with floating-point arguments, load from memory,
  # build windows from descriptions, play window effects, make method
  # thunks and tray records (both differ in layout between the builds), and
  # the wizard's in-process tests, which make every control of the four
  # pages. Fuzzing and mutation tables stay on x64: under emulation they
  # would cost most of the run and test nothing that differs between the two
  # builds; so do the tests whose install job starts another process (the
  # archiver, or the system's shortcut handler that every saved shortcut
  # starts under Wine): a fork of an emulated process whose other threads
  # run is where the emulator was seen to fault, and each start costs a
  # minute. SMOKE32_FILTER=<gtest filter> runs any other choice.
  #
  # The wizard's tests start the engine as the setup does (its theme, font
  # and hint stay for the process), so they run in a second process: the
  # layers' tests expect an engine without a theme, as each x64 test
  # program has. With the server up, the second start costs far less than
  # the first.
  layers='CallRoutine*:DelayLoad*:LoadSystemLibrary*:MemoryModule*'
  layers+=':Fonts*:StringFormats*:FontCoverage*:WithoutTheProductFamilies*:MeasureText*:MeasureCharRange*'
  layers+=':RenderText*:CaptionFit*:LabelLayout*:LabelPaint*:LinkFixture*:ButtonLayout*:CheckButton*'
  layers+=':RadioFixture*:ThunderButton*:ColourFixture*:ImageButton*:ImageListButton*:GroupBox*:ProgressBar*'
  layers+=':ImageBoxPaint*:EditTest*:ListViewDrawing*:ComboBox*:PopupMenuLayout*:CaptionButtons*'
  layers+=':HelperLibrary*:HelperServices*:Theme*:SkinWithTheme*:DrawSkinEntry*:Attributes*:ControlAttributes*'
  layers+=':WindowDescription*:WindowEffect*:TrayAndHotKeys*:ShellLibrary*:CaptionControls*'
  layers+=':AccessibleFacts*:AccessibleObject*:KeyButtons*:AccessibleList*:AccessibleCombo*'
  layers+=':PngDecode*:LoadImageFromBytes*:SurfaceTest*:CompositionTest.AWindowThatPutsPaintsOff*'
  layers+=':Gunzip*:PackedMemoryModule*:WindowFrame.AWindowThatPutsPaintsOff*'
  layers+=':CompositionTest.ARepaintClears*:WindowFrame.ContentIsTheBackgroundColourAndTheShadow*'
  layers+='-MemoryModule.RandomlyDamagedImagesNeverFault:Theme.RandomMutationsNeverCrash'
  layers+=':Theme.DamagedPackagesAreRefused:WindowDescription.MutatedDescriptionsNeverCrash'
  layers+=':PngDecode.RandomlyDamagedFilesNeverFault:PngDecode.RandomImageDataDecodesAsGdiplusDecodesIt'
  # Closing the open list every way costs 20 s of window tear-downs; its
  # logic does not differ between the builds.
  layers+=':ComboBox.TheListClosesWithoutAChoice'
  wizard='Wizard*:WizardWindow*:TextBefore*:Drives*:StorableFolder*:EarlierInstallation*:DefaultFolders*'
  wizard+=':WizardAccessibility*'
  wizard+='-Wizard.TheInstallJobStartsOncePerProcess'
  wizard+=':WizardAccessibility.TheDefaultActionOfQuickInstallStartsTheInstall:WizardAccessibility.KeysAloneWalkThePages'
  if [ -n "${SMOKE32_FILTER:-}" ]; then
    runs=("smoke32:$SMOKE32_FILTER")
  else
    runs=("smoke32:$layers" "smoke32-wizard:$wizard")
  fi
  # One suite in one process; its status, 0 only when the log shows the
  # whole run passing (under emulation a failed expectation can end the
  # process with status 0).
  run_suite() {
    local filter=$1 log=$2 suite
    set +e
    timeout 2400 "$WINE32" "$exe" --gtest_color=no \
      "--gtest_filter=$filter" > "$log" 2>&1
    suite=$?
    set -e
    if [ $suite -eq 0 ] && { ! grep -q '^\[  PASSED  \]' "$log" || grep -qE '^\[  FAILED  \]|: Failure$' "$log"; }; then
      suite=1
    fi
    grep -E '^\[(==========|  PASSED  |  FAILED  |  SKIPPED )\]|Failure|Expected|Which is|Value of' "$log" || true
    return $suite
  }
  for run in "${runs[@]}"; do
    name=${run%%:*}
    log="$ROOT/build/x86/$name.log"
    suite=0
    run_suite "${run#*:}" "$log" || suite=$?
    echo "smoke32: the 32-bit suite finished after $(elapsed) s with status $suite (log: $log)"
    # A process that a signal ended (a segmentation fault of the emulator:
    # seen now and then, in tests that pass on their own) is run once more,
    # whole, and its first log kept; a process that ended by itself with a
    # failure, or ran out of time (124), is not.
    if [ $suite -gt 128 ]; then
      echo "smoke32: the process ended by signal $((suite - 128)) after starting" \
        "$(grep -E '^\[ RUN      \]' "$log" | tail -n 1 | cut -c14-); running it once more"
      mv "$log" "$ROOT/build/x86/$name-signalled.log"
      suite=0
      run_suite "${run#*:}" "$log" || suite=$?
      echo "smoke32: the second run finished after $(elapsed) s with status $suite (log: $log)"
    fi
    [ $suite -eq 0 ] || status=$suite
  done
fi

if [ "$steps" != "--suite-only" ]; then
  out="$ROOT/build/shots"
  mkdir -p "$out"
  geometry=$(xdpyinfo | awk '/dimensions:/{print $2}')
  width=${geometry%x*}
  height=${geometry#*x}
  # The window is centred on the work area: 716 x 500 and its shadow band.
  crop="716x500+$(( (width - 716) / 2 ))+$(( (height - 500) / 2 ))"
  # A light desktop, so that the shadow shows and an empty screen is known.
  convert -size "$geometry" xc:'#d8d8d8' "$out/desktop.png"
  display -window root "$out/desktop.png" >/dev/null 2>&1 &
  painter=$!
  sleep 2
  import -window root -display "$DISPLAY" -crop "$crop" +repage "$out/empty.png"

  # Starts a setup program from a scratch copy (it writes its payload beside
  # itself), waits until two captures a second apart are identical and differ
  # from the empty desktop, saves the page and stops the program.
  capture_first_page() {
    local name=$1 exe=$2 limit=$3
    shift 3
    local run
    run=$(mktemp -d "$ROOT/build/shots/run-$name.XXXXXX")
    cp "$exe" "$run/"
    (cd "$run" && exec "$@" "$run/$(basename "$exe")" >/dev/null 2>&1) &
    local pid=$! found=0 t0
    t0=$(date +%s)
    rm -f "$out/.previous.png"
    while [ $(( $(date +%s) - t0 )) -lt "$limit" ] && kill -0 "$pid" 2>/dev/null; do
      sleep 1
      # Only once the program's own window is mapped: before that the screen
      # may show anything, a black desktop window among others.
      xdotool search --onlyvisible --classname 'tamilosetup' >/dev/null 2>&1 || continue
      import -window root -display "$DISPLAY" -crop "$crop" +repage "$out/.now.png" 2>/dev/null || continue
      if [ "$(compare -metric AE "$out/.now.png" "$out/empty.png" null: 2>&1 || true)" = 0 ]; then continue; fi
      # A page has more than one colour.
      if [ "$(convert "$out/.now.png" -format '%[fx:standard_deviation > 0.02]' info: 2>/dev/null)" != 1 ]; then continue; fi
      if [ -f "$out/.previous.png" ] &&
         [ "$(compare -metric AE "$out/.now.png" "$out/.previous.png" null: 2>&1 || true)" = 0 ]; then
        found=1
        break
      fi
      mv "$out/.now.png" "$out/.previous.png"
    done
    [ $found = 1 ] && mv "$out/.now.png" "$out/first-page-$name.png"
    echo "smoke32: $name first page $([ $found = 1 ] && echo captured || echo 'NOT captured') after $(( $(date +%s) - t0 )) s"
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || break; sleep 1; done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$run" "$out/.now.png" "$out/.previous.png"
    [ $found = 1 ]
  }

  rm -f "$out/first-page-x86.png" "$out/first-page-x64.png"
  page=0
  capture_first_page x86 "$setup86" 1200 "$WINE32" || page=1
  # The x86 program is stopped by now.
  if [ -f "$setup64" ]; then
    capture_first_page x64 "$setup64" 300 "$WINE64" || page=1
  else
    echo "smoke32: $setup64 is missing (make build-x64)" >&2
    page=1
  fi
  kill "$painter" 2>/dev/null || true
  if [ $page = 0 ]; then
    # A small tolerance: a few pixels may differ by a few levels.
    differing=$(compare -metric AE -fuzz 2% "$out/first-page-x86.png" "$out/first-page-x64.png" \
                  "$out/first-page-diff.png" 2>&1 || true)
    echo "smoke32: the first pages differ in $differing pixels (fuzz 2%; saved under $out)"
    [ "$differing" -le 50 ] 2>/dev/null || page=1
  fi
  [ $page = 0 ] || { echo "smoke32: the i686 wizard's first page does not match the x64 one" >&2; status=1; }
fi
echo "smoke32: finished after $(elapsed) s with status $status"
exit $status
