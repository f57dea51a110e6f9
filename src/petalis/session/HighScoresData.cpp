#include "petalis/session/HighScoresData.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "petalis/board/BoardShape.h"
#include "petalis/board/Cell.h"
#include "petalis/session/GamePaths.h"
#include "petalis/session/PlayerFile.h"
#include "petalis/session/PropertyFiles.h"
#include "vorna/Log.h"
#include "vorna/stream_operators.h"
#include "vorna/xml/Document.h"

namespace vorna::petalis {
namespace {

constexpr int kHighScoresDataVersion = 0;
// The fewest bytes of one entry: version, empty name, points, flag.
constexpr int kHighScoresDataEntryMin = 13;

using HighScoreTables = std::map<std::string, std::unique_ptr<HighScoresData>>;

void release_high_score_tables_at_exit() { HighScoresData::release_all(); }

// The tables get made, by mode. The map itself is never destroyed, so that whatever runs at
// exit (the destructor of a static built before it, calling release_all) finds it whole; the
// tables are let go, each saving once, by an exit handler registered when the map is made.
HighScoreTables& tables() {
  static HighScoreTables* all = [] {
    auto* made = new HighScoreTables;
    std::atexit(release_high_score_tables_at_exit);
    return made;
  }();
  return *all;
}

}  // namespace

void HighScoreEntry::write(io::OStream& out) const {
  out << kHighScoresDataVersion << name << points << current;
}

void HighScoreEntry::read(io::IStream& in) {
  int version = 0;
  HighScoreEntry read;
  in >> version >> read.name >> read.points >> read.current;
  if (in.ok()) *this = read;
}

HighScoresData::~HighScoresData() {
  try {
    save();
  } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): a failed save is logged
  }
}

HighScoresData& HighScoresData::get(const std::string& mode) {
  std::unique_ptr<HighScoresData>& table = tables()[mode];
  if (!table) {
    table = std::make_unique<HighScoresData>();
    table->load(mode);
  }
  return *table;
}

void HighScoresData::release_all() {
  // Taken out of the map first: a table saving as it goes finds the map as it is now.
  HighScoreTables released;
  released.swap(tables());
}

void HighScoresData::load(const std::string& mode) {
  load_from(high_scores_path(mode), default_scores_path(language_id()), mode);
}

void HighScoresData::load_from(const std::string& path, const std::string& defaults,
                               const std::string& mode) {
  path_ = path;
  HighScoresData read_table;
  const PlayerFileRead result = read_player_file(
      path, "high-score table", [&read_table](io::IStream& in) { read_table.read(in); });
  if (result == PlayerFileRead::loaded) {
    entries_ = std::move(read_table.entries_);
    return;
  }
  entries_.clear();
  load_defaults(defaults, mode);
}

void HighScoresData::load_defaults(const std::string& defaults, const std::string& mode) {
  tindra::xml::Document document;
  if (!document.load(defaults)) return;
  const tindra::xml::NodePtr scores = document.find_node("root/scores/" + mode);
  if (!scores) return;
  for (const tindra::xml::NodePtr& child : scores->children) {
    const tindra::xml::Attribute* name = child->find_attribute("name");
    const tindra::xml::Attribute* points = child->find_attribute("points");
    if (name && points) insert({narrow_text(*name), points->as_int(), false});
  }
}

int HighScoresData::insert(const HighScoreEntry& entry) {
  std::erase_if(entries_,
                [&entry](const HighScoreEntry& e) { return e.current && e.name == entry.name; });
  size_t index = 0;
  while (index < entries_.size() && entries_[index].points >= entry.points) ++index;
  entries_.insert(entries_.begin() + std::ptrdiff_t(index), entry);
  int result = int(index);
  if (int(entries_.size()) > maximum_) entries_.resize(size_t(maximum_));
  if (result >= maximum_) result = -1;
  save();
  return result;
}

void HighScoresData::clear_current(const std::string& name) {
  for (HighScoreEntry& e : entries_)
    if (e.current && e.name == name) e.current = false;
  save();
}

bool HighScoresData::save() const {
  if (path_.empty()) return true;
  return write_player_file(path_, [this](io::OStream& out) { write(out); });
}

void HighScoresData::write(io::OStream& out) const {
  out << int(entries_.size());
  for (const HighScoreEntry& e : entries_) e.write(out);
}

void HighScoresData::read(io::IStream& in) {
  int count = 0;
  in >> count;
  if (in.ok() && count == -2) in >> count;
  if (!in.ok()) return;
  if (count < 0) {
    fail_record(in, "High scores: count " + std::to_string(count) + ".");
    return;
  }
  // The count is bounded only by the bytes left.
  if (!in.check_count(count, kHighScoresDataEntryMin)) return;
  std::vector<HighScoreEntry> entries;
  entries.reserve(size_t(std::min(count, 1024)));
  for (int i = 0; i < count; ++i) {
    entries.emplace_back().read(in);
    if (!in.ok()) return;
  }
  entries_ = std::move(entries);
}

}  // namespace vorna::petalis
