// Message boxes shown by SDL, for runs with a window system.
#include <SDL2/SDL.h>

#include <vector>

#include "platform/MessageBox.h"
#include "platform/Window.h"

namespace platform {
namespace {

struct ButtonSpec {
  MessageAnswer answer;
  const char* text;
};

// Gives the buttons of each set in on-screen order; the index of each entry becomes its SDL button
// id, and show maps the chosen id back through this same vector. An enum value matching no case
// falls through to a single OK button.
std::vector<ButtonSpec> buttons_of(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::ok: return {{MessageAnswer::ok, "OK"}};
    case MessageButtons::ok_cancel:
      return {{MessageAnswer::ok, "OK"}, {MessageAnswer::cancel, "Cancel"}};
    case MessageButtons::retry_cancel:
      return {{MessageAnswer::retry, "Retry"}, {MessageAnswer::cancel, "Cancel"}};
    case MessageButtons::abort_retry_ignore:
      return {{MessageAnswer::abort, "Abort"},
              {MessageAnswer::retry, "Retry"},
              {MessageAnswer::ignore, "Ignore"}};
    case MessageButtons::yes_no: return {{MessageAnswer::yes, "Yes"}, {MessageAnswer::no, "No"}};
    case MessageButtons::yes_no_cancel:
      return {{MessageAnswer::yes, "Yes"},
              {MessageAnswer::no, "No"},
              {MessageAnswer::cancel, "Cancel"}};
  }
  return {{MessageAnswer::ok, "OK"}};
}

class WindowMessageBox : public MessageBoxSink {
 public:
  MessageAnswer show(const MessageBoxRequest& request) override {
    const std::vector<ButtonSpec> specs = buttons_of(request.buttons);
    // When the request names no default, first_button of the set decides which answer the Return
    // key selects.
    const MessageAnswer default_answer = request.default_button != MessageAnswer::none
                                             ? request.default_button
                                             : first_button(request.buttons);
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (size_t i = 0; i < specs.size(); ++i) {
      uint32_t flags = 0;
      // Return selects the default button and Escape selects Cancel. Sets without Cancel, such as
      // yes_no and abort_retry_ignore, have no Escape button.
      if (specs[i].answer == default_answer) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
      if (specs[i].answer == MessageAnswer::cancel)
        flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
      // The id is the index in specs, so specs[chosen] later recovers the answer.
      buttons.push_back(SDL_MessageBoxButtonData{flags, int(i), specs[i].text});
    }
    // Stop shows the error icon, warning shows the warning icon, and every other icon shows the
    // information icon.
    uint32_t flags = SDL_MESSAGEBOX_INFORMATION;
    if (request.icon == MessageIcon::stop) flags = SDL_MESSAGEBOX_ERROR;
    if (request.icon == MessageIcon::warning) flags = SDL_MESSAGEBOX_WARNING;
    SDL_MessageBoxData data{};
    data.flags = flags;
    // These pointers borrow the request's strings, which stay alive for the whole blocking call.
    data.title = request.caption.c_str();
    data.message = request.text.c_str();
    data.numbuttons = int(buttons.size());
    data.buttons = buttons.data();
    int chosen = -1;
    // A failed call or an id outside specs gives MessageAnswer::none instead of indexing out of
    // range.
    if (SDL_ShowMessageBox(&data, &chosen) != 0 || chosen < 0 || size_t(chosen) >= specs.size())
      return MessageAnswer::none;
    return specs[size_t(chosen)].answer;
  }
};

}  // namespace

void use_window_message_boxes() {
  // Without real video the current sink stays as it was.
  if (!has_real_video()) return;
  // Made once on the first call and never deleted, so every call registers the same object.
  static auto* sink = new WindowMessageBox;
  set_message_box_sink(sink);
}

}  // namespace platform
