/*
 * Expands a text's escapes, wraps it into lines on demand and draws those lines with an optional
 * typing effect. Setters that affect wrapping clear the lines and reset laid_out_, and each reader
 * calls ensure_layout, so lay_out runs at most once per change. on_draw positions the block
 * vertically, each line horizontally through line_x, and spends the shown and appearing character
 * counts line by line.
 */
#include "vorna/tindra/gui/TextSpot.h"

#include <algorithm>

#include "lark/fonts/Font.h"
#include "lark/graphics/Graphics.h"
#include "vorna/Profiler.h"

namespace vorna::tindra {

namespace {

// Replaces every occurrence, left to right; no replacement can form a new occurrence.
void replace_all(std::wstring& text, const std::wstring& from, const std::wstring& to) {
  // The next search starts after the inserted text, so characters just inserted are never scanned
  // again.
  for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::wstring replace_text_escapes(std::wstring text) {
  replace_all(text, L"\\n", L"\n");
  replace_all(text, L"&quot;", L"\"");
  replace_all(text, L"\\t", L"    ");
  return text;
}

TextSpot::TextSpot() = default;
TextSpot::~TextSpot() = default;

void TextSpot::set_text(const std::wstring& text) {
  // A text given again unchanged keeps the typing effect where it is, also when it holds
  // escapes (the stored text then differs from the one given).
  if (text == text_ || text == given_text_) return;
  given_text_ = text;
  text_ = replace_text_escapes(text);
  lines_.clear();
  laid_out_ = false;
  // A new text is shown whole; a typing effect has to set the counts again after each change.
  shown_chars_ = int(text_.size());
  // The callback runs only after the text and layout state are updated.
  if (text_changed_) text_changed_();
}

void TextSpot::set_font(Lark::Font* font) {
  font_ = font;
  lines_.clear();
  laid_out_ = false;
}

void TextSpot::on_dimensions_changed() {
  lines_.clear();
  laid_out_ = false;
}

void TextSpot::set_appearing_chars(int count, float alpha_factor) {
  appearing_chars_ = count;
  appearing_alpha_ = alpha_factor;
}

void TextSpot::set_break_words(bool on) {
  break_words_ = on;
  lines_.clear();
  laid_out_ = false;
}

void TextSpot::set_indent(const math::Point2<int>& indent) {
  indent_ = indent;
  lines_.clear();
  laid_out_ = false;
}

void TextSpot::ensure_layout() {
  if (!laid_out_) lay_out();
}

void TextSpot::lay_out() {
  lines_.clear();
  text_size_ = {};
  // The layout counts as done even without a font, leaving no lines and size (0, 0) until a setter
  // invalidates it.
  laid_out_ = true;
  if (font_ == nullptr) return;
  const std::wstring& t = text_;
  const size_t n = t.size();
  const int max_width = width();
  // The first line is moved only sideways by the indent; lines after a newline also move down.
  math::Point2<int> offset(indent_.x, 0);
  size_t start = 0;
  size_t consumed = 0;
  // Index of the last space in the current line, or -1 when it has none.
  ptrdiff_t last_space = -1;
  std::wstring piece;
  for (size_t i = 0; i < n; ++i) {
    if (t[i] == L' ') last_space = ptrdiff_t(i);
    if (t[i] == L'\n') {
      // The newline itself is left out of both lines.
      lines_.push_back({t.substr(start, i - start), offset});
      start = consumed = i + 1;
      offset = indent_;
      last_space = -1;
      continue;
    }
    // Each step measures the line from its start up to and including character i.
    piece.assign(t, start, i + 1 - start);
    const int w = offset.x + font_->TextWidth(piece);
    if (w > max_width) {
      if (last_space != -1) {
        // The space is dropped; what followed it is measured with the next characters.
        lines_.push_back({t.substr(start, size_t(last_space) - start), offset});
        start = consumed = size_t(last_space) + 1;
        last_space = -1;
        offset = {};
      } else if (break_words_) {
        lines_.push_back({t.substr(start, i - start), offset});
        start = consumed = i;
        offset = {};
      }
    } else if (i == n - 1) {
      lines_.push_back({t.substr(start), offset});
      consumed = n;
      offset = {};
    }
  }
  // Picks up the remainder when the last character overflowed, including a long word left whole.
  if (consumed < n) lines_.push_back({t.substr(consumed), offset});

  const int spacing = font_->mLineSpacingOffset;
  for (const Line& line : lines_) {
    text_size_.width = std::max(text_size_.width, line.offset.x + font_->TextWidth(line.text));
    text_size_.height += font_->GetHeight() + spacing + line.offset.y;
  }
  // With font height 20, spacing 4 and three lines without vertical offsets, the height is 3 × 24
  // − 4 = 68.
  if (!lines_.empty()) text_size_.height -= spacing;
}

void TextSpot::fit_to_text() {
  ensure_layout();
  set_dimensions(text_size_);
}

math::Dimensions2<int> TextSpot::text_size() {
  ensure_layout();
  return text_size_;
}

int TextSpot::line_count() {
  // An empty text is never laid out here and counts as 0 lines, since set_text cleared them.
  if (!text_.empty()) ensure_layout();
  return int(lines_.size());
}

std::wstring TextSpot::line(int index) {
  ensure_layout();
  return index >= 0 && size_t(index) < lines_.size() ? lines_[size_t(index)].text : std::wstring();
}

math::Point2<int> TextSpot::line_offset(int index) {
  ensure_layout();
  return index >= 0 && size_t(index) < lines_.size() ? lines_[size_t(index)].offset
                                                     : math::Point2<int>();
}

int TextSpot::line_x(const std::wstring& line) {
  const int w = width();
  // With per-line alignment 0, the whole block moves by its widest line: in a spot 200 wide, a
  // centred 120-wide block starts at left + 40.
  if (align_ == 0) {
    if (horizontal_alignment_ == 1) return left() + (w - text_size_.width) / 2;
    if (horizontal_alignment_ == 2) return left() + w - text_size_.width;
    return left();
  }
  // Uses font_, which on_draw has already checked for null.
  if (align_ == 1) return left() + (w - font_->TextWidth(line)) / 2;
  return left() + w - font_->TextWidth(line);
}

void TextSpot::on_draw(Lark::Graphics* g) {
  ProfileScope scope("TextSpot::on_draw");
  if (text_.empty() || font_ == nullptr) return;
  ensure_layout();
  int y = top() + font_->Ascent();
  // The vertical options place the block's full height, which includes the lines' vertical
  // offsets.
  if (vertical_alignment_ == 1) y += (height() - text_size_.height) / 2;
  if (vertical_alignment_ == 2) y += height() - text_size_.height;

  int shown = shown_chars_;
  int appearing = appearing_chars_;
  Lark::Color faint = color_;
  // For example, alpha 255 with factor 0.5 gives 127.
  faint.mAlpha = int(appearing_alpha_ * float(color_.mAlpha));
  // The clip is in device coordinates, so it adds the graphics translation, and it is one pixel
  // larger than the spot in each direction.
  const Lark::Rect clip(left() + int(g->mTransX), top() + int(g->mTransY), width() + 1,
                        height() + 1);
  const int advance = font_->GetHeight() + font_->mLineSpacingOffset;
  for (const Line& line : lines_) {
    // The counts are over the lines' characters, so newlines and the spaces dropped at wraps use
    // none of them.
    if (shown == 0 && appearing == 0) break;
    std::wstring s = line.text;
    int x = line_x(s) + line.offset.x;
    y += line.offset.y;
    const int length = int(s.size());
    if (shown > 0 && shown >= length) {
      if (!s.empty()) font_->DrawString(g, x, y, s, color_, clip);
      shown -= length;
    } else {
      if (shown > 0) {
        const std::wstring head = s.substr(0, size_t(shown));
        font_->DrawString(g, x, y, head, color_, clip);
        const wchar_t next = s[size_t(shown)];
        // The kerned width of the next character after the head's last one, minus its plain width,
        // is added so that the faint part starts where it would in the unbroken line.
        x += font_->TextWidth(head) + font_->KernedGlyphWidth(next, head.back()) -
             font_->GlyphWidth(next);
        s.erase(0, size_t(shown));
        shown = 0;
      }
      // The faint part continues straight after the full-colour part, on the same line and across
      // later lines.
      if (shown == 0 && appearing > 0 && !s.empty()) {
        if (appearing >= int(s.size())) {
          font_->DrawString(g, x, y, s, faint, clip);
          appearing -= int(s.size());
        } else {
          font_->DrawString(g, x, y, s.substr(0, size_t(appearing)), faint, clip);
          appearing = 0;
        }
      }
    }
    // The line's vertical offset was added before drawing, so only the font height and line
    // spacing advance here.
    y += advance;
  }
}

}  // namespace vorna::tindra
