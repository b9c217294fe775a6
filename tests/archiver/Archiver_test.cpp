// The bundled archiver: its command lines and exit codes, extraction with
// paths, overwrite modes, damaged data, and hostile archives that try to
// write outside the destination, more than they declare, or more than fits.
#include <gtest/gtest.h>

#include <cstdio>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archiver/CommandLine.h"
#include "archiver/Extract.h"
#include "archiver/ZipDirectory.h"
#include "tests/archiver/ZipBuilder.h"
#include "tests/support/TestSupport.h"

namespace {

using zip_builder::Entry;
using zip_builder::ZipBuilder;

// Converts through the ANSI code page. Each UTF-16 unit gets room for three bytes, plus one for
// the terminator. The length -1 makes the returned count include that terminator, so one is taken
// off: L"abc" gives 4 and resizes to 3, and L"" gives 1 and resizes to 0.
std::string narrow(const std::wstring& w) {
  std::string s(w.size() * 3 + 1, '\0');
  s.resize(WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, s.data(), static_cast<int>(s.size()), nullptr, nullptr) - 1);
  return s;
}

// CREATE_ALWAYS empties a file that is already there, so a test can call this again on the same
// path. The parent folder must exist. A failed ASSERT here returns from this helper only: the
// failure is recorded, but the calling test runs on.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE) << path;
  DWORD n = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  CloseHandle(f);
}

// The path is widened byte by byte, which is right for ASCII paths only. The bytes come back
// unchanged, so embedded zeros and line ends take part in comparisons.
std::string readText(const std::string& path) {
  const auto bytes = testing_support::readFile(std::wstring(path.begin(), path.end()));
  return std::string(bytes.begin(), bytes.end());
}

// True for folders as well as files, so a test that needs a file and not a folder has to look at
// the attributes itself.
bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool isReparsePoint(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, the reparse bit included, so without the first
  // comparison a missing path would count as a link.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Makes `link` a link to the folder `target`. Windows makes a symbolic link;
// Wine's CreateSymbolicLinkW reports success but makes nothing, and Wine
// cannot set a junction either, but it shows a host symbolic link to a
// folder as a reparse point, so there the host's ln makes one.
bool makeFolderLink(const std::string& link, const std::string& target) {
  // The result is not looked at; the attribute check after it decides whether a link was really
  // made. The second flag lets Windows make the link without elevation where developer mode is on.
  CreateSymbolicLinkA(link.c_str(), target.c_str(),
                      SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  if (isReparsePoint(link)) return true;
  using UnixName = char*(__cdecl*)(const wchar_t*);
  // Only Wine's kernel32 exports this function. On Windows the lookup gives null, and the helper
  // then reports that no link could be made.
  const auto unixName = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName) return false;
  // Turns a DOS path into the host's path for ln. The returned name is a process heap block that
  // the caller must free, so it is copied into a string first. A path without a host name becomes
  // an empty string.
  auto hostPath = [&](const std::string& path) {
    const std::wstring wide(path.begin(), path.end());
    char* name = unixName(wide.c_str());
    std::string out = name ? name : "";
    if (name) HeapFree(GetProcessHeap(), 0, name);
    return out;
  };
  // Wine maps drive Z: to the host's root by default, so this starts the host's /bin/ln. The
  // quotes keep paths with blanks in one piece.
  std::string line = "Z:\\bin\\ln -s \"" + hostPath(target) + "\" \"" + hostPath(link) + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  WaitForSingleObject(pi.hProcess, 60000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // The exit code of ln is not read. What counts is whether the link now shows as a reparse point,
  // which also covers a wait that timed out.
  return isReparsePoint(link);
}

// An entry whose stream inflates to far more than it declares.
Entry bombEntry(const std::string& name, uint32_t declared) {
  // 8 << 20 is 8,388,608 zero bytes, which deflate to very little. With 1000 declared, the stream
  // holds more than 8000 times what its entry admits to.
  Entry e{name, std::string(8 << 20, '\0')};
  e.declaredSize = declared;
  return e;
}

// For names with bytes beyond ASCII: marked as UTF-8, the bytes C2 B9 stand for the one character
// U+00B9 and not for two characters of an older code page.
Entry utf8Entry(const std::string& name, const std::string& content) {
  Entry e{name, content};
  e.utf8Name = true;
  return e;
}

// Runs rarshow.exe with `arguments` (after the program's quoted path); its exit code.
DWORD runArchiver(const std::string& arguments) {
  // The file name is appended directly, so exeDir() has to end in a backslash.
  const std::string exe = narrow(testing_support::exeDir()) + "rarshow.exe";
  std::string line = "\"" + exe + "\" " + arguments;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
    // A value that no test expects, so a program that did not start shows up as a wrong exit code.
    // A program still running after the 60 seconds reads as STILL_ACTIVE (259), which matches no
    // expectation either.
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
  // The process id and the test's name keep parallel runs apart. dest_ is only named here and not
  // created, so tests that don't create it themselves also show that the archiver makes its
  // destination folder.
  void SetUp() override {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    root_ = std::string(temp) + "rarshow-test-" + std::to_string(GetCurrentProcessId()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The names of parameterised tests contain slashes, which would otherwise split the folder
    // name into several levels.
    for (char& c : root_) {
      if (c == '/') c = '_';
    }
    // An earlier process with the same id may have been stopped before its TearDown, and its files
    // would show up in the listings.
    removeTree(root_);
    CreateDirectoryA(root_.c_str(), nullptr);
    archive_ = root_ + "\\in.zip";
    dest_ = root_ + "\\dest\\";
  }
  void TearDown() override { removeTree(root_); }

  // Works depth first, because RemoveDirectoryA only removes an empty folder. A folder that does
  // not exist passes through without effect. A folder link has the directory attribute too, so the
  // walk enters it and empties its target; links made in tests must therefore point inside root_.
  static void removeTree(const std::string& folder) {
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &d);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = d.cFileName;
        // In a do-while loop, continue jumps to the condition, so FindNextFileA still moves on.
        // Entering "." or ".." would recurse without end or climb out of the folder.
        if (name == "." || name == "..") continue;
        const std::string path = folder + "\\" + name;
        if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          removeTree(path);
        } else {
          // DeleteFileA refuses read-only files, and several tests make some.
          SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileA(path.c_str());
        }
      } while (FindNextFileA(h, &d));
      // The search handle must be closed before the folder is removed, since an open one keeps the
      // folder in use.
      FindClose(h);
    }
    RemoveDirectoryA(folder.c_str());
  }

  // Names of everything directly in the root folder.
  std::vector<std::string> rootListing() const {
    // The order is whatever the file system gives, so callers sort before comparing. The list
    // stays empty when the folder cannot be searched.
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

  // The tail is appended right after the closing quote, so it must begin with a blank, as in "
  // -ptamilo". dest_ ends in a backslash directly before that quote, which works only because the
  // archiver's splitting does not take \" as an escaped quote.
  DWORD extract(const std::string& overwrite = "-o+", const std::string& tail = "") {
    return runArchiver("x -iext -ow -er " + overwrite + " \"" + archive_ + "\" \"" + dest_ + "\"" + tail);
  }

  std::string root_, archive_, dest_;
};

// The last quoted argument ends in a backslash before its quote. Under the usual C runtime rules
// that would be an escaped quote and swallow the rest of the line; here the quote closes the
// argument. The unquoted blank in "-pse cret" splits it into two tokens.
TEST(ArchiverCommandLine, SplitsAtBlanksOutsideQuotesAndNeverEscapes) {
  const auto tokens = archiver::splitCommandLine(
      "\"C:\\Program Files\\rarshow.exe\" x -o+ \"C:\\a b\\t.rar\" \"C:\\Program Files (x86)\\\" -pse cret");
  const std::vector<std::string> expected = {"C:\\Program Files\\rarshow.exe", "x", "-o+", "C:\\a b\\t.rar",
                                             "C:\\Program Files (x86)\\", "-pse", "cret"};
  EXPECT_EQ(tokens, expected);
}

// The leading "r" stands for the program's path, token 0 of a real line. In refused rows the
// overwrite and password columns are fillers that the loop does not read.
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
    // A refused line has no request to look into, and its refusal was already checked by the
    // assertion above.
    if (!request) continue;
    EXPECT_EQ(request->overwrite, c.overwrite) << c.line;
    EXPECT_EQ(request->password, c.password) << c.line;
    EXPECT_EQ(request->archive, "a.rar") << c.line;
    EXPECT_EQ(request->destination, "C:\\d\\") << c.line;
  }
}

TEST(ArchiverNames, RefusesEveryNameThatCouldLeaveTheDestination) {
  // The names cover climbing with "..", absolute and drive paths, a colon for a file stream, parts
  // made only of dots and blanks, empty parts, control characters, and device names in any case,
  // also with an extension.
  const wchar_t* refused[] = {L"../evil.txt", L"..\\evil.txt", L"a/../../evil.txt", L"/abs.txt", L"\\abs.txt",
                              L"C:/evil.txt", L"C:evil.txt", L"a/b:stream", L". ./evil.txt", L"a/.../b",
                              L"a//b", L"", L"/", L"CON", L"a/nul.txt", L"com1", L"a/b\x01", L"..", L"a/..",
                              // The ports Windows also knows by the superscript digits.
                              L"COM\u00B9", L"com\u00B2.txt", L"a/Com\u00B3.log", L"LPT\u00B9", L"lpt\u00B2 .x.y",
                              L"Lpt\u00B3"};
  for (const wchar_t* name : refused) EXPECT_FALSE(archiver::safeRelativePath(name).has_value()) << narrow(name);
  struct Ok {
    const wchar_t* name;
    const wchar_t* path;
  } allowed[] = {{L"a.txt", L"a.txt"}, {L"tamilo/images/", L"tamilo\\images"},
                 {L"tamilo/tamilopc/pcaz1.ini", L"tamilo\\tamilopc\\pcaz1.ini"}, {L"..a/b..", L"..a\\b.."},
                 {L"console.txt", L"console.txt"}, {L"COM\u00B9x", L"COM\u00B9x"}, {L"LPT\u00BC", L"LPT\u00BC"}};
  // The accepted names mark where the rules stop: "..a" and "b.." are ordinary names, "console"
  // only begins like CON, and U+00BC is not a superscript digit. A trailing slash is dropped. A
  // refusal becomes "?", which equals no expected path, so it fails the comparison.
  for (const Ok& ok : allowed) EXPECT_EQ(archiver::safeRelativePath(ok.name).value_or(L"?"), ok.path);
}

TEST(ArchiverDirectory, DamagedDirectoriesReadAsNoArchive) {
  const auto good = ZipBuilder().add("a.txt", "hello").build();
  ASSERT_TRUE(archiver::readZipDirectory(good.data(), good.size()).has_value());
  // Every truncation, and a local offset pointing past the end, is refused
  // without reading outside the buffer.
  for (size_t n = 0; n < good.size(); ++n) {
    // Starts at length 0, so an empty buffer is covered too, and stops one byte short of the whole
    // archive, which was accepted above.
    EXPECT_FALSE(archiver::readZipDirectory(good.data(), n).has_value()) << n;
  }
  auto badOffset = good;
  // The end record of a ZIP without a comment is its last 22 bytes, and the central directory's
  // offset is at byte 16 of it. The two low bytes are enough for an archive this small.
  const size_t end = badOffset.size() - 22;
  const size_t central = badOffset[end + 16] | (badOffset[end + 17] << 8);
  // Byte 42 of a central header begins the local header offset. The only entry starts at 0, so
  // changing the low byte makes the offset 240, beyond the end of this small archive.
  badOffset[central + 42] = 0xF0;  // local header offset
  EXPECT_FALSE(archiver::readZipDirectory(badOffset.data(), badOffset.size()).has_value());
}

// No entry names the folders tamilo/tamilopc/ or tamilo/images/, so the archiver has to create
// them from the file names.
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

// A tree of the size and mix of a real client's, in several folders: every
// file arrives whole (empty, small, stored, and past the inflating buffer's
// mebibyte), files already there are replaced, and one damaged entry among
// them is the only one missing, with no temporary file left anywhere.
TEST_F(ArchiverRun, EveryFileOfALargeTreeArrivesWhole) {
  std::vector<std::pair<std::string, std::string>> files;
  ZipBuilder zip;
  zip.add("tamilo/", "");
  for (int i = 0; i < 48; ++i) {
    // Every fourth file goes directly into tamilo/, the others into nested folders: i = 7 gives
    // tamilo/d2/s1/f7.bin, in the same folder as the damaged entry.
    const std::string folder = i % 4 == 0 ? "tamilo/" : "tamilo/d" + std::to_string(i % 5) + "/s" + std::to_string(i % 3) + "/";
    const std::string name = folder + "f" + std::to_string(i) + ".bin";
    std::string content;
    // Seven files (i = 1, 8, ... 43) are a little over 1.5 MiB. Below, i % 11 == 3 leaves the
    // content empty; 36 meets both conditions and stays large. i = 0 is empty as well, because its
    // computed size is 0.
    if (i % 7 == 1) content.assign(1536 * 1024 + i, static_cast<char>('a' + i % 26));  // more than one piece
    else if (i % 11 != 3) content.assign(static_cast<size_t>(i * 997 % 70000), static_cast<char>(i));
    // Bytes that depend on position and file number break up the uniform fill, so that lost,
    // swapped or mixed-up pieces show in the comparison.
    for (size_t k = 0; k < content.size(); k += 61) content[k] = static_cast<char>(k * 131 + i);
    // Files whose number divides by 3 are stored, the others deflated. These are the same files
    // that get an older copy below, so the replaced files in this test come from stored entries.
    zip.add(Entry{name, content, i % 3 != 0});
    files.emplace_back(name, content);
  }
  zip.add(Entry{"tamilo/d2/s1/damaged.bin", std::string(3000, 'x'), true, true});
  writeBytes(archive_, zip.build());
  // A third of the files are there already, some of them read-only.
  for (size_t i = 0; i < files.size(); i += 3) {
    std::string path = dest_ + files[i].first;
    std::replace(path.begin(), path.end(), '/', '\\');
    // The search starts behind the root's own backslash, so the first folder created is dest, then
    // each deeper one. Creating a folder that exists just fails without effect.
    for (size_t at = path.find('\\', root_.size() + 1); at != std::string::npos; at = path.find('\\', at + 1)) {
      CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    }
    writeBytes(path, {'o', 'l', 'd'});
    // Among the multiples of 3, the odd ones (3, 9, 15, ...) become read-only, so -o+ has to
    // replace such files too.
    if (i % 2) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
  }
  // The damaged entry alone makes the exit code 3; the checks below show that it did not stop the
  // other files.
  EXPECT_EQ(extract("-o+"), 3u);
  for (const auto& [name, content] : files) {
    std::string path = dest_ + name;
    std::replace(path.begin(), path.end(), '/', '\\');
    // Compared as a truth so that a failure does not print megabytes.
    EXPECT_TRUE(readText(path) == content) << name;
  }
  EXPECT_FALSE(exists(dest_ + "tamilo\\d2\\s1\\damaged.bin"));
  std::vector<std::string> leftovers;
  // A std::function rather than auto, because the lambda calls itself by name. It expects the
  // folder with its trailing backslash.
  std::function<void(const std::string&)> scan = [&](const std::string& folder) {
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA((folder + "*").c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
      const std::string entry = d.cFileName;
      if (entry == "." || entry == "..") continue;
      if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) scan(folder + entry + "\\");
      else if (entry.size() > 4 && entry.compare(entry.size() - 4, 4, ".tmp") == 0) leftovers.push_back(entry);
    } while (FindNextFileA(h, &d));
    FindClose(h);
  };
  scan(dest_);
  // The message is built only on failure, but the conditional still keeps leftovers[0] from being
  // read in an empty vector on that path's own terms.
  EXPECT_TRUE(leftovers.empty()) << (leftovers.empty() ? "" : leftovers[0]);
}

// Entries that meet each other: the same name twice (in any case), or a
// file where a later entry needs a folder. What they leave is what they
// leave written one after the other in archive order.
TEST_F(ArchiverRun, EntriesThatMeetEachOtherActInArchiveOrder) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> entries;
    const char* overwrite;
    DWORD code;
    std::vector<std::pair<const char*, const char*>> files;  // below dest, each a file holding this
  } cases[] = {
      {"a name twice, the second replacing", {{"same.txt", "first"}, {"x/y.txt", "y"}, {"SAME.TXT", "second"}}, "-o+", 0,
       {{"same.txt", "second"}, {"x\\y.txt", "y"}}},
      {"a name twice, the first kept", {{"same.txt", "first"}, {"x/y.txt", "y"}, {"Same.Txt", "second"}}, "-o-", 0,
       {{"same.txt", "first"}, {"x\\y.txt", "y"}}},
      {"a file where a later entry needs a folder", {{"x", "file"}, {"x/y.txt", "y"}, {"z.txt", "z"}}, "-o+", 5,
       {{"x", "file"}, {"z.txt", "z"}}},
      {"a file named as a later folder entry", {{"x", "file"}, {"x/", ""}, {"z.txt", "z"}}, "-o+", 5,
       {{"x", "file"}, {"z.txt", "z"}}},
  };
  for (const Case& c : cases) {
    // removeTree adds its own backslash, so the trailing one is cut off. Each case starts without
    // a destination; otherwise the files of the case before would change what -o- keeps.
    removeTree(dest_.substr(0, dest_.size() - 1));
    ZipBuilder zip;
    for (const auto& [name, content] : c.entries) zip.add(name, content);
    writeBytes(archive_, zip.build());
    // Two entries competing for a name are no error in either mode. A file in the way of a folder
    // gives 5, yet z.txt after it is still extracted.
    EXPECT_EQ(extract(c.overwrite), c.code) << c.what;
    for (const auto& [name, content] : c.files) {
      // exists() would accept a folder, and in the last two cases the question is whether x stayed
      // a file.
      const DWORD a = GetFileAttributesA((dest_ + name).c_str());
      EXPECT_TRUE(a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY)) << c.what << ": " << name;
      EXPECT_EQ(readText(dest_ + name), content) << c.what << ": " << name;
    }
  }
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
    // The archive of the previous case must go first, or the row without bytes would find it and
    // not report a missing archive.
    DeleteFileA(archive_.c_str());
    if (!c.archive.empty()) writeBytes(archive_, c.archive);
    EXPECT_EQ(extract(), c.code) << c.what;
  }
  // Both lines are refused as command lines with 7, the first for its missing destination and the
  // second for a command other than x. The last case's archive is still in place, so a missing
  // file is not the reason.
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
  // The refused names cost only a warning: the code is 1, and the harmless entry is still
  // extracted.
  EXPECT_EQ(extract(), 1u);
  EXPECT_EQ(readText(dest_ + "sub\\ok.txt"), "fine");
  const std::vector<std::string> onlyOurs = {"dest", "in.zip"};
  auto listing = rootListing();
  std::sort(listing.begin(), listing.end());
  EXPECT_EQ(listing, onlyOurs);
  EXPECT_FALSE(exists("C:\\evil6.txt"));
  // Writing to "ok.txt:evil7" would create ok.txt with a named stream, so the missing file shows
  // that the name was refused as a whole.
  EXPECT_FALSE(exists(dest_ + "ok.txt"));
}

TEST_F(ArchiverRun, ACrcErrorLeavesNoDamagedFileButExtractsTheRest) {
  writeBytes(archive_, ZipBuilder()
                           .add(Entry{"bad.txt", std::string(5000, 'q'), true, true})
                           .add(Entry{"bad-stored.txt", "abc", false, true})
                           .add("good.txt", "good")
                           .build());
  // One damaged entry is deflated and the other stored, so both ways of reading content have to
  // check the CRC.
  EXPECT_EQ(extract(), 3u);
  EXPECT_FALSE(exists(dest_ + "bad.txt"));
  EXPECT_FALSE(exists(dest_ + "bad-stored.txt"));
  EXPECT_EQ(readText(dest_ + "good.txt"), "good");
}

TEST_F(ArchiverRun, KeepModeKeepsExistingFilesAndOverwriteModeReplacesThem) {
  writeBytes(archive_, ZipBuilder().add("a.txt", "new").add("b.txt", "new b").build());
  CreateDirectoryA(dest_.c_str(), nullptr);
  writeBytes(dest_ + "a.txt", {'o', 'l', 'd'});
  // The attribute matters in the second run: -o+ has to replace the file although it is read-only.
  SetFileAttributesA((dest_ + "a.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  // Keeping an existing file is not an error, and b.txt, which was not there yet, is still
  // extracted.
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
    // Without this, the file from the first, successful case would still exist when the wrong
    // password is tried.
    DeleteFileA((dest_ + "secret.txt").c_str());
    EXPECT_EQ(extract("-o+", c.tail), c.code) << c.tail;
    EXPECT_EQ(exists(dest_ + "secret.txt"), c.extracted) << c.tail;
  }
  // The last case extracted nothing, so the file is absent and is expected to read as empty. The
  // next run therefore has to create the content itself.
  EXPECT_EQ(readText(dest_ + "secret.txt"), "");
  EXPECT_EQ(extract("-o+", " -ptamilo"), 0u);
  EXPECT_EQ(readText(dest_ + "secret.txt"), "hidden words");
}

TEST_F(ArchiverRun, ADestinationThatCannotBeWrittenIsAWriteError) {
  writeBytes(archive_, ZipBuilder().add("a/b.txt", "x").build());
  // A file stands where the entry's folder must go.
  CreateDirectoryA(dest_.c_str(), nullptr);
  // The entry a/b.txt needs a folder where this file stands, and the archiver must not remove the
  // file to make room.
  writeBytes(dest_ + "a", {'f'});
  EXPECT_EQ(extract(), 5u);
}

// Counts what a decoding hands on.
class CountingSink : public archiver::ContentSink {
 public:
  // Returning true asks the decoder to go on, so the sink never ends a decoding itself, and any
  // limit on the length has to come from decodeEntry.
  bool write(const uint8_t* data, size_t length) noexcept override {
    bytes.append(reinterpret_cast<const char*>(data), length);
    return true;
  }
  std::string bytes;
};

TEST(ArchiverDecoding, ContentIsNeverLongerThanDeclared) {
  const std::string content(200000, 'k');
  Entry honest{"honest.txt", content};
  const auto archive = ZipBuilder().add(honest).add(bombEntry("bomb.txt", 1000)).build();
  const auto entries = archiver::readZipDirectory(archive.data(), archive.size());
  // The optional is tested first, because asking an empty one for its size would be undefined.
  ASSERT_TRUE(entries && entries->size() == 2);
  CountingSink good, bomb;
  // The honest entry is the counterpart: 200,000 bytes arrive whole when the declared size is
  // true.
  EXPECT_EQ(archiver::decodeEntry((*entries)[0], archive.data(), "", good), archiver::kSuccess);
  EXPECT_EQ(good.bytes, content);
  EXPECT_EQ(archiver::decodeEntry((*entries)[1], archive.data(), "", bomb), archiver::kCrcError);
  // The sink may receive the first 1000 of the 8,388,608 bytes, but not one more. The limit must
  // act while decoding, because a check afterwards would come after the bytes were handed on.
  EXPECT_LE(bomb.bytes.size(), 1000u);
}

TEST(ArchiverDirectory, EntriesThatShareBytesReadAsNoArchive) {
  Entry second{"b.txt", "second"};
  // Makes the second directory entry point at the local header of entry 0. The same two files with
  // headers of their own are accepted below, so the sharing is what causes the refusal.
  second.sharesHeaderOf = 0;
  const auto shared = ZipBuilder().add("a.txt", "first").add(second).build();
  EXPECT_FALSE(archiver::readZipDirectory(shared.data(), shared.size()).has_value());
  const auto apart = ZipBuilder().add("a.txt", "first").add("b.txt", "second").build();
  EXPECT_TRUE(archiver::readZipDirectory(apart.data(), apart.size()).has_value());
}

// Archives and destinations made to do harm: each is refused with an error
// before it does any, and nothing else in the destination changes.
TEST_F(ArchiverRun, HostileArchivesAreStoppedBeforeTheyDoHarm) {
  Entry sharing{"copy.txt", "copy"};
  sharing.sharesHeaderOf = 0;
  // The explicit length 10 is needed because a plain string literal would end at its embedded zero
  // and leave only "old". Together with the 6000 letters the existing file is 6010 bytes long.
  const std::string oldBytes = std::string("old\0bytes\xFF", 10) + std::string(6000, 'o');
  struct Case {
    const char* what;
    std::vector<uint8_t> archive;
    bool linkBelowDestination = false;          // dest\link leads to <root>\outside
    // The new files total 100,001 bytes against 50,000 free, and not even the one-byte file may
    // appear, so the sum is checked before writing. A replacement needs room for the whole
    // 6000-byte new file beside the old one: 4096 is too little, 8192 is enough.
    std::optional<uint64_t> freeSpace;          // what the volume reports; the real figure when none
    DWORD code;
    std::vector<std::pair<const char*, const char*>> files;  // below dest; nullptr: must not exist
  } cases[] = {
      {"bomb capped at its declared size", ZipBuilder().add(bombEntry("old.bin", 1000)).build(), false, {}, 3, {}},
      {"entries sharing one local header", ZipBuilder().add("orig.txt", "orig").add(sharing).build(), false, {}, 3,
       {{"orig.txt", nullptr}, {"copy.txt", nullptr}}},
      {"new files larger than the free space",
       ZipBuilder().add("small.txt", "s").add("big.bin", std::string(100000, 'b')).build(), false, 50000, 5,
       {{"small.txt", nullptr}, {"big.bin", nullptr}}},
      {"no room for the temporary file of a replacement",
       ZipBuilder().add("old.bin", std::string(6000, 'n')).build(), false, 4096, 5, {}},
      {"room for the temporary file of a replacement",
       ZipBuilder().add("old.bin", std::string(6000, 'n')).build(), false, 8192, 0, {}},
      {"a link below the destination leading out of it",
       ZipBuilder().add("link/evil.txt", "x").add("link/deeper/evil.txt", "x").add("ok.txt", "fine").build(), true,
       {}, 5, {{"ok.txt", "fine"}}},
      {"device names with superscript digits",
       ZipBuilder()
           .add(utf8Entry("COM\xC2\xB9", "x"))
           .add(utf8Entry("lpt\xC2\xB2.txt", "x"))
           .add(utf8Entry("sub/Com\xC2\xB3.log", "x"))
           .add(utf8Entry("LPT\xC2\xB3", "x"))
           .add("ok.txt", "fine")
           .build(),
       false, {}, 1, {{"ok.txt", "fine"}}},
  };
  for (const Case& c : cases) {
    // Clears the whole root, not just the destination, so that the link and the outside folder of
    // one row do not reach the next.
    removeTree(root_);
    CreateDirectoryA(root_.c_str(), nullptr);
    CreateDirectoryA(dest_.c_str(), nullptr);
    writeBytes(archive_, c.archive);
    writeBytes(dest_ + "old.bin", std::vector<uint8_t>(oldBytes.begin(), oldBytes.end()));
    if (c.linkBelowDestination) {
      CreateDirectoryA((root_ + "\\outside").c_str(), nullptr);
      // Wine makes no links itself; the host's ln, which stands in, cannot
      // always be started from the test run. Without a link the row is moot.
      if (!makeFolderLink(dest_ + "link", root_ + "\\outside")) {
        std::printf("skipped: %s (no link could be made here)\n", c.what);
        continue;
      }
    }
    archiver::ExtractRequest request;
    request.archive = archive_;
    request.destination = dest_;
    request.overwrite = true;
    // Called within the test process rather than through rarshow.exe, because only a direct call
    // can be given a function that reports a made-up amount of free space. Rows without a figure
    // use the call without that function.
    const int code = c.freeSpace ? archiver::extractArchive(
                                       request, [&](const std::wstring&) { return std::optional<uint64_t>(c.freeSpace); })
                                 : archiver::extractArchive(request);
    EXPECT_EQ(static_cast<DWORD>(code), c.code) << c.what;
    // Compared as a truth so that a failure does not print kilobytes.
    EXPECT_TRUE(readText(dest_ + "old.bin") == (c.code == 0 ? std::string(6000, 'n') : oldBytes)) << c.what;
    for (const auto& [name, content] : c.files) {
      // A null content means the file must be absent, which is different from an empty file.
      if (content) {
        EXPECT_EQ(readText(dest_ + name), content) << c.what << ": " << name;
      } else {
        EXPECT_FALSE(exists(dest_ + name)) << c.what << ": " << name;
      }
    }
    // Nothing went through the link, and no temporary file was left behind.
    EXPECT_FALSE(exists(root_ + "\\outside\\evil.txt")) << c.what;
    // The entry link/deeper/evil.txt would first create a folder beyond the link, so the folder
    // must be missing too, not just the file.
    EXPECT_FALSE(exists(root_ + "\\outside\\deeper")) << c.what;
    std::vector<std::string> leftovers;
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA((dest_ + "*.tmp").c_str(), &d);
    if (h != INVALID_HANDLE_VALUE) {
      do leftovers.push_back(d.cFileName);
      while (FindNextFileA(h, &d));
      FindClose(h);
    }
    EXPECT_TRUE(leftovers.empty()) << c.what << ": " << (leftovers.empty() ? "" : leftovers[0]);
  }
}

// With -o+ an existing file is replaced whole or not at all: an entry that
// fails part-way leaves it byte for byte, a good one replaces it.
TEST_F(ArchiverRun, AFailingEntryLeavesTheExistingFileAsItWas) {
  const std::string content(70000, 'n');
  Entry badCrc{"keep.bin", content, true, true};
  Entry badStoredCrc{"keep.bin", content, false, true};
  Entry truncated{"keep.bin", content};
  truncated.cutData = 40;
  // Encrypted with "other", while the runs below pass "Tamilo". The remaining entries are not
  // encrypted and are read normally although a password is given.
  Entry wrongPassword{"keep.bin", content, true, false, "other"};
  // A zero, 0xFF and a line end are included so that any handling of the old file as text would
  // change it visibly.
  const std::vector<uint8_t> oldBytes = {'o', 'l', 'd', 0, 0xFF, '\r', '\n', 'x'};
  struct Case {
    const char* what;
    Entry entry;
  } cases[] = {{"bad CRC", badCrc}, {"bad CRC, stored", badStoredCrc}, {"truncated data", truncated},
               {"wrong password", wrongPassword}};
  CreateDirectoryA(dest_.c_str(), nullptr);
  for (const Case& c : cases) {
    writeBytes(dest_ + "keep.bin", oldBytes);
    // The good entry comes after the failing one, so each case also shows that extraction goes on
    // after a failure.
    writeBytes(archive_, ZipBuilder().add(c.entry).add("other.txt", "other").build());
    EXPECT_EQ(extract("-o+", " -pTamilo"), 3u) << c.what;
    EXPECT_EQ(testing_support::readFile(std::wstring(dest_.begin(), dest_.end()) + L"keep.bin"), oldBytes) << c.what;
    EXPECT_EQ(readText(dest_ + "other.txt"), "other") << c.what;
  }
  // A file another program holds open cannot be replaced: a write error, and it stays as it was.
  writeBytes(archive_, ZipBuilder().add("keep.bin", content).build());
  // Sharing is granted for reading only. While this handle is open, Windows refuses to delete,
  // rename or overwrite the file, so the replacement must fail at that step.
  HANDLE inUse = CreateFileA((dest_ + "keep.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                             nullptr);
  ASSERT_NE(inUse, INVALID_HANDLE_VALUE);
  EXPECT_EQ(extract("-o+"), 5u);
  // The same archive succeeds once the handle is closed, which shows that the open file was the
  // only obstacle.
  CloseHandle(inUse);
  EXPECT_EQ(testing_support::readFile(std::wstring(dest_.begin(), dest_.end()) + L"keep.bin"), oldBytes);
  EXPECT_EQ(extract("-o+"), 0u);
  EXPECT_EQ(readText(dest_ + "keep.bin"), content);
  // Lists the whole destination rather than looking for one pattern, so a temporary file left by
  // any of the failed runs would show whatever its name.
  std::vector<std::string> listing;
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA((dest_ + "*").c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  do {
    if (strcmp(d.cFileName, ".") && strcmp(d.cFileName, "..")) listing.push_back(d.cFileName);
  } while (FindNextFileA(h, &d));
  FindClose(h);
  std::sort(listing.begin(), listing.end());
  EXPECT_EQ(listing, (std::vector<std::string>{"keep.bin", "other.txt"}));
}

}  // namespace
