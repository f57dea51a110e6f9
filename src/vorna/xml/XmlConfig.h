#pragma once
// Flat configuration tables: small XML files turned into key -> text lookups, with keys made of
// a node path, "/@" and an attribute name ("options/@music_volume", "language/@lang").
//
// XmlConfig holds a configuration file that the program also writes back: the application and
// the user configuration (app_config, user_config), with which the typed configuration values
// (vorna/xml/ConfigValue.h) register. XmlKeyTable reads a data file once for lookups only; it
// numbers repeated elements whose names end with '.' so that each gets keys of its own.
//
// In both, the first element of a file (the root) is not part of the keys: in
//   <root><app dt="0.01"/></root>
// the key is "app/@dt". Used on the main thread only.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "vorna/xml/ConfigAttribute.h"

namespace vorna::tindra {

// A typed value bound to a key of a configuration table.
class BasicConfigValue {
 public:
  virtual ~BasicConfigValue() = default;
  // Makes sure the key is in the table and takes the value from it; true when the table
  // changed.
  virtual bool load() = 0;
};

class XmlConfig {
 public:
  struct Entry {
    std::string name;
    ConfigAttribute value;
  };
  // Node path -> the attributes of that path in the order they were added.
  using Table = std::map<std::string, std::vector<Entry>, std::less<>>;

  XmlConfig() = default;
  XmlConfig(const XmlConfig&) = delete;
  XmlConfig& operator=(const XmlConfig&) = delete;

  // Empties the table and reads the file (from the packed archive or the disk). False when the
  // file cannot be opened (logged when the path names something that is not a readable file).
  // A file that was not read whole (a parse error, elements nested deeper than kMaxXmlDepth,
  // elements still open at the end) keeps what was read before; the file is then renamed aside
  // (".bad", see FileSafety.h) and load_values answers true, so the readable part is written
  // back.
  bool load(const std::string& path);
  // Writes the table, replacing the file only when everything was written. Lines end with
  // CR-LF: the declaration, "<root>", then each node path as an element under the root, nested
  // at its "/" ("a/b/@c" is b inside a), as "  <app" followed by one line per attribute
  // ("    dt=\"0.01\"", the first entry of each name, values escaped), the last of which ends
  // with "/>" (with ">" when elements are nested inside, closed by "  </app>"), and "</root>".
  // False (logged, and the file unchanged) when the file could not be written.
  bool save(const std::string& path) const;

  // The text of the first attribute of that name at the key's node path, or null.
  const ConfigAttribute* find_attribute(std::string_view key) const;
  bool has_key(std::string_view key) const { return find_attribute(key) != nullptr; }

  // The value, or the default when the key is absent. A text that does not convert counts as
  // absent: the default is used and the key and its text are logged ("vorna.config").
  bool get_bool(std::string_view key) const;
  int get_int(std::string_view key, int default_value) const;
  float get_float(std::string_view key, float default_value) const;

  // A present key's text becomes the number's text (a bool "1" or "0"); an absent key is added
  // at the end of its node path with the text of the ConfigAttribute assignment (a bool "true"
  // or "false").
  void set_bool(std::string_view key, bool value);
  void set_int(std::string_view key, int value);
  void set_float(std::string_view key, float value);

  // Values register when they are built and leave when they are destroyed.
  void register_value(BasicConfigValue* value);
  void unregister_value(BasicConfigValue* value);
  // Asks every registered value, in registration order, to load itself; true when any of them
  // changed the table, or when the table was recovered from a damaged file.
  bool load_values();

  const Table& table() const { return table_; }

 private:
  ConfigAttribute* find_or_null(std::string_view key);
  // Adds an entry at the key's node path.
  void append(std::string_view key, const ConfigAttribute& value);

  std::vector<BasicConfigValue*> values_;
  Table table_;
  bool recovered_ = false;
};

// The two process-wide tables, each built on first use (so values built by static
// initialisers can register before anything else runs) and destroyed at exit.
XmlConfig& app_config();
XmlConfig& user_config();

class XmlKeyTable {
 public:
  // Empties the table; false when the file cannot be opened; otherwise reads it and answers
  // true. A file that breaks off with an error or nests elements deeper than kMaxXmlDepth keeps
  // what was read before, and the file, the line and the reason are logged ("vorna.config");
  // the data file itself stays where it is. Each element costs the length of its path.
  bool load(const std::string& path);
  bool loaded() const { return loaded_; }
  bool has_key(std::string_view key) const { return table_.find(key) != table_.end(); }

  // The text, or the default when the key is absent.
  std::string get_string(std::string_view key, const std::string& default_value) const;
  // The number, or the default when the key is absent; a text that does not convert raises
  // std::domain_error ("Cannot convert value to Int").
  int get_int(std::string_view key, int default_value) const;

  const std::map<std::string, ConfigAttribute, std::less<>>& table() const { return table_; }

 private:
  std::map<std::string, ConfigAttribute, std::less<>> table_;
  bool loaded_ = false;
};

}  // namespace vorna::tindra
