#pragma once
// Images whose pixels follow a video's time line. TheoraVideoImage decodes Ogg Theora files:
// the whole file is held in memory, frames are decoded only when the time passes the current
// frame's end, and the decoder's post-processing level follows how late the frames are.
#include <memory>
#include <string>

#include "lark/graphics/MemoryImage.h"

namespace Lark {

class VideoImage : public MemoryImage {
 public:
  explicit VideoImage(LarkAppBase* app = nullptr);
  ~VideoImage() override = default;
  VideoImage(const VideoImage&) = delete;
  VideoImage& operator=(const VideoImage&) = delete;

  // Moves the video to a time in seconds; an earlier time starts it again from the beginning.
  void SetTime(float seconds);
  float GetTime() const { return mTime; }
  // While set, frames write their brightness into the alpha channel only.
  void SetFlag(bool alphaMask) { mAlphaMask = alphaMask; }

  // The open video's length in seconds; 0 when none is open or it was not found.
  virtual float GetDuration() = 0;
  // Opens a video file (through the archives, then the disk) and sizes the image to its
  // picture; false when it cannot be read or has no video stream.
  virtual bool Open(const std::string& path) = 0;
  virtual void Close() = 0;
  virtual void Update(float previousTime) = 0;
  virtual bool DecodeFrames() = 0;

  float mTime = 0;
  float mPreviousTime = 0;
  bool mAlphaMask = false;
};

struct TheoraStream;

class TheoraVideoImage : public VideoImage {
 public:
  explicit TheoraVideoImage(LarkAppBase* app = nullptr);
  ~TheoraVideoImage() override;

  float GetDuration() override;
  bool Open(const std::string& path) override;
  void Close() override;
  void Update(float previousTime) override;
  bool DecodeFrames() override;
  // Starts decoding again from the first frame.
  void Rewind();
  // Sizes the image to the open video's picture; its alpha flags stay set by hand.
  void SizeToPicture();

  // The stream's counters, for tests and statistics.
  int FramesDecoded() const;
  int FrameCount() const;
  bool IsPlaying() const;

  std::unique_ptr<TheoraStream> mStream;
  float mDecodedTime = 0;
};

}  // namespace Lark
