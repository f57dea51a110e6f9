/*
 * Counts the flowers shot in the shooting level. A shot cell of a wanted kind is handed to the
 * show to fly and is counted in flight until it lands, when it moves to gathered. wants_kind
 * weighs the gathered and flying flowers against the description's count. pick_kinds seeds the
 * wanted kinds only when none are gathered yet. Saving writes both tables and the clock; reading
 * parses into locals and keeps them only when the whole record reads.
 */
#include "petalis/session/ShootFlowersLevel.h"

#include "petalis/board/LevelData.h"
#include "vorna/Random.h"
#include "vorna/stream_operators.h"

namespace vorna::petalis {
namespace {

// The fewest bytes of one kind entry: kind and count.
constexpr int kShootFlowersLevelEntryMin = 8;

// A kind table of the record: kinds 0 to 7; a bad count or kind fails the stream.
bool read_kinds(io::IStream& in, std::map<int, int>& out, const char* what) {
  int count = 0;
  in >> count;
  // A leading -2 is skipped, and the next int is read as the count.
  if (in.ok() && count == -2) in >> count;
  if (!in.ok()) return false;
  if (count < 0) {
    fail_record(in, std::string("Shoot level: ") + std::to_string(count) + " " + what + ".");
    return false;
  }
  // The count is checked with the fewest bytes of one entry before any entry is read.
  if (!in.check_count(count, kShootFlowersLevelEntryMin)) return false;
  std::map<int, int> kinds;
  for (int i = 0; i < count; ++i) {
    int kind = 0, n = 0;
    in >> kind >> n;
    if (!in.ok()) return false;
    if (kind < 0 || kind > 7) {
      fail_record(in, std::string("Shoot level: ") + what + " kind " + std::to_string(kind) +
                          " out of range.");
      return false;
    }
    // A repeated kind keeps the last count read for it.
    kinds[kind] = n;
  }
  // out changes only after every entry has read; any failure above leaves it untouched.
  out = std::move(kinds);
  return true;
}

}  // namespace

ShootFlowersLevel::ShootFlowersLevel(GameState& game, const LevelDescription& description)
    : BasicLevel(game, description), countdown_(description.time) {
  disable_slide_in();
  disable_slide_out();
}

ShootFlowersLevel::~ShootFlowersLevel() { drop_show(); }

std::unique_ptr<LevelShow> ShootFlowersLevel::make_show(LevelShows& shows) {
  return shows.make(*this);
}

ShootShow* ShootFlowersLevel::kind_show() const { return dynamic_cast<ShootShow*>(shown()); }

bool ShootFlowersLevel::is_goal_reached() {
  const ShootShow* show = kind_show();
  return show && show->has_counter() && show->counter_complete();
}

bool ShootFlowersLevel::wants_kind(int kind) const {
  const ShootShow* show = kind_show();
  if (!show || !show->has_counter()) return false;
  const auto it = in_flight_.find(kind);
  // With 10 wanted, 7 gathered and 3 flying, 7 + 3 < 10 is false, so the kind is not wanted.
  // Without a flying entry, the show's kind_complete decides.
  if (it != in_flight_.end()) return show->kind_gathered(kind) + it->second < description().count;
  return !show->kind_complete(kind);
}

void ShootFlowersLevel::on_cell_shot(BoardManager& /*board*/, const boost::shared_ptr<Cell>& cell) {
  const int kind = cell->kind();
  if (!wants_kind(kind)) return;
  // The flower counts as flying only when the show accepts it.
  if (kind_show()->fly_shot(cell)) ++in_flight_[kind];
}

void ShootFlowersLevel::count_arrived(int kind) {
  ++gathered_[kind];
  const auto it = in_flight_.find(kind);
  // The entry is erased at zero, so wants_kind falls back to the show's own completeness for that
  // kind.
  if (it != in_flight_.end() && --it->second <= 0) in_flight_.erase(it);
}

void ShootFlowersLevel::update_mode(float dt) {
  countdown_.update(dt);
  LevelShow* show = shown();
  if (show) {
    show->time_set(countdown_.time());
    show->update_mode(dt);
  }
}

void ShootFlowersLevel::pick_kinds() {
  // Kinds are picked once; a restored level or one already picked keeps its own.
  if (!gathered_.empty()) return;
  std::vector<int> kinds;
  generator().kinds(kinds);
  for (int i = 0; i < description().shoot && !kinds.empty(); ++i) {
    // The pick draws without repeats: with kinds {0, 2, 5} and shoot 2, each chosen kind is
    // erased, so two distinct kinds are seeded. Fewer kinds than shoot stops early.
    const size_t at = size_t(vorna::rand()) % kinds.size();
    gathered_[kinds[at]] = 0;
    kinds.erase(kinds.begin() + std::ptrdiff_t(at));
  }
}

std::map<int, int> ShootFlowersLevel::take_in_flight() {
  std::map<int, int> flying = std::move(in_flight_);
  // The moved-from map is cleared so in_flight_ is surely empty afterwards.
  in_flight_.clear();
  // The flowers still flying at save time are added to gathered.
  for (const auto& [kind, n] : flying) gathered_[kind] += n;
  return flying;
}

GatheredFlowersControl* ShootFlowersLevel::counter() const {
  return kind_show() ? kind_show()->counter() : nullptr;
}
ShootedCellsVisualizer* ShootFlowersLevel::visualizer() const {
  return kind_show() ? kind_show()->visualizer() : nullptr;
}
TimeControl* ShootFlowersLevel::clock() const {
  return kind_show() ? kind_show()->clock() : nullptr;
}

void ShootFlowersLevel::write(io::OStream& out) const {
  write_framed(out);
  out << gathered_ << in_flight_ << countdown_.time();
  generator().write(out);
}

void ShootFlowersLevel::read(io::IStream& in) {
  read_framed(in);
  std::map<int, int> gathered, in_flight;
  // A failed table returns before the clock or the generator is read.
  if (!read_kinds(in, gathered, "gathered") || !read_kinds(in, in_flight, "in-flight")) return;
  float time = 0;
  in >> time;
  generator().read(in);
  // Only a stream that stayed ok through the generator's record commits the values read.
  if (!in.ok()) return;
  gathered_ = std::move(gathered);
  in_flight_ = std::move(in_flight);
  countdown_.set_time(time);
  // The show's clock follows the restored time at once, rather than at the next update.
  if (LevelShow* show = shown()) show->time_set(time);
}

}  // namespace vorna::petalis
