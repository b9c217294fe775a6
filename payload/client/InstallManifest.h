#pragma once
// The list of what the setup put into the install folder, which the
// uninstaller removes and nothing else. It lies in the client's folder as
// "Uninstall.lst": UTF-8 text, one entry a line (CRLF), the first line the
// marker below; an entry is a path relative to the install folder with
// backslashes, a folder's ending in a backslash ("tamilo\images\"), a file's
// not ("tamilo\images\download.wav"). The setup writes it after each
// successful extraction (an upgrade adds its entries to the earlier ones);
// the uninstaller reads it. Shared by both as this one header, so that the
// two sides cannot disagree on the format.
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace install_manifest {

// Beside Uninstall.exe, in the client's folder.
inline constexpr wchar_t kFileName[] = L"Uninstall.lst";
inline constexpr char kMarker[] = "; Tamilo install manifest 1";

// An entry the uninstaller may act on: relative, inside the install folder
// (no drive, no root, no "." or ".." step, no empty step), no stream or
// device syntax (':'), no wildcard, no forward slash, no trailing dot or
// blank on a step (Windows would strip them and reach another name).
[[nodiscard]] inline bool isSafeEntry(const std::wstring& entry) noexcept {
  if (entry.empty() || entry.size() >= MAX_PATH) return false;
  std::wstring body = entry;
  if (body.back() == L'\\') body.pop_back();
  if (body.empty()) return false;
  size_t start = 0;
  while (start <= body.size()) {
    const size_t end = std::min(body.find(L'\\', start), body.size());
    const std::wstring step = body.substr(start, end - start);
    if (step.empty() || step == L"." || step == L"..") return false;
    if (step.back() == L'.' || step.back() == L' ') return false;
    for (wchar_t c : step) {
      if (c < 32 || c == L':' || c == L'/' || c == L'*' || c == L'?' || c == L'"' || c == L'<' || c == L'>' ||
          c == L'|') {
        return false;
      }
    }
    start = end + 1;
  }
  return true;
}

[[nodiscard]] inline bool isFolderEntry(const std::wstring& entry) noexcept {
  return !entry.empty() && entry.back() == L'\\';
}

// Case-blind, as the file system compares names.
[[nodiscard]] inline bool sameEntry(const std::wstring& a, const std::wstring& b) noexcept {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// `entries` with `more` added, each once, sorted; unsafe entries dropped.
[[nodiscard]] inline std::vector<std::wstring> merged(std::vector<std::wstring> entries,
                                                      const std::vector<std::wstring>& more) noexcept {
  entries.insert(entries.end(), more.begin(), more.end());
  std::vector<std::wstring> out;
  for (const std::wstring& e : entries) {
    if (!isSafeEntry(e)) continue;
    if (std::none_of(out.begin(), out.end(), [&](const std::wstring& o) { return sameEntry(o, e); })) {
      out.push_back(e);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

[[nodiscard]] inline std::string format(const std::vector<std::wstring>& entries) noexcept {
  std::string text = std::string(kMarker) + "\r\n";
  for (const std::wstring& e : entries) {
    if (!isSafeEntry(e)) continue;
    const int n = WideCharToMultiByte(CP_UTF8, 0, e.c_str(), static_cast<int>(e.size()), nullptr, 0, nullptr, nullptr);
    std::string line(static_cast<size_t>(std::max(n, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, e.c_str(), static_cast<int>(e.size()), line.data(), n, nullptr, nullptr);
    text += line + "\r\n";
  }
  return text;
}

// The entries of a manifest's text; nothing when the text is not a manifest.
// Lines that are not safe entries are left out.
[[nodiscard]] inline std::optional<std::vector<std::wstring>> parse(const std::string& text) noexcept {
  size_t at = 0;
  bool first = true;
  std::vector<std::wstring> entries;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first) {
      if (line != kMarker) return std::nullopt;
      first = false;
      continue;
    }
    if (line.empty() || line[0] == ';') continue;
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line.data(), static_cast<int>(line.size()),
                                      nullptr, 0);
    if (n <= 0) continue;
    std::wstring entry(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line.data(), static_cast<int>(line.size()), entry.data(), n);
    if (isSafeEntry(entry)) entries.push_back(entry);
  }
  if (first) return std::nullopt;
  return entries;
}

}  // namespace install_manifest
