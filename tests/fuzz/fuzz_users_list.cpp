// The users list ("users.id") over any bytes: the list keeps only entries whose folders are
// numbered folders of the profiles folder, a damaged file is set aside, and the list it keeps
// writes out and reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzLog.h"
#include "PlayerFilesFuzz.h"
#include "petalis/session/UsersManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::keep_log_closed();
  static fuzz_support::FuzzProfiles profiles("users_list");
  profiles.reset_with("users.id", data, size);
  vorna::petalis::UsersManager users(profiles.folder());
  if (users.folder_counter() < 0) __builtin_trap();
  const std::string prefix = profiles.folder() + "/";
  for (const vorna::petalis::UserEntry& e : users.users()) {
    if (e.folder.compare(0, prefix.size(), prefix) != 0) __builtin_trap();
    if (e.folder.find('/', prefix.size()) != std::string::npos) __builtin_trap();
    if (e.file != e.folder + "/user.dat") __builtin_trap();
  }
  if (!users.save_index()) __builtin_trap();
  vorna::petalis::UsersManager again(profiles.folder());
  if (again.folder_counter() != users.folder_counter() ||
      again.users().size() != users.users().size())
    __builtin_trap();
  for (size_t i = 0; i < users.users().size(); ++i)
    if (again.users()[i].name != users.users()[i].name) __builtin_trap();
  return 0;
}
