/*
 * Keeps one application sub-folder for the whole program and builds the data-folder path from it.
 * SetAppDataFolder runs a sub-folder through NormaliseSubFolder and, only if that accepts it,
 * stores it under gFolderMutex. GetAppDataFolder copies the stored value under the same lock and
 * then calls DataFolderFor, which appends it to the platform's data folder and creates the
 * folders. MakeDirectory and IsAbsolutePath stand apart from that shared state.
 */
#include "lark/AppFolders.h"

#include <algorithm>
#include <mutex>

#include "platform/File.h"
#include "platform/Folders.h"

namespace Lark {
namespace {

std::mutex gFolderMutex;
std::string gSubFolder;

}  // namespace

bool NormaliseSubFolder(const std::string& subFolder, std::string* normalised) {
  std::string text = subFolder;
  for (char& c : text)
    if (c == '\\') c = '/';
  // This check runs after backslashes become '/', so "\\Company" is refused just like "/Company".
  if (!text.empty() && text[0] == '/') return false;
  std::string clean;
  size_t start = 0;
  // The '<=' lets the part after the last separator be handled too; for example, "A//./B/" yields
  // the parts "A", "", ".", "B" and "", and cleans to "A/B".
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(start, end - start);
    if (part == "..") return false;
    if (!part.empty() && part != ".") {
      if (!clean.empty()) clean += '/';
      clean += part;
    }
    start = end + 1;
  }
  *normalised = clean;
  return true;
}

std::string DataFolderFor(const std::string& normalised) {
  std::string folder = platform::app_data_folder();
  if (folder.empty()) return folder;
  if (!normalised.empty()) folder += "/" + normalised;
  // The user's folders: the ones made here (the data folder itself too) are the user's alone.
  platform::create_private_folders(folder);
  return folder + "/";
}

bool SetAppDataFolder(const std::string& subFolder) {
  std::string clean;
  if (!NormaliseSubFolder(subFolder, &clean)) return false;
  std::lock_guard<std::mutex> lock(gFolderMutex);
  gSubFolder = clean;
  return true;
}

std::string GetAppDataFolder() {
  std::string sub;
  {
    std::lock_guard<std::mutex> lock(gFolderMutex);
    // Only the copy is made under the lock, so folder creation in DataFolderFor never holds
    // gFolderMutex.
    sub = gSubFolder;
  }
  return DataFolderFor(sub);
}

bool MakeDirectory(const std::string& path) {
  if (path.empty()) return false;
  // Either separator separates.
  std::string system = path;
  std::replace(system.begin(), system.end(), '\\', '/');
  size_t pos = 0;
  while (pos != std::string::npos) {
    // The search starts at pos + 1, so a leading '/' does not produce an empty first prefix; for
    // "/a/b" the prefixes are "/a" and then "/a/b" once find returns npos.
    pos = system.find('/', pos + 1);
    const std::string part = system.substr(0, pos);
    if (!part.empty()) platform::create_folder(part);
  }
  return platform::is_folder(system);
}

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

}  // namespace Lark
