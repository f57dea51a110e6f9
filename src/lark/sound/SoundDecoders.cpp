// The decoders of the sound manager and its cache of decoded sounds.
//
// A cache file is a RIFF WAVE file with two chunks of its own before "data":
//   "dep "  2-byte name length n, the n bytes of the source's name, 8-byte stamp of the source
//           (SourceStamp); the file is used only while the source still has that stamp;
//   "xor "  1 byte: the value every data byte is XORed with.
// Its RIFF length counts the header, "fmt " and "data" chunks only (data length + 36).
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "lark/data/PakFile.h"
#include "lark/data/PakFormat.h"
#include "lark/sound/DSoundManager.h"
#include "lark/sound/VorbisDecoder.h"
#include "platform/File.h"
#include "vorna/Path.h"

namespace Lark {

namespace {

// The value cache files are written with.
constexpr uint8_t kCacheScramble = 0x5A;

// Closes an archive-aware file at the end of a scope unless released.
class SoundDecodersFileCloser {
 public:
  explicit SoundDecodersFileCloser(ArchiveFile* file) : mFile(file) {}
  ~SoundDecodersFileCloser() {
    if (mFile) PakFileClose(mFile);
  }
  SoundDecodersFileCloser(const SoundDecodersFileCloser&) = delete;
  SoundDecodersFileCloser& operator=(const SoundDecodersFileCloser&) = delete;
  ArchiveFile* Release() { return std::exchange(mFile, nullptr); }

 private:
  ArchiveFile* mFile;
};

bool ReadBytes(ArchiveFile* f, void* out, size_t n) { return PakFileRead(out, 1, n, f) == n; }

uint16_t WavLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t WavLe32(const uint8_t* p) {
  return uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24;
}
uint32_t Be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1] << 16 | p[2] << 8 | p[3]);
}

// The length of an open file, leaving the position where it was; -1 when unknown.
int64_t FileLength(ArchiveFile* f) {
  const int32_t at = PakFileTell(f);
  if (at < 0 || PakFileSeek(f, 0, 2) != 0) return -1;
  const int32_t end = PakFileTell(f);
  PakFileSeek(f, at, 0);
  return end;
}

bool IsRelativeName(const std::string& name) {
  return name.size() > 2 && name[0] != '\\' && name[0] != '/' && name[1] != ':';
}

bool HasParentComponent(const std::string& name) {
  size_t start = 0;
  while (start <= name.size()) {
    const size_t end = std::min(name.find_first_of("\\/", start), name.size());
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    start = end + 1;
  }
  return false;
}

// Releases the id's buffer when a decoder fails after making it.
class BufferGuard {
 public:
  BufferGuard(std::shared_ptr<platform::SampleData>& slot, uint32_t& length)
      : mSlot(slot), mLength(length) {}
  ~BufferGuard() {
    if (!mKept) {
      mSlot.reset();
      mLength = 0;
    }
  }
  BufferGuard(const BufferGuard&) = delete;
  BufferGuard& operator=(const BufferGuard&) = delete;
  bool Keep(bool ok) {
    mKept = ok;
    return ok;
  }

 private:
  std::shared_ptr<platform::SampleData>& mSlot;
  uint32_t& mLength;
  bool mKept = false;
};

}  // namespace

// c = byte | 0x80 picks the segment; each segment's magnitude falls linearly as c rises. The
// loudest code, c = 128, continues the last segment (7904, a sample of 31616): a fixed magnitude of
// 255 there would make the loudest code nearly silent, a click in every loud sound.
int16_t MuLawSample(uint8_t byte) {
  const int c = byte | 0x80;
  int m;
  if (c >= 240)
    m = (255 - c) * 2;
  else if (c >= 224)
    m = (247 - c) * 4;
  else if (c >= 208)
    m = (235 - c) * 8;
  else if (c >= 192)
    m = (221 - c) * 16;
  else if (c >= 176)
    m = (206 - c) * 32;
  else if (c >= 160)
    m = 12192 - 64 * c;
  else if (c >= 144)
    m = 22368 - 128 * c;
  else
    m = 40672 - 256 * c;  // 128 included: see above
  return int16_t((byte & 0x80) ? 4 * m : -4 * m);
}

bool GetFileWriteTime(const std::string& name, uint64_t& time) {
  time = 0;
  const std::string path = pak::DiskPath(name);
  if (platform::is_folder(path)) return false;
  const std::optional<int64_t> ticks = platform::last_write_ticks(path);
  if (!ticks) return false;
  time = uint64_t(int64_t(pak::kUnixEpochFileTime) + *ticks);
  return true;
}

uint64_t SourceStamp(const std::string& name) {
  PakInterfaceBase* pak = FindPakInterface();
  if (pak && pak->IsPacked(name)) {
    ArchiveFile* f = pak->Open(name, "rb");
    if (!f) return 0;
    uLong crc = crc32(0, nullptr, 0);
    uint64_t length = 0;
    uint8_t piece[16384];
    for (size_t n; (n = pak->Read(piece, 1, sizeof piece, f)) > 0; length += n)
      crc = crc32(crc, piece, uInt(n));
    pak->Close(f);
    return length << 32 | uint32_t(crc);
  }
  uint64_t time = 0;
  GetFileWriteTime(name, time);
  return time;
}

std::string DSoundManager::CacheFileName(const std::string& name) const {
  if (mCacheFolder.empty() || !IsRelativeName(name) || HasParentComponent(name)) return {};
  return pak::DiskPath(mCacheFolder + "/" + name + ".wav");
}

bool DSoundManager::LoadSoundInto(int id, const std::string& name) {
  if (!ValidId(id)) return false;
  UnloadSound(id);
  if (!mDevice) return true;
  mFileNames[size_t(id)] = name;
  const std::string cache = CacheFileName(name);
  if (!cache.empty()) {
    if (ReadWAV(id, cache)) return true;
    vorna::create_directories(cache.c_str());
  }
  if (ReadWAV(id, name + ".wav")) return true;
  for (const auto& [extension, decode] :
       {std::pair{".ogg", &DSoundManager::ReadOGG}, std::pair{".au", &DSoundManager::ReadAU}}) {
    if ((this->*decode)(id, name + extension)) {
      WriteSoundCache(id, cache, name + extension);
      return true;
    }
  }
  // Nothing is left behind, so a later LoadSound of the name tries again.
  UnloadSound(id);
  return false;
}

bool DSoundManager::ReadWAV(int id, const std::string& file) {
  if (!ValidId(id) || !mDevice) return false;
  ArchiveFile* f = PakFileOpen(file.c_str(), "rb");
  if (!f) return false;
  SoundDecodersFileCloser closer(f);
  uint8_t header[12];
  if (!ReadBytes(f, header, sizeof header) || std::memcmp(header, "RIFF", 4) != 0 ||
      std::memcmp(header + 8, "WAVE", 4) != 0)
    return false;
  const int64_t file_length = FileLength(f);
  platform::PcmFormat format{1, 22050, 16};
  uint8_t scramble = 0;
  uint8_t chunk[8];
  while (ReadBytes(f, chunk, sizeof chunk)) {
    const uint32_t length = WavLe32(chunk + 4);
    const int64_t at = PakFileTell(f);
    if (at < 0 || length > file_length - at) return false;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      uint8_t fmt[16];
      if (!ReadBytes(f, fmt, sizeof fmt) || WavLe16(fmt) != 1) return false;
      format = {WavLe16(fmt + 2), WavLe32(fmt + 4), WavLe16(fmt + 14)};
    } else if (std::memcmp(chunk, "dep ", 4) == 0) {
      uint8_t count[2];
      if (!ReadBytes(f, count, 2)) return false;
      std::string source(std::min<size_t>(WavLe16(count), 255), '\0');
      uint8_t stamp[8];
      if (!ReadBytes(f, source.data(), source.size()) || !ReadBytes(f, stamp, 8)) return false;
      if (SourceStamp(source) != (uint64_t(WavLe32(stamp + 4)) << 32 | WavLe32(stamp)))
        return false;
    } else if (std::memcmp(chunk, "xor ", 4) == 0) {
      if (!ReadBytes(f, &scramble, 1)) return false;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!format.valid()) return false;
      BufferGuard guard(mBuffers[size_t(id)], mLengths[size_t(id)]);
      platform::SampleData* buffer = CreateBuffer(id, format, length);
      if (!buffer || !ReadBytes(f, buffer->data(), length)) return false;
      if (scramble)
        for (uint8_t* p = buffer->data(); p != buffer->data() + length; ++p) *p ^= scramble;
      return guard.Keep(true);
    }
    // Chunks are not padded to even lengths here.
    if (PakFileSeek(f, int32_t(at + length), 0) != 0) return false;
  }
  return false;
}

namespace {

size_t OggRead(void* out, size_t size, size_t count, void* file) {
  return PakFileRead(out, size, count, static_cast<ArchiveFile*>(file));
}
int OggClose(void* file) { return PakFileClose(static_cast<ArchiveFile*>(file)); }
long OggTell(void* file) { return PakFileTell(static_cast<ArchiveFile*>(file)); }
int OggSeek(void* file, ogg_int64_t offset, int origin) {
  return PakFileSeekCallback(file, offset, origin);
}

}  // namespace

bool DSoundManager::ReadOGG(int id, const std::string& file) {
  if (!ValidId(id) || !mDevice) return false;
  ArchiveFile* f = PakFileOpen(file.c_str(), "rb");
  if (!f) return false;
  SoundDecodersFileCloser closer(f);
  VorbisDecoder decoder;
  if (!decoder.Open(f, {OggRead, OggSeek, OggClose, OggTell})) return false;
  closer.Release();  // the decoder closes it
  platform::PcmFormat format;
  uint64_t bytes = 0;
  if (!decoder.Describe(format, bytes, kMaxDecodedOggBytes)) return false;
  BufferGuard guard(mBuffers[size_t(id)], mLengths[size_t(id)]);
  platform::SampleData* buffer = CreateBuffer(id, format, size_t(bytes));
  if (!buffer) return false;
  return guard.Keep(decoder.Decode(buffer->data(), buffer->size()) == buffer->size());
}

bool DSoundManager::ReadAU(int id, const std::string& file) {
  if (!ValidId(id) || !mDevice) return false;
  ArchiveFile* f = PakFileOpen(file.c_str(), "rb");
  if (!f) return false;
  SoundDecodersFileCloser closer(f);
  uint8_t header[24];
  if (!ReadBytes(f, header, sizeof header) || std::memcmp(header, ".snd", 4) != 0) return false;
  const uint32_t offset = Be32(header + 4), size = Be32(header + 8), encoding = Be32(header + 12);
  const uint32_t rate = Be32(header + 16), channels = Be32(header + 20);
  if (encoding != 1 && encoding != 2) return false;
  const int64_t file_length = FileLength(f);
  if (offset > file_length || size > file_length - offset || channels > 2) return false;
  const platform::PcmFormat format{uint16_t(channels), rate, uint16_t(encoding == 1 ? 16 : 8)};
  if (!format.valid() || PakFileSeek(f, int32_t(offset), 0) != 0) return false;
  BufferGuard guard(mBuffers[size_t(id)], mLengths[size_t(id)]);
  platform::SampleData* buffer = CreateBuffer(id, format, size_t(format.bits) * size / 8);
  if (!buffer) return false;
  if (encoding == 2) {
    // Encoding 2 stores signed 8-bit samples while the buffer's 8-bit samples are unsigned
    // (silence 0x80): each byte's top bit is flipped. Copied unchanged, the samples would play
    // with their sign inverted and silence as the lowest sample.
    if (!ReadBytes(f, buffer->data(), size)) return false;
    for (uint8_t* p = buffer->data(); p != buffer->data() + size; ++p) *p ^= 0x80;
    return guard.Keep(true);
  }
  uint8_t piece[4096];
  for (uint32_t done = 0; done < size;) {
    const uint32_t n = std::min<uint32_t>(size - done, sizeof piece);
    if (!ReadBytes(f, piece, n)) return false;
    for (uint32_t i = 0; i < n; ++i) {
      const int16_t sample = MuLawSample(piece[i]);
      std::memcpy(buffer->data() + 2 * size_t(done + i), &sample, 2);
    }
    done += n;
  }
  return guard.Keep(true);
}

bool DSoundManager::WriteSoundCache(int id, const std::string& cache_file,
                                    const std::string& source) {
  if (cache_file.empty() || !ValidId(id) || !mBuffers[size_t(id)]) return false;
  const platform::SampleData& buffer = *mBuffers[size_t(id)];
  const uint32_t length = mLengths[size_t(id)];
  const platform::PcmFormat& format = buffer.format();
  const std::string name = source.substr(0, 255);

  std::string head;
  const auto put16 = [&head](uint32_t v) { head += {char(v), char(v >> 8)}; };
  const auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  head += "RIFF";
  put32(length + 36);
  head += "WAVEfmt ";
  put32(16);
  put16(1);
  put16(format.channels);
  put32(format.rate);
  put32(format.bytes_per_second());
  put16(format.block_align());
  put16(format.bits);
  head += "dep ";
  put32(uint32_t(name.size()) + 10);
  put16(uint32_t(name.size()));
  head += name;
  const uint64_t stamp = SourceStamp(source);
  put32(uint32_t(stamp));
  put32(uint32_t(stamp >> 32));
  head += "xor ";
  put32(1);
  head += char(kCacheScramble);
  head += "data";
  put32(length);

  std::FILE* out = std::fopen(cache_file.c_str(), "wb");
  if (!out) return false;
  bool ok = std::fwrite(head.data(), 1, head.size(), out) == head.size();
  uint8_t piece[16384];
  for (uint32_t done = 0; ok && done < length;) {
    const uint32_t n = std::min<uint32_t>(length - done, sizeof piece);
    for (uint32_t i = 0; i < n; ++i) piece[i] = buffer.data()[done + i] ^ kCacheScramble;
    ok = std::fwrite(piece, 1, n, out) == n;
    done += n;
  }
  ok = std::fclose(out) == 0 && ok;
  // A cache file cut short would be refused anyway; it is not left behind.
  if (!ok) std::remove(cache_file.c_str());
  return ok;
}

}  // namespace Lark
