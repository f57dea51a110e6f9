#pragma once
// The property managers over XML property files, and the process-wide registry that holds them
// by id: the common tree ("common_property_manager_id", "xml/properties.xml": layout,
// positions, fonts and texts) and the language tree ("lang_property_manager_id", the
// language's own file: its texts).
//
// The property file: nested elements; an element's path is the slash-joined names from the top
// down to it ("root/options"); an element with attributes stands for the node at its path, each
// attribute for one property. An element name ending in "." is a numbered sibling: the n-th
// element of that path (counted from 1 within one load) gets n appended as five digits (more
// when needed), so the elements "item." load as "item.00001", "item.00002", ... and are written
// back as "item." in the same order. Only numbers the loader added are stripped when writing: a
// name such as "a.b" or "x.00007" in the file stays as it is.
//
// Writing goes through the XML document writer (vorna/xml/Document.h), so values are escaped.
// The new file is written completely beside the old one, then the old one is copied to
// file + ".bak" and the new one renamed over it; a failed write leaves the file and its backup
// as they were. A file that breaks off with an error is renamed aside (".bad") and what could be
// read of it is used and written back.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vorna/properties/PropertyManager.h"

namespace vorna::tindra {

class TindraPropertyManager : public properties::PropertyManager {
 public:
  TindraPropertyManager() = default;
  // Saves when modified and saved (a failure is reported by the save).
  ~TindraPropertyManager() override;

  // Whether the manager writes its tree back to its file when it goes; on unless turned off. A
  // player's run keeps the data set's files as they are: the application turns saving on only
  // while the developer tools, which edit the layout, are on.
  void set_saved(bool saved) { saved_ = saved; }
  bool saved() const { return saved_; }

  bool read_file(const char* file_name) override;
  // On failure the old file and its backup stay as they were; the failure is logged and shown
  // in a message box ("Properties was not saved: " and the file name).
  bool write_file(const char* file_name) override;

 private:
  // The paths (up to and including a numbered element) whose last segment the loader numbered.
  std::set<std::string, std::less<>> numbered_;
  bool saved_ = true;
};

class PropertyManagerRegistry {
 public:
  PropertyManagerRegistry() = default;
  // Releases every manager (each saves when modified).
  ~PropertyManagerRegistry();
  PropertyManagerRegistry(const PropertyManagerRegistry&) = delete;
  PropertyManagerRegistry& operator=(const PropertyManagerRegistry&) = delete;

  // Makes a manager, loads it from the file (an empty name gives an empty tree that is not
  // saved) and holds it under the id; a manager held before under the id is released.
  TindraPropertyManager* add(const std::string& id, const std::string& file_name);
  TindraPropertyManager* find(std::string_view id) const;
  // Appends every manager held, in the order of their ids.
  void managers(std::vector<properties::PropertyManager*>& out) const;
  // Releases the manager held under the id; it saves when modified.
  void remove(const std::string& id);

 private:
  std::map<std::string, std::unique_ptr<TindraPropertyManager>, std::less<>> managers_;
};

// Installs the process's registry (not owned; null uninstalls it).
void set_property_manager_registry(PropertyManagerRegistry* registry);
PropertyManagerRegistry* property_manager_registry();

// The manager held under the id, or null (also when no registry is installed).
TindraPropertyManager* property_manager(std::string_view id);
TindraPropertyManager* common_property_manager();
TindraPropertyManager* lang_property_manager();
// The common manager for true, the language manager for false.
TindraPropertyManager* standard_property_manager(bool common);

// Moves a property between the two standard managers: from the language manager into the
// common one (into_common) or the other way. When the source's node at the path has the
// property (its own or from a base), its value is taken and its own property of that name is
// erased; a node left without properties leaves the source. The target gets the node when it
// lacks it, and a property with the value unless it already has one (own or from a base).
void move_property(const std::string& path, const std::string& name, bool into_common);

}  // namespace vorna::tindra
