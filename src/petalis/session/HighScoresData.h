#pragma once
// The high-score table of one game mode, shared by every user of the computer: the best ten
// scores, best first. While a game runs the table holds one entry of its player flagged as
// current, replaced at every save.
//
// File: the profiles folder + "/" + mode + ".hs", a binary object stream whose data is int32 n
// (or -2 followed by n) and n entries: int32 version (written 0, ignored), string name,
// int32 points, bool current. A missing or damaged file (the damaged one is renamed aside)
// gives the default scores of "xml/<language>/default_scores_<language>.xml", node
// "root/scores/<mode>", one entry per child with both "name" and "points".
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vorna/stream.h"

namespace vorna::petalis {

struct HighScoreEntry {
  std::string name;
  int points = 0;
  bool current = false;

  void write(io::OStream& out) const;
  void read(io::IStream& in);
};

class HighScoresData {
 public:
  HighScoresData() = default;
  // Saves the table (when it was loaded).
  ~HighScoresData();
  HighScoresData(const HighScoresData&) = delete;
  HighScoresData& operator=(const HighScoresData&) = delete;

  // The process-wide table of the mode, loaded when it is first asked for; it lives until
  // release_all or the end of the program (when it saves once, whatever the order in which the
  // program's statics go; a release_all then finds nothing left to save).
  static HighScoresData& get(const std::string& mode);
  // Saves and forgets every table get made (the next get loads again).
  static void release_all();

  // Reads the mode's table from high_scores_path(mode); defaults from the run's language.
  void load(const std::string& mode);
  // The same with the table file and the default-scores file given.
  void load_from(const std::string& path, const std::string& defaults, const std::string& mode);

  // Places the entry after those with at least its points (a current entry of the same name
  // goes first), cuts the table to the maximum and saves it. The entry's index, or -1 when it
  // did not stay in the table.
  int insert(const HighScoreEntry& entry);
  // Every current entry of the name becomes an ordinary one; the table is saved.
  void clear_current(const std::string& name);
  // Writes the table when it has a path; false when the write failed (the old file stays).
  bool save() const;

  int size() const { return int(entries_.size()); }
  const HighScoreEntry& entry(int index) const { return entries_[size_t(index)]; }
  const std::vector<HighScoreEntry>& entries() const { return entries_; }
  const std::string& path() const { return path_; }
  static constexpr int kMaximum = 10;

  void write(io::OStream& out) const;
  // Leaves the entries as they were when the stream fails.
  void read(io::IStream& in);

 private:
  void load_defaults(const std::string& defaults, const std::string& mode);

  std::vector<HighScoreEntry> entries_;
  int maximum_ = kMaximum;
  std::string path_;
};

}  // namespace vorna::petalis
