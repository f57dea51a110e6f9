#pragma once
// Typed configuration values: process-wide objects, each bound to a key of a configuration
// table and a default, built by static initialisers before the program's entry point.
//
// ConfigValueReadOnly<T> belongs to the application configuration (app_config): read once at
// start, never written by the program. UserConfigValue<T> belongs to the user configuration
// (user_config): read and written while the program runs, and saved at exit. T is bool, int or
// float. When its table is loaded, every value makes sure its key exists, writing its default
// when the file lacks it, so the saved file lists every known key.
#include <functional>
#include <string>
#include <type_traits>

#include "vorna/xml/XmlConfig.h"

namespace vorna::tindra {

namespace config_detail {

template <class T>
T read(const XmlConfig& table, const std::string& key, T fallback) {
  if constexpr (std::is_same_v<T, bool>) {
    (void)fallback;
    return table.get_bool(key);
  } else if constexpr (std::is_same_v<T, int>) {
    return table.get_int(key, fallback);
  } else {
    static_assert(std::is_same_v<T, float>, "configuration values are bool, int or float");
    return table.get_float(key, fallback);
  }
}

template <class T>
void write(XmlConfig& table, const std::string& key, T value) {
  if constexpr (std::is_same_v<T, bool>)
    table.set_bool(key, value);
  else if constexpr (std::is_same_v<T, int>)
    table.set_int(key, value);
  else
    table.set_float(key, value);
}

}  // namespace config_detail

template <class T>
class ConfigValueReadOnly : public BasicConfigValue {
 public:
  ConfigValueReadOnly(std::string key, T default_value)
      : default_(default_value), key_(std::move(key)) {
    app_config().register_value(this);
  }
  ~ConfigValueReadOnly() override { app_config().unregister_value(this); }
  ConfigValueReadOnly(const ConfigValueReadOnly&) = delete;
  ConfigValueReadOnly& operator=(const ConfigValueReadOnly&) = delete;

  // The loaded value; 0 or false until the table is loaded.
  T value() const { return value_; }
  operator T() const { return value_; }  // NOLINT(google-explicit-constructor)
  T default_value() const { return default_; }
  // Meaningful only before the application table is loaded.
  void set_default(T value) { default_ = value; }
  const std::string& key() const { return key_; }

  // Adds the default to the table when the key is missing, then takes the table's value (a
  // text that does not convert gives the default). True when the key was missing.
  bool load() override {
    XmlConfig& table = app_config();
    const bool missing = !table.has_key(key_);
    if (missing) config_detail::write(table, key_, default_);
    value_ = config_detail::read(table, key_, default_);
    return missing;
  }

 private:
  T default_;
  T value_{};
  std::string key_;
};

template <class T>
class UserConfigValue : public BasicConfigValue {
 public:
  UserConfigValue(std::string key, T default_value)
      : default_(default_value), key_(std::move(key)) {
    user_config().register_value(this);
  }
  ~UserConfigValue() override { user_config().unregister_value(this); }
  UserConfigValue(const UserConfigValue&) = delete;
  UserConfigValue& operator=(const UserConfigValue&) = delete;

  // The user table's value: 0 or false while the key is absent (before the table is loaded),
  // the default when its text does not convert.
  T get() const {
    const XmlConfig& table = user_config();
    if (!table.has_key(key_)) return T{};
    return config_detail::read(table, key_, default_);
  }
  // Writes the value into the user table; the file is written when the table is saved.
  void set(T value) { config_detail::write(user_config(), key_, value); }
  T default_value() const { return default_; }
  // A default worked out only when load() finds the key missing (asking may be costly); null:
  // the default given at construction.
  void set_default_source(std::function<T()> source) { default_source_ = std::move(source); }
  const std::string& key() const { return key_; }

  // Adds the default to the table when the key is missing. Always true: the user table is
  // always written back.
  bool load() override {
    XmlConfig& table = user_config();
    if (!table.has_key(key_))
      config_detail::write(table, key_, default_source_ ? default_source_() : default_);
    return true;
  }

 private:
  T default_;
  std::function<T()> default_source_;
  std::string key_;
};

}  // namespace vorna::tindra
