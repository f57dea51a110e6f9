/*
 * Joins the program's arguments into one command line and splits a line back into name or
 * name=value switches. Because JoinCommandLine wraps each argument that holds a space in double
 * quotes, SplitCommandLine later keeps that argument together as one token, since spaces inside
 * quotes do not end a token.
 */
#include "lark/CommandLine.h"

namespace Lark {

std::string JoinCommandLine(int argc, const char* const* argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    // A null entry in argv is joined as an empty argument.
    const std::string argument = argv[i] ? argv[i] : "";
    if (i > 0) line += ' ';
    if (argument.find(' ') != std::string::npos)
      line += '"' + argument + '"';
    else
      line += argument;
  }
  return line;
}

std::string CommandLineArguments(const std::string& commandLine) {
  size_t start = 0;
  // For example, "\"My Game/run\" -a -b" skips past the closing quote, finds the space after it
  // and gives "-a -b". An opening quote with no closing one gives empty.
  if (!commandLine.empty() && commandLine[0] == '"') {
    const size_t close = commandLine.find('"', 1);
    if (close == std::string::npos) return std::string();
    start = close + 1;
  }
  const size_t space = commandLine.find(' ', start);
  if (space == std::string::npos) return std::string();
  return commandLine.substr(space + 1);
}

void SplitCommandLine(const std::string& text,
                      const boost::function<void(const std::string&, const std::string&)>& apply) {
  bool quoted = false;
  bool valueStarted = false;
  std::string name;
  std::string value;
  // A token with no name, such as "=5", is dropped, but its value is still cleared so it cannot
  // leak into the next token.
  const auto endToken = [&] {
    if (!name.empty()) apply(name, value);
    name.clear();
    value.clear();
    valueStarted = false;
  };
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
      // For example, a="x y" gives name a and value "x y".
      if (!quoted) endToken();
    } else if (c == ' ' && !quoted) {
      endToken();
    } else if (c == '=') {
      valueStarted = true;
    } else if (valueStarted) {
      value += c;
    } else {
      name += c;
    }
  }
  // Flushes the last token, which no space or quote has ended.
  endToken();
}

}  // namespace Lark
