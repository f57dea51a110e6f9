#pragma once
// The application-data folder: one sub-folder of the user's data folder, shared by the whole
// program.
#include <string>

namespace Lark {

// Sets the sub-folder ("Company/Product"; either separator). A sub-folder with a ".." part or
// a leading separator is refused (false, nothing changes).
bool SetAppDataFolder(const std::string& subFolder);
// The user's data folder + the sub-folder + "/", created when missing; the base alone before a
// sub-folder is set.
std::string GetAppDataFolder();
// A sub-folder in one form ('/' separators, no empty or "." parts); false for a leading
// separator or a ".." part.
bool NormaliseSubFolder(const std::string& subFolder, std::string* normalised);
// The user's data folder + a normalised sub-folder + "/", created when missing (each folder
// made with mode 0700).
std::string DataFolderFor(const std::string& normalised);
// Creates every missing folder of a path ('\\' or '/' between them); true when the whole path is
// a folder afterwards.
bool MakeDirectory(const std::string& path);
// A path is absolute when it starts with '/'.
bool IsAbsolutePath(const std::string& path);

}  // namespace Lark
