#pragma once
// A small well-formedness scan of an XML text, to tell a person where a
// description goes wrong: the system's XML object only says that it does.
// It checks what a hand-written description gets wrong (tags that do not
// match or are not closed, attributes without quotes or given twice, stray
// "<" and "&", unclosed comments, text outside the root element); a text it
// passes may still be refused by the XML object.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct XmlProblem {
  int line = 0;    // from 1
  int column = 0;  // from 1, in bytes
  std::string reason;
};

// The first problem found, or nothing when the text looks well-formed.
[[nodiscard]] std::optional<XmlProblem> findXmlProblem(std::string_view text) noexcept;

}  // namespace engine
