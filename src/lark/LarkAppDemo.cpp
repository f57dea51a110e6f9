// The input recorder: every outside input of a run, stamped with its update, written to the demo
// file and fed back in the same updates when the demo is played.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "lark/Helpers.h"
#include "lark/LarkAppBase.h"
#include "lark/MersenneTwister.h"
#include "lark/sound/SoundManager.h"
#include "lark/widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/SystemError.h"
#include "vorna/Log.h"
#include "vorna/Random.h"

namespace Lark {

namespace {

// LoadDemoFile refuses a file whose first little-endian long differs from this value.
constexpr uint32_t kDemoMagic = 0x42BEEF78;
// Written into every new demo; LoadDemoFile reads the marker block only when the file's version is
// above 1.
constexpr int kDemoVersion = 2;
// The bit counters of the stream are ints: a larger stream is refused.
constexpr int64_t kMaxDemoBytes = 256 << 20;
// Shared text for every structural failure in LoadDemoFile and for the error box of an aborted
// playback.
constexpr char kInvalidDemo[] = "Invalid demo file.";

// Appends least significant byte first: 0x0A0B0C0D becomes 0D 0C 0B 0A, the order ReadLong
// reassembles.
void PutLong(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += char((value >> (8 * i)) & 0xFF);
}

// Reads exactly count bytes; false at the end of the file.
bool ReadExactly(platform::FileHandle file, void* data, size_t count) {
  // Any result other than the full count fails, so a short read counts as the end; a zero-byte
  // request succeeds without touching the file.
  return count == 0 || platform::read_file(file, data, count) == int64_t(count);
}

// Little-endian counterpart of PutLong; on failure *value is left unchanged.
bool ReadLong(platform::FileHandle file, uint32_t* value) {
  uint8_t bytes[4];
  if (!ReadExactly(file, bytes, 4)) return false;
  *value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
  return true;
}

// Closes the handle when LoadDemoFile returns, so each of its many early error returns also
// releases the file.
struct FileCloser {
  platform::FileHandle file;
  ~FileCloser() {
    if (file != platform::kInvalidFile) platform::close_file(file);
  }
};

}  // namespace

// Each record starts with the updates since the previous record in 4 bits. A gap over 15 is split
// into filler records (delta 15, long type 31) that StepDemoPlayback's switch ignores. Example: a
// gap of 40 writes 15+filler, 15+filler, then 10.
void LarkAppBase::RecordTimingDelta() {
  int delta = mUpdateCount - mLastDemoUpdateCnt;
  while (delta > 15) {
    mDemoBuffer.WriteBits(15, 4);
    mDemoBuffer.WriteBits(0, 1);
    mDemoBuffer.WriteBits(31, 5);
    delta -= 15;
  }
  // A negative gap is written as 0, so the record counts as due at the update of the previous one.
  mDemoBuffer.WriteBits(std::max(delta, 0), 4);
  // Later deltas count from this update, matching how ReadDemoRecordHeader accumulates them on
  // replay.
  mLastDemoUpdateCnt = mUpdateCount;
}

// Header layout shared with ReadDemoRecordHeader: 4-bit delta, 1-bit short flag, then a 1-bit type
// for short (mouse) records or a 5-bit type for long ones.
void LarkAppBase::RecordDemoHeader(bool mouse, int type) {
  RecordTimingDelta();
  mDemoBuffer.WriteBits(mouse ? 1 : 0, 1);
  mDemoBuffer.WriteBits(type, mouse ? 1 : 5);
}

// Writes the long type-6 record at most once per recording; on replay type 6 calls Shutdown.
void LarkAppBase::RecordDemoEnd() {
  if (!mRecording || mDemoEndRecorded) return;
  RecordDemoHeader(false, 6);
  mDemoEndRecorded = true;
}

// During replay, peeks at the next header; a long type-6 record due at this update is marked
// consumed here, so StepDemoPlayback never sees it and does not shut down. Any other record stays
// pending for StepDemoPlayback.
void LarkAppBase::TakeDemoEndRecord() {
  if (!IsReplaying() || (mDemoNeedsCommand && mDemoBuffer.AtEnd())) return;
  if (ReadDemoRecordHeader() && !mDemoIsShortCmd && mDemoCmdNum == 6) mDemoNeedsCommand = true;
}

// Reads a new header only after the previous record was consumed (callers set mDemoNeedsCommand
// back to true). The delta advances mLastDemoUpdateCnt, so the record stays pending until
// mUpdateCount reaches it; the result says whether it is due now.
bool LarkAppBase::ReadDemoRecordHeader(bool /*ignored*/) {
  if (mDemoNeedsCommand) {
    mLastDemoUpdateCnt += mDemoBuffer.ReadBits(4, false);
    mDemoIsShortCmd = mDemoBuffer.ReadBits(1, false) != 0;
    mDemoCmdNum = mDemoBuffer.ReadBits(mDemoIsShortCmd ? 1 : 5, false);
    // Starts from -1 after loading, so the first header is numbered 0 in abort messages.
    ++mDemoCmdOrder;
    mDemoNeedsCommand = false;
  }
  return mLastDemoUpdateCnt == mUpdateCount;
}

// File layout: magic, version, seed, 2-byte length and product version text, marker block length
// and block, total update count, then the bit stream. Returns true without writing when not
// recording.
bool LarkAppBase::WriteDemoFile() {
  if (!mRecording) return true;
  std::string out;
  PutLong(out, kDemoMagic);
  PutLong(out, kDemoVersion);
  PutLong(out, mRandSeed);
  // Cut so its length fits the 2-byte field that follows.
  const std::string version = mProductVersion.substr(0, 0xFFFF);
  out += char(version.size() & 0xFF);
  out += char(version.size() >> 8);
  out += version;
  // The markers go into a separate buffer first so their byte length can be written ahead of them.
  Buffer markers;
  markers.WriteLong(int(mDemoMarkerList.size()));
  for (const auto& [name, update] : mDemoMarkerList) {
    markers.WriteString(name);
    markers.WriteLong(update);
  }
  PutLong(out, uint32_t(markers.GetDataLen()));
  out.append(reinterpret_cast<const char*>(markers.GetDataPtr()), size_t(markers.GetDataLen()));
  // Becomes mDemoLength on load; every jump target and marker time is measured back from it.
  PutLong(out, uint32_t(mUpdateCount));
  if (mDemoBuffer.GetDataLen() > 0)
    out.append(reinterpret_cast<const char*>(mDemoBuffer.GetDataPtr()),
               size_t(mDemoBuffer.GetDataLen()));
  if (platform::replace_file(mDemoFileName, out)) return true;
  // The error is kept across the logging and set again, so the caller reads the replace_file error
  // rather than one the logging may have left.
  const int error = platform::last_error();
  vorna::channel::error().line() << "Demo: the recording was not saved to " << mDemoFileName << ": "
                                 << platform::error_text(error) << std::endl;
  platform::set_last_error(error);
  return false;
}

// Checks the parts in file order and returns false with *errorText set at the first failure; on
// success the stream is loaded and playback state reset.
bool LarkAppBase::LoadDemoFile(std::string* errorText) {
  const FileCloser closer{platform::open_file(mDemoFileName, platform::kAccessRead,
                                              platform::Sharing::all,
                                              platform::Creation::open_existing)};
  const platform::FileHandle file = closer.file;
  if (file == platform::kInvalidFile) {
    *errorText = "Demo file not found: " + mDemoFileName;
    return false;
  }
  uint32_t magic = 0;
  if (!ReadLong(file, &magic) || magic != kDemoMagic) {
    *errorText = kInvalidDemo;
    return false;
  }
  uint32_t version = 0;
  uint32_t seed = 0;
  uint8_t lengthBytes[2];
  if (!ReadLong(file, &version) || !ReadLong(file, &seed) || !ReadExactly(file, lengthBytes, 2)) {
    *errorText = kInvalidDemo;
    return false;
  }
  // Every generator gets the recorded seed so random draws repeat those of the recorded run.
  mRandSeed = seed;
  SeedRandom(seed);
  vorna::srand(seed);
  mFrameRandom.state = seed;
  // Two bytes, low first, with at most 255 read: bytes 05 00 give 5.
  const size_t length = std::min<size_t>(lengthBytes[0] | lengthBytes[1] << 8, 255);
  std::string text(length, '\0');
  if (!ReadExactly(file, text.data(), length)) {
    *errorText = kInvalidDemo;
    return false;
  }
  // The recorded product version must match this build's exactly.
  if (text != mProductVersion) {
    *errorText = "This demo file appears to be for '" + text + "'";
    return false;
  }
  const int64_t size = platform::file_size(file);
  const int64_t position = platform::seek_file(file, 0, platform::SeekOrigin::current);
  // Bytes after the version text; the marker block, the total and the stream must fit in them.
  int64_t remaining = size - position;
  if (size < 0 || position < 0 || remaining > kMaxDemoBytes) {
    *errorText = kInvalidDemo;
    return false;
  }
  mDemoMarkerList.clear();
  if (version > 1) {
    uint32_t markerBytes = 0;
    if (!ReadLong(file, &markerBytes)) {
      *errorText = kInvalidDemo;
      return false;
    }
    remaining -= 4;
    // The block must leave at least one byte after it; the check below then demands the total plus
    // at least one stream byte.
    if (int64_t(markerBytes) >= remaining) {
      *errorText = kInvalidDemo;
      return false;
    }
    std::vector<uint8_t> block(markerBytes);
    if (!ReadExactly(file, block.data(), block.size())) {
      *errorText = kInvalidDemo;
      return false;
    }
    Buffer markers;
    markers.SetData(block.data(), int(block.size()));
    const int count = markers.ReadLong();
    int read = 0;
    // Stops at the block's end or after the declared count, whichever comes first.
    while (!markers.AtEnd() && read < count) {
      std::string name = markers.ReadString();
      const int update = markers.ReadLong();
      // A marker cut by the end of the block is damaged.
      if (markers.mReadPastEnd) break;
      mDemoMarkerList.emplace_back(std::move(name), update);
      ++read;
    }
    // Fewer markers than declared, or a cut one, makes the whole file invalid.
    if (read < count || markers.mReadPastEnd) {
      *errorText = kInvalidDemo;
      return false;
    }
    remaining -= markerBytes;
  }
  uint32_t total = 0;
  // Example: with 4 bytes remaining the total fits but no stream byte does, so the file is
  // refused.
  if (!ReadLong(file, &total) || remaining - 4 < 1) {
    *errorText = kInvalidDemo;
    return false;
  }
  mDemoLength = int(total);
  // The stream is everything up to the end of the file.
  std::vector<uint8_t> stream(size_t(remaining - 4));
  if (!ReadExactly(file, stream.data(), stream.size())) {
    *errorText = kInvalidDemo;
    return false;
  }
  mDemoBuffer.Clear();
  mDemoBuffer.SetData(stream.data(), int(stream.size()));
  // Replay starts at bit 0 with the update counter at 0, so the first header's delta counts from
  // update 0 and must be read before anything is due.
  mDemoBuffer.mReadBitPos = 0;
  mLastDemoUpdateCnt = 0;
  mDemoNeedsCommand = true;
  mDemoCmdOrder = -1;
  return true;
}

// Stops playback for good: the read position is moved to the end so AtEnd holds, an error box is
// shown, and shutdown is requested with exit status 1.
void LarkAppBase::AbortDemoPlayback(const std::string& why) {
  vorna::channel::error().line() << "Demo: damaged record " << mDemoCmdOrder << ": " << why
                                 << std::endl;
  mPlaybackStopped = true;
  // Nothing more is read from the stream.
  mDemoBuffer.mReadBitPos = mDemoBuffer.mDataBitSize;
  ErrorBox(kInvalidDemo);
  mExitStatus = 1;
  mShutdownRequested = true;
}

// Validates a recorded length before reading: it must be 0 to capacity and fit in the bits left.
// Example: 10 bytes with 64 bits left needs 80 bits and aborts playback. A negative length from a
// damaged stream also aborts.
bool LarkAppBase::TakeRecordedBytes(int length, int capacity, std::vector<uint8_t>* out,
                                    const char* what) {
  const int64_t bitsLeft = int64_t(mDemoBuffer.mDataBitSize) - mDemoBuffer.mReadBitPos;
  if (length < 0 || length > capacity || int64_t(length) * 8 > bitsLeft) {
    AbortDemoPlayback(std::string(what) + " of " + std::to_string(length) + " bytes, " +
                      std::to_string(capacity) + " allowed");
    return false;
  }
  out->resize(size_t(length));
  if (length > 0) mDemoBuffer.ReadBytes(out->data(), length);
  return true;
}

// Called at the same point in both runs: recording writes a long type-18 record (length, bytes);
// replay replaces buffer's content with the recorded bytes. StepDemoPlayback stops at type 18 so
// that only this call consumes it. With neither active, buffer is untouched.
void LarkAppBase::ReplayDataBlock(Buffer& buffer) {
  if (IsReplaying()) {
    // The pending header is taken regardless of whether it is due at this update.
    ReadDemoRecordHeader();
    mDemoNeedsCommand = true;
    buffer.Clear();
    std::vector<uint8_t> bytes;
    if (!TakeRecordedBytes(mDemoBuffer.ReadLong(), Buffer::kMaxBytes, &bytes, "a data block"))
      return;
    buffer.SetData(bytes.data(), int(bytes.size()));
  } else if (mRecording) {
    RecordDemoHeader(false, 18);
    mDemoBuffer.WriteLong(buffer.GetDataLen());
    if (buffer.GetDataLen() > 0) mDemoBuffer.WriteBytes(buffer.GetDataPtr(), buffer.GetDataLen());
  }
}

// While recording the text is recorded, while replaying it becomes the recorded text, otherwise it
// is unchanged.
void LarkAppBase::ReplayString(std::string& text) {
  Buffer buffer;
  buffer.WriteString(text);
  ReplayDataBlock(buffer);
  // Reads from the start of whatever bytes the buffer now holds.
  buffer.mReadBitPos = 0;
  text = buffer.ReadString();
}

// Long type-15 record: a 1-bit found flag, then length and content. On replay the file system is
// not read at all; noReplay bypasses both recording and replay.
bool LarkAppBase::ReadBufferFromFile(const std::string& path, Buffer& buffer, bool noReplay) {
  if (IsReplaying() && !noReplay) {
    ReadDemoRecordHeader();
    mDemoNeedsCommand = true;
    buffer.Clear();
    // Flag 0: the read failed in the recorded run, so it fails here too.
    if (mDemoBuffer.ReadBits(1, false) == 0) return false;
    std::vector<uint8_t> bytes;
    if (!TakeRecordedBytes(mDemoBuffer.ReadLong(), Buffer::kMaxBytes, &bytes, "a file read"))
      return false;
    buffer.SetData(bytes.data(), int(bytes.size()));
    return true;
  }
  const bool record = mRecording && !noReplay;
  buffer.Clear();
  platform::MappedFile file;
  // A file larger than Buffer::kMaxBytes is treated like a missing one and recorded as a failure.
  if (!file.open(GetPathFrom(path, "")) || file.size() > size_t(Buffer::kMaxBytes)) {
    if (record) {
      RecordDemoHeader(false, 15);
      mDemoBuffer.WriteBits(0, 1);
    }
    return false;
  }
  buffer.SetData(file.data(), int(file.size()));
  if (record) {
    RecordDemoHeader(false, 15);
    mDemoBuffer.WriteBits(1, 1);
    mDemoBuffer.WriteLong(int(file.size()));
    if (file.size() > 0) mDemoBuffer.WriteBytes(file.data(), int(file.size()));
  }
  return true;
}

// Long type 23; replay restores both values, the refresh rate only as its low 8 bits.
void LarkAppBase::RecordDisplaySettings() {
  if (!mRecording) return;
  RecordDemoHeader(false, 23);
  mDemoBuffer.WriteBoolean(mIsWindowed);
  mDemoBuffer.WriteByte(uint8_t(mRefreshRate));
}

// Long type 17: transfer id, state byte, text; read back by ReplayTransferResult.
void LarkAppBase::RecordTransferResult(int transferId, int state, const std::string& text) {
  if (!mRecording) return;
  RecordDemoHeader(false, 17);
  mDemoBuffer.WriteLong(transferId);
  mDemoBuffer.WriteByte(uint8_t(state));
  mDemoBuffer.WriteString(state == 2 ? std::string() : text);
}

// Reads the string length as two bytes, low first, then the bytes through TakeRecordedBytes.
// Returns false when not replaying or when the length is refused; the outputs are written only on
// success.
bool LarkAppBase::ReplayTransferResult(int* transferId, int* state, std::string* text) {
  if (!IsReplaying()) return false;
  ReadDemoRecordHeader();
  mDemoNeedsCommand = true;
  const int id = mDemoBuffer.ReadLong();
  const int recordedState = mDemoBuffer.ReadByte();
  const int low = mDemoBuffer.ReadByte();
  const int length = low | mDemoBuffer.ReadByte() << 8;
  std::vector<uint8_t> bytes;
  if (!TakeRecordedBytes(length, Buffer::kMaxStringBytes, &bytes, "a transfer result"))
    return false;
  *transferId = id;
  *state = recordedState;
  text->assign(bytes.begin(), bytes.end());
  return true;
}

// Maps each window message to its record type; nothing is recorded once shutdown has begun.
void LarkAppBase::RecordDemoMessage(const platform::Message& message) {
  if (!mRecording || mShutdown) return;
  const uint32_t code = message.message;
  // Only changes of the main window's minimized state are recorded (long type 2); other size
  // messages are dropped.
  if (code == platform::WM_SIZE) {
    const bool minimized = message.wparam == platform::SIZE_MINIMIZED;
    if (message.window == mMainWindow.get() && minimized != mMinimized) {
      RecordDemoHeader(false, 2);
      mDemoBuffer.WriteBoolean(minimized);
    }
    return;
  }
  if (code == platform::WM_CLOSE) {
    RecordDemoEnd();
  } else if (code == platform::WM_ACTIVATEAPP) {
    RecordDemoHeader(false, 1);
    mDemoBuffer.WriteBits(message.wparam != 0 ? 1 : 0, 1);
  } else if (code == platform::WM_KEYDOWN || code == platform::WM_SYSKEYDOWN) {
    RecordDemoHeader(false, 3);
    // Only the low 8 bits of the key code are kept.
    mDemoBuffer.WriteBits(int(message.wparam & 0xFF), 8);
  } else if (code == platform::WM_KEYUP || code == platform::WM_SYSKEYUP) {
    RecordDemoHeader(false, 4);
    mDemoBuffer.WriteBits(int(message.wparam & 0xFF), 8);
  } else if (code == platform::WM_CHAR) {
    RecordDemoHeader(false, 5);
    // The wide flag is always 1 here; replay reads 8 bits when it is 0.
    mDemoBuffer.WriteBits(1, 1);
    mDemoBuffer.WriteBits(int(message.wparam & 0xFFFF), 16);
  } else if (code == platform::WM_MOUSEWHEEL) {
    RecordDemoHeader(false, 21);
    // Whole notches from the signed high word: -240 becomes -2, stored in 8 bits.
    mDemoBuffer.WriteBits(int16_t(uint16_t(message.wparam >> 16)) / 120, 8);
  } else if (code >= platform::WM_MOUSEMOVE && code <= platform::WM_MBUTTONUP) {
    const int x = int16_t(uint16_t(message.lparam & 0xFFFF));
    const int y = int16_t(uint16_t((message.lparam >> 16) & 0xFFFF));
    // Jumps over 31 on either axis use a long record with 12-bit coordinates; smaller ones a short
    // record with 6-bit deltas. From (100,100) to (110,95) writes +10,-5; to (140,100) writes
    // 140,100.
    if (std::abs(x - mDemoMouseX) > 31 || std::abs(y - mDemoMouseY) > 31) {
      RecordDemoHeader(false, 0);
      mDemoBuffer.WriteBits(x, 12);
      mDemoBuffer.WriteBits(y, 12);
    } else if (x != mDemoMouseX || y != mDemoMouseY) {
      RecordDemoHeader(true, 0);
      mDemoBuffer.WriteBits(x - mDemoMouseX, 6);
      mDemoBuffer.WriteBits(y - mDemoMouseY, 6);
    }
    // Kept for every mouse message so the next delta is taken from here, as on replay.
    mDemoMouseX = x;
    mDemoMouseY = y;
    int down = -1;
    int button = 0;
    // Left 1, left double 2, right -1, right double -2, middle 3; stored in 3 bits and read back
    // signed.
    switch (code) {
      case platform::WM_LBUTTONDOWN: down = 1, button = 1; break;
      case platform::WM_LBUTTONDBLCLK: down = 1, button = 2; break;
      case platform::WM_LBUTTONUP: down = 0, button = 1; break;
      case platform::WM_RBUTTONDOWN: down = 1, button = -1; break;
      case platform::WM_RBUTTONDBLCLK: down = 1, button = -2; break;
      case platform::WM_RBUTTONUP: down = 0, button = -1; break;
      case platform::WM_MBUTTONDOWN: down = 1, button = 3; break;
      case platform::WM_MBUTTONUP: down = 0, button = 3; break;
      default: break;
    }
    // The button record follows the move record with a zero delta, so both are due at the same
    // update.
    if (down >= 0) {
      RecordDemoHeader(true, 1);
      mDemoBuffer.WriteBits(down, 1);
      mDemoBuffer.WriteBits(button, 3);
    }
  }
}

// Inverse of the button codes written by RecordDemoMessage; double-click codes release as the
// plain button up, and unknown codes give a mouse move.
uint32_t LarkAppBase::MouseButtonMessage(int button, bool down) {
  switch (button) {
    case 1: return down ? platform::WM_LBUTTONDOWN : platform::WM_LBUTTONUP;
    case 2: return down ? platform::WM_LBUTTONDBLCLK : platform::WM_LBUTTONUP;
    case -1: return down ? platform::WM_RBUTTONDOWN : platform::WM_RBUTTONUP;
    case -2: return down ? platform::WM_RBUTTONDBLCLK : platform::WM_RBUTTONUP;
    case 3: return down ? platform::WM_MBUTTONDOWN : platform::WM_MBUTTONUP;
    default: return platform::WM_MOUSEMOVE;
  }
}

// Sends the message to OnReplayedInput with window coordinates, then maps them for the widget
// manager, which gets move, down or up.
void LarkAppBase::ReplayMouse(uint32_t message, int button) {
  // The recording holds the window's coordinates: they reach the widgets through the window's
  // mapping, as the live input did.
  OnReplayedInput(platform::Message{mMainWindow.get(), message, button > 0 ? 1u : 0u,
                                    platform::make_lparam(mDemoMouseX, mDemoMouseY)});
  if (!mWidgetManager) return;
  int x = mDemoMouseX;
  int y = mDemoMouseY;
  mWidgetManager->MapMousePosition(x, y);
  // Pointer input puts the pointer in the window, as the live input did.
  if (!mMouseIn) {
    mMouseIn = true;
    ApplyCursor();
  }
  if (message == platform::WM_MOUSEMOVE) {
    mWidgetManager->MouseMove(x, y);
  } else if (message == platform::WM_LBUTTONDOWN || message == platform::WM_LBUTTONDBLCLK ||
             message == platform::WM_RBUTTONDOWN || message == platform::WM_RBUTTONDBLCLK ||
             message == platform::WM_MBUTTONDOWN) {
    mWidgetManager->MouseDown(x, y, button);
  } else {
    mWidgetManager->MouseUp(x, y, button);
  }
}

// Consumes every record due at this update in stream order; stops at a record for a later update,
// at a data record left to its reader, at the end of the stream, or when playback stopped.
void LarkAppBase::StepDemoPlayback() {
  if (!mPlayingBack) return;
  while (!mShutdown && !mPlaybackStopped && mLastDemoUpdateCnt == mUpdateCount &&
         !mDemoBuffer.AtEnd()) {
    if (!ReadDemoRecordHeader()) break;
    // A data record is read by the operation that made it.
    if (!mDemoIsShortCmd && (mDemoCmdNum == 11 || mDemoCmdNum == 12 || mDemoCmdNum == 15 ||
                             mDemoCmdNum == 17 || mDemoCmdNum == 18))
      break;
    // Marked consumed before its payload is read so the next pass reads the next header.
    mDemoNeedsCommand = true;
    const int bitsBefore = mDemoBuffer.mReadBitPos;
    (void)bitsBefore;
    if (mDemoIsShortCmd) {
      if (mDemoCmdNum == 0) {
        // Signed 6-bit deltas, the inverse of the short move record.
        mDemoMouseX += mDemoBuffer.ReadBits(6, true);
        mDemoMouseY += mDemoBuffer.ReadBits(6, true);
        ReplayMouse(platform::WM_MOUSEMOVE, 0);
      } else {
        const bool down = mDemoBuffer.ReadBits(1, false) != 0;
        // Read signed so the negative right-button codes come back.
        const int button = mDemoBuffer.ReadBits(3, true);
        ReplayMouse(MouseButtonMessage(button, down), button);
      }
      continue;
    }
    switch (mDemoCmdNum) {
      case 0:
        mDemoMouseX = mDemoBuffer.ReadBits(12, false);
        mDemoMouseY = mDemoBuffer.ReadBits(12, false);
        ReplayMouse(platform::WM_MOUSEMOVE, 0);
        break;
      case 1:
        mActive = mDemoBuffer.ReadBits(1, false) != 0;
        UpdateFocusState();
        break;
      case 2: {
        const bool minimized = mDemoBuffer.ReadBoolean();
        // Mutes on minimize and unmutes on restore only when the state changes.
        if (minimized != mMinimized) {
          mMinimized = minimized;
          if (minimized)
            Mute(true);
          else
            Unmute(true);
        }
        UpdateFocusState();
        break;
      }
      case 3: {
        const int key = mDemoBuffer.ReadBits(8, false);
        if (mWidgetManager) mWidgetManager->KeyDown(key);
        OnReplayedInput(
            platform::Message{mMainWindow.get(), platform::WM_KEYDOWN, uintptr_t(key), 0});
        break;
      }
      case 4: {
        const int key = mDemoBuffer.ReadBits(8, false);
        if (mWidgetManager) mWidgetManager->KeyUp(key);
        OnReplayedInput(
            platform::Message{mMainWindow.get(), platform::WM_KEYUP, uintptr_t(key), 0});
        break;
      }
      case 5: {
        const bool wide = mDemoBuffer.ReadBits(1, false) != 0;
        const int character = mDemoBuffer.ReadBits(wide ? 16 : 8, false);
        if (mWidgetManager) mWidgetManager->CharInput(wchar_t(character));
        OnReplayedInput(
            platform::Message{mMainWindow.get(), platform::WM_CHAR, uintptr_t(character), 0});
        break;
      }
      // The recorded run's end record ends this one too.
      case 6: Shutdown(); break;
      case 7:
        mMouseIn = true;
        ApplyCursor();
        break;
      case 8:
        if (mWidgetManager) {
          int x = mDemoMouseX;
          int y = mDemoMouseY;
          mWidgetManager->MapMousePosition(x, y);
          mWidgetManager->MouseLeftWindow(x, y);
        }
        mMouseIn = false;
        ApplyCursor();
        break;
      // Marks the update at which loading finished in the recorded run; DemoAllowsUpdate and
      // DemoAllowsLoadingDone read it.
      case 9: mDemoLoadingComplete = true; break;
      case 21: {
        const int notches = mDemoBuffer.ReadBits(8, true);
        if (mWidgetManager) mWidgetManager->MouseWheel(notches);
        // Rebuilds the wheel wparam: -2 notches gives -240 in the high word.
        const uintptr_t wheel = uintptr_t(uint16_t(int16_t(notches * platform::WHEEL_DELTA))) << 16;
        OnReplayedInput(platform::Message{mMainWindow.get(), platform::WM_MOUSEWHEEL, wheel,
                                          platform::make_lparam(mDemoMouseX, mDemoMouseY)});
        break;
      }
      case 23:
        mIsWindowed = mDemoBuffer.ReadBoolean();
        mRefreshRate = mDemoBuffer.ReadByte();
        break;
      // Includes filler type 31 written by RecordTimingDelta.
      default: break;
    }
  }
}

// Gate before each update during playback: false holds the update back.
bool LarkAppBase::DemoAllowsUpdate() {
  if (!mPlayingBack || mPlaybackStopped) return true;
  // The playback waits while its dialog is open (a wait that does not count as held).
  if (IsDemoDialogOpen()) {
    mDemoHeld = false;
    return false;
  }
  StepDemoPlayback();
  // The recorded run ended here (its end record shut this one down): it ran no more updates.
  if (mShutdown) return false;
  // A record still due (one that an operation of this update's caller reads) holds the update.
  if (!mShutdown && IsDemoRecordDue()) {
    // A record that nothing in this run reads (the run no longer does what the recorded one did
    // at this update) would hold the updates for ever: after a while the playback is refused.
    const uint32_t now = platform::millisecond_time();
    if (!mDemoHeld) {
      mDemoHeld = true;
      mDemoHeldSince = now;
    } else if (int(now - mDemoHeldSince) > mDemoHoldLimitMs) {
      mDemoHeld = false;
      AbortDemoPlayback("nothing read it at update " + std::to_string(mUpdateCount));
    }
    return false;
  }
  mDemoHeld = false;
  // The loading ended at this update in the recorded run: wait for it here too.
  return !(mDemoLoadingComplete && !mLoaderDone && mLoaderStarted);
}

// Loading may complete only once the recorded completion (type 9) has been replayed.
bool LarkAppBase::DemoAllowsLoadingDone() const {
  return !mPlayingBack || mPlaybackStopped || mDemoLoadingComplete;
}

// Runs updates without real-time pacing until the jump target is reached or fast-forward to the
// end ends; sound is muted for the run and restored after. Returns true when this call handled the
// frame, false when no fast-forward is wanted.
bool LarkAppBase::FastForwardDemo(float fraction, bool allowSleep) {
  if (mPlayingBack && IsDemoDialogOpen()) {
    // The playback stands still under its dialog: the loop draws the dialog and waits a frame.
    DrawDirtyStuff();
    if (allowSleep) platform::clock_sleep_ms(uint32_t(std::max(mFrameTime, 1)));
    return true;
  }
  const auto wanted = [this] {
    // Fast-forward to the end ends with the stream: nothing more is due after it.
    if (mFastForwardToEnd && mDemoBuffer.AtEnd()) mFastForwardToEnd = false;
    return mPlayingBack && !mShutdown && !mPlaybackStopped &&
           (mUpdateCount < mDemoJumpTarget || mFastForwardToEnd);
  };
  if (wanted()) {
    // A single step does not mute.
    if (!mDemoMute && !mStepping) {
      mDemoMute = true;
      Mute(true);
    }
    while (wanted()) {
      const uint32_t now = platform::millisecond_time();
      // Timing is reset each pass so real time spent here is not caught up later.
      mUpdateFTimeAcc = 0.0;
      mLastTime = now;
      const int before = mUpdateCount;
      if (DoUpdateFrames()) {
        // Each pass adds fraction-1 extra updates: with fraction 3.5 the accumulator gains 2.5,
        // running two extra updates and keeping 0.5.
        mUpdateFractionAcc += fraction - 1.0;
        ProcessSafeDeleteList();
        while (mUpdateFractionAcc >= 1.0) {
          StepDemoPlayback();
          if (!DoUpdateFrames()) break;
          ProcessSafeDeleteList();
          mUpdateFractionAcc -= 1.0;
        }
        RunFractionalUpdate(fraction);
        ProcessSafeDeleteList();
      }
      // No update ran, so the loop would spin without progress.
      if (mUpdateCount == before) {
        // The stream cannot go on (its next record waits for an operation that is not coming):
        // this is as far as the fast-forward goes.
        if (IsDemoRecordDue()) {
          mFastForwardToEnd = false;
          mDemoJumpTarget = std::min(mDemoJumpTarget, mUpdateCount);
        }
        return true;
      }
      // Draws about once per real second, or right after a single step, and returns to the caller.
      if (now - mFastForwardDrawTick >= 1000 || mStepping) {
        mStepping = false;
        mFastForwardDrawTick = now;
        DrawDirtyStuff();
        return true;
      }
    }
  }
  // Sounds started while muted are stopped before unmuting.
  if (mDemoMute) {
    mDemoMute = false;
    if (mSoundManager != nullptr) mSoundManager->StopAllSounds();
    Unmute(true);
  }
  return false;
}

// True when a header has been read but not consumed and its record belongs to this update.
bool LarkAppBase::IsDemoRecordDue() const {
  return mPlayingBack && !mPlaybackStopped && !mDemoNeedsCommand &&
         mLastDemoUpdateCnt == mUpdateCount;
}

bool LarkAppBase::ProcessDemoKey(int character) {
  // While a playback dialog is open the keys are its text.
  if (IsDemoDialogOpen()) return false;
  // At least 1 so the conversions from milliseconds never divide by zero.
  const int frame = std::max(mFrameTime, 1);
  // Milliseconds before the end in updates: with length 60000 and frame 10, 30000 ms gives target
  // 57000.
  const auto beforeEnd = [&](int ms) { mDemoJumpTarget = mDemoLength - ms / frame; };
  switch (character) {
    case '+': mUpdateMultiplier *= 1.5; break;
    case '-': mUpdateMultiplier /= 1.5; break;
    case '=': mUpdateMultiplier = 1.0; break;
    case '0': mDemoJumpTarget = mDemoLength; break;
    case '4': beforeEnd(120000); break;
    case '5': beforeEnd(90000); break;
    case '6': beforeEnd(60000); break;
    case '7': beforeEnd(30000); break;
    case '8': beforeEnd(10000); break;
    case '9': beforeEnd(5000); break;
    case 'J':
    case 'j': ShowJumpToTimeDialog(); break;
    case 'L':
    case 'l': ShowMarkerListDialog(); break;
    case 'M':
    case 'm': mFastForwardToEnd = true; break;
    case 'N':
    case 'n':
      // Target one update ahead; mStepping makes FastForwardDemo draw right after it.
      mDemoJumpTarget = mUpdateCount + 1;
      mStepping = true;
      break;
    case 'P':
    case 'p':
      mPaused = !mPaused;
      // Timing restarts so the paused time is not caught up.
      mUpdateFTimeAcc = 0.0;
      mLastTime = platform::millisecond_time();
      break;
    case 'S':
    case 's': ToggleDemoSound(); break;
    default: return false;
  }
  return true;
}

// Each channel independently: a nonzero volume is stored and set to 0; a zero volume is restored
// from the stored value.
void LarkAppBase::ToggleDemoSound() {
  if (mMusicVolume != 0.0) {
    mDemoMusicVolume = mMusicVolume;
    SetMusicVolume(0.0);
  } else {
    SetMusicVolume(mDemoMusicVolume);
  }
  if (mSfxVolume != 0.0) {
    mDemoSfxVolume = mSfxVolume;
    SetSfxVolume(0.0);
  } else {
    SetSfxVolume(mDemoSfxVolume);
  }
}

}  // namespace Lark
