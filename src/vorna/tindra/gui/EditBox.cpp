/*
 * Builds edit fields styled from the skin and routes the framework's edit events to them. Every
 * box registers with one shared listener, which finds a box by the id it got at registration and
 * forwards Return and key checks to it. The constructor reads position, size, font, background
 * image and colours from the skin. Update compares the text with its copy from the previous update
 * to fire the change callback.
 */
#include "vorna/tindra/gui/EditBox.h"

#include "lark/fonts/Font.h"
#include "lark/graphics/Graphics.h"
#include "lark/widgets/EditListener.h"
#include "lark/widgets/WidgetManager.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/WidgetRouter.h"

namespace vorna::tindra {

namespace impl {

// The one listener of every edit box.
class EBListener : public Lark::EditListener {
 public:
  // Return in a box reaches its enter callback.
  void OnEditEnter(int id, const std::wstring&) override {
    // An id with no registered box, such as one already removed by its destructor, is ignored.
    if (EditBox* box = boxes.find(id)) box->on_enter();
  }
  bool AcceptKey(int id, int key) override {
    EditBox* box = boxes.find(id);
    // Keys for an unknown id pass; otherwise the box's allow_key decides.
    return box == nullptr || box->allow_key(key);
  }
  // Characters and pasted text are accepted for every box at this level.
  bool AcceptChar(int, wchar_t) override { return true; }
  bool AcceptText(int, const std::wstring&) override { return true; }

  WidgetRouter<EditBox> boxes;
};

EBListener& edit_router() { return lasting_listener<EBListener>(); }

}  // namespace impl

namespace {

const Lark::Color kEditTransparent(0, 0, 0, 0);

// Colour-table entry `index` from the "color" value at the path, when it exists.
void edit_skin_color(Lark::Widget& widget, int index, const std::string& path) {
  if (skin()->value_exist(path, "color")) widget.SetColor(index, skin()->get_color(path));
}

}  // namespace

EditBox::EditBox(Lark::WidgetContainer* parent, const std::string& skin_path)
    : Lark::EditWidget(0, &impl::edit_router()), skin_path_(skin_path), parent_(parent) {
  // The router's id replaces the 0 given to the base, so the listener's callbacks can find this
  // box.
  mId = impl::edit_router().boxes.add(this);
  Skin* s = skin();
  const math::Point2<int> at = s->get_position(skin_path);
  const math::Dimensions2<int> size = s->get_dimensions(skin_path);
  Resize(at.x, at.y, size.width, size.height);
  if (Lark::Font* font = s->find_font(skin_path + "/font")) SetFont(font);
  background_ = s->find_image(skin_path);
  // Colours 0 and 1 (background and border) start transparent and take skin colours only when
  // there is no background image. With an image, the framework's own background and border stay
  // clear.
  SetColor(0, kEditTransparent);
  SetColor(1, kEditTransparent);
  if (background_ == nullptr) {
    edit_skin_color(*this, 0, skin_path + "/background");
    edit_skin_color(*this, 1, skin_path + "/border");
  }
  edit_skin_color(*this, 2, skin_path + "/text");
  edit_skin_color(*this, 3, skin_path + "/hilite");
  edit_skin_color(*this, 4, skin_path + "/hilite_text");
  if (parent_ != nullptr) parent_->AddWidget(this);
}

EditBox::~EditBox() {
  // Unregistering first means events that arrive afterwards find no box for this id.
  impl::edit_router().boxes.remove(mId);
  if (parent_ != nullptr) parent_->RemoveWidget(this);
}

void EditBox::Update() {
  Lark::EditWidget::Update();
  // Fires once per update in which the text differs, however many edits happened in between; text
  // set through set_text counts as well.
  if (mText != last_text_) {
    last_text_ = mText;
    if (on_change_) on_change_();
  }
}

void EditBox::Draw(Lark::Graphics* g) {
  if (background_ != nullptr) g->DrawImage(background_, 0, 0);
  Lark::EditWidget::Draw(g);
}

bool EditBox::allow_key(int) { return true; }
bool EditBox::allow_char(wchar_t) { return true; }
bool EditBox::allow_text(const std::wstring&) { return true; }

void EditBox::set_max_chars(int count) {
  mMaxChars = count;
  // Cuts text that is already too long: with a limit of 5, "abcdefg" becomes "abcde". A negative
  // count leaves the text alone.
  if (count >= 0 && int(mText.size()) > count) SetText(mText.substr(0, size_t(count)), true);
}

void EditBox::focus() {
  // Without a widget manager, focusing does nothing.
  if (mManager != nullptr) mManager->SetFocus(this);
}

void EditBox::on_enter() const {
  if (on_enter_) on_enter_(mText);
}

}  // namespace vorna::tindra
