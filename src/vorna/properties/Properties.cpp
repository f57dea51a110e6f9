/*
 * Implements the property tree's bookkeeping. A property finds its effective value by walking its
 * source links. A node keeps its own properties by name and in insertion order, and keeps its
 * bases, dependents, holder updaters and link entries in maps keyed by creation numbers, so every
 * walk runs in creation order. A change enters at Property::set_value, which ends any link and
 * hands the old value to the owning node's property_changed; that passes it on to updaters, linked
 * properties' updaters, a renamed base, dependent nodes and the manager. Teardown goes the other
 * way: links end, followers are erased and a node leaves the base graph, so the raw back-pointers
 * stay matched before the owning shared pointer goes.
 */
#include "vorna/properties/Properties.h"

#include <algorithm>
#include <atomic>

#include "vorna/Log.h"
#include "vorna/properties/PropertyHolder.h"
#include "vorna/properties/PropertyManager.h"

namespace vorna::properties {

namespace detail {

// One counter serves nodes, properties and holders, so their numbers do not repeat. Pre-increment
// makes the first number 1, so a link_parent_ of 0 matches no holder.
uint64_t next_creation_number() {
  static std::atomic<uint64_t> next{0};
  return ++next;
}

}  // namespace detail

// Property ------------------------------------------------------------------------------------

Property::Property(std::string name, std::string value)
    : name_(std::move(name)),
      own_value_(std::move(value)),
      creation_(detail::next_creation_number()) {}

// The link ends first, so the source no longer lists this property. Then every property that
// follows this one loses its source and is erased from its node.
Property::~Property() {
  end_link_();
  drop_followers_();
}

// Walks source_ to the last property of the chain: when A follows B and B follows C, A shows C's
// own value and B's own value is ignored.
const std::string& Property::value() const {
  const Property* p = this;
  while (p->source_) p = p->source_;
  return p->own_value_;
}

void Property::set_value(const std::string& text) {
  // This is a copy, not a reference: once the link ends, value() returns own_value_, and
  // property_changed needs the text from before the change.
  const std::string old_value = value();
  // The text is compared with the effective value, so setting a linked property to the text it
  // already shows keeps the link.
  if (text == old_value) return;
  // After the link ends, value() answers own_value_, so updaters see the new text.
  end_link_();
  own_value_ = text;
  // An erased property (node_ null) changes without telling anyone.
  if (node_) node_->property_changed(this, old_value);
}

bool Property::is_suppressed() const { return transient_ || (node_ && node_->is_transient()); }

// Only the direct source is checked, not the end of the chain.
bool Property::follows_live_source() const {
  return source_ && !source_->transient_ && !(source_->node_ && source_->node_->is_transient());
}

// A second call does nothing, since every pointer it checks is cleared at the end.
void Property::end_link_() {
  if (link_node_) {
    Properties* entry_node = link_node_;
    entry_node->remove_link_(this);
    link_node_ = nullptr;
    link_parent_ = 0;
  }
  if (source_) {
    std::vector<Property*>& list = source_->followers_;
    // Erase-remove takes this property out of the source's followers, even if it is listed more
    // than once.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  source_ = nullptr;
  source_holder_ = nullptr;
}

// The list is moved out first because each follower's end_link_ would otherwise erase it from
// followers_ while this loop walks it.
void Property::drop_followers_() {
  const std::vector<Property*> followers = std::move(followers_);
  followers_.clear();
  for (Property* follower : followers) {
    follower->source_ = nullptr;  // already out of the list
    follower->end_link_();
    // A follower whose node is null (already erased, or in a node being destroyed) is only
    // unlinked. Any other follower is erased from its node, which in turn erases its own
    // followers.
    if (Properties* node = follower->node_; node && node != node_)
      node->erase_property(follower->name_);
  }
}

// Properties ----------------------------------------------------------------------------------

Properties::Properties(std::string path)
    : name_(std::move(path)), creation_(detail::next_creation_number()) {}

// Every node_ is cleared before any link ends, so drop_followers_ does not try to erase a sibling
// from this node while it is being destroyed.
Properties::~Properties() {
  detach_();
  for (Property* p : order_) p->node_ = nullptr;
  for (Property* p : order_) {
    p->end_link_();
    p->drop_followers_();
  }
}

Property* Properties::own_property(std::string_view name) const {
  const auto it = properties_.find(name);
  return it == properties_.end() ? nullptr : it->second.get();
}

// Depth first: for bases A (older) and B, A and all of A's bases are searched before B. The search
// ends because link_base refuses cycles.
Property* Properties::find_property(std::string_view name) const {
  if (Property* own = own_property(name)) return own;
  for (const auto& [number, base] : bases_)
    if (Property* found = base->find_property(name)) return found;
  return nullptr;
}

void Properties::add_property(PropertyPtr property) {
  // A null pointer or a name already held is ignored, and the manager is not marked.
  if (!property || properties_.count(property->name_)) return;
  property->node_ = this;
  order_.push_back(property.get());
  properties_.emplace(property->name_, std::move(property));
  mark_modified_();
}

void Properties::erase_property(std::string_view name) {
  const auto it = properties_.find(name);
  if (it == properties_.end()) return;
  const PropertyPtr keep = it->second;  // `name` may be the property's own
  properties_.erase(it);
  order_.erase(std::find(order_.begin(), order_.end(), keep.get()));
  // Once node_ is null, a later set_value on the kept pointer no longer passes the change on.
  keep->node_ = nullptr;
  // Only the updaters under the name in this node go; the property's link entry goes through
  // end_link_.
  if (const auto u = updaters_.find(keep->name_); u != updaters_.end()) updaters_.erase(u);
  keep->end_link_();
  keep->drop_followers_();
  mark_modified_();
}

Properties* Properties::link_base(const std::string& path) {
  // A path that is already linked answers its existing base without checking again, so linking it
  // twice keeps one entry.
  if (const auto it = bases_by_name_.find(path); it != bases_by_name_.end()) return it->second;
  if (!manager_) return nullptr;
  Properties* base = manager_->find_properties(path);
  if (!base) return nullptr;
  // A base that is this node or reaches it would make the lookups run in a circle.
  if (base->reaches_(this)) {
    // The static channel is built once, on the first refusal.
    static LogChannel refused("vorna.properties", kLogWarning, 0);
    refused.line() << "'" << path << "' is not made a base of '" << name_
                   << "': it is or reaches that node, so lookups would run in a circle"
                   << std::endl;
    return nullptr;
  }
  // The map is keyed by the base's creation number, so find_property searches older bases first,
  // whatever order they were linked in.
  bases_.emplace(base->creation_, base);
  bases_by_name_.emplace(path, base);
  base->dependents_.emplace(creation_, this);
  return base;
}

Properties* Properties::unlink_base(const std::string& path) {
  const auto it = bases_by_name_.find(path);
  // An unknown path answers null and changes nothing.
  if (it == bases_by_name_.end()) return nullptr;
  Properties* base = it->second;
  bases_by_name_.erase(it);
  bases_.erase(base->creation_);
  base->dependents_.erase(creation_);
  return base;
}

std::vector<Properties*> Properties::bases() const {
  std::vector<Properties*> out;
  for (const auto& [number, base] : bases_) out.push_back(base);
  return out;
}

std::vector<Properties*> Properties::dependents() const {
  std::vector<Properties*> out;
  for (const auto& [number, node] : dependents_) out.push_back(node);
  return out;
}

void Properties::property_changed(Property* p, const std::string& old_value) {
  // The value is read once, and every updater gets this copy.
  const std::string value = p->value();
  // The updaters are taken before any of them runs, so an updater that reads (and registers)
  // more does not disturb the walk.
  UpdaterList calls;
  // Holders are taken in creation order, and each holder's updaters in the order they were
  // registered.
  if (const auto it = updaters_.find(p->name()); it != updaters_.end())
    for (const auto& [number, entry] : it->second)
      calls.insert(calls.end(), entry.updaters.begin(), entry.updaters.end());
  if (const auto it = link_updaters_.find(p->name()); it != link_updaters_.end())
    for (const auto& [number, parent] : it->second)
      for (const auto& [property_number, linked] : parent.links)
        for (const auto& [registrar, updater] : linked.updaters) calls.push_back(updater);
  for (const UpdaterPtr& updater : calls) updater->update(value);

  // Only the node that owns p acts on a property that names a base, so dependents reached below do
  // not relink their own bases.
  if (p->names_base_ && p->node_ == this) {
    // old_value is the path of the base named before the change.
    unlink_base(old_value);
    if (Properties* base = link_base(value)) {
      std::vector<PropertyPtr> replay;
      // Shared pointers are taken first, so each replayed property stays alive if an updater
      // erases it during the replay.
      for (Property* g : base->order_) replay.push_back(base->properties_.find(g->name_)->second);
      // The current value is passed as the old one, so updaters and the base's dependents (this
      // node among them) see each property as if it had just changed.
      for (const PropertyPtr& g : replay) base->property_changed(g.get(), g->value());
    }
  }

  // dependents() returns a copy, so a dependent that relinks bases during the walk does not
  // disturb the loop.
  for (Properties* dependent : dependents()) dependent->property_changed(p, old_value);

  if (manager_) manager_->notify_property_changed(p);
}

// Updaters add up: registering the same updater twice makes it run twice.
void Properties::register_updater_(std::string_view name, PropertyHolder* holder,
                                   UpdaterPtr updater) {
  auto it = updaters_.find(name);
  if (it == updaters_.end())
    it = updaters_.emplace(std::string(name), UpdaterTable::mapped_type()).first;
  HolderUpdaters& entry = it->second[holder->creation_number()];
  entry.holder = holder;
  entry.updaters.push_back(std::move(updater));
}

void Properties::drop_holder_updaters_(const PropertyHolder* holder) {
  // Names left with no holder are erased, so updaters_ keeps no empty entries.
  for (auto it = updaters_.begin(); it != updaters_.end();) {
    it->second.erase(holder->creation_number());
    it = it->second.empty() ? updaters_.erase(it) : std::next(it);
  }
}

std::vector<std::pair<std::string, UpdaterList>> Properties::take_holder_updaters_(
    const PropertyHolder* holder) {
  // The updaters are moved out before drop_holder_updaters_ erases their entries; names that lack
  // this holder are not listed.
  std::vector<std::pair<std::string, UpdaterList>> taken;
  for (auto& [name, holders] : updaters_)
    if (const auto entry = holders.find(holder->creation_number()); entry != holders.end())
      taken.emplace_back(name, std::move(entry->second.updaters));
  drop_holder_updaters_(holder);
  return taken;
}

// The entry sits three levels deep: by property name, then the parent's creation number, then the
// linked property's creation number.
void Properties::add_link_(Property* linked, PropertyHolder* parent, uint64_t registrar,
                           const UpdaterList& updaters) {
  auto it = link_updaters_.find(linked->name_);
  if (it == link_updaters_.end())
    it = link_updaters_.emplace(linked->name_, LinkTable::mapped_type()).first;
  ParentLinks& links = it->second[parent->creation_number()];
  links.parent = parent;
  LinkedProperty& entry = links.links[linked->creation_];
  entry.property = linked;
  for (const UpdaterPtr& updater : updaters) entry.updaters.emplace_back(registrar, updater);
  // Records where the entry lives, so end_link_ can find and remove it.
  linked->link_node_ = this;
  linked->link_parent_ = parent->creation_number();
}

// Empty levels are pruned from the bottom up; a property with no entry here is ignored.
void Properties::remove_link_(const Property* linked) {
  const auto name = link_updaters_.find(linked->name_);
  if (name == link_updaters_.end()) return;
  const auto parent = name->second.find(linked->link_parent_);
  if (parent == name->second.end()) return;
  parent->second.links.erase(linked->creation_);
  if (parent->second.links.empty()) name->second.erase(parent);
  if (name->second.empty()) link_updaters_.erase(name);
}

// Only the updaters tagged with this registrar go; the entry stays even when none are left.
void Properties::remove_link_updaters_(const Property* linked, uint64_t registrar) {
  const auto name = link_updaters_.find(linked->name_);
  if (name == link_updaters_.end()) return;
  const auto parent = name->second.find(linked->link_parent_);
  if (parent == name->second.end()) return;
  const auto entry = parent->second.links.find(linked->creation_);
  if (entry == parent->second.links.end()) return;
  std::erase_if(entry->second.updaters,
                [registrar](const auto& tagged) { return tagged.first == registrar; });
}

// Runs in two passes. The table is emptied first, and only then are the properties unlinked and
// erased, because erasing can reach other link entries.
void Properties::end_links_through_(const PropertyHolder* parent) {
  std::vector<PropertyPtr> ended;
  for (auto name = link_updaters_.begin(); name != link_updaters_.end();) {
    for (auto it = name->second.begin(); it != name->second.end();) {
      // A null parent matches every holder.
      if (parent && it->first != parent->creation_number()) {
        ++it;
        continue;
      }
      for (const auto& [number, entry] : it->second.links) {
        Property* linked = entry.property;
        // Clearing link_node_ here keeps end_link_ from calling remove_link_ on an entry this loop
        // is about to erase.
        linked->link_node_ = nullptr;  // the entry goes here
        linked->link_parent_ = 0;
        // A property still in a node is kept alive by its shared pointer until the second pass;
        // one already erased is only unlinked now.
        if (Properties* node = linked->node_)
          ended.push_back(node->properties_.find(linked->name_)->second);
        else
          linked->end_link_();
      }
      it = name->second.erase(it);
    }
    name = name->second.empty() ? link_updaters_.erase(name) : std::next(name);
  }
  for (const PropertyPtr& linked : ended) {
    linked->end_link_();
    if (Properties* node = linked->node_) node->erase_property(linked->name_);
  }
}

// The links through this node end before the base graph is cut, while the nodes still reach each
// other.
void Properties::detach_() {
  end_links_through_(nullptr);
  updaters_.clear();
  for (const auto& [number, dependent] : dependents_) {
    dependent->bases_.erase(creation_);
    // The search is by value, since the dependent may have linked this node under any path.
    std::erase_if(dependent->bases_by_name_, [this](const auto& e) { return e.second == this; });
  }
  dependents_.clear();
  for (const auto& [number, base] : bases_) base->dependents_.erase(creation_);
  bases_.clear();
  bases_by_name_.clear();
  manager_ = nullptr;
}

// Depth-first search over the bases. For example, if A has base B and B tries to take A, link_base
// calls A->reaches_(B), which finds B and refuses.
bool Properties::reaches_(const Properties* node) const {
  if (node == this) return true;
  for (const auto& [number, base] : bases_)
    if (base->reaches_(node)) return true;
  return false;
}

// Without a manager nothing is marked.
void Properties::mark_modified_() const {
  if (manager_) manager_->set_modified(true);
}

}  // namespace vorna::properties
