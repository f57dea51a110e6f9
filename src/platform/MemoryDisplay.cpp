/*
 * Implements the in-memory display. A Device keeps the cooperative level, the display mode and a
 * weak list of the Surfaces it made. Each Surface owns a pitch-padded pixel vector that lock
 * exposes directly and that blt and flip change under the device's recursive mutex. Most calls
 * first ask injected_failure whether a test wants them to fail, reading the process-wide
 * TestHooks. A blit or flip of the primary presents at once only on the thread that built the
 * device; an unlock, or the same calls from another thread, only set a flag that
 * present_if_changed picks up, and presenting copies the window's part of the primary into a Frame
 * through fill_shown_frame.
 */
#include "platform/MemoryDisplay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/Clock.h"
#include "platform/Window.h"

namespace platform::dd {

namespace {

TestHooks& hooks_store() {
  static TestHooks hooks;
  return hooks;
}

// Copies through memcpy so the byte row needs no alignment; any depth other than 16 is read as
// four bytes.
uint32_t read_pixel(const uint8_t* row, int x, int bits) {
  if (bits == 16) {
    uint16_t v;
    std::memcpy(&v, row + size_t(x) * 2, 2);
    return v;
  }
  uint32_t v;
  std::memcpy(&v, row + size_t(x) * 4, 4);
  return v;
}

// At 16 bits only the low half of value is stored; any other depth writes four bytes.
void write_pixel(uint8_t* row, int x, int bits, uint32_t value) {
  if (bits == 16) {
    const uint16_t v = uint16_t(value);
    std::memcpy(row + size_t(x) * 2, &v, 2);
  } else {
    std::memcpy(row + size_t(x) * 4, &value, 4);
  }
}

// An empty overlap collapses to a zero-size rectangle instead of a negative one: {0,0,10,10} with
// {20,5,30,8} gives {20,5,20,8}. Callers compare the result with an input to test containment.
Rect intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// The result a test wants of the named call: a failure once its skip count has run out.
Result injected_failure(const char* call) {
  auto& failures = hooks().failures;
  auto it = failures.find(call);
  if (it == failures.end()) return kOk;
  // The map is process-wide, so skips are spent by calls from any device or surface: with skip 1,
  // the first such call anywhere succeeds and the second fails.
  if (it->second.skip > 0) {
    --it->second.skip;
    return kOk;
  }
  return it->second.result;
}

// The creation functions, one per name; a failure injected under the name answers instead.
template <const char* kName>
Result create_device(std::shared_ptr<Device>* out) {
  // out is cleared before the failure check, so a failed creation leaves *out null rather than
  // holding an earlier device.
  if (out == nullptr) return kErrInvalidParams;
  out->reset();
  const Result failure = injected_failure(kName);
  if (failure != kOk) return failure;
  *out = std::make_shared<Device>();
  return kOk;
}

// Named arrays rather than literals, since a string literal cannot be a template argument; each
// gives create_device its own instantiation, keyed by the same text.
constexpr char kCreate[] = "DirectDrawCreate";
constexpr char kCreateEx[] = "DirectDrawCreateEx";

}  // namespace

TestHooks& hooks() { return hooks_store(); }
void reset_hooks() { hooks_store() = TestHooks(); }

// Each axis falls back on its own: a hooks width of 800 with height 0 yields 800 by the screens'
// height.
DesktopSize desktop_size() {
  DesktopSize size{hooks().desktop_width, hooks().desktop_height};
  if (size.width <= 0 || size.height <= 0) {
    const WindowRect extent = desktop_extent();
    if (size.width <= 0) size.width = extent.width;
    if (size.height <= 0) size.height = extent.height;
  }
  return size;
}

std::string result_name(Result result) {
  static const struct {
    Result code;
    const char* name;
  } kNames[] = {
      {kOk, "DD_OK"},
      {kErrGeneric, "DDERR_GENERIC"},
      {kErrUnsupported, "DDERR_UNSUPPORTED"},
      {kErrOutOfMemory, "DDERR_OUTOFMEMORY"},
      {kErrInvalidParams, "DDERR_INVALIDPARAMS"},
      {kErrNoInterface, "E_NOINTERFACE"},
      {kErrInvalidPixelFormat, "DDERR_INVALIDPIXELFORMAT"},
      {kErrInvalidMode, "DDERR_INVALIDMODE"},
      {kErrNoExclusiveMode, "DDERR_NOEXCLUSIVEMODE"},
      {kErrOutOfVideoMemory, "DDERR_OUTOFVIDEOMEMORY"},
      {kErrSurfaceBusy, "DDERR_SURFACEBUSY"},
      {kErrSurfaceLost, "DDERR_SURFACELOST"},
      {kErrVerticalBlankInProgress, "DDERR_VERTICALBLANKINPROGRESS"},
      {kErrWasStillDrawing, "DDERR_WASSTILLDRAWING"},
      {kErrNotLocked, "DDERR_NOTLOCKED"},
      {kErrExclusiveModeAlreadySet, "DDERR_EXCLUSIVEMODEALREADYSET"},
      {kErrNotFlippable, "DDERR_NOTFLIPPABLE"},
  };
  for (const auto& entry : kNames)
    if (entry.code == result) return entry.name;
  // A code missing from the table, such as 0x1234ABCD, prints as "Unknown 0x1234ABCD"; the 18
  // characters and terminator fit in 32 bytes.
  char text[32];
  std::snprintf(text, sizeof text, "Unknown 0x%08X", uint32_t(result));
  return text;
}

CreateFunction find_create_function(const std::string& name) {
  static const struct {
    const char* name;
    CreateFunction function;
  } kTable[] = {{kCreate, &create_device<kCreate>}, {kCreateEx, &create_device<kCreateEx>}};
  const auto& missing = hooks().missing_functions;
  // A name listed in missing_functions hides its table entry, so tests can act as if that creation
  // function were absent.
  if (std::find(missing.begin(), missing.end(), name) != missing.end()) return nullptr;
  for (const auto& entry : kTable)
    if (name == entry.name) return entry.function;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Clipper

Result Clipper::set_window(WindowFrame* window) {
  // A clipper not made by a device has no device_ and so is never subject to failure injection.
  if (device_ != nullptr) {
    const Result r = device_->injected("SetHWnd");
    if (r != kOk) return r;
  }
  window_ = window;
  return kOk;
}

// ---------------------------------------------------------------------------------------------
// Surface

Surface::Surface(Device* device, const SurfaceDesc& desc, PixelFormat format)
    : device_(device),
      caps_(desc.caps),
      width_(desc.width),
      height_(desc.height),
      pitch_(((desc.width * format.bits / 8) + 3) & ~3),
      format_(format),
      pixels_(size_t(pitch_) * size_t(std::max(desc.height, 0))) {}

Surface::~Surface() {
  // Clears the device's primary pointer so later presents do not read freed pixels; a device
  // destroyed first has already nulled device_.
  if (device_ != nullptr && device_->primary_ == this) device_->primary_ = nullptr;
}

// No bounds check; x and y must lie within the surface.
uint32_t Surface::pixel_at(int x, int y) const {
  return read_pixel(pixels_.data() + size_t(y) * size_t(pitch_), x, format_.bits);
}

void Surface::set_pixel_at(int x, int y, uint32_t value) {
  write_pixel(row(y), x, format_.bits, value);
}

Result Surface::lock(SurfaceDesc* desc, uint32_t flags) {
  (void)flags;
  if (desc == nullptr) return kErrInvalidParams;
  const Result failure = device_->injected("Lock");
  if (failure != kOk) return failure;
  // The injected failure is checked before lost_, so a test failure takes precedence over a lost
  // surface.
  if (lost_) return kErrSurfaceLost;
  std::lock_guard<std::recursive_mutex> guard(device_->mutex_);
  // Locks nest: each lock adds one and needs its own unlock before blt and flip accept the surface
  // again.
  ++lock_count_;
  desc->flags = kDescCaps | kDescWidth | kDescHeight | kDescPitch | kDescPixelFormat;
  desc->caps = caps_;
  desc->width = width_;
  desc->height = height_;
  desc->pitch = pitch_;
  // Writes through bits go straight into pixels_; a flip swaps the vectors, so afterwards this
  // address belongs to the other surface's pixels.
  desc->bits = pixels_.data();
  desc->format = format_;
  return kOk;
}

Result Surface::unlock() {
  if (lock_count_ == 0) return kErrNotLocked;
  --lock_count_;
  // Unlocking the primary only flags it changed; a later blt, flip or present_if_changed shows
  // what was written.
  if (is_primary()) device_->primary_changed(false);
  return kOk;
}

Result Surface::get_surface_desc(SurfaceDesc* desc) const {
  if (desc == nullptr) return kErrInvalidParams;
  const Result failure = device_->injected("GetSurfaceDesc");
  if (failure != kOk) return failure;
  desc->flags = kDescCaps | kDescWidth | kDescHeight | kDescPitch | kDescPixelFormat;
  desc->caps = caps_;
  desc->width = width_;
  desc->height = height_;
  desc->pitch = pitch_;
  // Nothing is locked here, so no pixel address is handed out.
  desc->bits = nullptr;
  desc->format = format_;
  return kOk;
}

Result Surface::blt(const Rect* dest, Surface* source, const Rect* src, uint32_t flags) {
  const Result failure = device_->injected("Blt");
  if (failure != kOk) return failure;
  // The injected failure comes before the null check, so a test failure is returned even with a
  // null source.
  if (source == nullptr) return kErrInvalidParams;
  if (lost_ || source->lost_) return kErrSurfaceLost;
  if (lock_count_ > 0 || source->lock_count_ > 0) return kErrSurfaceBusy;
  // There is no conversion: both surfaces need the same bits and masks.
  if (!(source->format_ == format_)) return kErrInvalidPixelFormat;
  const Rect whole{0, 0, width_, height_};
  const Rect srcWhole{0, 0, source->width_, source->height_};
  const Rect d = dest != nullptr ? *dest : whole;
  const Rect s = src != nullptr ? *src : srcWhole;
  if (d.width() <= 0 || d.height() <= 0 || s.width() <= 0 || s.height() <= 0)
    return kErrInvalidParams;
  // A rectangle outside its surface is refused, as the library does.
  if (!(intersect(s, srcWhole) == s)) return kErrInvalidParams;
  // With a clipper window, the destination is trimmed to the window's client rectangle and the
  // surface instead of being refused. For example, d {0,0,100,100} with a window at 50,0 sized 200
  // by 200 leaves visible {50,0,100,100}. Without a clipper, a destination reaching past the
  // surface is refused.
  Rect visible = d;
  if (clipper_ && clipper_->window() != nullptr) {
    const WindowFrame& w = *clipper_->window();
    visible = intersect(visible, Rect{w.x, w.y, w.x + w.width, w.y + w.height});
    visible = intersect(visible, whole);
  } else if (!(intersect(d, whole) == d)) {
    return kErrInvalidParams;
  }

  std::lock_guard<std::recursive_mutex> guard(device_->mutex_);
  const int bits = format_.bits;
  const uint32_t rgb = format_.red_mask | format_.green_mask | format_.blue_mask;
  const bool keyed = (flags & kBltKeySrc) != 0 && source->has_color_key_;
  // The key bounds and each pixel are masked to the RGB bits, so bits outside the masks never
  // affect keying.
  const uint32_t keyLow = source->key_low_ & rgb, keyHigh = source->key_high_ & rgb;
  // Overlapping copies within one surface read from a copy of the source rows.
  std::vector<uint8_t> copy;
  const uint8_t* srcPixels = source->pixels_.data();
  if (source == this) {
    copy = pixels_;
    srcPixels = copy.data();
  }
  const int64_t dw = d.width(), dh = d.height(), sw = s.width(), sh = s.height();
  for (int y = visible.top; y < visible.bottom; ++y) {
    // Nearest-neighbour row from the unclipped d, so clipped rows sample as they would unclipped:
    // with s 50 rows onto d 100 rows, destination row d.top+7 reads s.top+3.
    const int sy = s.top + int((int64_t(y - d.top) * sh) / dh);
    const uint8_t* srow = srcPixels + size_t(sy) * size_t(source->pitch_);
    uint8_t* drow = row(y);
    // An unkeyed row of equal widths takes one memmove of the visible span, offset into the source
    // by how far clipping moved visible.left past d.left.
    if (!keyed && sw == dw) {
      const size_t bytesPerPixel = size_t(bits / 8);
      std::memmove(drow + size_t(visible.left) * bytesPerPixel,
                   srow + size_t(s.left + (visible.left - d.left)) * bytesPerPixel,
                   size_t(visible.width()) * bytesPerPixel);
      continue;
    }
    for (int x = visible.left; x < visible.right; ++x) {
      const int sx = s.left + int((int64_t(x - d.left) * sw) / dw);
      const uint32_t v = read_pixel(srow, sx, bits);
      // Keyed pixels leave the destination as it was: with a key range of 0 to 0x001F under
      // RGB565, every pixel whose red and green are zero is skipped.
      if (keyed && (v & rgb) >= keyLow && (v & rgb) <= keyHigh) continue;
      write_pixel(drow, x, bits, v);
    }
  }
  // Presents at once on the owner thread; on other threads this only sets the changed flag.
  if (is_primary()) device_->primary_changed(true);
  return kOk;
}

Result Surface::flip(uint32_t flags) {
  (void)flags;
  const Result failure = device_->injected("Flip");
  if (failure != kOk) return failure;
  if (!back_buffer_) return kErrNotFlippable;
  if (lost_ || back_buffer_->lost_) return kErrSurfaceLost;
  if (lock_count_ > 0 || back_buffer_->lock_count_ > 0) return kErrSurfaceBusy;
  {
    std::lock_guard<std::recursive_mutex> guard(device_->mutex_);
    // Swapping the vectors exchanges the buffers without copying, so the back buffer then holds
    // the previous front picture.
    pixels_.swap(back_buffer_->pixels_);
  }
  // Called without checking is_primary; only a primary can reach this point, since create_surface
  // gives back buffers to primaries alone.
  device_->primary_changed(true);
  return kOk;
}

Result Surface::get_attached_surface(uint32_t caps, std::shared_ptr<Surface>* out) {
  const Result failure = device_->injected("GetAttachedSurface");
  if (failure != kOk) return failure;
  if (out == nullptr) return kErrInvalidParams;
  // Only the back buffer can be handed out, and only when caps include kCapsBackBuffer; anything
  // else answers kErrNoInterface.
  if ((caps & kCapsBackBuffer) == 0 || !back_buffer_) return kErrNoInterface;
  *out = back_buffer_;
  return kOk;
}

Result Surface::set_color_key(uint32_t low, uint32_t high) {
  // Any range is accepted; blt masks both ends to the RGB bits when it compares.
  has_color_key_ = true;
  key_low_ = low;
  key_high_ = high;
  return kOk;
}

Result Surface::set_clipper(std::shared_ptr<Clipper> clipper) {
  clipper_ = std::move(clipper);
  return kOk;
}

uint32_t Frame::pixel_at(int x, int y) const {
  // Frame rows are width times bytes per pixel with no padding, unlike a Surface's pitch rounded
  // up to four bytes.
  const size_t rowBytes = size_t(width) * size_t(format.bits / 8);
  return read_pixel(pixels.data() + size_t(y) * rowBytes, x, format.bits);
}

uint32_t Frame::argb_at(int x, int y) const {
  const uint32_t pixel = pixel_at(x, y);
  // Each channel scaled from its mask's width to 8 bits.
  const auto channel = [pixel](uint32_t mask) -> uint32_t {
    // A zero mask would never end the shift loop, so that channel is 0.
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    const uint32_t max = mask >> shift;
    // Shifted down and rounded to 0..255: green in RGB565 has mask 0x07E0, shift 5 and max 63, so
    // a raw 32 gives (32*255+31)/63 = 130.
    return (((pixel & mask) >> shift) * 255u + max / 2) / max;
  };
  return 0xFF000000u | channel(format.red_mask) << 16 | channel(format.green_mask) << 8 |
         channel(format.blue_mask);
}

// ---------------------------------------------------------------------------------------------
// Device

Device::Device()
    : owner_(std::this_thread::get_id()),
      desktop_width_(desktop_size().width),
      desktop_height_(desktop_size().height),
      desktop_format_(hooks().desktop_format),
      refresh_rate_(hooks().monitor_frequency) {}

Device::~Device() {
  // Surfaces can outlive the device through their shared_ptrs; nulling device_ keeps their
  // destructors from touching it.
  for (auto& weak : surfaces_)
    if (auto surface = weak.lock()) surface->device_ = nullptr;
}

Result Device::injected(const char* call) { return injected_failure(call); }

Result Device::set_cooperative_level(WindowFrame* window, uint32_t flags) {
  const Result failure = injected("SetCooperativeLevel");
  if (failure != kOk) return failure;
  window_ = window;
  level_ = flags;
  full_screen_ = (flags & kLevelFullScreen) != 0;
  // Leaving full screen forgets the mode, so create_surface falls back to the desktop's size and
  // format.
  if (!full_screen_) mode_width_ = mode_height_ = mode_bits_ = 0;
  return kOk;
}

Result Device::set_display_mode(int width, int height, int bits) {
  const Result failure = injected("SetDisplayMode");
  if (failure != kOk) return failure;
  // Needs kLevelExclusive among the flags of the last set_cooperative_level; full screen alone is
  // not enough.
  if ((level_ & kLevelExclusive) == 0) return kErrNoExclusiveMode;
  if (width <= 0 || height <= 0 || (bits != 16 && bits != 32)) return kErrInvalidMode;
  mode_width_ = width;
  mode_height_ = height;
  mode_bits_ = bits;
  return kOk;
}

Result Device::restore_display_mode() {
  // Only the stored mode is cleared; the cooperative level stays as it was.
  mode_width_ = mode_height_ = mode_bits_ = 0;
  return kOk;
}

Result Device::create_surface(const SurfaceDesc& desc, std::shared_ptr<Surface>* out) {
  if (out == nullptr) return kErrInvalidParams;
  out->reset();
  const Result failure = injected("CreateSurface");
  if (failure != kOk) return failure;
  SurfaceDesc d = desc;
  // Surfaces take the screen's format: the desktop's in a window, the mode's in full screen.
  PixelFormat format = desktop_format_;
  // A 16-bit mode keeps a 16-bit desktop format (RGB555 stays RGB555) and otherwise uses RGB565;
  // any other mode depth, which set_display_mode limits to 32, gives RGB888.
  if (full_screen_ && mode_bits_ != 0) {
    format = mode_bits_ == 16
                 ? (desktop_format_.bits == 16 ? desktop_format_ : PixelFormat::rgb565())
                 : PixelFormat::rgb888();
  }
  // A primary's size always comes from the mode or the desktop, whatever the caller asked; other
  // surfaces need both size flags and positive values.
  if ((d.caps & kCapsPrimarySurface) != 0) {
    if (full_screen_ && mode_width_ > 0) {
      d.width = mode_width_;
      d.height = mode_height_;
    } else {
      d.width = desktop_width_;
      d.height = desktop_height_;
    }
  } else if ((d.flags & (kDescWidth | kDescHeight)) != (kDescWidth | kDescHeight) || d.width <= 0 ||
             d.height <= 0) {
    return kErrInvalidParams;
  }
  if (format.bits != 16 && format.bits != 32 && format.bits != 24 && format.bits != 8)
    return kErrInvalidPixelFormat;
  // Past 2^26 pixels, for example 8193 by 8192, the surface is refused before anything is
  // allocated.
  if (int64_t(d.width) * d.height > (int64_t(1) << 26)) return kErrOutOfMemory;
  auto surface = std::make_shared<Surface>(this, d, format);
  if ((d.caps & kCapsPrimarySurface) != 0) {
    // Only a flipping primary with a positive count gets a back buffer, and exactly one is made
    // whatever the count.
    if ((d.caps & kCapsFlip) != 0 && (d.flags & kDescBackBufferCount) != 0 &&
        d.back_buffer_count > 0) {
      SurfaceDesc back = d;
      back.caps = kCapsBackBuffer | kCapsVideoMemory;
      surface->back_buffer_ = std::make_shared<Surface>(this, back, format);
      surfaces_.push_back(surface->back_buffer_);
    }
    // A later primary replaces this pointer; the earlier one stays alive with its owners but is no
    // longer presented.
    primary_ = surface.get();
  }
  surfaces_.push_back(surface);
  // Expired entries are pruned on each creation, so the list does not keep growing with released
  // surfaces.
  std::erase_if(surfaces_, [](const std::weak_ptr<Surface>& w) { return w.expired(); });
  *out = std::move(surface);
  return kOk;
}

Result Device::create_clipper(uint32_t flags, std::shared_ptr<Clipper>* out) {
  (void)flags;
  if (out == nullptr) return kErrInvalidParams;
  const Result failure = injected("CreateClipper");
  if (failure != kOk) return failure;
  *out = std::make_shared<Clipper>();
  (*out)->device_ = this;
  return kOk;
}

Result Device::get_monitor_frequency(int* hertz) {
  if (hertz == nullptr) return kErrInvalidParams;
  const Result failure = injected("GetMonitorFrequency");
  if (failure != kOk) return failure;
  // A hooks frequency of 0 or less makes the frequency unreadable.
  if (refresh_rate_ <= 0) return kErrUnsupported;
  *hertz = refresh_rate_;
  return kOk;
}

Result Device::get_scan_line(int* line) {
  if (line == nullptr) return kErrInvalidParams;
  // Counted before the injected check, so failing polls are counted too.
  ++scan_line_polls_;
  const Result failure = injected("GetScanLine");
  if (failure != kOk) return failure;
  if (hooks().scan_line_script) return hooks().scan_line_script(line);
  const uint64_t rate = uint64_t(refresh_rate_ > 0 ? refresh_rate_ : 60);
  const uint64_t lines = uint64_t(desktop_height_ + hooks().vertical_blank_lines);
  const uint64_t period = kCounterFrequency / rate;
  const uint64_t at = performance_counter() % period;
  const int current = int(at * lines / period);
  if (current >= desktop_height_) return kErrVerticalBlankInProgress;
  *line = current;
  return kOk;
}

Result Device::wait_for_vertical_blank(uint32_t flags) {
  (void)flags;
  ++vertical_blank_waits_;
  const uint64_t rate = uint64_t(refresh_rate_ > 0 ? refresh_rate_ : 60);
  const uint64_t lines = uint64_t(desktop_height_ + hooks().vertical_blank_lines);
  const uint64_t period = kCounterFrequency / rate;
  // The blank starts desktop_height/lines of the way through the period; a time past it waits out
  // the period to the next blank. With a period of 632 units and 600 visible lines, blankStart is
  // 600, and at 610 the wait is 632-610+600 = 622.
  const uint64_t blankStart = period * uint64_t(desktop_height_) / lines;
  const uint64_t at = performance_counter() % period;
  const uint64_t wait = at <= blankStart ? blankStart - at : period - at + blankStart;
  if (hooks().sleep)
    hooks().sleep(wait);
  else
    std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
  return kOk;
}

// Always succeeds and has no effect.
Result Device::flip_to_gdi_surface() { return kOk; }

Result Device::query_interface(std::shared_ptr<Device>* out) {
  if (out == nullptr) return kErrInvalidParams;
  const Result failure = injected("QueryInterface");
  if (failure != kOk) return failure;
  *out = shared_from_this();
  return kOk;
}

void Device::lose_surfaces() {
  // Goes through the weak list, so released surfaces are skipped; lost_ is atomic, so another
  // thread may be drawing meanwhile.
  for (auto& weak : surfaces_)
    if (auto surface = weak.lock()) surface->lost_ = true;
}

void Device::primary_changed(bool present_now) {
  // The flag is set first, so a change made off the owner thread is still picked up by
  // present_if_changed there.
  primary_changed_ = true;
  if (present_now && std::this_thread::get_id() == owner_) present();
}

void Device::present_if_changed() {
  // On any other thread this returns at once, leaving the flag for the owner's next call.
  if (std::this_thread::get_id() != owner_ || !primary_changed_) return;
  present();
}

void Device::present() {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  // Cleared under the mutex before copying, so a change flagged during the copy leaves the flag
  // set for the next present.
  primary_changed_ = false;
  if (!presenter_ || primary_ == nullptr) return;
  // presented_ is refilled in place, so its pixel storage is reused from frame to frame.
  fill_shown_frame(presented_);
  presenter_->present(presented_);
}

Frame Device::shown_frame() {
  Frame frame;
  fill_shown_frame(frame);
  return frame;
}

void Device::fill_shown_frame(Frame& frame) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (primary_ == nullptr) {
    frame = Frame{};
    return;
  }
  Surface& primary = *primary_;
  // A window shows its whole client area of the desktop-sized primary, black where the client
  // reaches past the desktop (a window partly off the screens keeps its picture in place);
  // full screen shows the primary.
  const Rect whole{0, 0, primary.width_, primary.height_};
  Rect client = whole;
  // In a window the frame is the client area in desktop coordinates, with negative sizes counted
  // as zero. A window at -20,0 sized 100 by 50 over a 640 by 480 primary gives client
  // {-20,0,80,50} and area {0,0,80,50}.
  if (!full_screen_ && window_ != nullptr)
    client = Rect{window_->x, window_->y, window_->x + std::max(window_->width, 0),
                  window_->y + std::max(window_->height, 0)};
  const Rect area = intersect(whole, client);
  frame.width = client.width();
  frame.height = client.height();
  frame.format = primary.format_;
  frame.full_screen = full_screen_;
  const size_t bytesPerPixel = size_t(primary.format_.bits / 8);
  const size_t rowBytes = size_t(frame.width) * bytesPerPixel;
  // Black only where the client reaches past the primary: a client inside it is copied whole
  // over the storage of the last frame (kept at its size, nothing cleared).
  if (area == client)
    frame.pixels.resize(rowBytes * size_t(frame.height));
  else
    frame.pixels.assign(rowBytes * size_t(frame.height), 0);
  // A client wholly outside the primary stays an all-black frame of the client's size.
  if (area.width() <= 0 || area.height() <= 0) return;
  const size_t areaBytes = size_t(area.width()) * bytesPerPixel;
  // The area lands at its offset inside the frame: in the example, the 80 visible columns start 20
  // pixels in, so the first 20 columns stay black.
  const size_t areaOffset = size_t(area.left - client.left) * bytesPerPixel;
  for (int y = area.top; y < area.bottom; ++y)
    std::memcpy(frame.pixels.data() + size_t(y - client.top) * rowBytes + areaOffset,
                primary.row(y) + size_t(area.left) * bytesPerPixel, areaBytes);
}

}  // namespace platform::dd
