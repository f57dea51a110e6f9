// "last_logged_user.dat" over any bytes: a name or nothing, and a name that was read writes
// out and reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzLog.h"
#include "PlayerFilesFuzz.h"
#include "petalis/session/UsersManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::keep_log_closed();
  static fuzz_support::FuzzProfiles profiles("last_user");
  profiles.reset_with("last_logged_user.dat", data, size);
  vorna::petalis::UsersManager users(profiles.folder());
  const std::string name = users.last_user();
  if (name.size() > size) __builtin_trap();
  if (!name.empty() && profiles.exists("last_logged_user.dat.bad")) __builtin_trap();
  users.set_last_user(name);
  if (users.last_user() != name) __builtin_trap();
  return 0;
}
