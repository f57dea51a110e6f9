#pragma once
// The players of this computer: the list of users ("users.id"), who played last
// ("last_logged_user.dat"), and each user's record ("user.dat" in the user's folder).
//
// Files, binary object streams in the profiles folder:
//     users.id              int32 folder counter; int32 n; n times: string name, string folder,
//                           string file
//     last_logged_user.dat  string name
//
// A new user's folder is the profiles folder + "/" + a number; numbers are never reused, also
// when the list was lost: a number whose folder exists is skipped. The list names the folders
// it removes with everything in them, so it is trusted only for numbered folders directly in
// the profiles folder, each with its "user.dat"; any other entry is dropped with a log line. An
// entry whose "user.dat" is a symbolic link is skipped (not offered, read or written) with a
// log line naming that file, and stays in the saved list until the record is a file again. A
// damaged file is renamed aside and the rest goes on: a damaged list keeps the entries read
// before the damage, a damaged user record gives a fresh user in the same folder (the saved
// games stay).
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/session/User.h"

namespace vorna::petalis {

struct UserEntry {
  std::string name;
  std::string folder;
  std::string file;  // the user's record, folder + "/user.dat"
};

class UsersManager {
 public:
  // Loads the list from the profiles folder (profiles_dir() by default).
  UsersManager();
  explicit UsersManager(const std::string& profiles);

  // The entries in list order.
  const std::vector<UserEntry>& users() const { return entries_; }
  int folder_counter() const { return counter_; }
  const std::string& profiles() const { return profiles_; }

  // Appends a user of that name in the next free numbered folder (created) and saves the list;
  // the user's record is written by save_user. Names are not compared here.
  boost::shared_ptr<User> create_user(const std::string& name);
  // The user of the first entry with that name, read from its record; none without an entry.
  // A missing or damaged record gives a fresh user of that name in the entry's folder.
  boost::shared_ptr<User> get_user(const std::string& name);
  // Writes the record of the first entry with the user's name; false when the user has no
  // entry or the write failed (the old record then stays).
  bool save_user(const User& user);
  // Deletes the first entry with that name and its folder (the record and the saved games):
  // the last entry takes its place. The list is saved, found or not.
  void remove_user(const std::string& name);

  // The name in "last_logged_user.dat", read again; empty when missing or unreadable.
  std::string last_user() const;
  // Keeps the name and writes "last_logged_user.dat".
  void set_last_user(const std::string& name);

  // Writes "users.id"; false when the write failed (the old file then stays).
  bool save_index() const;

 private:
  void load_index();
  // Whether an entry read from the list may be used: a numbered folder directly in the
  // profiles folder, not a link, and its file that folder's "user.dat".
  bool is_trusted(const UserEntry& entry) const;
  const UserEntry* find(const std::string& name) const;

  std::string profiles_;
  std::vector<UserEntry> entries_;
  // Entries whose record is a symbolic link: not offered, but kept in the saved list.
  std::vector<UserEntry> held_;
  int counter_ = 0;
  std::string last_user_;
};

}  // namespace vorna::petalis
