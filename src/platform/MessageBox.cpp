/*
 * Routes every message box to one installed sink, or to a never-destroyed headless sink when none
 * is installed. The sink pointer is atomic, so it can be swapped from any thread, and the headless
 * sink guards its recorded requests and configured answer with its own mutex.
 */
#include "platform/MessageBox.h"

#include <atomic>
#include <optional>

#include "platform/Termination.h"

namespace platform {
namespace {

std::atomic<MessageBoxSink*>& message_box_installed() {
  static std::atomic<MessageBoxSink*> sink{nullptr};
  return sink;
}

}  // namespace

MessageAnswer first_button(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::ok:
    case MessageButtons::ok_cancel: return MessageAnswer::ok;
    case MessageButtons::retry_cancel: return MessageAnswer::retry;
    case MessageButtons::abort_retry_ignore: return MessageAnswer::abort;
    case MessageButtons::yes_no:
    case MessageButtons::yes_no_cancel: return MessageAnswer::yes;
  }
  // Reached only for a value outside the named enumerators.
  return MessageAnswer::none;
}

MessageAnswer HeadlessMessageBox::show(const MessageBoxRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back(request);
  // A configured answer overrides the request's own default button.
  if (answer_) return *answer_;
  // For example, yes_no_cancel with no default button answers yes.
  return request.default_button != MessageAnswer::none ? request.default_button
                                                       : first_button(request.buttons);
}

void HeadlessMessageBox::set_answer(std::optional<MessageAnswer> answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  answer_ = answer;
}

std::vector<MessageBoxRequest> HeadlessMessageBox::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns a copy, so callers read it without holding the lock.
  return requests_;
}

void HeadlessMessageBox::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}

HeadlessMessageBox& headless_message_box() {
  // Never destroyed, so a box requested during the program's exit still has its sink.
  static auto* sink = new HeadlessMessageBox;
  return *sink;
}

void set_message_box_sink(MessageBoxSink* sink) { message_box_installed().store(sink); }

MessageAnswer show_message_box(const MessageBoxRequest& request) {
  MessageBoxSink* sink = message_box_installed().load();
  std::optional<TerminationExit> ending;
  // The guard lives until the return, so it spans the whole show call.
  if (request.fatal) ending.emplace(1);
  return (sink ? *sink : headless_message_box()).show(request);
}

}  // namespace platform
