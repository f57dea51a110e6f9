/*
 * Plays an Ogg Theora video into a memory image. The whole file is loaded once, and TheoraStream
 * hands it to the Ogg sync layer in slices of up to 4096 bytes. ReadHeaders sets up the decoder
 * and holds back the first video packet. DecodeTo decodes packets up to the frame covering the
 * requested time, then writes that picture into the image as 32-bit pixels, or into its alpha
 * only. TheoraVideoImage owns one stream; moving back in time replaces it with a fresh stream over
 * the same bytes and decodes forward again, keeping the length that MeasureDuration read from
 * pages near the file's end.
 */
#include "lark/graphics/VideoImage.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "lark/data/PakFile.h"

namespace Lark {

namespace {

// Largest slice of the file handed to the sync layer per refill in NextPage.
constexpr size_t kFeedBytes = 4096;
constexpr int kLargestSide = 16384;
// Pictures are refused above 16384 on a side or 2^26 pixels in area: 8192 x 8192 passes, 16384 x
// 8192 does not.
constexpr int64_t kLargestPicture = int64_t{1} << 26;

// The whole file through the archives (then the disk); empty when it cannot be read.
std::vector<uint8_t> LoadWholeFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  ArchiveFile* file = PakFileOpen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  // The size is the position after seeking to the end (whence 2); the file is then read from the
  // start (whence 0).
  if (PakFileSeek(file, 0, 2) == 0) {
    const int32_t size = PakFileTell(file);
    // A zero or failing size leaves the vector empty, and a short read clears it, so callers see
    // an empty result for every failure.
    if (size > 0 && PakFileSeek(file, 0, 0) == 0) {
      bytes.resize(static_cast<size_t>(size));
      if (PakFileRead(bytes.data(), 1, bytes.size(), file) != bytes.size()) bytes.clear();
    }
  }
  PakFileClose(file);
  return bytes;
}

}  // namespace

// One open video: its bytes, the Ogg layers and the decoder.
struct TheoraStream {
  // The Ogg stream state is not set up here: ReadHeaders does that on the first
  // beginning-of-stream page, and streamStarted tells the destructor whether to clear it.
  TheoraStream(std::vector<uint8_t> data, std::string file, TheoraVideoImage* target)
      : bytes(std::move(data)), path(std::move(file)), image(target) {
    ogg_sync_init(&sync);
    th_info_init(&info);
    th_comment_init(&comment);
  }
  ~TheoraStream() {
    if (decoder != nullptr) th_decode_free(decoder);
    if (setup != nullptr) th_setup_free(setup);
    if (streamStarted) ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    th_info_clear(&info);
    th_comment_clear(&comment);
  }
  TheoraStream(const TheoraStream&) = delete;
  TheoraStream& operator=(const TheoraStream&) = delete;

  bool NextPage();
  bool NextPacket();
  bool ReadHeaders();
  bool DecodeTo(float t);
  void ConvertFrame();
  void ConvertFrameToAlpha();

  std::vector<uint8_t> bytes;
  // Next byte of `bytes` to hand to the sync layer.
  size_t readOffset = 0;
  bool playing = true;
  // Seconds at which the last decoded frame ends; -1 after a frame that gave no granule position.
  float frameEndTime = 0;
  // postProcessingChange is a step of -1, 0 or +1, applied to the level before the next packet is
  // decoded.
  int postProcessingLevel = 0, maxPostProcessingLevel = 0, postProcessingChange = 0;
  int framesDecoded = 0, framesLate = 0;
  std::string path;
  // Not owned; the frame converters write into it.
  TheoraVideoImage* image;
  float duration = 0;
  int frameCount = 0;
  float secondsPerFrame = 0;

  ogg_sync_state sync{};
  ogg_page page{};
  ogg_packet packet{};
  ogg_stream_state stream{};
  bool streamStarted = false;
  th_info info{};
  th_comment comment{};
  th_setup_info* setup = nullptr;
  th_dec_ctx* decoder = nullptr;
  // The first video packet, met while the headers were read: decoded first.
  std::vector<uint8_t> firstPacket;
  ogg_packet firstPacketHeader{};
  bool firstPacketPending = false;
};

// Refills the sync layer until a whole page comes out; false once every byte has been handed over
// and no complete page remains.
bool TheoraStream::NextPage() {
  while (ogg_sync_pageout(&sync, &page) != 1) {
    if (readOffset >= bytes.size()) return false;
    const size_t n = std::min(kFeedBytes, bytes.size() - readOffset);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(n));
    if (buffer == nullptr) return false;
    std::memcpy(buffer, bytes.data() + readOffset, n);
    ogg_sync_wrote(&sync, static_cast<long>(n));
    readOffset += n;
  }
  return true;
}

bool TheoraStream::NextPacket() {
  // The held first packet is returned once, pointing at the copied bytes so its data stays valid
  // after later pages go in.
  if (firstPacketPending) {
    firstPacketPending = false;
    packet = firstPacketHeader;
    packet.packet = firstPacket.data();
    return true;
  }
  while (true) {
    const int r = ogg_stream_packetout(&stream, &packet);
    if (r == 1) return true;
    // A negative result marks a gap in the data, which ends playback like running out of pages.
    if (r < 0 || !NextPage()) break;
    // Pages of other logical streams are dropped.
    if (ogg_page_serialno(&page) == stream.serialno) ogg_stream_pagein(&stream, &page);
  }
  playing = false;
  return false;
}

// Header packets go to th_decode_headerin, which returns a positive value for a header, 0 at the
// first video data packet and a negative value on failure; only 0 leads to success.
bool TheoraStream::ReadHeaders() {
  bool accepted = false;
  if (!NextPage()) {
    playing = false;
    return false;
  }
  while (true) {
    if (!streamStarted) {
      // A page that does not begin a stream, met before any stream was started, ends the search.
      if (ogg_page_bos(&page) == 0) break;
      ogg_stream_init(&stream, ogg_page_serialno(&page));
      streamStarted = true;
    }
    if (ogg_stream_pagein(&stream, &page) == 0) {
      while (ogg_stream_packetout(&stream, &packet) == 1) {
        const int r = th_decode_headerin(&info, &comment, &setup, &packet);
        if (r == 0) {
          // Refuse pictures no image of ours can hold before anything is made.
          const int w = static_cast<int>(std::min<ogg_uint32_t>(info.pic_width, kLargestSide + 1));
          const int h = static_cast<int>(std::min<ogg_uint32_t>(info.pic_height, kLargestSide + 1));
          if (w <= 0 || h <= 0 || w > kLargestSide || h > kLargestSide ||
              int64_t{w} * h > kLargestPicture || info.fps_numerator == 0) {
            break;
          }
          decoder = th_decode_alloc(&info, setup);
          th_setup_free(setup);
          setup = nullptr;
          if (decoder == nullptr) break;
          secondsPerFrame =
              static_cast<float>(info.fps_denominator) / static_cast<float>(info.fps_numerator);
          // Decoding starts at the highest post-processing level; DecodeTo lowers it while frames
          // come late.
          th_decode_ctl(decoder, TH_DECCTL_GET_PPLEVEL_MAX, &maxPostProcessingLevel,
                        sizeof(maxPostProcessingLevel));
          postProcessingLevel = maxPostProcessingLevel;
          th_decode_ctl(decoder, TH_DECCTL_SET_PPLEVEL, &postProcessingLevel,
                        sizeof(postProcessingLevel));
          // This packet is the first frame: keep it for the first decoding.
          firstPacket.assign(packet.packet, packet.packet + packet.bytes);
          firstPacketHeader = packet;
          firstPacketPending = true;
          return true;
        }
        // A stream rejected on its first packet is dropped and the next beginning-of-stream page
        // is tried; one rejected after some headers were accepted ends the search.
        if (r < 0) {
          ogg_stream_clear(&stream);
          streamStarted = false;
          if (accepted) {
            playing = false;
            return false;
          }
          break;
        }
        accepted = true;
      }
    }
    if (!NextPage()) break;
  }
  playing = false;
  return false;
}

bool TheoraStream::DecodeTo(float t) {
  if (!playing) return false;
  // Until time passes the current frame's end, the picture already in the image stays.
  if (t < frameEndTime) return true;
  // Each decoded frame ending before t counts as late and asks for one level less post-processing.
  // With 25 frames per second, granule frame 9 ends at (9 + 1) * 0.04 = 0.4 s, so t = 0.35 stops
  // there.
  while (NextPacket()) {
    if (postProcessingChange != 0) {
      postProcessingLevel += postProcessingChange;
      th_decode_ctl(decoder, TH_DECCTL_SET_PPLEVEL, &postProcessingLevel,
                    sizeof(postProcessingLevel));
      postProcessingChange = 0;
    }
    // Keeps the decoder's frame numbering in step with the page's granule position.
    if (packet.granulepos >= 0) {
      th_decode_ctl(decoder, TH_DECCTL_SET_GRANPOS, &packet.granulepos, sizeof(packet.granulepos));
    }
    ogg_int64_t granule = -1;
    // A repeated frame (TH_DUPFRAME) shows the previous picture for its time.
    if (th_decode_packetin(decoder, &packet, &granule) < 0) continue;
    const float end =
        granule < 0 ? -1.0f
                    : static_cast<float>(th_granule_frame(decoder, granule) + 1) * secondsPerFrame;
    ++framesDecoded;
    frameEndTime = end;
    if (t <= end) break;
    ++framesLate;
    postProcessingChange = postProcessingLevel > 0 ? -1 : 0;
  }
  // d is how far the frame's end lies ahead of t: with 0.04 s frames, d = 0.05 raises the level
  // and d = 0.01 lowers it; exactly one frame leaves the step as it was.
  const float d = frameEndTime - t;
  if (secondsPerFrame < d) {
    postProcessingChange = postProcessingLevel < maxPostProcessingLevel ? 1 : 0;
  } else if (secondsPerFrame > d) {
    postProcessingChange = postProcessingLevel > 0 ? -1 : 0;
  }
  if (framesDecoded == 0) return true;  // no picture yet
  if (image->mAlphaMask) {
    ConvertFrameToAlpha();
  } else {
    ConvertFrame();
  }
  return true;
}

namespace {
uint8_t Clamp(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }
}  // namespace

// Integer Y'CbCr to RGB scaled by 2^13, with chroma at half resolution both ways: Y = 235 and Cb =
// Cr = 128 give c = 2088165, and 2088165 >> 13 = 254 on each channel. Alpha is always opaque.
void TheoraStream::ConvertFrame() {
  th_ycbcr_buffer planes;
  if (th_decode_ycbcr_out(decoder, planes) != 0) return;
  const int w = static_cast<int>(info.pic_width), h = static_cast<int>(info.pic_height);
  // An image smaller than the picture gets no frame.
  if (image->GetWidth() < w || image->GetHeight() < h) return;
  Image::Lock lock(image, Rect(0, 0, w, h), Image::Lock::kReadWrite);
  if (lock.mBits == nullptr) return;
  const int px = static_cast<int>(info.pic_x), py = static_cast<int>(info.pic_y);
  for (int i = 0; i < h; ++i) {
    const uint8_t* yRow = planes[0].data + static_cast<ptrdiff_t>(py + i) * planes[0].stride + px;
    const uint8_t* cbRow =
        planes[1].data + static_cast<ptrdiff_t>(py / 2 + i / 2) * planes[1].stride + px / 2;
    const uint8_t* crRow =
        planes[2].data + static_cast<ptrdiff_t>(py / 2 + i / 2) * planes[2].stride + px / 2;
    uint32_t* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(lock.mBits) +
                                                static_cast<ptrdiff_t>(i) * lock.mPitch);
    for (int j = 0; j < w; ++j) {
      const int c = 9535 * (yRow[j] - 16);
      const int cb = cbRow[j / 2] - 128, cr = crRow[j / 2] - 128;
      const uint8_t r = Clamp((c + 13074 * cr) >> 13);
      const uint8_t g = Clamp((c - 3203 * cb - 6660 * cr) >> 13);
      const uint8_t b = Clamp((c + 16531 * cb) >> 13);
      out[j] = 0xFF000000u | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
    }
  }
}

// Writes luma into the alpha byte and keeps the existing colour bytes.
void TheoraStream::ConvertFrameToAlpha() {
  th_ycbcr_buffer planes;
  if (th_decode_ycbcr_out(decoder, planes) != 0) return;
  const int w = static_cast<int>(info.pic_width), h = static_cast<int>(info.pic_height);
  if (image->GetWidth() < w || image->GetHeight() < h) return;
  Image::Lock lock(image, Rect(0, 0, w, h), Image::Lock::kReadWrite);
  if (lock.mBits == nullptr) return;
  const int px = static_cast<int>(info.pic_x), py = static_cast<int>(info.pic_y);
  for (int i = 0; i < h; ++i) {
    const uint8_t* yRow = planes[0].data + static_cast<ptrdiff_t>(py + i) * planes[0].stride + px;
    uint32_t* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(lock.mBits) +
                                                static_cast<ptrdiff_t>(i) * lock.mPitch);
    for (int j = 0; j < w; ++j) out[j] = (out[j] & 0x00FFFFFFu) | (uint32_t{yRow[j]} << 24);
  }
}

// ---------------------------------------------------------------------------------------------

VideoImage::VideoImage(LarkAppBase* app) : MemoryImage(app) { SetAlphaFlags(false, false); }

// Past the end, the previous time is clamped to the duration; Update runs only when the time
// really changes.
void VideoImage::SetTime(float seconds) {
  mPreviousTime = mTime;
  if (seconds > GetDuration()) mPreviousTime = GetDuration();
  mTime = seconds;
  if (mPreviousTime != seconds) Update(mPreviousTime);
}

TheoraVideoImage::TheoraVideoImage(LarkAppBase* app) : VideoImage(app) {}

TheoraVideoImage::~TheoraVideoImage() = default;

float TheoraVideoImage::GetDuration() { return mStream ? mStream->duration : 0.0f; }

int TheoraVideoImage::FramesDecoded() const { return mStream ? mStream->framesDecoded : 0; }
int TheoraVideoImage::FrameCount() const { return mStream ? mStream->frameCount : 0; }
bool TheoraVideoImage::IsPlaying() const { return mStream && mStream->playing; }

namespace {

// The time and frame count of the last video page within the last 40960 bytes, searched in
// windows of 4096, 8192, ... bytes from the end; a window never reaches before the file's start.
void MeasureDuration(TheoraStream& s) {
  // Uses its own sync state, so the playing stream's read position is untouched.
  if (s.decoder == nullptr) return;
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  const size_t size = s.bytes.size();
  for (size_t window = 4096; window <= 40960; window += 4096) {
    ogg_sync_reset(&sync);
    const size_t length = std::min(window, size);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(length));
    if (buffer == nullptr) break;
    std::memcpy(buffer, s.bytes.data() + (size - length), length);
    ogg_sync_wrote(&sync, static_cast<long>(length));
    ogg_page page;
    // The window may start inside a page: this skips to the first page boundary before pages are
    // taken out.
    ogg_sync_pageseek(&sync, &page);
    while (ogg_sync_pageout(&sync, &page) == 1) {
      // Only pages of the video stream count; later pages overwrite earlier values, so the last
      // one wins.
      if (ogg_page_serialno(&page) != s.stream.serialno) continue;
      const ogg_int64_t granule = ogg_page_granulepos(&page);
      if (granule < 0) continue;
      s.duration = static_cast<float>(th_granule_time(s.decoder, granule));
      s.frameCount = static_cast<int>(th_granule_frame(s.decoder, granule) + 1);
    }
    if (s.duration > 0 || length == size) break;  // a wider window reads the same bytes
  }
  ogg_sync_clear(&sync);
}

}  // namespace

// On a header failure the stream stays in place but not playing, and the image keeps its size.
bool TheoraVideoImage::Open(const std::string& path) {
  std::vector<uint8_t> bytes = LoadWholeFile(path);
  mStream = std::make_unique<TheoraStream>(std::move(bytes), path, this);
  mDecodedTime = 0;
  if (!mStream->ReadHeaders()) return false;
  SizeToPicture();
  MeasureDuration(*mStream);
  // The measured length and frame count are kept across the Rewind below and set again afterwards.
  const float duration = mStream->duration;
  const int frames = mStream->frameCount;
  Rewind();
  mStream->duration = duration;
  mStream->frameCount = frames;
  return mStream->playing;
}

void TheoraVideoImage::Close() { mStream.reset(); }

void TheoraVideoImage::Rewind() {
  if (!mStream) return;
  // The bytes stay in memory: the file is not read again. The measured length carries over.
  auto next = std::make_unique<TheoraStream>(std::move(mStream->bytes), mStream->path, this);
  next->duration = mStream->duration;
  next->frameCount = mStream->frameCount;
  mStream = std::move(next);
  // If the headers fail, the image keeps its old size and the new stream is not playing.
  if (mStream->ReadHeaders()) SizeToPicture();
}

void TheoraVideoImage::SizeToPicture() {
  Create(static_cast<int>(mStream->info.pic_width), static_cast<int>(mStream->info.pic_height));
  SetAlphaFlags(false, false);
}

bool TheoraVideoImage::DecodeFrames() { return mStream && mStream->DecodeTo(mTime); }

// Forward in time decodes on from the current frame; backward starts over from the first frame and
// decodes up to mTime; an equal time does nothing.
void TheoraVideoImage::Update(float) {
  if (mDecodedTime < mTime) {
    DecodeFrames();
    mDecodedTime = mTime;
  } else if (mDecodedTime > mTime) {
    Rewind();
    DecodeFrames();
    mDecodedTime = mTime;
  }
}

}  // namespace Lark
