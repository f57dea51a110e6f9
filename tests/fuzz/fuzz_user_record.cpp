// A user's record ("user.dat") over any bytes: the user comes back under the list's name and
// folder, fresh when the record is damaged (which is then set aside), and a record that was
// read writes out and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzLog.h"
#include "PlayerFilesFuzz.h"
#include "petalis/session/PlayerFile.h"
#include "petalis/session/UsersManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::keep_log_closed();
  static fuzz_support::FuzzProfiles profiles("user_record");
  profiles.reset_with("0/user.dat", data, size);
  vorna::petalis::UsersManager users(profiles.folder());
  // The input's folder 0 exists, so the new user gets the next number; the record moves there.
  users.create_user("Ann");
  const std::string& folder = users.users().front().folder;
  std::rename((profiles.folder() + "/0/user.dat").c_str(), (folder + "/user.dat").c_str());
  boost::shared_ptr<vorna::petalis::User> user = users.get_user("Ann");
  if (!user || user->name() != "Ann" || user->folder() != folder) __builtin_trap();
  const bool damaged =
      profiles.exists(folder.substr(profiles.folder().size() + 1) + "/user.dat.bad");
  if (damaged && (!user->shown_tutorials().empty() || !user->enabled_modes().empty()))
    __builtin_trap();
  const std::string bytes =
      vorna::petalis::player_file_bytes([&](vorna::io::OStream& out) { user->write(out); });
  if (!users.save_user(*user)) __builtin_trap();
  boost::shared_ptr<vorna::petalis::User> again = users.get_user("Ann");
  if (vorna::petalis::player_file_bytes([&](vorna::io::OStream& out) { again->write(out); }) !=
      bytes)
    __builtin_trap();
  return 0;
}
