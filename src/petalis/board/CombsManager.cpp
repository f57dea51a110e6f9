/*
 * Makes random combs and keeps a level's active ones. The makers draw flower kinds from the
 * level's kinds. CombKindTable chooses a maker either by weight, from the level file, or by name,
 * and passes the game holder it was built with. CombsManager registers itself for game events and
 * lowers its wanted count on each submitted comb. It also lists every board place of its active
 * combs, and it writes and reads its list with each comb stored as a shared object.
 */
#include "petalis/board/CombsManager.h"

#include <algorithm>

#include <boost/make_shared.hpp>

#include "petalis/board/CellGenerator.h"
#include "petalis/board/GameHolder.h"
#include "petalis/board/LevelFilePath.h"
#include "vorna/Random.h"
#include "vorna/stream_operators.h"
#include "vorna/xml/Document.h"

namespace vorna::petalis {

namespace {

// Written at the head of the record; read back but not checked.
constexpr int kCombsManagerVersion = 0;
// Bounds the retries for a differing kind, so a level with a single kind still ends: with kinds
// {a}, two_kinds returns {a, a}.
constexpr int kKindDraws = 20;
// The smallest shared-object reference: two null heads.
constexpr int kReferenceMin = 24;

// Needs a non-empty list, which every maker checks before calling. Example: three kinds and rand()
// giving 7 pick kinds[1].
CellType random_kind(const std::vector<CellType>& kinds) {
  return kinds[size_t(vorna::rand()) % kinds.size()];
}

// A first kind, then up to 20 draws for a second one that differs.
std::pair<CellType, CellType> two_kinds(const std::vector<CellType>& kinds) {
  const CellType first = random_kind(kinds);
  CellType second = first;
  for (int i = 0; i < kKindDraws; ++i) {
    const CellType drawn = random_kind(kinds);
    if (drawn != first) {
      second = drawn;
      break;
    }
  }
  return {first, second};
}

// Pairs a record name with its maker; the order of kMakers gives the order of a table's entries.
struct MakerName {
  const char* name;
  boost::shared_ptr<Comb> (*maker)(const std::vector<CellType>&,
                                   const boost::shared_ptr<GameHolder>&);
};

constexpr MakerName kMakers[] = {{"small", &make_small_comb},
                                 {"quadro", &make_quadro_comb},
                                 {"penta", &make_penta_comb},
                                 {"large", &make_large_comb}};

}  // namespace

boost::shared_ptr<Comb> make_small_comb(const std::vector<CellType>& kinds,
                                        const boost::shared_ptr<GameHolder>& holder) {
  if (kinds.empty()) return nullptr;
  return boost::make_shared<SmallComb>(random_kind(kinds), holder);
}

boost::shared_ptr<Comb> make_quadro_comb(const std::vector<CellType>& kinds,
                                         const boost::shared_ptr<GameHolder>& holder) {
  if (kinds.empty()) return nullptr;
  const auto [outer, inner] = two_kinds(kinds);
  return boost::make_shared<QuadroComb>(outer, inner, holder);
}

boost::shared_ptr<Comb> make_penta_comb(const std::vector<CellType>& kinds,
                                        const boost::shared_ptr<GameHolder>& holder) {
  if (kinds.empty()) return nullptr;
  const auto [corner, centre] = two_kinds(kinds);
  return boost::make_shared<PentaComb>(corner, centre, holder);
}

boost::shared_ptr<Comb> make_large_comb(const std::vector<CellType>& kinds,
                                        const boost::shared_ptr<GameHolder>& holder) {
  if (kinds.empty()) return nullptr;
  const CellType first = random_kind(kinds);
  CellType second = random_kind(kinds);
  // With probability 0.75 the second kind is replaced by the first, so the ring is mostly of one
  // kind.
  if (rand_float() < 0.75f) second = first;
  CellType centre = first;
  // Stops at the first centre that differs from both kinds; after 20 misses the centre is the last
  // draw, which may equal one of them.
  for (int i = 0; i < kKindDraws; ++i) {
    centre = random_kind(kinds);
    if (centre != first && centre != second) break;
  }
  return boost::make_shared<LargeComb>(first, second, centre, holder);
}

// ---- CombKindTable ----

CombKindTable::CombKindTable(const boost::shared_ptr<GameHolder>& holder)
    : CombKindTable(holder, levels_xml_path()) {}

CombKindTable::CombKindTable(const boost::shared_ptr<GameHolder>& holder,
                             const std::string& level_file)
    : holder_(holder) {
  tindra::xml::Document document;
  // An unreadable or incomplete file leaves the table without entries, so pick then returns null.
  if (!document.load(level_file) || !document.complete()) return;
  const tindra::xml::NodePtr node = document.find_node("root/comb_prob");
  if (!node) return;
  // Entries follow kMakers order, not the file's attribute order, and total_ is the sum of the
  // weights found.
  for (const MakerName& kind : kMakers) {
    const tindra::xml::Attribute* attribute = node->find_attribute(kind.name);
    if (!attribute) continue;
    entries_.push_back({attribute->as_float(), kind.maker, kind.name});
    total_ += entries_.back().weight;
  }
}

boost::shared_ptr<Comb> CombKindTable::pick(const std::vector<CellType>& kinds) const {
  // Worked: weights small 1 and quadro 3 give a total of 4. d = 2.5 fails 0 <= d < 1, then 1 <= d
  // < 4 picks quadro.
  const float d = rand_float() * total_;
  float c = 0;
  for (const Entry& entry : entries_) {
    // An expired holder reaches the maker as an empty pointer.
    if (c <= d && d < c + entry.weight) return entry.maker(kinds, holder_.lock());
    c += entry.weight;
  }
  return nullptr;
}

boost::shared_ptr<Comb> CombKindTable::create(const std::string& name,
                                              const std::vector<CellType>& kinds) const {
  for (const MakerName& kind : kMakers) {
    if (name == kind.name) return kind.maker(kinds, holder_.lock());
  }
  return nullptr;
}

// ---- CombsManager ----

CombsManager::CombsManager(GameEventsListenerList& listeners, int remaining)
    : listeners_(&listeners), remaining_(remaining) {
  // The list keeps a raw pointer to this manager, so the list must outlive it; the destructor
  // takes the pointer out again.
  listeners_->add(this);
}

CombsManager::~CombsManager() { listeners_->remove(this); }

void CombsManager::add(const boost::shared_ptr<Comb>& comb) {
  // The limit is checked before the removal, so a comb already held is not moved to the end while
  // the manager is full.
  if (!can_add() || !comb) return;
  remove(comb);
  combs_.push_back(comb);
}

bool CombsManager::remove(const boost::shared_ptr<Comb>& comb) {
  const auto end = std::remove(combs_.begin(), combs_.end(), comb);
  const bool found = end != combs_.end();
  combs_.erase(end, combs_.end());
  return found;
}

bool CombsManager::contains_equal(const Comb& comb) const {
  return std::any_of(combs_.begin(), combs_.end(),
                     [&comb](const boost::shared_ptr<Comb>& held) { return held->equals(comb); });
}

void CombsManager::collect_places(const CellLocks& places, std::vector<CombPlace>& out) const {
  out.clear();
  for (const boost::shared_ptr<Comb>& comb : combs_) {
    // find_places clears places_ first, so the cell lists moved out below are never read again;
    // reusing the member keeps its capacity between calls.
    comb->find_places(places, places_);
    for (CellList& cells : places_) out.push_back({std::move(cells), comb});
  }
}

void CombsManager::rebuild_previews() {
  for (const boost::shared_ptr<Comb>& comb : combs_) comb->make_preview();
}

void CombsManager::on_comb(BoardManager& /*board*/, const boost::shared_ptr<Comb>& /*comb*/,
                           const CombPlace& /*place*/) {
  // Lowers only the count; combs_ keeps the comb, so can_add turns false sooner.
  --remaining_;
}

void CombsManager::write(io::OStream& out) const {
  out << kCombsManagerVersion << int(combs_.size());
  for (const boost::shared_ptr<Comb>& comb : combs_) out << comb;
  out << remaining_;
}

void CombsManager::read(io::IStream& in) {
  int version = 0;
  in >> version;
  int count = 0;
  // read_list_count gets the count with kReferenceMin as the fewest bytes each comb takes; a false
  // return ends the read with nothing changed.
  if (!read_list_count(in, count, kReferenceMin, "CombsManager")) return;
  // Combs gather in a local list and are swapped in only after the remaining count has been read,
  // so a failed record leaves combs_ and remaining_ untouched.
  std::vector<boost::shared_ptr<Comb>> combs;
  for (int i = 0; i < count; ++i) {
    boost::shared_ptr<Comb> comb;
    in >> comb;
    if (!in.ok()) return;
    // A null reference read from the stream is refused rather than kept in the list.
    if (!comb) {
      fail_record(in, "CombsManager: an empty comb in the list.");
      return;
    }
    combs.push_back(comb);
  }
  int remaining = 0;
  in >> remaining;
  if (!in.ok()) return;
  combs_.swap(combs);
  remaining_ = remaining;
}

}  // namespace vorna::petalis
