#pragma once
// Multi-line text wrapped to the spot's width. The text may hold the escapes "\n" (a line
// break), "\t" (four spaces) and "&quot;" (a double quote), written as backslash and letter.
// Lines are aligned left, centred or right one by one, or, when left-aligned, the whole block may
// be centred or moved right; vertically the block sits at the top, the centre or the bottom.
//
// The typing effect draws only the first `shown` characters in the full colour and the next
// `appearing` ones in a fainter colour (its alpha times a factor), counted over the lines.
//
// Wrapping: a line ends at a newline, or, when the next character would pass the width, at the
// last space of the line (the space is dropped). A word longer than the width breaks at the last
// character that fits, unless breaking long words is off; then it overflows. The first line and
// the first line after each newline are moved by the indent (after a newline also downwards).
// Lines are made when first needed and dropped when the text, font or size changes.
#include <string>
#include <vector>

#include <boost/function.hpp>

#include "lark/Color.h"
#include "vorna/tindra/gui/BasicSpot.h"

namespace Lark {
class Font;
}

namespace vorna::tindra {

class TextSpot : public BasicSpot {
 public:
  struct Line {
    std::wstring text;  // never holds a newline
    math::Point2<int> offset;
  };

  TextSpot();
  ~TextSpot() override;
  TextSpot(const TextSpot&) = delete;
  TextSpot& operator=(const TextSpot&) = delete;

  void on_draw(Lark::Graphics* g) override;
  void on_dimensions_changed() override;

  // Nothing (and no callback) when the text is the current one; else stores it with its escapes
  // replaced, shows all of it and calls the text-changed callback.
  void set_text(const std::wstring& text);
  const std::wstring& text() const { return text_; }
  void set_font(Lark::Font* font);
  Lark::Font* font() const { return font_; }
  void set_color(const Lark::Color& color) { color_ = color; }
  const Lark::Color& color() const { return color_; }
  // Each line: 0 left, 1 centred, anything else right.
  void set_align(int align) { align_ = align; }
  // The block, with line alignment 0: 1 centred, 2 right, anything else left.
  void set_horizontal_alignment(int align) { horizontal_alignment_ = align; }
  // 1 centred, 2 bottom, anything else top.
  void set_vertical_alignment(int align) { vertical_alignment_ = align; }
  void set_shown_chars(int count) { shown_chars_ = count; }
  int shown_chars() const { return shown_chars_; }
  void set_appearing_chars(int count, float alpha_factor);
  int appearing_chars() const { return appearing_chars_; }
  void set_break_words(bool on);
  void set_indent(const math::Point2<int>& indent);
  void set_text_changed_callback(const boost::function<void()>& callback) {
    text_changed_ = callback;
  }

  // Lays out when needed, then takes the size of the laid-out text.
  void fit_to_text();
  // The laid-out text's size, lines and their offsets (laid out when needed); an index out of
  // range gives an empty text and (0, 0).
  math::Dimensions2<int> text_size();
  int line_count();
  std::wstring line(int index);
  math::Point2<int> line_offset(int index);

 private:
  void lay_out();
  void ensure_layout();
  int line_x(const std::wstring& line);

  std::wstring text_;
  std::wstring given_text_;  // the text as last given, before its escapes were replaced
  Lark::Font* font_ = nullptr;
  Lark::Color color_{0, 0, 0, 255};
  int align_ = 0;
  int horizontal_alignment_ = 0;
  int vertical_alignment_ = 0;
  int shown_chars_ = 0;
  int appearing_chars_ = 0;
  float appearing_alpha_ = 0.5f;
  math::Dimensions2<int> text_size_;
  bool break_words_ = true;
  math::Point2<int> indent_;
  boost::function<void()> text_changed_;
  std::vector<Line> lines_;
  bool laid_out_ = false;
};

// The escapes of a text spot's text replaced: backslash-n by a newline, "&quot;" by a double
// quote, backslash-t by four spaces.
std::wstring replace_text_escapes(std::wstring text);

}  // namespace vorna::tindra
