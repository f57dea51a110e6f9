#pragma once
// The game's screens of the session's flow: the new-or-continue question, the global map, the
// high-score screen of an ended game and the message box of the notes about the players' files.
#include <memory>
#include <string>

#include "petalis/session/SessionScreens.h"

namespace vorna::petalis {

class GameSessionScreens : public SessionScreens {
 public:
  GameSessionScreens(GameSession& session, App& app);
  ~GameSessionScreens() override;

  screens::ScreenSystem& screen_system() override;
  void ask_new_or_continue(bool survival) override;
  NewOrContinueGameScreen* prompt_screen() const override { return prompt_.get(); }
  void open_map() override;
  void close_map() override;
  GlobalMapScreen* map_screen() const override { return map_.get(); }
  void set_map_visible(bool visible) override;
  math::Point2<int> map_position() const override;
  void set_map_position(const math::Point2<int>& position) override;
  void go_to_location(const std::string& location, bool flag) override;
  void announce_mode(const std::string& mode) override;
  std::unique_ptr<tindra::BasicScreen> score_screen(const std::string& mode, int rank,
                                                    int score) override;
  void show_notice(const std::wstring& text) override;
  MessageScreen* notice_screen() const override { return notice_.get(); }
  bool notice_open() override;
  std::wstring notice_text(const char* key, const std::string& file,
                           const std::string& reason) override;

  // Installs the game's maker (once; the game's start-up and the tests that show sessions).
  static void install_for_game();

 private:
  GameSession* session_;
  App* app_;
  std::unique_ptr<NewOrContinueGameScreen> prompt_;
  std::unique_ptr<GlobalMapScreen> map_;
  std::unique_ptr<MessageScreen> notice_;
};

}  // namespace vorna::petalis
