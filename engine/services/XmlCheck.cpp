/*
 * Walks an XML text once from front to back and stops at the first thing that breaks
 * well-formedness, giving its line and column. The run loop decides by the bytes at the shared
 * cursor at_ what comes next, and the reading helpers move that cursor past what they accept.
 * Names stay views into the caller's text, on a stack of open elements, so the text must outlive
 * the scan. A reported reason owns its characters and does not depend on the text.
 */
#include "engine/services/XmlCheck.h"

#include <vector>

namespace engine {
namespace {

bool isNameStart(unsigned char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}
bool isNameChar(unsigned char c) noexcept {
  return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}
bool isBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

class Scanner {
 public:
  explicit Scanner(std::string_view text) noexcept : text_(text) {}

  std::optional<XmlProblem> run() noexcept {
    std::vector<std::string_view> open;
    bool rootSeen = false;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '<') {
        // The longer openers are tested first: "<!--" and "<![CDATA[" also begin with "<!", whose
        // branch would end them at the first ">".
        if (startsWith("<!--")) {
          // Searching from 4, behind the opener, keeps "<!-->" from using its own dashes as the
          // end. A failed skipPast leaves at_ alone, so the problem points at the opening "<".
          if (!skipPast("-->", 4)) return problem("the comment is not closed with -->");
        } else if (startsWith("<![CDATA[")) {
          if (open.empty()) return problem("character data outside the root element");
          if (!skipPast("]]>", 9)) return problem("the CDATA section is not closed with ]]>");
        } else if (startsWith("<?")) {
          if (!skipPast("?>", 2)) return problem("the declaration is not closed with ?>");
        } else if (startsWith("<!")) {
          if (!skipPast(">", 2)) return problem("the declaration is not closed with >");
        } else if (startsWith("</")) {
          const size_t start = at_;
          at_ += 2;
          const std::string_view name = readName();
          if (name.empty()) return problemAt(start, "a closing tag without a name");
          skipBlanks();
          if (at_ >= text_.size() || text_[at_] != '>') return problem("the closing tag is not ended with >");
          if (open.empty()) return problemAt(start, "</" + std::string(name) + "> closes nothing");
          // For "<a><b></a>" the stack holds a and b; its back is b, so </a> is reported with </b>
          // expected.
          if (open.back() != name) {
            return problemAt(start, "</" + std::string(name) + "> where </" + std::string(open.back()) + "> was expected");
          }
          open.pop_back();
          ++at_;
        } else {
          const size_t start = at_;
          // An empty stack once a root was seen means that root is complete, whether by its
          // closing tag or by "/>".
          if (rootSeen && open.empty()) return problemAt(start, "a second root element");
          ++at_;
          const std::string_view name = readName();
          if (name.empty()) return problemAt(start, "\"<\" that starts no tag (write &lt;)");
          bool selfClosed = false;
          if (auto bad = readAttributes(selfClosed)) return bad;
          rootSeen = true;
          if (!selfClosed) open.push_back(name);
        }
      } else if (c == '&') {
        if (auto bad = readReference()) return bad;
      } else {
        if (open.empty() && !isBlank(c)) return problem("text outside the root element");
        ++at_;
      }
    }
    if (!open.empty()) return problem("<" + std::string(open.back()) + "> is not closed");
    if (!rootSeen) return problem("there is no root element");
    return std::nullopt;
  }

 private:
  bool startsWith(std::string_view prefix) const noexcept { return text_.substr(at_, prefix.size()) == prefix; }

  bool skipPast(std::string_view end, size_t from) noexcept {
    const size_t found = text_.find(end, at_ + from);
    if (found == std::string_view::npos) return false;
    at_ = found + end.size();
    return true;
  }

  void skipBlanks() noexcept {
    while (at_ < text_.size() && isBlank(text_[at_])) ++at_;
  }

  std::string_view readName() noexcept {
    const size_t start = at_;
    if (at_ >= text_.size() || !isNameStart(static_cast<unsigned char>(text_[at_]))) return {};
    while (at_ < text_.size() && isNameChar(static_cast<unsigned char>(text_[at_]))) ++at_;
    return text_.substr(start, at_ - start);
  }

  // Starts right behind the tag name and ends behind ">" or "/>". selfClosed is written for "/>"
  // alone, so the caller sets it to false beforehand.
  std::optional<XmlProblem> readAttributes(bool& selfClosed) noexcept {
    std::vector<std::string_view> names;
    for (;;) {
      const size_t before = at_;
      skipBlanks();
      if (at_ >= text_.size()) return problem("the tag is not ended with >");
      if (text_[at_] == '>') {
        ++at_;
        return std::nullopt;
      }
      if (startsWith("/>")) {
        at_ += 2;
        selfClosed = true;
        return std::nullopt;
      }
      // No blank was skipped, so this name runs straight on from what precedes it, as in
      // a="1"b="2". The test comes after those for ">" and "/>", which need no blank.
      if (before == at_) return problem("a blank is needed before the attribute");
      const size_t nameAt = at_;
      const std::string_view name = readName();
      if (name.empty()) return problem("an attribute name was expected");
      for (std::string_view seen : names) {
        if (seen == name) return problemAt(nameAt, "the attribute " + std::string(name) + " is given twice");
      }
      names.push_back(name);
      skipBlanks();
      if (at_ >= text_.size() || text_[at_] != '=') return problem("\"=\" was expected after " + std::string(name));
      ++at_;
      skipBlanks();
      if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\'')) {
        return problem("the value of " + std::string(name) + " needs quotes");
      }
      const char quote = text_[at_++];
      while (at_ < text_.size() && text_[at_] != quote) {
        if (text_[at_] == '<') return problem("\"<\" inside an attribute value (write &lt;)");
        if (text_[at_] == '&') {
          if (auto bad = readReference()) return bad;
          // readReference has already moved at_ behind the ";", so the step below must not run as
          // well.
          continue;
        }
        ++at_;
      }
      // The cursor is at the end of the text by now; the attribute's name is the more useful place
      // to point at.
      if (at_ >= text_.size()) return problemAt(nameAt, "the value of " + std::string(name) + " is not closed");
      ++at_;
    }
  }

  std::optional<XmlProblem> readReference() noexcept {
    const size_t start = at_;
    const size_t end = text_.find(';', at_);
    // at_ is on the "&", so a ";" up to 12 bytes further leaves at most 11 bytes for the entity. A
    // more distant ";" is taken to belong to other text.
    if (end == std::string_view::npos || end - at_ > 12) return problemAt(start, "\"&\" that starts no entity (write &amp;)");
    const std::string_view entity = text_.substr(at_ + 1, end - at_ - 1);
    bool known = entity == "lt" || entity == "gt" || entity == "amp" || entity == "quot" || entity == "apos";
    // "&#x41;" gives "#x41", whose digits "41" are checked as hexadecimal; "&#65;" is checked as
    // decimal. "&#x;" has no digits and fails the size test below, as 2 is not above 2.
    if (!known && entity.size() > 1 && entity[0] == '#') {
      known = true;
      const bool hex = entity[1] == 'x';
      for (char c : entity.substr(hex ? 2 : 1)) {
        const bool digit = (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        known = known && digit;
      }
      known = known && entity.size() > (hex ? 2u : 1u);
    }
    if (!known) return problemAt(start, "unknown entity &" + std::string(entity) + ";");
    at_ = end + 1;
    return std::nullopt;
  }

  XmlProblem problem(std::string reason) const noexcept { return problemAt(at_, std::move(reason)); }

  XmlProblem problemAt(size_t offset, std::string reason) const noexcept {
    XmlProblem p;
    p.line = 1;
    p.column = 1;
    for (size_t i = 0; i < offset && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++p.line;
        p.column = 1;
      } else {
        ++p.column;
      }
    }
    p.reason = std::move(reason);
    return p;
  }

  std::string_view text_;
  size_t at_ = 0;
};

}  // namespace

// Positions are counted from behind the mark, so the first byte after it is column 1.
std::optional<XmlProblem> findXmlProblem(std::string_view text) noexcept {
  // A byte order mark is not text outside the root.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return Scanner(text).run();
}

}  // namespace engine
