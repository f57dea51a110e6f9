/*
 * Writes the profile behind a version number. Reads it into a scratch User, copied over this one
 * only when the stream stays ok. The version read is never checked.
 */
#include "petalis/session/User.h"

#include "petalis/session/GameConstants.h"
#include "vorna/stream_operators.h"

namespace vorna::petalis {
namespace {

constexpr int kUserVersion = 0;

}  // namespace

bool User::is_survival_enabled() const {
  return survival_always_enabled() || is_mode_enabled(kSurvivalGame);
}

void User::write(io::OStream& out) const {
  out << kUserVersion << name_ << folder_ << flag_ << shown_tutorials_ << enabled_modes_;
}

void User::read(io::IStream& in) {
  int version = 0;
  User read;
  in >> version >> read.name_ >> read.folder_ >> read.flag_ >> read.shown_tutorials_ >>
      read.enabled_modes_;
  if (in.ok()) *this = read;
}

}  // namespace vorna::petalis
