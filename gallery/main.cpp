// Gallery: every control class of the engine in its states on one window,
// started the way the setup program starts the engine.
#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/controls/Button.h"
#include "engine/controls/ControlClasses.h"
#include "engine/controls/ImageBox.h"
#include "engine/controls/ImageButton.h"
#include "engine/controls/Label.h"
#include "engine/controls/Progress.h"
#include "engine/controls/RoundButton.h"
#include "engine/controls/ScrollBar.h"
#include "engine/core/EngineStartup.h"
#include "engine/core/HostWindow.h"
#include "engine/core/WindowDescription.h"
#include "engine/services/Drawing.h"
#include "engine/services/DllSearch.h"
#include "engine/services/GdiplusHandles.h"
#include "engine/services/MemoryModule.h"
#include "engine/services/PackedModule.h"
#include "engine/services/TextConvert.h"
#include "gallery/ComboPage.h"
#include "gallery/ListPage.h"
#include "gallery/Sheet.h"
#include "resources/ResourceIds.h"

namespace {

using namespace engine;

constexpr char kPngFormat[] = "{B96B3CAF-0728-11D3-9D7B-0000F81EF32E}";

// A PNG of vertical bands in the given colours, with a darker rim so that
// nine-grid corners show.
Bytes bandsPng(int width, int height, const std::vector<ArgbColor>& bands, bool rim = false) noexcept {
  gp::UniqueBitmap bitmap = gp::makeArgbBitmap(width, height);
  gp::UniqueGraphics g = gp::graphicsOf(bitmap.get());
  if (!g) return {};
  const int band = width / static_cast<int>(bands.size());
  for (size_t i = 0; i < bands.size(); ++i) {
    fillRect(g.get(), rectFromInts(static_cast<int>(i) * band, 0, band, height), bands[i]);
  }
  if (rim) {
    drawBorder(g.get(), rectFromInts(0, 0, width, height), borderOfColor(0xFF30507A), std::nullopt, 3.0f);
    fillRect(g.get(), rectFromInts(0, 0, 6, 6), 0xFFE04040);
  }
  g.reset();
  return encodeImage(bitmap.get(), kPngFormat);
}

// Four 1 x 1 frames (red, green, blue, black) of 40 hundredths each.
Bytes animatedGif() noexcept {
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x81, 0, 0,
                              0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0};
  for (uint8_t colour = 0; colour < 4; ++colour) {
    const uint8_t frame[] = {0x21, 0xF9, 4, 0, 40, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0,
                             2, 2, static_cast<uint8_t>(0x44 | (colour << 3)), 1, 0};
    gif.insert(gif.end(), std::begin(frame), std::end(frame));
  }
  gif.push_back(0x3B);
  return Bytes(gif.data(), gif.size());
}

// The first command-line argument, in the engine's code page; empty when none.
std::string descriptionArgument() noexcept {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments) return {};
  std::string path = count > 1 ? wideZToAnsi(arguments[1]) : std::string();
  LocalFree(arguments);
  return path;
}

struct Gallery : gallery::Builder {
  std::vector<Control*> owned;

  Gallery() noexcept { made = &owned; }
  Gallery(const Gallery&) = delete;
  Gallery& operator=(const Gallery&) = delete;

  void build() noexcept {
    // The describable part first: its white sheet lies under everything.
    gallery::buildSheet(window, owned);
    LabelArgs caption;
    caption.textColor = 0xFF808080;
    // The looks a description cannot ask for: states painted by hand.
    if (Link* link = keep(newLink())) {
      LabelArgs args;
      args.text = "已访问的链接";
      args.textColor = 0xFF00AFF9;
      if (link->create(window, 632, 30, 82, 24, args)) {
        link->visited = 1;
        link->textColor(link->visitedColorValue);
      }
    }
    const uint32_t states[] = {128, 8};
    const char* names[] = {"悬停(&H)", "按下(&P)"};
    for (int i = 0; i < 2; ++i) {
      Button* b = button(newButton(), 116 + i * 100, 84, 90, 30, names[i]);
      if (b) b->paint(states[i]);
    }
    if (Button* b = button(newButton(), 416, 84, 90, 30, "焦点 Focus")) b->setFocus();
    if (CheckButton* c = button(newCheckButton(), 196, 144, 86, 22, "悬停")) c->paint(128);

    label(16, 172, 300, 20, "图片按钮与颜色按钮 Image and colour buttons", caption);
    const Bytes normal = bandsPng(24, 24, {0xFF7FB8E8}, true);
    const Bytes hover = bandsPng(24, 24, {0xFF4FA0E8}, true);
    const Bytes pressed = bandsPng(24, 24, {0xFF2060A0}, true);
    const Bytes grey = bandsPng(24, 24, {0xFFC0C0C0}, true);
    for (int i = 0; i < 3; ++i) {
      ImageButton* b = button(newImageButton(), 16 + i * 90, 196, 80, 30, i == 2 ? "禁用" : "图片");
      if (!b) continue;
      b->setImages(&normal, &hover, &pressed, nullptr, &grey, 3, RectF{6, 6, 12, 12});
      if (i == 1) b->paint(128);
      if (i == 2) b->disabled(1);
    }
    if (ImageListButton* b = button(newImageListButton(), 286, 196, 80, 30, "条带")) {
      b->setImages(bandsPng(96, 24, {0xFF90D090, 0xFF50B050, 0xFF208020, 0xFFC0C0C0}), 4, 0, 1, std::nullopt);
    }
    if (ThunderButton* b = button(newThunderButton(), 376, 196, 80, 30, "闪电")) b->paint(128);
    if (ThunderButton* b = button(newThunderButton(), 466, 196, 80, 30, "焦点")) b->setFocus();

    RoundButton* quick = keep(newRoundButton());
    if (quick) {
      quick->create(window, 16, 236, 150, 44, "快速安装", 0xFF00AFF9, 0xFF2BBDFA, 0xFF009EE9, 0xFFFFFFFF, 0xFFC5C5C5);
      quick->fontSize(20);
    }
    RoundButton* quickOff = keep(newRoundButton());
    if (quickOff) {
      quickOff->create(window, 176, 236, 150, 44, "快速安装", 0xFF00AFF9, 0xFF2BBDFA, 0xFF009EE9, 0xFFFFFFFF,
                       0xFFC5C5C5);
      quickOff->fontSize(20);
      quickOff->disabled(1);
    }
    for (int i = 0; i < 2; ++i) {
      RoundButton2* square = keep(newRoundButton2Square());
      if (!square) continue;
      square->create(window, 340 + i * 100, 242, 90, 32, "浏览...", 0xFFE6E7E7, 0xFFFFFFFF, 0xFF00ACFE, 0xFF009EE9,
                     0, 0);
      if (i == 1) {
        square->look = RoundState::Hover;
        square->paint();
      }
    }
    for (int i = 0; i < 2; ++i) {
      RoundButton2* back = keep(newRoundButton2Rounded());
      if (!back) continue;
      back->create(window, 540 + i * 90, 242, 84, 31, "上一步", 0xFFD2D2D2, 0xFFF6F6F6, 0xFF00ACFE, 0xFF009EE9,
                   0xFFFFFFFF, 0xFFC5C5C5);
      if (i == 1) back->disabled(1);
    }

    label(16, 288, 300, 20, "图片框 ImageBox", caption);
    const Bytes picture = bandsPng(24, 24, {0xFFF0C040, 0xFF40A0F0}, true);
    const int modes[] = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i) {
      ImageBox* box = keep(newImageBox());
      ImageBoxArgs args;
      args.picture = picture;
      args.backColor = 0xFFF4F4F4;
      args.drawMode = modes[i];
      args.gridRect = {6, 6, 12, 12};
      args.borderStyle = 0xFFB0B0B0;
      if (box) box->create(window, 16 + i * 70, 310, 60, 50, args);
    }
    ImageBox* animated = keep(newImageBox());
    ImageBoxArgs gif;
    gif.picture = animatedGif();
    gif.animate = 1;
    if (animated) animated->create(window, 296, 310, 50, 50, gif);

    Progress* full = keep(newProgress());
    ProgressArgs fullArgs;
    fullArgs.position = 100;
    fullArgs.barColorFrom = 0xFF00AFF9;
    fullArgs.barColorTo = 0xFF2BBDFA;
    fullArgs.cornerRadius = 12;
    if (full) full->create(window, 16, 432, 200, 14, fullArgs);

    ScrollBar* hot = keep(newScrollBar());
    ScrollBarArgs barArgs;
    barArgs.pageSize = 20;
    if (hot && hot->create(window, 452, 334, 240, 14, barArgs)) {
      hot->hotPart = ScrollPart::Thumb;
      hot->position(60, false);
      hot->paint(128);
    }
  }
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  engine::restrictDllSearch();
  startEngine();
  const ByteView library = ownResource(IDR_HELPER_DLL);
  void* helperModule = engine::loadPackedMemoryModule(library.data, library.size);
  installControlClasses();

  InitEngineOptions init;
  init.helperModule = helperModule;
  init.helperFromMemory = true;
  init.themePackage = ownResource(IDR_THEME);
  init.fontName = "微软雅黑";
  init.fontSize = 13;
  init.textRenderingHint = 5;
  initEngine(init);

  HostWindowOptions options;
  options.title = "控件库 Gallery";
  options.size = SIZE{716, 500};
  options.sizeBox = false;
  options.showInTaskbar = true;
  const HWND window = createHostWindow(options);
  HostWindow* host = HostWindow::make();
  // "Gallery.exe list": the list view's own page, whose highlights take the
  // window's colour; "Gallery.exe combo": the combo box's page, on the
  // bottom of the work area; "Gallery.exe sheet.xml": the sheet from its
  // description instead of the whole gallery in code; "Gallery.exe caption":
  // a window with its whole caption (icon, title, minimise, maximise and
  // close) inside the theme's shadow band.
  const std::string argument = descriptionArgument();
  const bool listPage = argument == "list";
  const bool comboPage = argument == "combo";
  const bool captioned = argument == "caption";
  AttachOptions attach;
  attach.backgroundColor = listPage ? 0xF9AF00 : 0xFFFFFF;
  // Without a caption the sheet starts at the top: only the window's buttons.
  if (!captioned) attach.captionButtons = Caption::Close | Caption::Maximize | Caption::Minimize;
  if (captioned) {
    HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(32516));  // the system's information icon
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  }
  if (!window || !host || !host->attachWindow(window, attach)) return 1;
  // A plain window: the sheet fills it, without the theme's shadow band.
  if (!captioned) host->setMargins(0, 0, 0, 0, false);

  Gallery gallery;
  gallery.window = reinterpret_cast<intptr_t>(window);
  if (listPage) {
    gallery::buildListPage(gallery.window, gallery.owned);
  } else if (comboPage) {
    const WorkArea area = getWorkArea();
    host->moveWindow(std::nullopt, area.top + area.height - 500, std::nullopt, std::nullopt);
    gallery::buildComboPage(gallery.window, gallery.owned);
  } else if (argument.empty()) {
    gallery.build();
  } else if (captioned) {
    // The caption's own controls only: nothing covers them.
  } else if (!loadControlsFromDescriptionFile(*host, argument.c_str())) {
    return 2;
  }
  // Composes every control into the window and shows it.
  host->showWindowAnimated(nullptr, 0);

  MSG msg{};
  while (IsWindow(window) && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  for (Control* c : gallery.owned) c->header.methods->release(c);
  host->header.methods->release(host);
  freeMemoryModule(helperModule);
  return 0;
}
