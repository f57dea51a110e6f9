#pragma once
// Message boxes: the stand-in for the system's modal message box.
//
// Every box goes through the installed sink. The default sink is headless: it shows nothing,
// records the request and answers at once, so a run without a display (tests, CI) never
// blocks. The framework installs a sink that shows a real box when it has a window system.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class MessageButtons {
  ok,
  ok_cancel,
  retry_cancel,
  abort_retry_ignore,
  yes_no,
  yes_no_cancel
};

// What the user chose; `none` when the box was closed without a choice.
enum class MessageAnswer { none, ok, cancel, abort, retry, ignore, yes, no };

enum class MessageIcon { none, information, warning, stop };

struct MessageBoxRequest {
  std::string caption;  // UTF-8
  std::string text;     // UTF-8
  MessageButtons buttons = MessageButtons::ok;
  // The button chosen by Enter; `none` means the first button of the set.
  MessageAnswer default_button = MessageAnswer::none;
  MessageIcon icon = MessageIcon::none;
  bool topmost = false;         // brought to the foreground and kept above other windows
  const void* owner = nullptr;  // the owning window, or null
  // The program ends after this box (a fatal error): while it is up, a termination signal ends
  // the process at once with status 1, and the box with it (platform/Termination.h).
  bool fatal = false;
};

// The first button of a set (the default when the request names none).
MessageAnswer first_button(MessageButtons buttons);

class MessageBoxSink {
 public:
  virtual ~MessageBoxSink() = default;
  virtual MessageAnswer show(const MessageBoxRequest& request) = 0;
};

// The headless sink: records every request and answers with the configured answer, or with
// the request's default button when none is configured. Thread-safe.
class HeadlessMessageBox : public MessageBoxSink {
 public:
  MessageAnswer show(const MessageBoxRequest& request) override;
  // The answer to give; nothing restores "the default button".
  void set_answer(std::optional<MessageAnswer> answer);
  std::vector<MessageBoxRequest> requests() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::optional<MessageAnswer> answer_;
  std::vector<MessageBoxRequest> requests_;
};

// The process's headless sink (the default one).
HeadlessMessageBox& headless_message_box();
// Installs a sink (not owned); null restores the headless sink.
void set_message_box_sink(MessageBoxSink* sink);
// Shows a box through the installed sink and answers the user's choice (`none` when the box was
// closed without one).
MessageAnswer show_message_box(const MessageBoxRequest& request);

}  // namespace platform
