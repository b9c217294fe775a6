/*
 * Turns a raw command line into tokens, then the tokens into a checked extraction request.
 * Splitting has no failure result; refusals come from the second step, which returns nothing
 * instead of a partly filled request. That step is one pass from left to right, so what a token
 * means can depend on the names collected before it.
 */
#include "archiver/CommandLine.h"

namespace archiver {

std::vector<std::string> splitCommandLine(const std::string& line) noexcept {
  std::vector<std::string> tokens;
  std::string current;
  bool inQuotes = false, inToken = false;
  for (char c : line) {
    if (c == '"') {
      inQuotes = !inQuotes;
      // A quote alone starts a token, so "" gives an empty token instead of vanishing;
      // parseCommandLine then refuses it as a name.
      inToken = true;
    } else if ((c == ' ' || c == '\t') && !inQuotes) {
      if (inToken) tokens.push_back(current);
      current.clear();
      inToken = false;
    } else {
      current += c;
      inToken = true;
    }
  }
  if (inToken) tokens.push_back(current);
  return tokens;
}

std::optional<ExtractRequest> parseCommandLine(const std::vector<std::string>& tokens) noexcept {
  if (tokens.size() < 2 || tokens[1] != "x") return std::nullopt;
  ExtractRequest request;
  bool overwriteGiven = false, passwordGiven = false;
  std::vector<std::string> names;
  for (size_t i = 2; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (t == "-iext" || t == "-ow" || t == "-er") continue;  // accepted; nothing to do for ZIP archives
    if (t == "-o+" || t == "-o-") {
      if (overwriteGiven) return std::nullopt;
      overwriteGiven = true;
      request.overwrite = t == "-o+";
    } else if (t.rfind("-p", 0) == 0 && names.size() == 2) {
      // The password comes last; an empty one would mean "ask", and nobody can answer.
      if (passwordGiven || t.size() == 2) return std::nullopt;
      passwordGiven = true;
      request.password = t.substr(2);
    } else if (!t.empty() && t[0] == '-') {
      // A -p token that comes before both names ends up here too.
      return std::nullopt;
    } else {
      names.push_back(t);
    }
  }
  if (!overwriteGiven || names.size() != 2) return std::nullopt;
  request.archive = names[0];
  request.destination = names[1];
  if (request.archive.empty() || request.destination.empty() || request.destination.back() != '\\') {
    return std::nullopt;
  }
  return request;
}

}  // namespace archiver
