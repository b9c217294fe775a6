/*
 * Flattens a theme package's element table into element, attribute and value triples in one
 * forward pass. parseThemeXml drives a Reader, a cursor over the caller's bytes; a step that
 * succeeds leaves the cursor behind what it consumed. Only a failed take leaves another form to
 * try; other syntax failures end the parse. One attribute vector serves the root and each child in
 * turn, so its contents are copied to the output before the next tag is read.
 */
#include "helper/ThemeXml.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace vavez {
namespace {

struct Attribute {
  std::string name;
  std::string value;
};

class Reader {
 public:
  // Borrows the text, which must outlive the reader; the end pointer bounds it, so no terminating
  // zero is needed.
  Reader(const char* text, size_t size) noexcept : p_(text), end_(text + size) {}

  bool atEnd() const noexcept { return p_ == end_; }

  void skipSpace() noexcept {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n')) ++p_;
  }

  bool startsWith(const char* token) const noexcept {
    const size_t n = std::strlen(token);
    return static_cast<size_t>(end_ - p_) >= n && std::memcmp(p_, token, n) == 0;
  }

  bool take(const char* token) noexcept {
    if (!startsWith(token)) return false;
    p_ += std::strlen(token);
    return true;
  }

  // The declaration's content is not needed: the values are kept as bytes.
  bool skipDeclaration() noexcept {
    if (!take("<?xml")) return true;
    // Two bytes must remain because p_[1] is read; an unterminated declaration therefore ends in
    // false.
    for (; end_ - p_ >= 2; ++p_) {
      if (p_[0] == '?' && p_[1] == '>') {
        p_ += 2;
        return true;
      }
    }
    return false;
  }

  bool name(std::string& out) noexcept {
    const char* start = p_;
    while (p_ != end_ && isNameByte(*p_)) ++p_;
    if (p_ == start) return false;
    out.assign(start, p_);
    return true;
  }

  // Reads attributes up to ">" or "/>"; `selfClosing` tells which ended the tag.
  bool attributes(std::vector<Attribute>& out, bool& selfClosing) noexcept {
    out.clear();
    for (;;) {
      const char* before = p_;
      skipSpace();
      if (take("/>")) {
        selfClosing = true;
        return namesAreUnique(out);
      }
      if (take(">")) {
        selfClosing = false;
        return namesAreUnique(out);
      }
      // Tested after both tag ends, so a="1"/> passes while a="1"b="2" stops at b.
      if (p_ == before) return false;  // attributes are separated by white space
      Attribute a;
      if (!name(a.name)) return false;
      skipSpace();
      if (!take("=")) return false;
      skipSpace();
      if (!quoted(a.value)) return false;
      out.push_back(static_cast<Attribute&&>(a));
    }
  }

 private:
  // An element may name an attribute only once. Sorted rather than compared
  // pairwise: a damaged package can hold tens of thousands of attributes.
  static bool namesAreUnique(const std::vector<Attribute>& attributes) noexcept {
    std::vector<std::string_view> names;
    names.reserve(attributes.size());
    for (const Attribute& a : attributes) names.emplace_back(a.name);
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) == names.end();
  }

  static bool isNameByte(char c) noexcept {
    // Bytes from 0x80 up are accepted, and so are digits, even as the first byte.
    return c != '\0' && !std::strchr(" \t\r\n=/<>\"'&?!", c);
  }

  bool quoted(std::string& out) noexcept {
    if (p_ == end_ || (*p_ != '"' && *p_ != '\'')) return false;
    const char quote = *p_++;
    out.clear();
    // The other quote character is ordinary content. Scanning single bytes cannot split a
    // double-byte character: code page 936 trail bytes start at 0x40, above both quotes, '&' and
    // '<'.
    while (p_ != end_ && *p_ != quote) {
      const char c = *p_;
      if (c == '<' || c == '\0') return false;
      if (c == '&') {
        if (!entity(out)) return false;
        continue;
      }
      out.push_back(c);
      ++p_;
    }
    if (p_ == end_) return false;
    ++p_;
    return true;
  }

  bool entity(std::string& out) noexcept {
    static const struct {
      const char* text;
      char value;
    } kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& e : kNamed) {
      // Decoded output is not scanned again: "&amp;lt;" gives '&', then copies "lt;", so the value
      // is "&lt;".
      if (take(e.text)) {
        out.push_back(e.value);
        return true;
      }
    }
    // Character references are ASCII only: values are code page 936 bytes,
    // and a wider code point would need a conversion the table never needs.
    if (!take("&#")) return false;
    const bool hex = take("x");
    unsigned code = 0;
    int digits = 0;
    for (; p_ != end_ && *p_ != ';'; ++p_, ++digits) {
      const char c = *p_;
      unsigned d;
      if (c >= '0' && c <= '9') {
        d = static_cast<unsigned>(c - '0');
      } else if (hex && c >= 'a' && c <= 'f') {
        d = static_cast<unsigned>(c - 'a' + 10);
      } else if (hex && c >= 'A' && c <= 'F') {
        d = static_cast<unsigned>(c - 'A' + 10);
      } else {
        return false;
      }
      code = code * (hex ? 16 : 10) + d;
      // Checking after each digit keeps code at 127 or less before the next multiplication, so it
      // cannot overflow. "&#x41;" runs 4, 65 and gives 'A'; "&#128;" runs 1, 12, 128 and is
      // refused.
      if (code > 0x7f) return false;
    }
    if (p_ == end_ || digits == 0 || code == 0) return false;
    ++p_;
    out.push_back(static_cast<char>(code));
    return true;
  }

  const char* p_;
  const char* end_;
};

}  // namespace

bool parseThemeXml(const char* text, size_t size, std::vector<ThemeAttribute>& out) noexcept {
  out.clear();
  if (!text) return false;
  Reader r(text, size);
  r.skipSpace();
  if (!r.skipDeclaration()) return false;
  r.skipSpace();

  std::string rootName;
  std::vector<Attribute> attributes;
  bool selfClosing = false;
  if (!r.take("<") || !r.name(rootName) || rootName != kThemeRootName) return false;
  // The root's attributes must be well formed but are not reported. A self-closing root skips the
  // loop and yields an empty table.
  if (!r.attributes(attributes, selfClosing)) return false;

  while (!selfClosing) {
    r.skipSpace();
    // Must come before the "<" test, which would also match a closing tag and then fail on the
    // name.
    if (r.take("</")) {
      std::string closing;
      if (!r.name(closing) || closing != rootName) return false;
      r.skipSpace();
      if (!r.take(">")) return false;
      break;
    }
    std::string elementName;
    bool elementClosed = false;
    if (!r.take("<") || !r.name(elementName) || elementName != "common") return false;
    if (!r.attributes(attributes, elementClosed) || !elementClosed) return false;
    const Attribute* nameAttribute = nullptr;
    for (const Attribute& a : attributes) {
      // At most one can match, since attributes() refuses repeated names.
      if (a.name == "name") nameAttribute = &a;
    }
    if (!nameAttribute || nameAttribute->value.empty()) return false;
    for (const Attribute& a : attributes) {
      // The separate search above lets "name" stand anywhere: x="1" name="b" y="2" gives {b, x, 1}
      // and {b, y, 2}.
      if (&a != nameAttribute) out.push_back(ThemeAttribute{nameAttribute->value, a.name, a.value});
    }
  }
  r.skipSpace();
  return r.atEnd();
}

}  // namespace vavez
