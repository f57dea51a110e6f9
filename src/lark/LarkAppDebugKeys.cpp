// The developer keys: profiler, statistics overlay, wireframe view, 3-D switch, video statistics,
// screenshots, the image dump, slow motion and stepping.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lark/Helpers.h"
#include "lark/LarkAppBase.h"
#include "lark/PerformanceTimer.h"
#include "lark/Tunables.h"
#include "lark/data/PakFile.h"
#include "lark/graphics/D3DDisplay.h"
#include "lark/graphics/D3DInterface.h"
#include "lark/graphics/DDImage.h"
#include "lark/graphics/DDInterface.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/graphics/TextureData.h"
#include "lark/resources/ImageLib.h"
#include "lark/sound/SoundManager.h"
#include "lark/widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/GpuDevice.h"
#include "platform/MemoryDisplay.h"
#include "platform/SystemSound.h"
#include "platform/WindowMessages.h"
#include "vorna/Log.h"

namespace Lark {

namespace {
// Key codes for the function keys that OnDebugKey matches in its switch; F5 is matched through
// platform::VK_F5 instead.
constexpr int kKeyF2 = 0x71;
constexpr int kKeyF3 = 0x72;
constexpr int kKeyF8 = 0x77;
constexpr int kKeyF10 = 0x79;
constexpr int kKeyF11 = 0x7A;
// The image dump's folder is made anew; it gives up after this many attempts.
constexpr int kDumpAttempts = 10;
// Side in pixels of each square thumbnail that DumpImageList writes, and also the WIDTH and HEIGHT
// given to every IMG tag in the dump's table.
constexpr int kThumbSize = 64;

// The image's pixels as a picture for the image writers; null when it has none.
std::unique_ptr<ImageLib::Image> PictureOf(MemoryImage& image) {
  const int width = image.GetWidth();
  const int height = image.GetHeight();
  // A size that ImageLib refuses yields null before any picture is allocated, as do an image
  // without bits and a failed Create.
  if (!ImageLib::SizeAllowed(width, height)) return nullptr;
  const uint32_t* bits = image.GetBits();
  if (bits == nullptr) return nullptr;
  auto picture = std::make_unique<ImageLib::Image>();
  if (!picture->Create(width, height)) return nullptr;
  // One 32-bit word per pixel is copied, so a 100 x 50 image copies 20,000 bytes.
  std::memcpy(picture->mBits.get(), bits, size_t(width) * size_t(height) * 4);
  return picture;
}

// The frame last presented, as the player sees it (every pixel opaque): on the 3-D path the
// device's presented frame; on the software path the part of the primary surface the window
// shows. Null when neither exists.
std::unique_ptr<ImageLib::Image> PresentedPicture(DDInterface* display, Display3D* display3D) {
  // Without a display there is no frame, and TakeScreenshot then falls back to drawing the widgets
  // itself.
  if (display == nullptr) return nullptr;
  auto picture = std::make_unique<ImageLib::Image>();
  // Any failure on the 3-D path (no D3DDisplay, no device, a failed read, a refused size or a
  // failed Create) returns null instead of a partial picture.
  if (display->mIs3D) {
    auto* d3d = dynamic_cast<D3DDisplay*>(display3D);
    platform::gpu::Device* device = d3d != nullptr ? d3d->Interface().GetDevice() : nullptr;
    platform::gpu::PresentedFrame frame;
    if (device == nullptr || platform::gpu::failed(device->read_presented_frame(&frame)) ||
        !ImageLib::SizeAllowed(frame.width, frame.height) ||
        !picture->Create(frame.width, frame.height))
      return nullptr;
    // The top byte is forced to 0xFF so the saved frame is opaque whatever the device left there;
    // 0x00336699 becomes 0xFF336699.
    for (size_t i = 0; i < frame.pixels.size(); ++i)
      picture->mBits[i] = frame.pixels[i] | 0xFF000000u;
    return picture;
  }
  // The newer device is used when it exists, the older one otherwise.
  const std::shared_ptr<platform::dd::Device>& device =
      display->mDirectDraw7 ? display->mDirectDraw7 : display->mDirectDraw;
  if (!device) return nullptr;
  const platform::dd::Frame frame = device->shown_frame();
  if (!ImageLib::SizeAllowed(frame.width, frame.height) ||
      !picture->Create(frame.width, frame.height))
    return nullptr;
  // Pixels are copied row by row through argb_at; in a 640-wide frame, (3, 2) lands at index 2 *
  // 640 + 3 = 1283.
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x)
      picture->mBits[size_t(y) * size_t(frame.width) + size_t(x)] = frame.argb_at(x, y);
  return picture;
}

// A picture written to a file that does not exist yet: an existing file is never replaced.
bool WriteNewPicture(const std::string& path, const ImageLib::Image& picture, bool jpeg) {
  // The warning is logged here, and the caller gets false so it can add its own message.
  if (platform::path_exists(path)) {
    vorna::channel::warning().line() << "Not replacing " << path << std::endl;
    return false;
  }
  // Only the thumbnails are written as JPEG (passing 80); every other picture is written as PNG.
  return jpeg ? ImageLib::WriteJPEGImage(path, picture, 80)
              : ImageLib::WritePNGImage(path, picture);
}

// A text file that does not exist yet.
bool WriteNewTextFile(const std::string& path, const std::string& text) {
  // The existence check comes first because create_always alone would truncate an existing file.
  if (platform::path_exists(path)) return false;
  const platform::FileHandle file =
      platform::open_file(path, platform::kAccessWrite, platform::Sharing::deny_write,
                          platform::Creation::create_always);
  if (file == platform::kInvalidFile) return false;
  // Success needs every byte written; the handle is closed whether or not the write succeeded.
  const bool written = platform::write_file(file, text.data(), text.size()) == int64_t(text.size());
  platform::close_file(file);
  return written;
}

// Values above INT_MAX are clamped before the int conversion, so 3,000,000,000 prints as
// 2,147,483,647.
std::string Commas(int64_t value) {
  return NarrowString(CommaSeparate(int(std::min<int64_t>(value, INT_MAX))));
}

// Only the four formats that ShowVideoStats counts have names; any other format gives an empty
// label.
const char* TextureFormatName(int format) {
  switch (format) {
    case kTextureARGB8888: return "A8R8G8B8";
    case kTextureARGB4444: return "A4R4G4B4";
    case kTextureRGB565: return "R5G6B5";
    case kTexturePalette8: return "Palette8";
    default: return "";
  }
}

// The memory one image takes, by kind.
struct ImageMemory {
  // The image is kept with its sizes so that, after sorting by Total, each row can still show its
  // dimensions, flags and pixels.
  MemoryImage* image = nullptr;
  int64_t bits = 0, surface = 0, palettized = 0, nativeAlpha = 0, rlAlpha = 0, rlAdditive = 0,
          texture = 0, packed = 0;
  int64_t Total() const {
    return bits + surface + palettized + nativeAlpha + rlAlpha + rlAdditive + texture + packed;
  }
  // Every byte field is summed but image is left alone, so the totals entry keeps a null image.
  ImageMemory& operator+=(const ImageMemory& other) {
    bits += other.bits, surface += other.surface, palettized += other.palettized;
    nativeAlpha += other.nativeAlpha, rlAlpha += other.rlAlpha, rlAdditive += other.rlAdditive;
    texture += other.texture, packed += other.packed;
    return *this;
  }
};

ImageMemory MeasureImage(MemoryImage* image) {
  ImageMemory m;
  m.image = image;
  // Estimates are derived from the pixel count, not from real allocations: 4 bytes per pixel for
  // 32-bit forms, 1 byte for per-pixel byte forms.
  const int64_t pixels = int64_t(image->GetWidth()) * image->GetHeight();
  if (image->mBits != nullptr) m.bits = pixels * 4;
  // A surface is counted only for a DDImage whose mSurface is set.
  if (const auto* surfaceImage = dynamic_cast<DDImage*>(image);
      surfaceImage != nullptr && surfaceImage->mSurface != nullptr)
    m.surface = pixels * 4;
  // A 100 x 50 palettized image counts 5,000 + 1,024 = 6,024 bytes here.
  if (image->mColorIndices != nullptr) m.palettized = pixels + 1024;
  if (image->mNativeAlphaData != nullptr)
    m.nativeAlpha = image->mColorIndices != nullptr ? 1024 : pixels * 4;
  if (image->mRLAlphaData != nullptr) m.rlAlpha = pixels;
  if (image->mRLAdditiveData != nullptr) m.rlAdditive = pixels;
  // Texture and packed sizes use the byte counts the image records, not the pixel count.
  if (image->mTextureData != nullptr) m.texture = image->mTextureData->mTextureBytes;
  if (image->mCompressedBits != nullptr) m.packed = image->mCompressedLength;
  return m;
}

// One cell of the dump's table: the label and size, or a blank.
std::string SizeCell(const char* label, int64_t bytes, const std::string& extra = std::string()) {
  // A zero size gives a blank cell, so the columns stay aligned; SizeCell("Texture", 2048,
  // "R5G6B5<BR>") gives "<TD>Texture<BR>R5G6B5<BR>2,048</TD>".
  if (bytes == 0) return "<TD>&nbsp;</TD>";
  return std::string("<TD>") + label + "<BR>" + extra + Commas(bytes) + "</TD>";
}

std::string FlagCell(const char* word, bool on) {
  return std::string("<TD>") + (on ? word : "&nbsp;") + "</TD>";
}

// A 64 x 64 nearest-neighbour thumbnail of a picture.
std::unique_ptr<ImageLib::Image> Thumbnail(const ImageLib::Image& picture) {
  auto thumb = std::make_unique<ImageLib::Image>();
  thumb->Create(kThumbSize, kThumbSize);
  for (int y = 0; y < kThumbSize; ++y) {
    // Each thumbnail pixel samples the centre of its source cell, clamped to the last row or
    // column; across 640 source pixels, x = 0 reads column 5 and x = 63 reads column 635.
    const int sy = std::min(int((y + 0.5) * picture.mHeight / kThumbSize), picture.mHeight - 1);
    for (int x = 0; x < kThumbSize; ++x) {
      const int sx = std::min(int((x + 0.5) * picture.mWidth / kThumbSize), picture.mWidth - 1);
      thumb->Row(y)[x] = picture.mBits[size_t(sy) * size_t(picture.mWidth) + size_t(sx)];
    }
  }
  return thumb;
}
}  // namespace

bool LarkAppBase::PlayDeveloperKeysSound() {
  std::vector<uint8_t> bytes;
  // The sound is read whole from the pak and played from memory; false if either the read or the
  // playback fails.
  if (!PakFileReadAll(mDeveloperKeysSound.c_str(), bytes)) return false;
  return platform::play_sound_data(bytes.data(), bytes.size());
}

bool LarkAppBase::OnDebugKey(int key) {
  // Modifier state is read from the widget manager when the key arrives, not kept from earlier key
  // events.
  const bool shift = mWidgetManager->IsKeyDown(platform::VK_SHIFT);
  const bool ctrl = mWidgetManager->IsKeyDown(platform::VK_CONTROL);
  const bool alt = mWidgetManager->IsKeyDown(platform::VK_MENU);
  // Zeroing the accumulator and moving mLastTime to now keeps time spent in the profiler or in a
  // message box from being caught up.
  const auto restartTiming = [this] {
    mUpdateFTimeAcc = 0.0;
    mLastTime = platform::millisecond_time();
  };
  // Alt+R is tested before the switch; if the re-read fails, the key states are cleared instead of
  // playing the sound.
  if (key == 'R' && alt) {
    // A successful re-read sounds like switching the developer keys.
    if (RereadTunables())
      PlayDeveloperKeysSound();
    else
      ClearKeyStates();
    return false;
  }
  switch (key) {
    case kKeyF2:
      // F2 toggles the profiler; stopping it shows its report in a box, and timing restarts either
      // way.
      if (Profiler::IsActive()) {
        Profiler::Stop();
        MessageBoxNarrow(Profiler::GetReport(), "Perf Results", 0);
      } else {
        Profiler::Start(false);
      }
      restartTiming();
      return false;
    case kKeyF3:
      if (shift) {
        // Shift+F3 cycles mInfoMode between 0 and 1 and always shows the overlay, while plain F3
        // toggles the overlay; turning it on restarts the frame counter and asks for an immediate
        // refresh.
        mInfoMode = (mInfoMode + 1) % 2;
        mShowInfoOverlay = true;
      } else {
        mShowInfoOverlay = !mShowInfoOverlay;
      }
      mWidgetManager->InvalidateAll();
      if (mShowInfoOverlay) {
        mFpsTimerStart = platform::performance_counter();
        mFpsFrames = 0;
        mOverlayRefreshNow = true;
      }
      return false;
    case platform::VK_F5: mWireframe = !mWireframe; return false;
    case kKeyF8:
      if (shift) {
        // Shift+F8 asks for the opposite of the current mode, then reads the mode again, so the
        // box reports the mode actually in use even if the switch did not take.
        const bool is3D = mDDInterface != nullptr && mDDInterface->mIs3D;
        SwitchHardwareAcceleration(!is3D, true);
        const bool now3D = mDDInterface != nullptr && mDDInterface->mIs3D;
        MessageBoxNarrow(std::string("3D-Mode: ") + (now3D ? "ON" : "OFF"), "Mode Switch", 0);
      } else {
        ShowVideoStats();
      }
      return true;
    case kKeyF10:
      if (ctrl) {
        // Ctrl+F10 toggles between quarter speed and normal speed, and any other multiplier
        // becomes 0.25; Shift+F10 leaves step mode and restarts timing; plain F10 sets step mode
        // 1.
        mUpdateMultiplier = mUpdateMultiplier == 0.25 ? 1.0 : 0.25;
      } else if (shift) {
        mStepMode = 0;
        restartTiming();
      } else {
        mStepMode = 1;
      }
      return true;
    case kKeyF11:
      // Shift+F11 writes the image dump; plain F11 takes a screenshot.
      if (shift)
        DumpImageList();
      else
        TakeScreenshot();
      return true;
    default: return false;
  }
}

void LarkAppBase::ShowVideoStats() {
  struct FormatUse {
    int format;
    int count = 0;
    int64_t bytes = 0;
  };
  FormatUse formats[] = {
      {kTextureARGB8888}, {kTextureARGB4444}, {kTextureRGB565}, {kTexturePalette8}};
  int64_t textureBytes = 0;
  int64_t packedBytes = 0;
  int images = 0;
  {
    // The image set is walked under the display lock; images with no texture data or with
    // kTextureNone are skipped entirely.
    std::lock_guard<std::recursive_mutex> lock(mDisplayLock);
    images = int(mMemoryImageSet.size());
    for (MemoryImage* image : mMemoryImageSet) {
      const TextureData* texture = image->mTextureData;
      if (texture == nullptr || texture->mFormat == kTextureNone) continue;
      textureBytes += texture->mTextureBytes;
      // Packed memory counts the texture bytes of textured images that also hold compressed bits;
      // the unpacked figure below is the rest.
      if (image->mCompressedBits != nullptr) packedBytes += texture->mTextureBytes;
      for (FormatUse& use : formats) {
        // A texture in a format outside the four is still added to textureBytes but appears in no
        // per-format line.
        if (use.format != texture->mFormat) continue;
        ++use.count;
        use.bytes += texture->mTextureBytes;
      }
    }
  }
  // The mode comes from the live interface when there is one, and from mDisplayIs3D otherwise.
  const bool is3D = mDDInterface != nullptr ? mDDInterface->mIs3D : mDisplayIs3D;
  std::string text = FormatString("3D-Mode is %s (3D is %s on this system)\r\n",
                                  is3D ? "On" : "Off", "Recommended");
  text += FormatString("VSyncUpdates is %s\r\n\r\n", mVSyncUpdates ? "On" : "Off");
  text += FormatString("Num Images: %d\r\n", images);
  text += FormatString("Num Sounds: %d\r\n", mSoundManager ? mSoundManager->SoundCount() : 0);
  // KB uses integer division, so 1,536,000 bytes shows as 1,500 KB.
  text += FormatString("Texture Memory: %s KB\r\n", Commas(textureBytes / 1024).c_str());
  text += "Usage memmory:\n";
  for (const FormatUse& use : formats)
    text += FormatString("%s: %d - %s KB\r\n", TextureFormatName(use.format), use.count,
                         Commas(use.bytes / 1024).c_str());
  text += FormatString("Texture Packed Memory: %s KB\r\n", Commas(packedBytes / 1024).c_str());
  text += FormatString("Texture UnPacked Memory: %s KB\r\n",
                       Commas((textureBytes - packedBytes) / 1024).c_str());
  MessageBoxNarrow(text, "Video Stats", 0);
  // The time the box stood open is not caught up.
  mLastTime = platform::millisecond_time();
}

void LarkAppBase::TakeScreenshot() {
  const std::string folder = GetAppDataFolder() + "_screenshots";
  MakeDirectory(folder);
  int64_t largest = 0;
  // Only names that match "image<digits>.png" raise the largest number; other PNGs in the folder
  // are ignored.
  if (const auto entries = platform::list_folder(folder + "/*.png")) {
    for (const platform::FolderEntry& entry : *entries) {
      long long number = 0;
      if (std::sscanf(entry.name.c_str(), "image%lld.png", &number) == 1)
        largest = std::max<int64_t>(largest, number);
    }
  }
  // What the player sees: the presented frame; without a display, the widgets drawn on black.
  std::unique_ptr<ImageLib::Image> picture;
  {
    // The presented frame is read under the display lock, the same lock the cursor thread takes.
    std::lock_guard<std::recursive_mutex> lock(mDisplayLock);
    picture = PresentedPicture(mDDInterface, mD3DInterface);
  }
  if (picture == nullptr && mWidgetManager != nullptr) {
    // The fallback draws the widgets on an mWidth x mHeight canvas filled black, then forces every
    // pixel opaque.
    MemoryImage canvas(this);
    canvas.Create(mWidth, mHeight);
    canvas.Clear();
    Graphics g(&canvas);
    g.SetColor(Color(0, 0, 0, 255));
    g.FillRect(0, 0, mWidth, mHeight);
    mWidgetManager->DrawInto(&g);
    picture = PictureOf(canvas);
    if (picture != nullptr)
      for (size_t i = 0; i < size_t(picture->mWidth) * size_t(picture->mHeight); ++i)
        picture->mBits[i] |= 0xFF000000u;
  }
  // The time spent here is not caught up.
  mUpdateFTimeAcc = 0.0;
  mLastTime = platform::millisecond_time();
  // The timing reset comes before this return, so even a failed capture does not catch up time.
  if (picture == nullptr) return;
  // The next number after the largest, past any file that stands in the way.
  for (int64_t number = largest + 1; number <= INT_MAX; ++number) {
    // With image3.png and image7.png present the next file is image8.png; one write is attempted
    // at the first free number, and its failure is logged once.
    const std::string path = folder + "/image" + std::to_string(number) + ".png";
    if (platform::path_exists(path)) continue;
    if (!WriteNewPicture(path, *picture, false))
      vorna::channel::warning().line() << "Screenshot not written: " << path << std::endl;
    return;
  }
  // Reached only when every number up to INT_MAX is already taken.
  vorna::channel::warning().line() << "Screenshot not written: no free number" << std::endl;
}

void LarkAppBase::DumpImageList() {
  const std::string folder = GetAppDataFolder() + "_dump";
  // The old dump is deleted first; making the folder is then retried up to kDumpAttempts times,
  // sleeping mDumpRetryMs only before each retry, and success requires the path to exist as a
  // folder.
  DeleteTree(folder);
  bool made = false;
  for (int attempt = 0; attempt < kDumpAttempts && !made; ++attempt) {
    if (attempt > 0) platform::clock_sleep_ms(uint32_t(mDumpRetryMs));
    made = MakeDirectory(folder) && platform::is_folder(folder);
  }
  if (!made) {
    vorna::channel::error().line() << "Image dump skipped: " << folder << " cannot be made after "
                                   << kDumpAttempts << " attempts" << std::endl;
    return;
  }
  // The lock is held for the rest of the dump, file writes included, so the image set cannot
  // change while it is listed.
  std::lock_guard<std::recursive_mutex> lock(mDisplayLock);
  std::vector<ImageMemory> images;
  ImageMemory totals;
  for (MemoryImage* image : mMemoryImageSet) {
    images.push_back(MeasureImage(image));
    totals += images.back();
  }
  // Rows are sorted by descending total; stable_sort keeps equal totals in set order.
  std::stable_sort(images.begin(), images.end(), [](const ImageMemory& a, const ImageMemory& b) {
    return a.Total() > b.Total();
  });

  const std::time_t now = std::time(nullptr);
  const char* stamp = std::asctime(std::localtime(&now));  // NOLINT(concurrency-mt-unsafe)
  std::string when = stamp != nullptr ? stamp : "";
  while (!when.empty() && (when.back() == '\n' || when.back() == '\r')) when.pop_back();
  std::string html =
      "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>" + when + "</B></FONT><BR>\r\n";
  html += "Total Image Allocation: " + Commas(totals.Total()) + " bytes<BR>";
  html += "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>";
  int index = 0;
  for (const ImageMemory& m : images) {
    MemoryImage* image = m.image;
    // File names follow the row index with four digits (img0000.png, thumb0000.jpg), and the index
    // advances even when no picture is written, so names stay matched to rows.
    const std::string imageName = FormatString("img%04d.png", index);
    const std::string thumbName = FormatString("thumb%04d.jpg", index);
    html += "<TR>\r\n";
    html += "<TD><A HREF=" + imageName + "><IMG SRC=" + thumbName +
            " WIDTH=" + std::to_string(kThumbSize) + " HEIGHT=" + std::to_string(kThumbSize) +
            "></A></TD>";
    html += "<TD ALIGN=RIGHT>" +
            FormatString("%d x %d<BR>%s bytes", image->GetWidth(), image->GetHeight(),
                         Commas(m.Total()).c_str()) +
            "</TD>";
    html += SizeCell("mBits", m.bits);
    html += SizeCell("PackedMemory", m.packed);
    html += SizeCell("Palletized", m.palettized);
    html += SizeCell("DDSurface", m.surface);
    html += SizeCell("Texture", m.texture,
                     image->mTextureData != nullptr
                         ? std::string(TextureFormatName(image->mTextureData->mFormat)) + "<BR>"
                         : std::string());
    html += FlagCell("Volatile", image->mPurgeAfterUpload);
    html += FlagCell("Forced", image->mAlphaFlagsByHand);
    html += FlagCell("HasAlpha", image->mHasTranslucency);
    html += FlagCell("HasTrans", image->mHasTransparency);
    html += SizeCell("NativeAlpha", m.nativeAlpha);
    html += SizeCell("RLAlpha", m.rlAlpha);
    html += SizeCell("RLAdditive", m.rlAdditive);
    html += "</TR>\r\n";
    if (const std::unique_ptr<ImageLib::Image> picture = PictureOf(*image)) {
      WriteNewPicture(folder + "/" + imageName, *picture, false);
      WriteNewPicture(folder + "/" + thumbName, *Thumbnail(*picture), true);
    }
    ++index;
  }
  // The four blank cells stand under the four flag columns so the totals line up with the rows
  // above.
  html += "<TR><TD>Totals</TD><TD ALIGN=RIGHT>" + Commas(totals.Total()) + " bytes</TD>";
  html += SizeCell("mBits", totals.bits) + SizeCell("PackedMemory", totals.packed) +
          SizeCell("Palletized", totals.palettized) + SizeCell("DDSurface", totals.surface) +
          SizeCell("Texture", totals.texture) + "<TD>&nbsp;</TD><TD>&nbsp;</TD><TD>&nbsp;</TD>" +
          "<TD>&nbsp;</TD>" + SizeCell("NativeAlpha", totals.nativeAlpha) +
          SizeCell("RLAlpha", totals.rlAlpha) + SizeCell("RLAdditive", totals.rlAdditive) +
          "</TR>\r\n";
  html += "</TABLE></CENTER></BODY></HTML>";
  if (!WriteNewTextFile(folder + "/imagelist.html", html))
    vorna::channel::warning().line() << "Image dump: the list was not written" << std::endl;
}

}  // namespace Lark
