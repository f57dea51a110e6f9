/*
 * Holds the installed maker in a function-local static: none until install is called, each install
 * replaces it, and nothing is owned.
 */
#include "petalis/session/SessionScreens.h"

namespace vorna::petalis {
namespace {

SessionScreensMaker*& installed_maker() {
  static SessionScreensMaker* maker = nullptr;
  return maker;
}

}  // namespace

SessionScreensMaker* SessionScreensMaker::installed() { return installed_maker(); }

void SessionScreensMaker::install(SessionScreensMaker* maker) { installed_maker() = maker; }

}  // namespace vorna::petalis
