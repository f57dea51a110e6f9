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
// when the list was lost: a number whose folder exists is skipped. The list stores each folder
// by its number alone and the record as number + "/user.dat", so the profiles folder can move
// (a renamed home, another data folder, a backup restored elsewhere) without losing anyone.
// Lists written before named the folders with their whole path: such an entry is read by the
// folder's number when it lies in the profiles folder, or when a folder of that number exists
// in the profiles folder now.
//
// The list names the folders it removes with everything in them, so it is trusted only for
// numbered folders directly in the profiles folder, not links, each with its "user.dat"; an
// entry whose "user.dat" is a symbolic link is skipped likewise (not offered, read or written).
// An entry that cannot be used is logged, never dropped: it stays in the saved list as it was
// read, so a user is not lost because the list could not place them on this run. A damaged
// file is renamed aside and the rest goes on: a damaged list keeps the entries read before the
// damage and, when there are any, is written again with them at once (the next start finds
// them), a damaged user record gives a fresh user in the same folder (the saved games stay).
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/session/User.h"

namespace vorna::petalis {

struct UserEntry {
  std::string name;
  std::string folder;  // the whole path of the user's folder
  std::string file;    // the user's record, folder + "/user.dat"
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
  // Writes the record of the first entry with the user's name (its folder stored as the
  // folder's number); false when the user has no entry or the write failed (the old record then
  // stays).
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
  // The folder's number of an entry as the list stores it, or empty when the entry cannot be
  // used: see the top of this file.
  std::string folder_number(const UserEntry& stored) const;
  // The folder of an entry as the list stores it: its number.
  std::string stored_folder(const UserEntry& entry) const;
  const UserEntry* find(const std::string& name) const;

  std::string profiles_;
  std::vector<UserEntry> entries_;
  // Entries that are not offered (their folder cannot be used, their record is a link), kept
  // in the saved list as they were stored.
  std::vector<UserEntry> held_;
  int counter_ = 0;
  std::string last_user_;
};

}  // namespace vorna::petalis
