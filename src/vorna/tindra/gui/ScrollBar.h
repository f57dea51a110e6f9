#pragma once
// A framework scroll bar dressed from the skin: size, thumb length and thumb images, background
// and arrow buttons with their own images. Attached to a list box, it docks at the list's right
// edge at full height and scrolls the list.
#include <string>

#include "lark/widgets/ScrollbarWidget.h"

namespace vorna::tindra {

class ListBox;
class ScrollBar;

// An arrow button of a skinned scroll bar: direction 1 up, 2 down (3 and 4 sideways).
class ScrollBarButton : public Lark::ScrollbuttonWidget {
 public:
  ScrollBarButton(ScrollBar* bar, int direction, const std::string& skin_path);

  void Draw(Lark::Graphics* g) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseDown(int x, int y, int button, int clicks) override;
  void MouseUp(int x, int y, int button, int clicks) override;

  Lark::Image* current_image() const { return current_; }

 private:
  // Steps the bar by one while a list is attached.
  class BL : public Lark::ButtonListener {
   public:
    explicit BL(ScrollBarButton* owner) : owner_(owner) {}
    void OnButtonPress(int id) override;

   private:
    ScrollBarButton* owner_;
  };
  void show(Lark::Image* image);

  BL listener_;
  ScrollBar* bar_;
  int direction_;
  Lark::Image* normal_ = nullptr;
  Lark::Image* active_ = nullptr;
  Lark::Image* selected_ = nullptr;
  Lark::Image* current_ = nullptr;
};

class ScrollBar : public Lark::ScrollbarWidget {
 public:
  explicit ScrollBar(const std::string& skin_path);
  // Leaves its list.
  ~ScrollBar() override;
  ScrollBar(const ScrollBar&) = delete;
  ScrollBar& operator=(const ScrollBar&) = delete;

  // Leaves the list it is attached to, docks at the new one's right edge at full height and
  // takes its line count and page size.
  virtual void attach(ListBox* list);
  ListBox* list() const { return list_; }

  void Draw(Lark::Graphics* g) override;
  void DrawThumb(Lark::Graphics* g, int x, int y, int width, int height) override;
  int ThumbLength() override;
  void Update() override;
  void MouseMove(int x, int y) override;
  void MouseUp(int x, int y, int button, int clicks) override;
  void MouseLeave() override;

  void scroll_up();
  void scroll_down();
  // -1: the framework's.
  void set_thumb_length(int length) { thumb_length_ = length; }
  Lark::Image* current_thumb_image() const { return thumb_current_; }

 private:
  // Scrolls the attached list.
  class SBListener : public Lark::ScrollListener {
   public:
    explicit SBListener(ScrollBar* bar) : bar_(bar) {}
    void OnScroll(int id, double position) override;

   private:
    ScrollBar* bar_;
  };
  void show_thumb(Lark::Image* image);
  bool on_thumb(int x, int y);

  ListBox* list_ = nullptr;
  Lark::Image* thumb_normal_ = nullptr;
  Lark::Image* thumb_active_ = nullptr;
  Lark::Image* thumb_selected_ = nullptr;
  Lark::Image* thumb_current_ = nullptr;
  int thumb_length_ = -1;
  Lark::Image* background_ = nullptr;
  SBListener listener_{this};
};

}  // namespace vorna::tindra
