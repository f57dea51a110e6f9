#include "petalis/session/User.h"

#include "vorna/stream_operators.h"
#include "vorna/xml/ConfigValue.h"

namespace vorna::petalis {
namespace {

constexpr int kVersion = 0;

// Read with the application configuration, like the toolkit's own values.
tindra::ConfigValueReadOnly<bool> survival_always_enabled("debug/@survival_always_enabled", false);

}  // namespace

bool User::is_survival_enabled() const {
  return survival_always_enabled.value() || is_mode_enabled("survival");
}

void User::write(io::OStream& out) const {
  out << kVersion << name_ << folder_ << flag_ << shown_tutorials_ << enabled_modes_;
}

void User::read(io::IStream& in) {
  int version = 0;
  User read;
  in >> version >> read.name_ >> read.folder_ >> read.flag_ >> read.shown_tutorials_ >>
      read.enabled_modes_;
  if (in.ok()) *this = read;
}

}  // namespace vorna::petalis
