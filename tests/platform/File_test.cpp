/*
 * Tests for the platform file layer, run against real files in a temporary folder. They cover how
 * opens share a file, how reads, writes, seeks and truncation move bytes, and how moves, deletes,
 * whole-file replacement, set-aside copies, timestamps and memory maps behave. Each test makes its
 * own TempDir. Injected faults and files held by another process last only as long as their scope
 * objects. A failure is checked twice: by the returned value (kInvalidFile, false, -1 or an empty
 * optional), and by last_error() read right after the failing call.
 */
#include "platform/File.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/SystemError.h"
#include "support/platform/FileFaults.h"
#include "support/platform/HeldFile.h"
#include "support/platform/PlantedLink.h"
#include "support/platform/TempDir.h"

namespace {

using platform::Creation;
using platform::Sharing;

// Opens for writing and refuses other writers while open; with the default open_always a missing
// file is created.
platform::FileHandle open_writer(const std::string& path, Creation c = Creation::open_always) {
  return platform::open_file(path, platform::kAccessWrite, Sharing::deny_write, c);
}

// Opens for reading only, shares with anyone and never creates, so a missing path fails with
// ENOENT.
platform::FileHandle open_reader(const std::string& path) {
  return platform::open_file(path, platform::kAccessRead, Sharing::all, Creation::open_existing);
}

TEST(PlatformFile, DenyWriteRefusesASecondWriterButNotAReader) {
  testing_support::TempDir dir;
  std::string path = dir.write("shared.log", "old text");
  platform::FileHandle first = open_writer(path);
  ASSERT_NE(first, platform::kInvalidFile);

  // A second open file description in the same process.
  EXPECT_EQ(open_writer(path, Creation::create_always), platform::kInvalidFile);
  // The second writer is refused even with create_always, and the sharing violation is the reason
  // recorded, not a generic access error.
  EXPECT_EQ(platform::last_error(), platform::kSharingViolation);
  EXPECT_EQ(testing_support::TempDir::read(path), "old text") << "a refused open empties nothing";

  // A reader asks for no write access, so the first handle's deny_write does not stop it.
  platform::FileHandle reader = open_reader(path);
  EXPECT_NE(reader, platform::kInvalidFile) << "readers share with writers";
  platform::close_file(reader);

  // Once the only writer closes, a new writer is accepted again.
  platform::close_file(first);
  platform::FileHandle again = open_writer(path);
  EXPECT_NE(again, platform::kInvalidFile) << "closing releases the file";
  platform::close_file(again);
}

TEST(PlatformFile, DenyWriteHoldsAgainstAnotherProcess) {
  testing_support::TempDir dir;
  std::string path = dir.write("held.log", "x");
  {
    // The file stays held by the other process until this object leaves the inner block.
    testing_support::HeldByOtherProcess other(path);
    ASSERT_TRUE(other.held());
    EXPECT_EQ(open_writer(path), platform::kInvalidFile);
    EXPECT_EQ(platform::last_error(), platform::kSharingViolation);
  }
  // This open runs after the inner block has ended, so the other process's hold is gone.
  platform::FileHandle h = open_writer(path);
  EXPECT_NE(h, platform::kInvalidFile) << "the file is free once the other process ends";
  platform::close_file(h);
}

TEST(PlatformFile, ReadWriteSeekTruncate) {
  testing_support::TempDir dir;
  std::string path = dir.file("data.bin");
  platform::FileHandle h = platform::open_file(path, platform::kAccessRead | platform::kAccessWrite,
                                               Sharing::deny_write, Creation::open_always);
  ASSERT_NE(h, platform::kInvalidFile);
  // Six bytes go in, leaving the position at 6 and the size at 6.
  EXPECT_EQ(platform::write_file(h, "abcdef", 6), 6);
  EXPECT_EQ(platform::file_size(h), 6);
  // Seeking -2 from the end of a 6-byte file gives 4, then -1 from there gives 3.
  EXPECT_EQ(platform::seek_file(h, -2, platform::SeekOrigin::end), 4);
  EXPECT_EQ(platform::seek_file(h, -1, platform::SeekOrigin::current), 3);
  // Seeking -10 from the start would give a negative position, so it returns -1 with EINVAL.
  EXPECT_EQ(platform::seek_file(h, -10, platform::SeekOrigin::begin), -1);
  EXPECT_EQ(platform::last_error(), EINVAL);
  EXPECT_EQ(platform::seek_file(h, 0, platform::SeekOrigin::current), 3)
      << "a failed seek moves nothing";
  char buf[8] = {};
  // From position 3 only "def" is left, so a read of 8 returns 3; the next read returns 0 at end
  // of file.
  EXPECT_EQ(platform::read_file(h, buf, sizeof buf), 3);
  EXPECT_EQ(std::string(buf, 3), "def");
  EXPECT_EQ(platform::read_file(h, buf, sizeof buf), 0);
  ASSERT_EQ(platform::seek_file(h, 2, platform::SeekOrigin::begin), 2);
  // Truncation cuts at the current position, here 2, so the file ends as "ab".
  EXPECT_TRUE(platform::truncate_file(h));
  EXPECT_EQ(platform::file_size(h), 2);
  EXPECT_TRUE(platform::flush_file(h));
  EXPECT_TRUE(platform::close_file(h));
  // Closing the invalid handle reports failure instead of succeeding quietly.
  EXPECT_FALSE(platform::close_file(platform::kInvalidFile));
  EXPECT_EQ(testing_support::TempDir::read(path), "ab");
}

TEST(PlatformFile, OpenRefusesFoldersAndMissingFiles) {
  testing_support::TempDir dir;
  // A folder opened as a file is refused with EISDIR instead of yielding a handle.
  EXPECT_EQ(open_reader(dir.path().string()), platform::kInvalidFile);
  EXPECT_EQ(platform::last_error(), EISDIR);
  EXPECT_EQ(open_reader(dir.file("missing")), platform::kInvalidFile);
  EXPECT_EQ(platform::last_error(), ENOENT);
  EXPECT_FALSE(platform::path_exists(dir.file("missing"))) << "open_existing creates nothing";
}

// A small file read for a reader that must not wait: a regular file is read up to the limit;
// anything else under the name (a named pipe without a writer, a link to one, a device, a
// folder) is refused at once, never waited on, and a file that may not be opened is refused with
// the reason.
TEST(PlatformFile, ReadRegularFileReadsOnlyAFileAndNeverWaits) {
  testing_support::TempDir dir;
  // The test reads through this one ten-byte file under four different limits.
  const std::string text = dir.write("shortcut.url", "0123456789");
  // The named pipe has no writer, so any reader that opened it the usual way would block; the
  // cases below prove that read_regular_file refuses it instead.
  ASSERT_EQ(mkfifo(dir.file("pipe.url").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir.file("pipe.url"), dir.file("linked.url"));
  std::filesystem::create_symlink(text, dir.file("linked-file.url"));
  std::filesystem::create_directories(dir.file("folder.url"));
  // The refusal is set up for this name only and lasts for the whole test, while the other cases
  // open normally.
  const auto refused = testing_support::ScopedFileFaults::refusing_open("refused.url");
  dir.write("refused.url", "kept");
  const struct {
    const char* name;
    std::string path;
    size_t limit;
    std::optional<std::string> bytes;
    int error;  // when refused
  } cases[] = {
      {"a file", text, 64, std::string("0123456789"), 0},
      {"a file to its limit", text, 4, std::string("0123"), 0},
      {"a file at its size", text, 10, std::string("0123456789"), 0},
      {"a link to a file", dir.file("linked-file.url"), 64, std::string("0123456789"), 0},
      {"an empty file", dir.write("empty.url", ""), 64, std::string(), 0},
      {"a named pipe", dir.file("pipe.url"), 64, std::nullopt, EINVAL},
      {"a link to a named pipe", dir.file("linked.url"), 64, std::nullopt, EINVAL},
      {"a device", "/dev/null", 64, std::nullopt, EINVAL},
      {"a folder", dir.file("folder.url"), 64, std::nullopt, EISDIR},
      {"nothing", dir.file("missing.url"), 64, std::nullopt, ENOENT},
      {"a file that may not be opened", dir.file("refused.url"), 64, std::nullopt, EACCES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The error is cleared before each case so that a value left by an earlier case cannot make a
    // refused case pass.
    platform::set_last_error(0);
    // Limit 4 on the ten-byte file gives "0123"; limit 10 exactly gives all ten bytes; an empty
    // file gives an empty string, not nullopt.
    EXPECT_EQ(platform::read_regular_file(c.path, c.limit), c.bytes);
    if (!c.bytes) {
      EXPECT_EQ(platform::last_error(), c.error);
    }
  }
}

// The faults a test installs: a refused open touches nothing (a write open creates no file), a
// failing write writes nothing, and both end with the scope.
TEST(PlatformFile, InjectedFaultsRefuseOpensAndFailWrites) {
  testing_support::TempDir dir;
  const std::string locked = dir.write("locked.dat", "kept");
  const std::string full = dir.file("full.dat");
  {
    // The fault matches the name locked.dat and lasts until the end of this block.
    auto refused = testing_support::ScopedFileFaults::refusing_open("locked.dat");
    EXPECT_EQ(open_reader(locked), platform::kInvalidFile);
    EXPECT_EQ(platform::last_error(), EACCES);
    // Even create_always, which would empty the file, leaves its "kept" bytes in place.
    EXPECT_EQ(open_writer(locked, Creation::create_always), platform::kInvalidFile);
    EXPECT_EQ(testing_support::TempDir::read(locked), "kept");
    EXPECT_EQ(open_writer(dir.file("new/locked.dat")), platform::kInvalidFile);
    platform::FileHandle other = open_reader(dir.write("other.dat", "x"));
    EXPECT_NE(other, platform::kInvalidFile) << "other paths open as usual";
    platform::close_file(other);
  }
  {
    // Only writes to full.dat fail; the open itself still succeeds.
    auto disk_full = testing_support::ScopedFileFaults::failing_writes("full.dat");
    platform::FileHandle h = open_writer(full);
    ASSERT_NE(h, platform::kInvalidFile);
    // The failing write returns -1 with ENOSPC and puts nothing into the file, which stays empty.
    EXPECT_EQ(platform::write_file(h, "abc", 3), -1);
    EXPECT_EQ(platform::last_error(), ENOSPC);
    platform::close_file(h);
    EXPECT_EQ(testing_support::TempDir::read(full), "");
    platform::FileHandle reader = open_reader(full);
    EXPECT_NE(reader, platform::kInvalidFile) << "reading is not a write";
    platform::close_file(reader);
  }
  // Both faults have ended with their blocks, so the write succeeds and the locked file opens
  // again.
  platform::FileHandle h = open_writer(full);
  EXPECT_EQ(platform::write_file(h, "abc", 3), 3);
  platform::close_file(h);
  platform::FileHandle reader = open_reader(locked);
  EXPECT_NE(reader, platform::kInvalidFile);
  platform::close_file(reader);
}

TEST(PlatformFile, MoveDeleteExists) {
  testing_support::TempDir dir;
  std::string a = dir.write("a.txt", "A");
  std::string b = dir.write("b.txt", "B");
  // Without the replace flag an existing target stops the move with EEXIST and keeps its bytes.
  EXPECT_FALSE(platform::move_file(a, b)) << "no replace by default";
  EXPECT_EQ(platform::last_error(), EEXIST);
  EXPECT_EQ(testing_support::TempDir::read(b), "B");
  // With replace the target takes the source's bytes and the source name disappears.
  EXPECT_TRUE(platform::move_file(a, b, true));
  EXPECT_EQ(testing_support::TempDir::read(b), "A");
  EXPECT_FALSE(platform::path_exists(a));
  EXPECT_TRUE(platform::move_file(b, dir.file("c.txt")));
  EXPECT_TRUE(platform::path_exists(dir.file("c.txt")));
  EXPECT_TRUE(platform::path_exists(dir.path().string())) << "a folder exists too";
  EXPECT_TRUE(platform::is_folder(dir.path().string()));
  EXPECT_FALSE(platform::is_folder(dir.file("c.txt")));
  // A folder path is refused by delete_file.
  EXPECT_FALSE(platform::delete_file(dir.path().string())) << "delete_file removes no folder";
  EXPECT_TRUE(platform::delete_file(dir.file("c.txt")));
  // Deleting the same file twice fails the second time with ENOENT.
  EXPECT_FALSE(platform::delete_file(dir.file("c.txt")));
  EXPECT_EQ(platform::last_error(), ENOENT);
}

// A new file takes the place of whatever stood under its name (a file left by a failed run, a
// link planted there, which goes itself while its target stays as it was), but never of a folder
// or of a file another writer holds.
TEST(PlatformFile, ANewFileTakesThePlaceOfWhatStoodUnderItsName) {
  testing_support::TempDir dir;
  const std::string path = dir.file("save.dat.tmp");
  struct Case {
    const char* what;
    std::function<void()> plant;
    int error;  // 0: made
  };
  // The link and the hold live outside the case table so that their objects survive the plant
  // lambdas that make them.
  std::unique_ptr<testing_support::PlantedLink> link;
  std::unique_ptr<testing_support::HeldByOtherProcess> held;
  const Case cases[] = {
      {"nothing", [] {}, 0},
      {"a stale file", [&] { dir.write("save.dat.tmp", "half written"); }, 0},
      {"a link to a file", [&] { link = std::make_unique<testing_support::PlantedLink>(path); }, 0},
      {"a dangling link",
       [&] { std::filesystem::create_symlink(dir.file("nowhere/new.dat"), path); }, 0},
      {"a folder", [&] { std::filesystem::create_directory(path); }, EISDIR},
      {"a file another writer holds",
       [&] {
         dir.write("save.dat.tmp", "being written");
         held = std::make_unique<testing_support::HeldByOtherProcess>(path);
       },
       platform::kSharingViolation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty name: remove_all deletes a planted link itself and does not
    // follow it to its target.
    std::filesystem::remove_all(path);
    link.reset();
    c.plant();
    // A stale file, a link to a file and a dangling link are all replaced; a folder (EISDIR) and a
    // file another writer holds (kSharingViolation) are not.
    const platform::FileHandle file = platform::create_new_file(path);
    if (c.error != 0) {
      EXPECT_EQ(file, platform::kInvalidFile);
      EXPECT_EQ(platform::last_error(), c.error);
      // The hold is dropped only in the failing branch, which is where the last case creates it.
      held.reset();
      continue;
    }
    ASSERT_NE(file, platform::kInvalidFile);
    EXPECT_EQ(platform::write_file(file, "new", 3), 3);
    // The new file's handle denies writes, so a second writer is refused while it is open.
    EXPECT_EQ(open_writer(path), platform::kInvalidFile) << "it denies other writers";
    platform::close_file(file);
    EXPECT_EQ(testing_support::TempDir::read(path), "new");
    if (link) {
      EXPECT_TRUE(link->left_alone(path));
    }
  }
  // The dangling link pointed into nowhere/, and the folder was not created, so the link was
  // replaced, not followed.
  EXPECT_FALSE(platform::path_exists(dir.file("nowhere")));
  // The last case left the held file in place, so its bytes are still the other writer's.
  EXPECT_EQ(testing_support::TempDir::read(path), "being written");
}

// A replaced file holds its old bytes or all of the new ones: links planted under its name or
// its temporary file's are replaced, not written through, and a failed step keeps the old bytes
// and leaves no temporary file.
TEST(PlatformFile, ReplaceFileWritesWholeOrKeepsTheOldBytes) {
  testing_support::TempDir dir;
  const std::string path = dir.write("save.dat", "old");
  {
    // A link planted at the temporary file's name must be replaced, not written through, so its
    // target stays as it was.
    testing_support::PlantedLink at_temporary(path + platform::kTemporarySuffix);
    ASSERT_TRUE(platform::replace_file(path, "new"));
    EXPECT_EQ(testing_support::TempDir::read(path), "new");
    EXPECT_TRUE(at_temporary.left_alone(path));
  }
  {
    std::filesystem::remove(path);
    // The file itself is now a link, and replace_file must put a real file in its place.
    testing_support::PlantedLink at_file(path);
    ASSERT_TRUE(platform::replace_file(path, "newer"));
    EXPECT_EQ(testing_support::TempDir::read(path), "newer");
    EXPECT_TRUE(at_file.left_alone(path));
  }
  struct Failure {
    const char* what;
    std::string path;
    bool full_disk;
    platform::ReplaceStep step;
    int error;
  };
  const std::string folder = dir.file("folder");
  std::filesystem::create_directory(folder);
  // A folder at blocked.dat.tmp stops replace_file from creating its temporary file for
  // blocked.dat.
  std::filesystem::create_directory(dir.file("blocked.dat.tmp"));
  // Each failure stops at a different step: a full disk at write, a folder at the temporary name
  // at create, and a folder at the file's own name at rename.
  const Failure failures[] = {
      {"a full disk", path, true, platform::ReplaceStep::write, ENOSPC},
      {"a folder under the temporary file's name", dir.file("blocked.dat"), false,
       platform::ReplaceStep::create, EISDIR},
      {"a folder under the file's name", folder, false, platform::ReplaceStep::rename, EISDIR},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    std::optional<testing_support::ScopedFileFaults> faults;
    if (f.full_disk)
      faults.emplace(platform::FileFaults{{}, [](const std::string& written) {
                                            return written.find(".tmp") != std::string::npos
                                                       ? ENOSPC
                                                       : 0;
                                          }});
    const bool folder_there = platform::is_folder(f.path);
    // A folder has no bytes to compare, so only its staying a folder is checked later.
    const std::string before = folder_there ? "" : testing_support::TempDir::read(f.path);
    platform::ReplaceStep step = platform::ReplaceStep::create;
    // The step reported on failure lands in step, which starts as create before the call.
    EXPECT_FALSE(platform::replace_file(f.path, "lost", &step));
    EXPECT_EQ(step, f.step);
    EXPECT_EQ(platform::last_error(), f.error);
    if (folder_there) {
      EXPECT_TRUE(platform::is_folder(f.path));
    } else {
      EXPECT_EQ(testing_support::TempDir::read(f.path), before);
    }
  }
  // After every failed step, the file still holds its last good bytes and no temporary file is
  // left behind.
  EXPECT_EQ(testing_support::TempDir::read(path), "newer");
  EXPECT_FALSE(platform::path_exists(path + platform::kTemporarySuffix));
  EXPECT_FALSE(platform::path_exists(folder + platform::kTemporarySuffix));
  // The folder that blocked blocked.dat was not removed to make way.
  EXPECT_TRUE(platform::is_folder(dir.file("blocked.dat.tmp")));
}

// Each damage gets a copy of its own; once every name is taken only the newest copy gives way,
// so the first damaged copies (the oldest data) stay.
TEST(PlatformFile, SetFileAsideKeepsEarlierCopies) {
  testing_support::TempDir dir;
  const std::string path = dir.file("settings.ini");
  // The first five set-asides take new names; the sixth and seventh both reuse .bad.5.
  const std::string names[] = {".bad", ".bad.2", ".bad.3", ".bad.4", ".bad.5", ".bad.5", ".bad.5"};
  for (int i = 0; i < int(std::size(names)); ++i) {
    dir.write("settings.ini", "damage " + std::to_string(i));
    // Each call moves the file away under its next name and returns that full path.
    EXPECT_EQ(platform::set_file_aside(path), path + names[i]) << i;
    EXPECT_FALSE(platform::path_exists(path)) << i;
  }
  // Every copy before the last name keeps the damage it was set aside with.
  for (int i = 0; i < platform::kMaxDamagedCopies - 1; ++i)
    EXPECT_EQ(testing_support::TempDir::read(path + names[i]), "damage " + std::to_string(i));
  // .bad.5 was overwritten by damage 5 and then damage 6, so it holds the newest one, and no
  // .bad.6 is made.
  EXPECT_EQ(testing_support::TempDir::read(path + ".bad.5"), "damage 6");
  EXPECT_FALSE(platform::path_exists(path + ".bad.6"));

  // A missing file yields no name and ENOENT.
  EXPECT_FALSE(platform::set_file_aside(dir.file("missing")));
  EXPECT_EQ(platform::last_error(), ENOENT);
}

// Whole seconds and the sub-second part both reach the 100-nanosecond steps, before 1970 too.
TEST(PlatformFile, LastWriteTicksCountsFrom1970) {
  struct Case {
    timespec written;
    int64_t ticks;
  };
  // 123456789 ns is 1234567 whole 100-ns steps, with the last 89 ns dropped; 99 ns is less than
  // one step, so it gives 0; -1 s plus 0.5 s gives -0.5 s, which is -5000000 steps.
  const Case cases[] = {
      {{1600000000, 123456789}, int64_t(1600000000) * 10000000 + 1234567},
      {{0, 99}, 0},
      {{-1, 500000000}, -10000000 + 5000000},
  };
  testing_support::TempDir dir;
  const std::string file = dir.write("stamped", "x");
  for (const Case& c : cases) {
    const timespec times[2] = {c.written, c.written};
    // Access and modification times are both set to the case's value, with the path taken relative
    // to the current folder.
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(platform::last_write_ticks(file), c.ticks) << c.written.tv_sec;
  }
  EXPECT_EQ(platform::last_write_ticks(dir.file("missing")), std::nullopt);
  EXPECT_EQ(platform::last_error(), ENOENT);
}

TEST(PlatformFile, MappedFileSeesTheWholeFile) {
  testing_support::TempDir dir;
  platform::MappedFile map;
  // The mapping shows exactly the file's five bytes, with no padding up to a page.
  ASSERT_TRUE(map.open(dir.write("pak", "magic")));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(map.data()), map.size()), "magic");
  // Opening the same object again replaces the first mapping, and an empty file still counts as
  // open with size 0.
  ASSERT_TRUE(map.open(dir.write("empty", "")));
  EXPECT_TRUE(map.is_open());
  EXPECT_EQ(map.size(), 0u);
  // A failed open also leaves the object closed, so the previous mapping is not kept.
  EXPECT_FALSE(map.open(dir.file("missing")));
  EXPECT_FALSE(map.is_open());
}

TEST(PlatformFile, PageSizeIsAPowerOfTwo) {
  size_t p = platform::page_size();
  EXPECT_GE(p, 4096u);
  // A power of two has a single set bit, so p & (p - 1) is 0; for example 4096 & 4095 = 0.
  EXPECT_EQ(p & (p - 1), 0u);
}

}  // namespace
