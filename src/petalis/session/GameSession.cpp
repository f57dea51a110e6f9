#include "petalis/session/GameSession.h"

namespace vorna::petalis {

namespace {
GameSession*& running_session() {
  static GameSession* session = nullptr;
  return session;
}
}  // namespace

GameSession* GameSession::current() { return running_session(); }

void GameSession::set_current(GameSession* session) { running_session() = session; }

}  // namespace vorna::petalis
