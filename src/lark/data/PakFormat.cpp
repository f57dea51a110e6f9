#include "lark/data/PakFormat.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <locale>
#include <system_error>

#include <boost/algorithm/string/case_conv.hpp>

namespace pak {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t GetLe32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Reads descrambled bytes of the directory, tracking how many remain.
class DirectoryCursor {
 public:
  DirectoryCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t position() const { return pos_; }
  bool AtEnd() const { return pos_ >= size_; }

  bool Take(void* out, size_t n) {
    if (size_ - pos_ < n) return false;
    Scramble(static_cast<uint8_t*>(out), data_ + pos_, n);
    pos_ += n;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace

void Scramble(uint8_t* dst, const uint8_t* src, size_t n) {
  // Eight bytes at a time; the compiler turns the word loop into vector code.
  constexpr uint64_t kWord = 0x0101010101010101ull * kScramble;
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    uint64_t w[4];
    std::memcpy(w, src + i, 32);
    w[0] ^= kWord;
    w[1] ^= kWord;
    w[2] ^= kWord;
    w[3] ^= kWord;
    std::memcpy(dst + i, w, 32);
  }
  for (; i < n; ++i) dst[i] = uint8_t(src[i] ^ kScramble);
}

std::string NormalizeName(std::string_view name, std::string_view current_folder) {
  // An absolute name under the current folder becomes relative to it. The comparison is
  // exact: folders on this system are case-sensitive.
  if (!name.empty() && name[0] == '/' && !current_folder.empty()) {
    std::string_view folder = current_folder;
    while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
    if (name.size() > folder.size() && name.compare(0, folder.size(), folder) == 0 &&
        name[folder.size()] == '/') {
      name.remove_prefix(folder.size());
      while (!name.empty() && IsSeparator(name[0])) name.remove_prefix(1);
    }
  }

  std::string out;
  out.reserve(name.size());
  size_t i = 0;
  const size_t n = name.size();
  while (i < n) {
    const char c = name[i];
    if (!IsSeparator(c)) {
      out += c;
      ++i;
      continue;
    }
    size_t next = i;
    while (next < n && IsSeparator(name[next])) ++next;  // a run of separators is one
    const bool dot_dot = n - next >= 2 && name[next] == '.' && name[next + 1] == '.' &&
                         (next + 2 == n || IsSeparator(name[next + 2]));
    if (dot_dot) {
      // ".." removes the folder before it, unless there is no real folder to remove (the
      // output is empty or already climbs with ".."), in which case it is kept.
      const size_t sep = out.rfind(kSeparator);
      const size_t last = sep == std::string::npos ? 0 : sep + 1;
      if (last < out.size() && std::string_view(out).substr(last) != "..") {
        i = next + 2;
        if (last == 0) {
          // Nothing is left before it: the separators after ".." go too.
          out.clear();
          while (i < n && IsSeparator(name[i])) ++i;
        } else {
          out.resize(last - 1);  // the separator after ".." is handled by the next round
        }
        continue;
      }
    }
    out += kSeparator;
    i = next;
  }
  // Only ASCII letters change: the C locale knows no others.
  boost::algorithm::to_upper(out, std::locale::classic());
  return out;
}

std::string NormalizeName(std::string_view name) {
  if (name.empty() || name[0] != '/') return NormalizeName(name, std::string_view());
  char buffer[4096];
  const char* cwd = ::getcwd(buffer, sizeof buffer);
  return NormalizeName(name, cwd ? std::string_view(cwd) : std::string_view());
}

std::string KeyOfStoredName(std::string_view stored) {
  return boost::algorithm::to_upper_copy(std::string(stored), std::locale::classic());
}

std::string DiskPath(std::string_view name) {
  std::string path(name);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::FILE* OpenDiskFile(std::string_view name, const char* mode) {
  const std::string path = DiskPath(name);
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (!file || (mode[0] != 'r' && mode[0] != 'R')) return file;
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (!error && std::filesystem::is_regular_file(status)) return file;
  std::fclose(file);
  errno = std::filesystem::is_directory(status) ? EISDIR : EINVAL;
  return nullptr;
}

std::vector<uint8_t> EncodeDirectory(const std::vector<Record>& records) {
  std::vector<uint8_t> out;
  PutLe32(out, kMagic);
  PutLe32(out, kVersion);
  for (const Record& r : records) {
    out.push_back(0);
    const size_t n = r.name.size() < kMaxNameLength ? r.name.size() : kMaxNameLength;
    out.push_back(uint8_t(n));
    out.insert(out.end(), r.name.begin(), r.name.begin() + long(n));
    PutLe32(out, uint32_t(r.length));
    PutLe32(out, uint32_t(r.file_time));
    PutLe32(out, uint32_t(r.file_time >> 32));
  }
  out.push_back(kEndOfDirectory);
  Scramble(out.data(), out.data(), out.size());
  return out;
}

bool ParseDirectory(const uint8_t* file, size_t size, std::vector<DirectoryEntry>* entries,
                    std::string* error) {
  entries->clear();
  DirectoryCursor in(file, size);
  uint8_t header[kHeaderSize];
  if (!in.Take(header, kHeaderSize) || GetLe32(header) != kMagic) {
    *error = "not a packed archive (bad magic)";
    return false;
  }
  if (GetLe32(header + 4) != kVersion) {
    *error = "unsupported archive version";
    return false;
  }

  uint64_t running = 0;
  for (;;) {
    uint8_t flags;
    if (!in.Take(&flags, 1) || (flags & kEndOfDirectory)) break;
    // A record needs at least its fixed fields; checking them first keeps a damaged count
    // from allocating anything.
    uint8_t name_length;
    char name[kMaxNameLength];
    uint8_t fields[12];
    if (!in.Take(&name_length, 1) || !in.Take(name, name_length) || !in.Take(fields, 12)) {
      *error = "the directory ends inside a record";
      return false;
    }
    DirectoryEntry e;
    e.record.name.assign(name, name_length);
    e.record.length = int32_t(GetLe32(fields));
    e.record.file_time = uint64_t(GetLe32(fields + 4)) | (uint64_t(GetLe32(fields + 8)) << 32);
    if (e.record.length < 0) {
      *error = "entry '" + e.record.name + "' has a negative length";
      return false;
    }
    e.offset = running;
    running += uint64_t(e.record.length);
    entries->push_back(std::move(e));
  }

  const uint64_t data_start = in.position();
  for (DirectoryEntry& e : *entries) {
    e.offset += data_start;
    if (e.offset + uint64_t(e.record.length) > size) {
      *error = "the data of entry '" + e.record.name + "' runs past the end of the file";
      entries->clear();
      return false;
    }
  }
  return true;
}

}  // namespace pak
