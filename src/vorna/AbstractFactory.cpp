/*
 * Keeps one process-wide table mapping each name to its newest factory and each C++ type to its
 * type-name text. Registering a name pushes the factory onto a chain through previous_, and
 * destruction pops it or unlinks it from the middle. find retries failed names after rewriting
 * long namespace words into short forms. copy_object clones an object by going from its dynamic
 * type to its text, then to its factory, then to a copy constructed in that factory's memory.
 */
#include "vorna/AbstractFactory.h"

#include <cstdio>
#include <typeindex>
#include <unordered_map>

#include "vorna/stream.h"

namespace vorna {
namespace {

struct Table {
  // Only the newest factory per name is stored; the ones it shadows are reached through previous_.
  std::unordered_map<std::string, AbstractFactory*> by_name;
  // Stores the name pointer itself, not a copy, so the text must outlive the table.
  std::unordered_map<std::type_index, const char*> type_names;
};

// Built by the first registration or lookup; destroyed at exit after every factory that
// registered before it was first used.
Table& table() {
  static Table t;
  return t;
}

AbstractFactory* lookup(const std::string& name) {
  Table& t = table();
  auto it = t.by_name.find(name);
  return it == t.by_name.end() ? nullptr : it->second;
}

struct ShortForm {
  const char* long_form;
  const char* short_form;
};

// Namespace words of older builds, rewritten in this order.
constexpr ShortForm kShortForms[] = {{"windows::", "win::"},
                                     {"graphics::", "g::"},
                                     {"mathematics::", "math::"},
                                     {"scene_graph::", "sg::"},
                                     {"direct3d::", "d3d::"}};

}  // namespace

AbstractFactory::AbstractFactory(const char* name, const std::type_info* type)
    : name_(name ? name : "") {
  // Without a name nothing is registered, and the destructor returns early for the same reason.
  if (name_.empty()) return;
  Table& t = table();
  // operator[] inserts a null entry for a new name, so the first factory under a name gets a null
  // previous_.
  AbstractFactory*& entry = t.by_name[name_];
  previous_ = entry;
  entry = this;
  // A later factory for the same type overwrites the earlier text.
  if (type) t.type_names[std::type_index(*type)] = name;
}

AbstractFactory::~AbstractFactory() {
  if (name_.empty()) return;
  Table& t = table();
  auto it = t.by_name.find(name_);
  if (it == t.by_name.end()) return;
  // The newest factory hands the name back to the one it shadowed, or removes the entry when there
  // was none.
  if (it->second == this) {
    if (previous_)
      it->second = previous_;
    else
      t.by_name.erase(it);
    return;
  }
  // Destroyed out of order: unlink this factory from the chain of the factories it shadowed,
  // so the entry never comes back to a destroyed factory.
  for (AbstractFactory* f = it->second; f; f = f->previous_) {
    if (f->previous_ == this) {
      f->previous_ = previous_;
      return;
    }
  }
}

AbstractFactory* AbstractFactory::find(const std::string& name) {
  if (AbstractFactory* f = lookup(name)) return f;
  std::string rewritten = name;
  bool changed = false;
  // Forms are applied in array order, each replacing every occurrence, e.g. "class
  // vorna::graphics::X" becomes "class vorna::g::X".
  for (const ShortForm& form : kShortForms) {
    const std::string long_form = form.long_form;
    size_t at = 0;
    while ((at = rewritten.find(long_form, at)) != std::string::npos) {
      rewritten.replace(at, long_form.size(), form.short_form);
      changed = true;
    }
  }
  // An unchanged name has already failed its lookup, so it is not looked up again.
  return changed ? lookup(rewritten) : nullptr;
}

AbstractFactory* AbstractFactory::find(const char* name) {
  return find(std::string(name ? name : ""));
}

const char* AbstractFactory::type_name(const std::type_info& type) {
  Table& t = table();
  auto it = t.type_names.find(std::type_index(type));
  return it == t.type_names.end() ? nullptr : it->second;
}

FactoryExc::FactoryExc(std::string class_name, int code) noexcept
    : class_name(std::move(class_name)), code(code) {}

void FactoryExc::type_name(char* buffer) const {
  // snprintf truncates long class names to fit kMessageSize.
  std::snprintf(buffer, kMessageSize, "Factory<%s> not found", class_name.c_str());
}

void throw_factory_exception(const char* text) {
  raise(VORNA_SOURCE_POSITION_IN("vorna::throw_factory_exception"),
        FactoryExc(text ? text : "", 0));
}

void throw_factory_exception(const std::string& text) { throw_factory_exception(text.c_str()); }

io::Object* copy_object(const io::Object& source) {
  // typeid on the reference yields the dynamic class, so the copy keeps the derived type.
  const char* name = AbstractFactory::type_name(typeid(source));
  AbstractFactory* factory = name ? AbstractFactory::find(name) : nullptr;
  // When no text was registered, the demangled type name goes into the message instead.
  if (!factory) throw_factory_exception(name ? std::string(name) : demangle(typeid(source)));
  void* memory = factory->allocate();
  if (!memory) throw_factory_exception(factory->name());
  try {
    return static_cast<io::Object*>(factory->uninitialized_copy(memory, &source));
  } catch (...) {
    ::operator delete(memory);
    throw;
  }
}

}  // namespace vorna
