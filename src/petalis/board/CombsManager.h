#pragma once
// The supply of combs and the combs a level has on order.
//
// CombKindTable makes new random combs: a kind drawn with the weights of the level file's
// "root/comb_prob" ("small", "quadro", "penta", "large"; a missing file, node or attribute
// leaves the kind out), or a kind named by the level's comb set.
//
// CombsManager holds the active combs and how many combs the level still wants, and finds
// every place of every active comb on the board for the board manager.
//
// Record of the manager: int32 version (written 0, ignored), int32 count (-2: the count
// follows), the combs as shared objects, int32 remaining. An object of another class than a
// comb in the list, or a missing comb, fails the stream.
#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "petalis/board/Comb.h"
#include "petalis/board/CombPlace.h"
#include "petalis/board/GameEvents.h"

namespace vorna::petalis {

class GameHolder;

using CombMaker = boost::function<boost::shared_ptr<Comb>(const std::vector<CellType>&,
                                                          const boost::shared_ptr<GameHolder>&)>;

// The makers draw kinds from the level's kinds (kinds[rand() mod n]); none for no kinds.
// Small: one kind. Quadro, penta: a first kind, then up to 20 draws for a different second
// kind (else the first). Large: a first kind a, a second b, replaced by a when rand_float()
// < 0.75, then up to 20 draws for a centre differing from both (else the last draw).
boost::shared_ptr<Comb> make_small_comb(const std::vector<CellType>& kinds,
                                        const boost::shared_ptr<GameHolder>& holder);
boost::shared_ptr<Comb> make_quadro_comb(const std::vector<CellType>& kinds,
                                         const boost::shared_ptr<GameHolder>& holder);
boost::shared_ptr<Comb> make_penta_comb(const std::vector<CellType>& kinds,
                                        const boost::shared_ptr<GameHolder>& holder);
boost::shared_ptr<Comb> make_large_comb(const std::vector<CellType>& kinds,
                                        const boost::shared_ptr<GameHolder>& holder);

class CombKindTable {
 public:
  struct Entry {
    float weight = 0;
    CombMaker maker;
    std::string name;
  };

  // Reads the weights from the level file given (the game's level file by default); the file
  // is read again for each table.
  explicit CombKindTable(const boost::shared_ptr<GameHolder>& holder);
  CombKindTable(const boost::shared_ptr<GameHolder>& holder, const std::string& level_file);

  // A comb of a kind drawn by weight: d = rand_float() * total picks the entry with
  // c <= d < c + weight. None without entries, with zero weights, or for d equal to the total.
  boost::shared_ptr<Comb> pick(const std::vector<CellType>& kinds) const;
  // A comb of the named kind ("small", "quadro", "penta", "large"); none for another name.
  boost::shared_ptr<Comb> create(const std::string& name, const std::vector<CellType>& kinds) const;

  const std::vector<Entry>& entries() const { return entries_; }
  float total() const { return total_; }

 private:
  boost::weak_ptr<GameHolder> holder_;
  std::vector<Entry> entries_;
  float total_ = 0;
};

class CombsManager : public GameEventsListener {
 public:
  // Registers with the listeners (not owned); the level wants `remaining` combs.
  CombsManager(GameEventsListenerList& listeners, int remaining);
  ~CombsManager() override;
  CombsManager(const CombsManager&) = delete;
  CombsManager& operator=(const CombsManager&) = delete;

  // Appends the comb (moving it to the end when it is held already) while more combs are
  // wanted than are active; otherwise nothing.
  void add(const boost::shared_ptr<Comb>& comb);
  bool can_add() const { return remaining_ > int(combs_.size()); }
  // Drops every entry holding that very comb; true when one was dropped.
  bool remove(const boost::shared_ptr<Comb>& comb);
  // An active comb equals it (same class and kinds).
  bool contains_equal(const Comb& comb) const;
  bool empty() const { return combs_.empty(); }
  int remaining() const { return remaining_; }
  const std::vector<boost::shared_ptr<Comb>>& combs() const { return combs_; }

  // Clears `out`, then appends every place of every active comb, comb by comb in list order.
  void collect_places(const CellLocks& places, std::vector<CombPlace>& out) const;
  void rebuild_previews();

  // A submitted comb: one fewer wanted.
  void on_comb(BoardManager& board, const boost::shared_ptr<Comb>& comb,
               const CombPlace& place) override;

  void write(io::OStream& out) const;
  // Replaces the combs and the remaining count; a failed or damaged record leaves both as they
  // were.
  void read(io::IStream& in);

 private:
  std::vector<boost::shared_ptr<Comb>> combs_;
  GameEventsListenerList* listeners_;
  int remaining_;
  // Reused by collect_places.
  mutable std::vector<CellList> places_;
};

}  // namespace vorna::petalis
