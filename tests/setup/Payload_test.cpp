// Writing the payload beside the program, finding and running the archiver,
// the background painter that writes the payload, and removing it again.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Messages.h"
#include "engine/services/Images.h"
#include "resources/ResourceIds.h"
#include "setup/Payload.h"
#include "setup/SetupState.h"
#include "setup/Startup.h"
#include "tests/engine/services/PaintSupport.h"
#include "engine/services/TextConvert.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::ansi936;

const auto* const gdiplus = ::testing::AddGlobalTestEnvironment(new paint_support::GdiplusEnvironment);

std::wstring wide(const std::string& ansi) { return engine::toWideString(ansi); }

std::vector<unsigned char> bytesOf(const std::string& path) { return testing_support::readFile(wide(path)); }

std::vector<unsigned char> resourceBytes(int id) {
  const engine::ByteView view = setup::embeddedResource(id);
  const auto* p = static_cast<const unsigned char*>(view.data);
  return std::vector<unsigned char>(p, p + view.size);
}

bool exists(const std::string& path) { return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

void writeText(const std::string& path, const char* text) {
  HANDLE f = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  WriteFile(f, text, static_cast<DWORD>(strlen(text)), &n, nullptr);
  CloseHandle(f);
}

void markInstalled(bool installed) {
  RegDeleteTreeW(HKEY_CLASSES_ROOT, L"tamilo");
  if (!installed) return;
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CLASSES_ROOT, L"tamilo", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  const wchar_t value[] = L"URL:tamilo Protocol Handler";
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
  RegCloseKey(key);
}

using testing_support::removeTree;

// A run folder of its own (with a Chinese name, as users' folders have) and
// no earlier installation.
class PayloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    folder_ = engine::toAnsiString(temp) + ansi936(u8"安装包-") + std::to_string(GetCurrentProcessId());
    removeTree(wide(folder_));
    CreateDirectoryW(wide(folder_).c_str(), nullptr);
    setup::state().runFolder = folder_;
    setup::state().archiverPath.clear();
    setup::state().hostWindowHandle = nullptr;
    setup::state().payloadWritten = false;
    markInstalled(false);
  }
  void TearDown() override {
    setup::deletePayload();
    setup::state().installRunning = false;
    markInstalled(false);
    setup::state().runFolder.clear();
    removeTree(wide(folder_));
  }
  std::string archiver() const { return folder_ + "\\rarshow.exe"; }
  std::string archive() const { return folder_ + "\\tamilo.rar"; }

  std::string folder_;
};

TEST_F(PayloadTest, WritesTheArchiverAndTheArchiveTheInstalledFlagChooses) {
  const auto full = resourceBytes(IDR_FULL_ARCHIVE);
  const auto upgrade = resourceBytes(IDR_UPGRADE_ARCHIVE);
  ASSERT_FALSE(full.empty());
  ASSERT_NE(full, upgrade);
  struct Case {
    bool installed;
    const std::vector<unsigned char>& expected;
  } cases[] = {{false, full}, {true, upgrade}, {false, full}};
  for (const Case& c : cases) {
    // Files of an earlier run are replaced.
    setup::deletePayload();
    writeText(archiver(), "stale");
    writeText(archive(), "stale");
    markInstalled(c.installed);
    setup::state().archiverPath.clear();
    setup::writePayload();
    EXPECT_EQ(bytesOf(archive()), c.expected) << c.installed;
    EXPECT_EQ(bytesOf(archiver()), resourceBytes(IDR_ARCHIVER));
    EXPECT_EQ(setup::state().archiverPath, wide(archiver()));
  }
}

// What another program could do to the written payload: neither file can be
// written, deleted or renamed while the setup holds it, but both can be read
// as the archiver reads its archive, and the archiver can be started (the
// extraction test below runs it so).
TEST_F(PayloadTest, TheWrittenPayloadIsHeldAgainstChangesButCanBeReadAndRun) {
  setup::writePayload();
  for (const std::string& file : {archiver(), archive()}) {
    HANDLE writer = CreateFileW(wide(file).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << file;
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    EXPECT_FALSE(DeleteFileW(wide(file).c_str())) << file;
    EXPECT_FALSE(MoveFileW(wide(file).c_str(), wide(file + ".moved").c_str())) << file;
    HANDLE reader = CreateFileW(wide(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE) << file;
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
  }
  setup::deletePayload();
  EXPECT_FALSE(exists(archiver()));
  EXPECT_FALSE(exists(archive()));
  EXPECT_TRUE(setup::state().archiverPath.empty());
}

// A payload file planted beside the setup and held open by its planter (so
// that it can be neither deleted nor replaced) is never run or extracted:
// there is no archiver then, and nothing of ours stays behind.
TEST_F(PayloadTest, APlantedFileHeldOpenLeavesNoArchiver) {
  struct Case {
    const char* name;
    DWORD sharing;
  } cases[] = {
      {"rarshow.exe", FILE_SHARE_READ},
      {"tamilo.rar", FILE_SHARE_READ},
      {"rarshow.exe", FILE_SHARE_READ | FILE_SHARE_DELETE},  // deletable, but its name stays taken while open
      {"tamilo.rar", FILE_SHARE_READ | FILE_SHARE_DELETE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.sharing));
    setup::deletePayload();
    const std::string planted = folder_ + "\\" + c.name;
    writeText(planted, "MZ planted");
    HANDLE held = CreateFileW(wide(planted).c_str(), GENERIC_READ, c.sharing, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    setup::writePayload();
    EXPECT_TRUE(setup::state().archiverPath.empty());
    DWORD code = 0;
    EXPECT_EQ(setup::runArchiver(wide(archive()), wide(folder_ + "\\out\\"), L"", true, true, false, &code),
              ansi936(u8"rar路径不存在，请确认是否初始化成功"));
    EXPECT_EQ(code, setup::kArchiverNotStarted);
    EXPECT_EQ(setup::findArchiver(std::nullopt, std::wstring(L"rarshow.exe")), 0);
    CloseHandle(held);
    DeleteFileW(wide(planted).c_str());
    EXPECT_FALSE(exists(archiver()));
    EXPECT_FALSE(exists(archive()));
  }
}

TEST_F(PayloadTest, FindArchiverTakesOnlyTheArchiverWeWrote) {
  writeText(folder_ + "\\rar.exe", "x");
  writeText(folder_ + "\\other.exe", "x");
  struct Case {
    std::optional<std::wstring> fullPath;
    std::optional<std::wstring> fileName;
    bool written;
    std::string expected;
  } cases[] = {
      // Files that merely exist are no archiver of ours.
      {wide(folder_ + "\\other.exe"), std::nullopt, false, ""},
      {std::nullopt, std::nullopt, false, ""},
      {std::nullopt, std::wstring(L"other.exe"), false, ""},
      {std::nullopt, std::wstring(L"rarshow.exe"), false, ""},
      {wide(folder_), std::wstring(L"missing.exe"), false, ""},  // a folder is no archiver
      // Ours, by its full path or its name in the run folder.
      {wide(folder_ + "\\rarshow.exe"), std::nullopt, true, folder_ + "\\rarshow.exe"},
      {wide(folder_ + "\\missing.exe"), std::wstring(L"rarshow.exe"), true, folder_ + "\\rarshow.exe"},
      {wide(folder_ + "\\other.exe"), std::wstring(L"rar.exe"), true, ""},
      {std::nullopt, std::nullopt, true, ""},  // "rar.exe" is not ours
  };
  for (const Case& c : cases) {
    if (c.written) {
      setup::writePayload();
    } else {
      setup::deletePayload();
    }
    setup::state().archiverPath = L"previous";
    EXPECT_EQ(setup::findArchiver(c.fullPath, c.fileName), c.expected.empty() ? 0 : 1) << c.expected;
    EXPECT_EQ(setup::state().archiverPath, wide(c.expected));
  }
}

TEST_F(PayloadTest, TheCommandLineQuotesEveryPathAndEndsTheDestinationWithABackslash) {
  setup::state().archiverPath = L"C:\\run dir\\rarshow.exe";
  EXPECT_EQ(setup::archiverCommandLine(L"C:\\run dir\\tamilo.rar", L"C:\\Program Files (x86)\\", L"", true),
            L"\"C:\\run dir\\rarshow.exe\" x -iext -ow -er -o+ \"C:\\run dir\\tamilo.rar\" \"C:\\Program Files (x86)\\\"");
  EXPECT_EQ(setup::archiverCommandLine(L"a.rar", L"D:\\x\\", L"", false),
            L"\"C:\\run dir\\rarshow.exe\" x -iext -ow -er -o- \"a.rar\" \"D:\\x\\\"");
  EXPECT_EQ(setup::archiverCommandLine(L"a.rar", L"D:\\x\\", L"pass word", true),
            L"\"C:\\run dir\\rarshow.exe\" x -iext -ow -er -o+ \"a.rar\" \"D:\\x\\\" -ppass word");
  setup::state().archiverPath.clear();
}

TEST_F(PayloadTest, WithoutAnArchiverNothingRunsAndTheMessageSaysSo) {
  DWORD code = 0;
  EXPECT_EQ(setup::runArchiver(wide(archive()), wide(folder_ + "\\out\\"), L"", true, true, false, &code),
            ansi936(u8"rar路径不存在，请确认是否初始化成功"));
  EXPECT_EQ(code, setup::kArchiverNotStarted);
  EXPECT_FALSE(exists(folder_ + "\\out"));
}

// The archiver is started and reads its archive while the setup holds both
// files open.
TEST_F(PayloadTest, RunArchiverExtractsTheWrittenPayloadIntoAChineseFolder) {
  setup::writePayload();
  ASSERT_FALSE(setup::state().archiverPath.empty());
  const std::string installDir = folder_ + ansi936(u8"\\程序 文件");
  DWORD code = 1234;
  EXPECT_EQ(setup::runArchiver(wide(archive()), wide(installDir + "\\"), L"", true, true, false, &code), "");
  EXPECT_EQ(code, 0u);
  for (const char* file : {"\\tamilo\\tamilopcd.exe", "\\tamilo\\tamiloupdate.exe", "\\tamilo\\Uninstall.exe",
                           "\\tamilo\\tamilopc\\pcaz1.ini", "\\tamilo\\images\\download.wav"}) {
    EXPECT_TRUE(exists(installDir + file)) << file;
  }
  // A damaged archive reports the archiver's error code.
  const std::string damaged = folder_ + "\\damaged.rar";
  writeText(damaged, "not an archive at all");
  EXPECT_EQ(setup::runArchiver(wide(damaged), wide(installDir + "\\"), L"", true, true, false, &code), "");
  EXPECT_GE(code, 2u);
}

TEST_F(PayloadTest, CancelSetupRemovesThePayloadAndClosesTheWindow) {
  setup::writePayload();
  ASSERT_TRUE(exists(archiver()) && exists(archive()));
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  setup::state().hostWindowHandle = window;
  // While the install job runs, the close button does nothing.
  setup::state().installRunning = true;
  setup::cancelSetup();
  EXPECT_TRUE(IsWindow(window));
  EXPECT_TRUE(exists(archiver()) && exists(archive()));
  EXPECT_FALSE(setup::state().archiverPath.empty());
  setup::state().installRunning = false;
  setup::cancelSetup();
  setup::state().hostWindowHandle = nullptr;
  EXPECT_FALSE(exists(archiver()));
  EXPECT_FALSE(exists(archive()));
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(PayloadTest, TheBackgroundPainterDrawsThePictureInsideTheMarginAndWritesThePayload) {
  paint_support::Canvas canvas(716, 500);
  EXPECT_EQ(setup::onPaintBackground(nullptr, canvas.graphics(), 716, 500), 0);
  const paint_support::Box ink = canvas.inkBox();
  EXPECT_EQ(ink.left, 8);
  EXPECT_EQ(ink.top, 8);
  EXPECT_EQ(ink.right, 8 + 700 - 1);
  EXPECT_EQ(ink.bottom, 8 + 280 - 1);
  const auto png = resourceBytes(IDR_WIZARD_BACKGROUND);
  std::unique_ptr<Gdiplus::GpImage, engine::gp::ImageDeleter> picture(engine::loadImageFromBytes(png.data(), png.size()));
  ASSERT_TRUE(picture);
  for (POINT p : {POINT{0, 0}, POINT{350, 140}, POINT{699, 279}}) {
    Gdiplus::ARGB expected = 0;
    Gdiplus::DllExports::GdipBitmapGetPixel(reinterpret_cast<Gdiplus::GpBitmap*>(picture.get()), p.x, p.y, &expected);
    EXPECT_EQ(canvas.at(p.x + 8, p.y + 8).argb, expected) << p.x << "," << p.y;
  }
  EXPECT_TRUE(exists(archiver()));
  EXPECT_TRUE(exists(archive()));
  EXPECT_EQ(setup::state().archiverPath, wide(archiver()));
  // Later redraws leave the payload alone: removed now, it stays removed.
  setup::deletePayload();
  EXPECT_EQ(setup::onPaintBackground(nullptr, canvas.graphics(), 716, 500), 0);
  EXPECT_FALSE(exists(archiver()));
  EXPECT_FALSE(exists(archive()));
}

// Whatever the user does acts on a written payload, even before the first
// frame wrote it; what merely happens to the window (the pointer passing
// over it as it appears, the engine's own routed messages while the pages
// are built) leaves the write for after the first frame.
TEST_F(PayloadTest, OnlyWhatTheUserDoesWritesThePayloadBeforeTheFirstFrame) {
  setup::state().payloadAfterFirstFrame = true;
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(window);
  setup::watchWizardWindow(window);
  engine::RouteBlock paint{WM_PAINT, 0, 0};
  engine::RouteBlock click{engine::XM_CLICK, 0, 0};
  engine::RouteBlock keyDown{WM_KEYDOWN, VK_SPACE, 1};
  const struct {
    const char* what;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool writes;
  } cases[] = {
      {"pointer moving", WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), false},
      {"routed paint", engine::XM_ROUTE, 0, reinterpret_cast<LPARAM>(&paint), false},
      {"routed click", engine::XM_ROUTE, 0, reinterpret_cast<LPARAM>(&click), true},
      {"routed key", engine::XM_ROUTE, 0, reinterpret_cast<LPARAM>(&keyDown), true},
      {"key", WM_KEYDOWN, VK_RETURN, 1, true},
      {"press", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5), true},
      {"wheel", WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(5, 5), true},
  };
  for (const auto& c : cases) {
    setup::deletePayload();
    setup::state().payloadWritten = false;
    SendMessageW(window, c.message, c.wParam, c.lParam);
    EXPECT_EQ(exists(archiver()) && exists(archive()), c.writes) << c.what;
  }
  DestroyWindow(window);
  setup::state().payloadAfterFirstFrame = false;
}

}  // namespace
