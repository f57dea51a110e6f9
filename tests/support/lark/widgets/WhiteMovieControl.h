#pragma once
// A movie control for the movie widget's users: it plays any file it is given, records the
// files, and paints every frame opaque white.
#include <cstdint>
#include <string>
#include <vector>

#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/FlashWidget.h"

namespace testing_support {

class WhiteMovieControl : public Lark::FlashControl {
 public:
  explicit WhiteMovieControl(std::vector<std::string>* movies) : movies_(movies) {}
  void SetClientSite(Lark::ControlSite*) override {}
  void SetWindowMode(const std::string&) override {}
  void InPlaceActivate() override {}
  int Advise(Lark::FlashSink*) override { return 1; }
  void Unadvise(int) override {}
  bool SetObjectRects(const Lark::Rect&, const Lark::Rect&) override { return true; }
  void OnWindowMessage(int, int, int) override {}
  bool Draw(Lark::MemoryImage* frame, const Lark::Rect&, const Lark::Rect&) override {
    uint32_t* bits = frame->GetBits();
    for (int i = 0; i < frame->GetWidth() * frame->GetHeight(); ++i) bits[i] = 0xFFFFFFFFu;
    frame->MarkBitsChanged();
    return true;
  }
  void SetMovie(const std::string& path) override { movies_->push_back(path); }
  bool Play() override { return true; }
  void StopPlay() override {}
  bool IsPlaying() override { return true; }
  int GetCursor() override { return 0; }
  void Close() override {}

 private:
  std::vector<std::string>* movies_;
};

// Makes the movie widgets created while it lives play through a WhiteMovieControl.
class ScopedWhiteMovies {
 public:
  ScopedWhiteMovies() {
    Lark::FlashWidget::SetControlFactory(
        [this] { return std::make_unique<WhiteMovieControl>(&movies); });
  }
  ~ScopedWhiteMovies() { Lark::FlashWidget::SetControlFactory(nullptr); }
  ScopedWhiteMovies(const ScopedWhiteMovies&) = delete;
  ScopedWhiteMovies& operator=(const ScopedWhiteMovies&) = delete;

  std::vector<std::string> movies;
};

}  // namespace testing_support
