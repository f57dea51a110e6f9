#pragma once
// Number parsing of data-file texts and the joining of relative data paths.
#include <string>

namespace Lark {

// An optional leading '-', then decimal digits or "0x" and hexadecimal digits. False, with 0, on
// an empty, non-numeric or out-of-range text.
bool ParseInt(const std::wstring& text, int& value);
// An optional '-', digits, optionally '.' and digits. False, with 0, otherwise.
bool ParseDouble(const std::wstring& text, double& value);
// The path joined to the directory with one separator ('\' when either holds one, else '/');
// each leading ".." segment removes the directory's last folder. A path with a drive letter
// (':' as its second character) is returned unchanged.
std::string PathFromDirectory(const std::string& path, const std::string& directory);

}  // namespace Lark
