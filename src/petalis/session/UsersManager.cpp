#include "petalis/session/UsersManager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <boost/make_shared.hpp>

#include "petalis/board/Cell.h"
#include "petalis/session/GamePaths.h"
#include "petalis/session/PlayerFile.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "vorna/Log.h"
#include "vorna/Path.h"
#include "vorna/stream_operators.h"

namespace vorna::petalis {
namespace {

// The fewest bytes of one entry of the list: three empty strings.
constexpr int kUsersManagerEntryMin = 12;

bool is_link(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_symlink(std::filesystem::symlink_status(path, error));
}

bool is_number(const std::string& text) {
  return !text.empty() && text.size() < 10 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string record_path(const std::string& folder) { return folder + "/user.dat"; }

}  // namespace

UsersManager::UsersManager() : UsersManager(profiles_dir()) {}

UsersManager::UsersManager(const std::string& profiles) : profiles_(profiles) { load_index(); }

std::string UsersManager::folder_number(const UserEntry& stored) const {
  if (stored.file != record_path(stored.folder)) return {};
  if (is_number(stored.folder)) return stored.folder;
  // A list written before named the whole path: its last part is the folder's number.
  const size_t slash = stored.folder.rfind('/');
  if (slash == std::string::npos || stored.folder.front() != '/') return {};
  std::string number = stored.folder.substr(slash + 1);
  if (!is_number(number)) return {};
  if (stored.folder.compare(0, slash, profiles_) == 0 && slash == profiles_.size()) return number;
  // Written in another profiles folder (moved or restored since): the folder of that number
  // here is the user's when it exists.
  return platform::is_folder(profiles_ + "/" + number) ? number : std::string();
}

void UsersManager::load_index() {
  const std::string path = profiles_ + "/users.id";
  std::vector<UserEntry> entries;
  int counter = 0;
  std::string aside;
  const PlayerFileRead result = read_player_file(
      path, "users list",
      [&](io::IStream& in) {
        int count = 0;
        in >> counter >> count;
        if (counter < 0)
          fail_record(in, "Users list: folder counter " + std::to_string(counter) + ".");
        in.check_count(count, kUsersManagerEntryMin);
        if (count < 0) fail_record(in, "Users list: count " + std::to_string(count) + ".");
        for (int i = 0; i < count; ++i) {
          UserEntry entry;
          in >> entry.name >> entry.folder >> entry.file;
          entries.push_back(entry);
        }
      },
      &aside);
  // What was read before a damage stays; a half-read last entry does not.
  counter_ = std::max(counter, 0);
  for (const UserEntry& stored : entries) {
    const std::string number = folder_number(stored);
    const std::string folder = profiles_ + "/" + number;
    const bool taken = std::any_of(entries_.begin(), entries_.end(),
                                   [&folder](const UserEntry& e) { return e.folder == folder; });
    if (number.empty() || is_link(folder) || taken) {
      channel::warning().line() << "Users list: the entry '" << stored.name
                                << "' names the folder '" << stored.folder
                                << "', which is not a profile folder here; the user is skipped."
                                << std::endl;
      held_.push_back(stored);
      continue;
    }
    // A record that is a link is not read or written; the user stays in the list, to come
    // back once the record is a file again.
    const std::string file = record_path(folder);
    if (is_link(file)) {
      channel::warning().line() << "Users list: the record '" << file << "' of the user '"
                                << stored.name << "' is a symbolic link; the user is skipped."
                                << std::endl;
      held_.push_back(stored);
      continue;
    }
    entries_.push_back({stored.name, folder, file});
  }
  // The damaged list is kept aside; the players read from it are written into a new one, or
  // the next start would find no list and know none of them.
  if (result == PlayerFileRead::damaged && !aside.empty() && !entries.empty()) save_index();
}

std::string UsersManager::stored_folder(const UserEntry& entry) const {
  return entry.folder.substr(profiles_.size() + 1);
}

bool UsersManager::save_index() const {
  return write_player_file(profiles_ + "/users.id", [this](io::OStream& out) {
    out << counter_ << int(entries_.size() + held_.size());
    for (const UserEntry& entry : entries_) {
      const std::string folder = stored_folder(entry);
      out << entry.name << folder << record_path(folder);
    }
    for (const UserEntry& entry : held_) out << entry.name << entry.folder << entry.file;
  });
}

const UserEntry* UsersManager::find(const std::string& name) const {
  for (const UserEntry& entry : entries_)
    if (entry.name == name) return &entry;
  return nullptr;
}

boost::shared_ptr<User> UsersManager::create_user(const std::string& name) {
  auto user = boost::make_shared<User>();
  user->set_name(name);
  // A number whose folder exists belongs to someone, also when the list has lost them.
  std::string folder = profiles_ + "/" + std::to_string(counter_);
  while (platform::path_exists(folder) || is_link(folder)) {
    ++counter_;
    folder = profiles_ + "/" + std::to_string(counter_);
  }
  create_directories((folder + "/").c_str());
  user->set_folder(folder);
  ++counter_;
  entries_.push_back({name, folder, record_path(folder)});
  save_index();
  return user;
}

boost::shared_ptr<User> UsersManager::get_user(const std::string& name) {
  const UserEntry* entry = find(name);
  if (!entry) return nullptr;
  auto user = boost::make_shared<User>();
  const PlayerFileRead result =
      read_player_file(entry->file, "user record", [&user](io::IStream& in) { user->read(in); });
  if (result != PlayerFileRead::loaded) {
    channel::warning().line() << "\nRecreate User: " << name << "\n" << std::endl;
    user = boost::make_shared<User>();
  }
  // The list, not the record, says whose folder it is.
  user->set_name(entry->name);
  user->set_folder(entry->folder);
  return user;
}

bool UsersManager::save_user(const User& user) {
  const UserEntry* entry = find(user.name());
  if (!entry) return false;
  // The record names its folder as the list does, by the folder's number.
  User stored = user;
  stored.set_folder(stored_folder(*entry));
  return write_player_file(entry->file, [&stored](io::OStream& out) { stored.write(out); });
}

void UsersManager::remove_user(const std::string& name) {
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&name](const UserEntry& e) { return e.name == name; });
  if (it != entries_.end()) {
    if (platform::path_exists(it->folder) && !platform::remove_tree(it->folder))
      channel::warning().line() << "The folder '" << it->folder << "' of the user '" << name
                                << "' could not be removed completely." << std::endl;
    *it = entries_.back();
    entries_.pop_back();
  }
  save_index();
}

std::string UsersManager::last_user() const {
  std::string name;
  const PlayerFileRead result = read_player_file(profiles_ + "/last_logged_user.dat", "last user",
                                                 [&name](io::IStream& in) { in >> name; });
  return result == PlayerFileRead::loaded ? name : std::string();
}

void UsersManager::set_last_user(const std::string& name) {
  last_user_ = name;
  write_player_file(profiles_ + "/last_logged_user.dat",
                    [&name](io::OStream& out) { out << name; });
}

}  // namespace vorna::petalis
