/*
 * Serves files from archive files opened as byte views, and falls back to the disk for anything
 * not packed or not opened purely for reading. AddArchive opens a file, parses its directory and
 * registers each entry under its upper-cased stored name in an ordered table, with the archive's
 * own file name as one more entry. Open normalizes the asked name the same way and hands out a
 * handle holding the entry and a position; reads descramble bytes straight from the view.
 * FindFirst and FindNext list archive matches first, then the disk folder.
 */
#include "lark/data/PakInterface.h"

#include <algorithm>
#include <climits>

#include "lark/data/PakFormat.h"
#include "platform/SystemError.h"
#include "vorna/Log.h"

PakInterfaceBase* pak_detail::gPublished = nullptr;

namespace {

vorna::LogChannel& PakLog() {
  static vorna::LogChannel channel("PakInterface", vorna::kLogError, 0);
  return channel;
}

bool IsReadMode(std::string_view mode) {
  // Only "r" followed by at most one 'b' or 't', in either case, counts: "rb" reads from archives,
  // while "r+b" or "w" goes to the disk.
  if (mode.empty() || (mode[0] != 'r' && mode[0] != 'R')) return false;
  if (mode.size() == 1) return true;
  if (mode.size() != 2) return false;
  const char c = mode[1];
  return c == 'b' || c == 'B' || c == 't' || c == 'T';
}

uint64_t FileTimeOfUnix(int64_t seconds) {
  // Unix seconds become 100 ns units since 1601: 1 second gives 10000000 plus the epoch offset.
  return uint64_t(seconds * 10000000 + int64_t(pak::kUnixEpochFileTime));
}

// Everything after the last '/' and then after the last '\'.
std::string_view FileNameOf(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  size_t back = path.rfind('\\');
  if (back != std::string_view::npos) path.remove_prefix(back + 1);
  return path;
}

// The name without its extension: cut at the last '.' when it follows the last separator.
std::string_view StemOf(std::string_view name) {
  // The dot must lie after the last separator, so "a.b/c" keeps its whole name and "dir/c.ogg"
  // becomes "dir/c".
  const size_t dot = name.rfind('.');
  const size_t sep = name.find_last_of("/\\");
  if (dot != std::string_view::npos && (sep == std::string_view::npos || dot > sep))
    return name.substr(0, dot);
  return name;
}

int32_t Remaining(const ArchiveFile* f) { return f->entry->length - f->position; }

}  // namespace

PakInterface::PakInterface() {
  // Only the first instance is published; a later one leaves the existing reader in place, and the
  // destructor clears the slot only for the instance it holds.
  if (!pak_detail::gPublished) pak_detail::gPublished = this;
}

PakInterface::~PakInterface() {
  if (pak_detail::gPublished == this) pak_detail::gPublished = nullptr;
}

void PakInterface::Register(std::string key, const ArchiveEntry& entry) {
  mEntries.push_back(entry);
  // The key is assigned, not inserted, so a later entry with the same key, from this archive or a
  // later one, replaces the earlier one in lookups.
  mTable[std::move(key)] = &mEntries.back();
}

bool PakInterface::AddArchive(const std::string& path, std::string* error) {
  ArchiveMapping& archive = mArchives.emplace_back();
  if (!archive.view.open(pak::DiskPath(path))) {
    if (error) *error = platform::error_text(platform::last_error());
    mArchives.pop_back();
    return false;
  }
  const uint8_t* base = archive.view.data();
  const size_t size = archive.view.size();

  std::vector<pak::DirectoryEntry> directory;
  // Preset because a size above INT32_MAX skips ParseDirectory, which writes its own reason on
  // failure; entry lengths and positions are int32_t.
  std::string refusal = "the archive is larger than 2 GB";
  if (size > size_t(INT32_MAX) || !pak::ParseDirectory(base, size, &directory, &refusal)) {
    PakLog().line() << "archive '" << path << "' refused: " << refusal << std::endl;
    if (error) *error = refusal;
    mArchives.pop_back();
    return false;
  }

  // The archive's own name reads the whole file, header and directory included.
  ArchiveEntry self;
  self.archive = &archive;
  self.name = std::string(FileNameOf(path));
  self.data = base;
  self.length = int32_t(size);
  Register(pak::KeyOfStoredName(self.name), self);
  for (const pak::DirectoryEntry& d : directory) {
    ArchiveEntry e;
    e.archive = &archive;
    e.name = d.record.name;
    e.file_time = d.record.file_time;
    e.data = base + d.offset;
    e.length = d.record.length;
    Register(pak::KeyOfStoredName(e.name), e);
  }
  return true;
}

ArchiveFile* PakInterface::Open(std::string_view name, std::string_view mode) {
  if (IsReadMode(mode)) {
    // Table keys are stored names upper-cased, and NormalizeName gives the same shape from any
    // spelling: data/Music.ogg becomes DATA\MUSIC.OGG.
    auto it = mTable.find(pak::NormalizeName(name));
    if (it != mTable.end()) return new ArchiveFile{it->second, 0, nullptr};
  }
  const std::string mode_text(mode);
  std::FILE* file = pak::OpenDiskFile(name, mode_text.c_str());
  if (!file) return nullptr;
  return new ArchiveFile{nullptr, 0, file};
}

int PakInterface::Close(ArchiveFile* file) {
  if (!file) return -1;
  // An archive handle has no stream, so closing it only frees the handle and answers 0.
  const int result = file->entry ? 0 : std::fclose(file->file);
  delete file;
  return result;
}

int PakInterface::Seek(ArchiveFile* file, int32_t offset, int origin) {
  if (!file->entry) return std::fseek(file->file, offset, origin);
  // The arithmetic runs in 64 bits and is clamped to 0..length: with length 100, Seek(-10, 1) from
  // 5 lands on 0 and Seek(50, 2) on 100; an unknown origin leaves the position, and the answer is
  // always 0.
  int64_t at = file->position;
  switch (origin) {
    case 0: at = offset; break;
    case 1: at += offset; break;
    case 2: at = int64_t(file->entry->length) + offset; break;
    default: break;
  }
  file->position = int32_t(std::clamp<int64_t>(at, 0, file->entry->length));
  return 0;
}

int32_t PakInterface::Tell(ArchiveFile* file) {
  if (!file->entry) return int32_t(std::ftell(file->file));
  return file->position;
}

size_t PakInterface::Read(void* buffer, size_t size, size_t count, ArchiveFile* file) {
  // A handle belongs to one thread, so its stream needs no locking.
  if (!file->entry) return fread_unlocked(buffer, size, count, file->file);
  const size_t remaining = size_t(Remaining(file));
  const uint8_t* from = file->entry->data + file->position;
  if (size == 1) {  // the tokenizers read one byte at a time: no division on this path
    const size_t n = std::min(count, remaining);
    if (n == 1)
      *static_cast<uint8_t*>(buffer) = *from ^ pak::kScramble;
    else
      pak::Scramble(static_cast<uint8_t*>(buffer), from, n);
    file->position += int32_t(n);
    return n;
  }
  if (size == 0) return 0;
  // size * count may not fit; anything beyond the remaining bytes reads them all.
  const size_t n = count > remaining / size ? remaining : std::min(size * count, remaining);
  pak::Scramble(static_cast<uint8_t*>(buffer), from, n);
  file->position += int32_t(n);
  // Bytes of a partial last element are still copied and consumed: remaining 10, size 4, count 3
  // takes all 10 bytes and answers 2.
  return n / size;
}

int PakInterface::GetChar(ArchiveFile* file) {
  if (!file->entry) return std::fgetc(file->file);
  while (file->position < file->entry->length) {
    // Carriage returns are dropped, so CRLF text reads as LF; the disk path returns them.
    const int c = file->entry->data[file->position++] ^ pak::kScramble;
    if (c != '\r') return c;
  }
  return EOF;
}

unsigned PakInterface::GetWideChar(ArchiveFile* file) {
  for (;;) {
    uint8_t unit[2];
    // Two bytes, low first, make one unit; a unit equal to '\r' is skipped, and fewer than two
    // bytes left give 0xFFFF.
    if (Read(unit, 1, 2, file) != 2) return 0xFFFF;
    const unsigned c = unit[0] | (unsigned(unit[1]) << 8);
    if (c != '\r') return c;
  }
}

int PakInterface::PutBackChar(int character, ArchiveFile* file) {
  if (!file->entry) return std::ungetc(character, file->file);
  // Only the position steps back; the byte read again is the archive's own whatever character is
  // passed, and at 0 nothing moves.
  if (file->position > 0) --file->position;
  return character;
}

char* PakInterface::GetLine(char* buffer, int length, ArchiveFile* file) {
  if (!file->entry) return std::fgets(buffer, length, file->file);
  if (length <= 0) return nullptr;  // no room even for the terminator
  int stored = 0;
  // At most length - 1 characters, '\r' dropped and '\n' kept as the last; null only when nothing
  // was stored and the entry is used up.
  while (stored < length - 1 && file->position < file->entry->length) {
    const char c = char(file->entry->data[file->position++] ^ pak::kScramble);
    if (c == '\r') continue;
    buffer[stored++] = c;
    if (c == '\n') break;
  }
  buffer[stored] = '\0';
  if (stored == 0 && file->position >= file->entry->length) return nullptr;
  return buffer;
}

bool PakInterface::AtEnd(ArchiveFile* file) {
  if (!file->entry) return std::feof(file->file) != 0;
  // Unlike feof, this turns true as soon as the last byte is consumed, before any read fails.
  return file->position >= file->entry->length;
}

bool PakInterface::Exists(std::string_view name) {
  return IsPacked(name) || platform::path_exists(pak::DiskPath(name));
}

bool PakInterface::IsPacked(std::string_view name) {
  return mTable.count(pak::NormalizeName(name)) != 0;
}

bool PakInterface::ExistsAnyExtension(std::string_view name) {
  const std::string stem = pak::NormalizeName(StemOf(name));
  // Only the first key at or after the stem is checked; its own stem must equal the asked one, as
  // MUSIC.OGG does for Music.wav.
  auto it = mTable.lower_bound(stem);
  return it != mTable.end() && StemOf(it->first) == stem;
}

ArchiveFind* PakInterface::FindFirst(std::string_view pattern, PakFindData* data) {
  auto* find = new ArchiveFind;
  find->pattern = pak::NormalizeName(pattern);
  find->disk_pattern = pak::DiskPath(pattern);
  // The disk is tried only when the archive yields no first match, and null means neither had one;
  // a returned handle must go to FindEnd.
  if (MatchArchive(find, data) || NextOnDisk(find, data)) return find;
  delete find;
  return nullptr;
}

bool PakInterface::FindNext(ArchiveFind* find, PakFindData* data) {
  if (!find) return false;
  // Once the disk listing has begun, the archive is not searched again.
  if (!find->disk_search && MatchArchive(find, data)) return true;
  return NextOnDisk(find, data);
}

bool PakInterface::FindEnd(ArchiveFind* find) {
  delete find;
  return true;
}

bool PakInterface::MatchArchive(ArchiveFind* find, PakFindData* data) {
  const std::string& pattern = find->pattern;
  const size_t star = pattern.find('*');
  if (star == std::string::npos) return false;
  const std::string_view prefix = std::string_view(pattern).substr(0, star);
  const std::string_view suffix = std::string_view(pattern).substr(star + 1);

  // Keys sharing the prefix form one run of the ordered table; the key last returned lies in
  // it, so the search goes on right after that key.
  auto it = find->last_key ? mTable.upper_bound(*find->last_key)
                           : mTable.lower_bound(std::string(prefix));
  for (; it != mTable.end(); ++it) {
    const std::string& key = it->first;
    if (key.compare(0, prefix.size(), prefix) != 0) break;
    // candidate is the key past the prefix; when it holds a separator it names a folder below,
    // reported once through folders_met.
    std::string_view candidate = std::string_view(key).substr(star);
    bool folder = false;
    const size_t sep = candidate.find(pak::kSeparator);
    if (sep != std::string_view::npos) {
      candidate = candidate.substr(0, sep);
      folder = true;
      if (!find->folders_met.insert(std::string(candidate)).second) continue;
    }
    // The suffix need only occur somewhere in candidate, not at its end; an empty suffix or ".*"
    // accepts any.
    if (!suffix.empty() && suffix != ".*" && candidate.find(suffix) == std::string_view::npos)
      continue;

    const ArchiveEntry& e = *it->second;
    // The name reported starts at the folder that holds the '*'.
    size_t lead_from = 0;
    // With pattern IMAGES\LO* the star is at 9 and the separator before it at 6, so the name is LO
    // plus candidate GO.PNG, giving LOGO.PNG.
    if (star > 0) {
      const size_t sep_before = key.rfind(pak::kSeparator, star - 1);
      if (sep_before != std::string::npos) lead_from = sep_before + 1;
    }
    *data = PakFindData{};
    data->attributes = folder ? kFileAttributeDirectory : 0;
    // The times and size come from the entry found; for a folder that is the first entry under it.
    data->creation_time = data->last_access_time = data->last_write_time = e.file_time;
    data->size_low = uint32_t(e.length);
    data->file_name = key.substr(lead_from, star - lead_from) + std::string(candidate);
    find->last_key = key;
    return true;
  }
  return false;
}

bool PakInterface::NextOnDisk(ArchiveFind* find, PakFindData* data) {
  if (!find->disk_search) {
    find->disk_search = true;
    // The folder is listed once, on the first call; later calls step through that copy with
    // disk_next, so files added meanwhile are not seen.
    if (auto entries = platform::list_folder(find->disk_pattern)) find->disk_entries = *entries;
  }
  if (find->disk_next >= find->disk_entries.size()) return false;
  const platform::FolderEntry& e = find->disk_entries[find->disk_next++];
  *data = PakFindData{};
  data->attributes =
      (e.is_folder ? kFileAttributeDirectory : 0) | (e.read_only ? kFileAttributeReadOnly : 0);
  data->creation_time = FileTimeOfUnix(e.creation_time);
  data->last_access_time = FileTimeOfUnix(e.access_time);
  data->last_write_time = FileTimeOfUnix(e.write_time);
  data->size_high = uint32_t(e.size >> 32);
  data->size_low = uint32_t(e.size);
  data->file_name = e.name;
  return true;
}
