/*
 * Packs a folder into an archive in stages. Collect lists the regular files, sorts them by stored
 * name and refuses names that clash apart from letter case. WriteArchive writes the encoded
 * directory, then each file's bytes, scrambled, in that same order. PackFolder writes everything
 * to a newly created temporary file. Only after writing, flushing and closing all succeed does it
 * move that file over the archive; on any failure it deletes the temporary file.
 */
#include "lark/data/PakWriter.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <vector>

#include "lark/data/PakFormat.h"
#include "platform/File.h"
#include "vorna/File.h"

namespace pak {
namespace {

namespace fs = std::filesystem;

struct Source {
  fs::path path;
  Record record;
};

// The platform's last-write ticks are shifted by kUnixEpochFileTime to give a FILETIME. A time
// that cannot be read is stored as 0.
uint64_t FileTimeOf(const fs::path& path) {
  const std::optional<int64_t> ticks = platform::last_write_ticks(path.string());
  if (!ticks) return 0;
  return uint64_t(*ticks + int64_t(kUnixEpochFileTime));
}

// Collects the files to pack; the files in skip (the archive being written and its temporary
// file, when they lie inside the folder) are left out.
bool Collect(const fs::path& folder, const std::vector<fs::path>& skip, const PackOptions& options,
             std::vector<Source>* sources, std::string* error) {
  std::error_code ec;
  // The error_code overloads make a listing failure come back as a message rather than an
  // exception.
  fs::recursive_directory_iterator it(folder, ec), end;
  if (ec) {
    *error = "cannot list '" + folder.string() + "': " + ec.message();
    return false;
  }
  for (; it != end; it.increment(ec)) {
    if (ec) {
      *error = "cannot list '" + folder.string() + "': " + ec.message();
      return false;
    }
    if (!it->is_regular_file(ec)) continue;
    // fs::equivalent compares the files themselves, so the archive is skipped even when its path
    // is spelled differently from the walked one.
    if (std::any_of(skip.begin(), skip.end(),
                    [&](const fs::path& p) { return fs::equivalent(it->path(), p, ec); }))
      continue;
    const uintmax_t size = it->file_size(ec);
    // For example, folder/a/b.txt gives "a/b.txt", and its '/' then becomes kSeparator.
    std::string name = it->path().lexically_relative(folder).generic_string();
    std::replace(name.begin(), name.end(), '/', kSeparator);
    // The size must fit Record::length, an int32_t, so a file over INT32_MAX bytes is refused.
    if (ec || size > uintmax_t(INT32_MAX)) {
      *error = "'" + name + "' cannot be sized or is larger than 2 GB";
      return false;
    }
    if (name.empty() || name.size() > kMaxNameLength) {
      *error = "'" + name + "': a stored name must have 1 to 255 bytes";
      return false;
    }
    Source s;
    s.path = it->path();
    s.record.name = std::move(name);
    s.record.length = int32_t(size);
    s.record.file_time = options.zero_times ? 0 : FileTimeOf(it->path());
    sources->push_back(std::move(s));
  }
  // Byte order of the names fixes the directory order, and the data is written in the same order.
  std::sort(sources->begin(), sources->end(),
            [](const Source& a, const Source& b) { return a.record.name < b.record.name; });

  // Lookups ignore letter case, so two such names would hide each other.
  std::map<std::string, const std::string*> keys;
  for (const Source& s : *sources) {
    // Because the names are sorted, the error names the earlier of the two clashing entries.
    auto [at, added] = keys.emplace(KeyOfStoredName(s.record.name), &s.record.name);
    if (!added) {
      *error = "'" + s.record.name + "' and '" + *at->second + "' differ only in letter case";
      return false;
    }
  }
  return true;
}

// A zero-length write is counted as success without calling write. The length is cast to int,
// which holds since a chunk is at most 1 MB.
bool WriteAll(vorna::File& out, const uint8_t* data, size_t n) {
  return n == 0 || out.write(data, int(n)) == int(n);
}

bool WriteArchive(const std::vector<Source>& sources, vorna::File& out, std::string* error) {
  std::vector<Record> records;
  uint64_t total = 0;
  for (const Source& s : sources) {
    records.push_back(s.record);
    total += uint64_t(s.record.length);
  }
  const std::vector<uint8_t> directory = EncodeDirectory(records);
  // The directory plus all data must fit in INT32_MAX bytes; the check runs before anything is
  // written.
  if (total + directory.size() > uint64_t(INT32_MAX)) {
    *error = "the archive would be larger than 2 GB";
    return false;
  }
  if (!WriteAll(out, directory.data(), directory.size())) {
    *error = "writing the directory failed";
    return false;
  }
  // One 1 MB buffer is reused for every file, so memory use does not grow with file size.
  std::vector<uint8_t> chunk(1 << 20);
  for (const Source& s : sources) {
    std::ifstream in(s.path, std::ios::binary);
    int64_t left = s.record.length;
    while (in && left > 0) {
      const size_t want = size_t(std::min<int64_t>(left, int64_t(chunk.size())));
      in.read(reinterpret_cast<char*>(chunk.data()), std::streamsize(want));
      const size_t got = size_t(in.gcount());
      // A short read ends this file's loop; the left != 0 check below then reports it.
      if (got != want) break;
      Scramble(chunk.data(), chunk.data(), got);
      if (!WriteAll(out, chunk.data(), got)) {
        *error = "writing the data of '" + s.record.name + "' failed";
        return false;
      }
      left -= int64_t(got);
    }
    // A non-zero remainder means the file shrank or could not be read since it was sized in
    // Collect.
    if (left != 0) {
      *error = s.path.string();
      *error += " could not be read whole (did it change?)";
      return false;
    }
  }
  return true;
}

}  // namespace

bool PackFolder(const std::string& folder, const std::string& archive, const PackOptions& options,
                std::string* error) {
  const std::string temporary = archive + platform::kTemporarySuffix;
  std::vector<Source> sources;
  // Both the archive and its temporary file are excluded so that a folder containing them does not
  // pack them into themselves.
  if (!Collect(fs::path(folder), {fs::path(archive), fs::path(temporary)}, options, &sources,
               error))
    return false;

  // A new file: nothing planted under the temporary name is written through.
  const platform::FileHandle handle = platform::create_new_file(temporary);
  if (handle == platform::kInvalidFile) {
    *error = "cannot create '" + temporary + "'";
    return false;
  }
  vorna::File out;
  out.attach(handle, vorna::open_mode::out | vorna::open_mode::binary);
  bool ok = WriteArchive(sources, out, error);
  if (ok && !out.flush()) {
    *error = "writing '" + temporary + "' failed";
    ok = false;
  }
  out.close();
  // A close failure is only reported when nothing failed earlier, which keeps the first message.
  if (!platform::close_file(handle) && ok) {
    *error = "closing '" + temporary + "' failed";
    ok = false;
  }
  if (ok && !platform::move_file(temporary, archive, true)) {
    *error = "cannot replace '" + archive + "'";
    ok = false;
  }
  // On any failure the temporary file is deleted, leaving the old archive as it was.
  if (!ok) platform::delete_file(temporary);
  return ok;
}

}  // namespace pak
