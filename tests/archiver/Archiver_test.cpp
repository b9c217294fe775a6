// The bundled archiver: its command lines and exit codes, extraction with
// paths, overwrite modes, damaged data, and hostile archives that try to
// write outside the destination.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "archiver/CommandLine.h"
#include "archiver/ZipDirectory.h"
#include "tests/archiver/ZipBuilder.h"
#include "tests/support/TestSupport.h"

namespace {

using zip_builder::Entry;
using zip_builder::ZipBuilder;

std::string narrow(const std::wstring& w) {
  std::string s(w.size() * 3 + 1, '\0');
  s.resize(WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, s.data(), static_cast<int>(s.size()), nullptr, nullptr) - 1);
  return s;
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE) << path;
  DWORD n = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  CloseHandle(f);
}

std::string readText(const std::string& path) {
  const auto bytes = testing_support::readFile(std::wstring(path.begin(), path.end()));
  return std::string(bytes.begin(), bytes.end());
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Runs rarshow.exe with `arguments` (after the program's quoted path); its exit code.
DWORD runArchiver(const std::string& arguments) {
  const std::string exe = narrow(testing_support::exeDir()) + "rarshow.exe";
  std::string line = "\"" + exe + "\" " + arguments;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
    return 0xDEAD;
  }
  WaitForSingleObject(pi.hProcess, 60000);
  DWORD code = 0xDEAD;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

// A fresh folder tree per test: <root>\dest\ is where archives go, and
// nothing may ever appear in <root> itself.
class ArchiverRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    root_ = std::string(temp) + "rarshow-test-" + std::to_string(GetCurrentProcessId()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : root_) {
      if (c == '/') c = '_';
    }
    removeTree(root_);
    CreateDirectoryA(root_.c_str(), nullptr);
    archive_ = root_ + "\\in.zip";
    dest_ = root_ + "\\dest\\";
  }
  void TearDown() override { removeTree(root_); }

  static void removeTree(const std::string& folder) {
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &d);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = d.cFileName;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "\\" + name;
        if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          removeTree(path);
        } else {
          SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileA(path.c_str());
        }
      } while (FindNextFileA(h, &d));
      FindClose(h);
    }
    RemoveDirectoryA(folder.c_str());
  }

  // Names of everything directly in the root folder.
  std::vector<std::string> rootListing() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA((root_ + "\\*").c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      if (strcmp(d.cFileName, ".") && strcmp(d.cFileName, "..")) names.push_back(d.cFileName);
    } while (FindNextFileA(h, &d));
    FindClose(h);
    return names;
  }

  DWORD extract(const std::string& overwrite = "-o+", const std::string& tail = "") {
    return runArchiver("x -iext -ow -er " + overwrite + " \"" + archive_ + "\" \"" + dest_ + "\"" + tail);
  }

  std::string root_, archive_, dest_;
};

TEST(ArchiverCommandLine, SplitsAtBlanksOutsideQuotesAndNeverEscapes) {
  const auto tokens = archiver::splitCommandLine(
      "\"C:\\Program Files\\rarshow.exe\" x -o+ \"C:\\a b\\t.rar\" \"C:\\Program Files (x86)\\\" -pse cret");
  const std::vector<std::string> expected = {"C:\\Program Files\\rarshow.exe", "x", "-o+", "C:\\a b\\t.rar",
                                             "C:\\Program Files (x86)\\", "-pse", "cret"};
  EXPECT_EQ(tokens, expected);
}

TEST(ArchiverCommandLine, AcceptsOnlyTheSetupsLines) {
  struct Case {
    const char* line;
    bool accepted;
    bool overwrite;
    const char* password;
  } cases[] = {
      {"r x -iext -ow -er -o+ \"a.rar\" \"C:\\d\\\"", true, true, ""},
      {"r x -iext -ow -er -o- \"a.rar\" \"C:\\d\\\"", true, false, ""},
      {"r x -iext -ow -er -o+ \"a.rar\" \"C:\\d\\\" -psecret", true, true, "secret"},
      {"r x -o+ a.rar C:\\d\\", true, true, ""},
      {"r x -iext -ow -er \"a.rar\" \"C:\\d\\\"", false, false, ""},          // no overwrite mode
      {"r x -o+ -o- a.rar C:\\d\\", false, false, ""},                       // two modes
      {"r e -o+ a.rar C:\\d\\", false, false, ""},                           // another command
      {"r x -o+ -y a.rar C:\\d\\", false, false, ""},                        // unknown switch
      {"r x -o+ a.rar C:\\d", false, false, ""},                             // destination without backslash
      {"r x -o+ a.rar", false, false, ""},                                   // no destination
      {"r x -o+ a.rar C:\\d\\ C:\\e\\", false, false, ""},                  // two destinations
      {"r x -o+ a.rar C:\\d\\ -p", false, false, ""},                        // empty password
      {"r x -o+ -psecret a.rar C:\\d\\", false, false, ""},                  // password before the names
      {"r", false, false, ""},
  };
  for (const Case& c : cases) {
    const auto request = archiver::parseCommandLine(archiver::splitCommandLine(c.line));
    ASSERT_EQ(request.has_value(), c.accepted) << c.line;
    if (!request) continue;
    EXPECT_EQ(request->overwrite, c.overwrite) << c.line;
    EXPECT_EQ(request->password, c.password) << c.line;
    EXPECT_EQ(request->archive, "a.rar") << c.line;
    EXPECT_EQ(request->destination, "C:\\d\\") << c.line;
  }
}

TEST(ArchiverNames, RefusesEveryNameThatCouldLeaveTheDestination) {
  const wchar_t* refused[] = {L"../evil.txt", L"..\\evil.txt", L"a/../../evil.txt", L"/abs.txt", L"\\abs.txt",
                              L"C:/evil.txt", L"C:evil.txt", L"a/b:stream", L". ./evil.txt", L"a/.../b",
                              L"a//b", L"", L"/", L"CON", L"a/nul.txt", L"com1", L"a/b\x01", L"..", L"a/.."};
  for (const wchar_t* name : refused) EXPECT_FALSE(archiver::safeRelativePath(name).has_value()) << narrow(name);
  struct Ok {
    const wchar_t* name;
    const wchar_t* path;
  } allowed[] = {{L"a.txt", L"a.txt"}, {L"tamilo/images/", L"tamilo\\images"},
                 {L"tamilo/tamilopc/pcaz1.ini", L"tamilo\\tamilopc\\pcaz1.ini"}, {L"..a/b..", L"..a\\b.."},
                 {L"console.txt", L"console.txt"}};
  for (const Ok& ok : allowed) EXPECT_EQ(archiver::safeRelativePath(ok.name).value_or(L"?"), ok.path);
}

TEST(ArchiverDirectory, DamagedDirectoriesReadAsNoArchive) {
  const auto good = ZipBuilder().add("a.txt", "hello").build();
  ASSERT_TRUE(archiver::readZipDirectory(good.data(), good.size()).has_value());
  // Every truncation, and a local offset pointing past the end, is refused
  // without reading outside the buffer.
  for (size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(archiver::readZipDirectory(good.data(), n).has_value()) << n;
  }
  auto badOffset = good;
  const size_t end = badOffset.size() - 22;
  const size_t central = badOffset[end + 16] | (badOffset[end + 17] << 8);
  badOffset[central + 42] = 0xF0;  // local header offset
  EXPECT_FALSE(archiver::readZipDirectory(badOffset.data(), badOffset.size()).has_value());
}

TEST_F(ArchiverRun, ExtractsStoredAndDeflatedEntriesWithTheirPaths) {
  const std::string big(100000, 'z');
  writeBytes(archive_, ZipBuilder()
                           .add("tamilo/", "")
                           .add("tamilo/tamilopc/pcaz1.ini", "[a]\r\nb=c\r\n")
                           .add(Entry{"tamilo/stored.bin", "plain bytes", false})
                           .add("tamilo/images/big.txt", big)
                           .build());
  EXPECT_EQ(extract(), 0u);
  EXPECT_EQ(readText(dest_ + "tamilo\\tamilopc\\pcaz1.ini"), "[a]\r\nb=c\r\n");
  EXPECT_EQ(readText(dest_ + "tamilo\\stored.bin"), "plain bytes");
  EXPECT_EQ(readText(dest_ + "tamilo\\images\\big.txt"), big);
}

TEST_F(ArchiverRun, ExitCodesFollowTheConsoleArchiverConventions) {
  struct Case {
    const char* what;
    std::vector<uint8_t> archive;  // empty: no file at all
    DWORD code;
  } cases[] = {
      {"missing archive", {}, 6},
      {"not an archive", std::vector<uint8_t>(300, 0x41), 3},
      {"empty archive", ZipBuilder().build(), 10},
      {"damaged CRC", ZipBuilder().add(Entry{"bad.txt", "payload", true, true}).build(), 3},
      {"unsafe name", ZipBuilder().add("../evil.txt", "x").add("ok.txt", "fine").build(), 1},
  };
  for (const Case& c : cases) {
    DeleteFileA(archive_.c_str());
    if (!c.archive.empty()) writeBytes(archive_, c.archive);
    EXPECT_EQ(extract(), c.code) << c.what;
  }
  EXPECT_EQ(runArchiver("x -o+ \"" + archive_ + "\""), 7u);
  EXPECT_EQ(runArchiver("l -o+ \"" + archive_ + "\" \"" + dest_ + "\""), 7u);
}

TEST_F(ArchiverRun, HostileEntriesAreRefusedAndNothingLandsOutsideTheDestination) {
  writeBytes(archive_, ZipBuilder()
                           .add("../evil1.txt", "x")
                           .add("..\\evil2.txt", "x")
                           .add("sub/../../evil3.txt", "x")
                           .add(". ./evil4.txt", "x")
                           .add("/evil5.txt", "x")
                           .add(Entry{std::string("C:") + "/evil6.txt", "x"})
                           .add("ok.txt:evil7", "x")
                           .add("sub/ok.txt", "fine")
                           .build());
  EXPECT_EQ(extract(), 1u);
  EXPECT_EQ(readText(dest_ + "sub\\ok.txt"), "fine");
  const std::vector<std::string> onlyOurs = {"dest", "in.zip"};
  auto listing = rootListing();
  std::sort(listing.begin(), listing.end());
  EXPECT_EQ(listing, onlyOurs);
  EXPECT_FALSE(exists("C:\\evil6.txt"));
  EXPECT_FALSE(exists(dest_ + "ok.txt"));
}

TEST_F(ArchiverRun, ACrcErrorLeavesNoDamagedFileButExtractsTheRest) {
  writeBytes(archive_, ZipBuilder()
                           .add(Entry{"bad.txt", std::string(5000, 'q'), true, true})
                           .add(Entry{"bad-stored.txt", "abc", false, true})
                           .add("good.txt", "good")
                           .build());
  EXPECT_EQ(extract(), 3u);
  EXPECT_FALSE(exists(dest_ + "bad.txt"));
  EXPECT_FALSE(exists(dest_ + "bad-stored.txt"));
  EXPECT_EQ(readText(dest_ + "good.txt"), "good");
}

TEST_F(ArchiverRun, KeepModeKeepsExistingFilesAndOverwriteModeReplacesThem) {
  writeBytes(archive_, ZipBuilder().add("a.txt", "new").add("b.txt", "new b").build());
  CreateDirectoryA(dest_.c_str(), nullptr);
  writeBytes(dest_ + "a.txt", {'o', 'l', 'd'});
  SetFileAttributesA((dest_ + "a.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(extract("-o-"), 0u);
  EXPECT_EQ(readText(dest_ + "a.txt"), "old");
  EXPECT_EQ(readText(dest_ + "b.txt"), "new b");
  EXPECT_EQ(extract("-o+"), 0u);
  EXPECT_EQ(readText(dest_ + "a.txt"), "new");
}

TEST_F(ArchiverRun, APasswordOpensEncryptedEntriesAndAWrongOneFails) {
  writeBytes(archive_, ZipBuilder().add(Entry{"secret.txt", "hidden words", true, false, "tamilo"}).build());
  struct Case {
    const char* tail;
    DWORD code;
    bool extracted;
  } cases[] = {{" -ptamilo", 0, true}, {" -pwrong", 3, false}, {"", 3, false}};
  for (const Case& c : cases) {
    DeleteFileA((dest_ + "secret.txt").c_str());
    EXPECT_EQ(extract("-o+", c.tail), c.code) << c.tail;
    EXPECT_EQ(exists(dest_ + "secret.txt"), c.extracted) << c.tail;
  }
  EXPECT_EQ(readText(dest_ + "secret.txt"), "");
  EXPECT_EQ(extract("-o+", " -ptamilo"), 0u);
  EXPECT_EQ(readText(dest_ + "secret.txt"), "hidden words");
}

TEST_F(ArchiverRun, ADestinationThatCannotBeWrittenIsAWriteError) {
  writeBytes(archive_, ZipBuilder().add("a/b.txt", "x").build());
  // A file stands where the entry's folder must go.
  CreateDirectoryA(dest_.c_str(), nullptr);
  writeBytes(dest_ + "a", {'f'});
  EXPECT_EQ(extract(), 5u);
}

}  // namespace
