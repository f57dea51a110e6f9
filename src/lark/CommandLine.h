#pragma once
// The command line as one text, and its split into switches of the form name or name=value.
#include <string>

#include <boost/function.hpp>

namespace Lark {

// The program's arguments joined with spaces, each argument holding a space in double quotes.
std::string JoinCommandLine(int argc, const char* const* argv);

// The text after the program's name: an opening double quote is skipped up to its closing one,
// then everything after the first space. Empty when there is nothing after the name.
std::string CommandLineArguments(const std::string& commandLine);

// Walks the text and calls apply(name, value) for every token with a name. '"' toggles quoting
// and is dropped (a closing quote also ends the token); a space ends the token outside quotes;
// '=' starts the value and is dropped; every other character goes to the value once it has
// started, else to the name.
void SplitCommandLine(const std::string& text,
                      const boost::function<void(const std::string&, const std::string&)>& apply);

}  // namespace Lark
