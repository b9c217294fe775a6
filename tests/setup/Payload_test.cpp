// Writing the payload beside the program, finding and running the archiver,
// the background painter that writes the payload, and removing it again.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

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
    markInstalled(false);
  }
  void TearDown() override {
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
    writeText(archiver(), "stale");
    writeText(archive(), "stale");
    markInstalled(c.installed);
    setup::state().archiverPath.clear();
    setup::writePayload();
    EXPECT_EQ(bytesOf(archive()), c.expected) << c.installed;
    EXPECT_EQ(bytesOf(archiver()), resourceBytes(IDR_ARCHIVER));
    EXPECT_EQ(setup::state().archiverPath, archiver());
  }
}

TEST_F(PayloadTest, FindArchiverTakesTheGivenPathThenTheRunFolder) {
  writeText(folder_ + "\\rar.exe", "x");
  writeText(folder_ + "\\other.exe", "x");
  struct Case {
    std::optional<std::string> fullPath;
    std::optional<std::string> fileName;
    std::string expected;
  } cases[] = {
      {folder_ + "\\other.exe", std::nullopt, folder_ + "\\other.exe"},
      {folder_ + "\\missing.exe", std::nullopt, folder_ + "\\rar.exe"},  // falls back to the default name
      {std::nullopt, std::nullopt, folder_ + "\\rar.exe"},
      {std::nullopt, std::string("other.exe"), folder_ + "\\other.exe"},
      {std::nullopt, std::string("rarshow.exe"), ""},
      {folder_, std::string("missing.exe"), ""},  // a folder is no archiver
  };
  for (const Case& c : cases) {
    setup::state().archiverPath = "previous";
    EXPECT_EQ(setup::findArchiver(c.fullPath, c.fileName), c.expected.empty() ? 0 : 1) << c.expected;
    EXPECT_EQ(setup::state().archiverPath, c.expected);
  }
}

TEST_F(PayloadTest, TheCommandLineQuotesEveryPathAndEndsTheDestinationWithABackslash) {
  setup::state().archiverPath = "C:\\run dir\\rarshow.exe";
  EXPECT_EQ(setup::archiverCommandLine("C:\\run dir\\tamilo.rar", "C:\\Program Files (x86)\\", "", true),
            "\"C:\\run dir\\rarshow.exe\" x -iext -ow -er -o+ \"C:\\run dir\\tamilo.rar\" \"C:\\Program Files (x86)\\\"");
  EXPECT_EQ(setup::archiverCommandLine("a.rar", "D:\\x\\", "", false),
            "\"C:\\run dir\\rarshow.exe\" x -iext -ow -er -o- \"a.rar\" \"D:\\x\\\"");
  EXPECT_EQ(setup::archiverCommandLine("a.rar", "D:\\x\\", "pass word", true),
            "\"C:\\run dir\\rarshow.exe\" x -iext -ow -er -o+ \"a.rar\" \"D:\\x\\\" -ppass word");
}

TEST_F(PayloadTest, WithoutAnArchiverNothingRunsAndTheMessageSaysSo) {
  DWORD code = 0;
  EXPECT_EQ(setup::runArchiver(archive(), folder_ + "\\out\\", "", true, true, false, &code),
            ansi936(u8"rar路径不存在，请确认是否初始化成功"));
  EXPECT_EQ(code, setup::kArchiverNotStarted);
  EXPECT_FALSE(exists(folder_ + "\\out"));
}

TEST_F(PayloadTest, RunArchiverExtractsTheWrittenPayloadIntoAChineseFolder) {
  setup::writePayload();
  const std::string installDir = folder_ + ansi936(u8"\\程序 文件");
  DWORD code = 1234;
  EXPECT_EQ(setup::runArchiver(archive(), installDir + "\\", "", true, true, false, &code), "");
  EXPECT_EQ(code, 0u);
  for (const char* file : {"\\tamilo\\tamilopcd.exe", "\\tamilo\\tamiloupdate.exe", "\\tamilo\\Uninstall.exe",
                           "\\tamilo\\tamilopc\\pcaz1.ini", "\\tamilo\\images\\download.wav"}) {
    EXPECT_TRUE(exists(installDir + file)) << file;
  }
  // A damaged archive reports the archiver's error code.
  writeText(archive(), "not an archive at all");
  EXPECT_EQ(setup::runArchiver(archive(), installDir + "\\", "", true, true, false, &code), "");
  EXPECT_GE(code, 2u);
}

TEST_F(PayloadTest, CancelSetupRemovesThePayloadAndClosesTheWindow) {
  setup::writePayload();
  ASSERT_TRUE(exists(archiver()) && exists(archive()));
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  setup::state().hostWindowHandle = window;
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
  EXPECT_EQ(setup::state().archiverPath, archiver());
}

}  // namespace
