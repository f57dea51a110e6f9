#pragma once
// Object factories registered by class name.
//
// Every class that a binary object stream stores polymorphically has one Factory, a static
// object that registers itself under the class's type-name text ("class " or "struct " and the
// fully qualified name, template arguments written out: "class vorna::g::LinearInterpolator<
// struct vorna::g::LinearKey<struct vorna::g::RgbaF> >" without the line break). These texts
// stand in saved files, so they are written by hand as string literals and never taken from
// the compiler: a stored class declares
//
//     static constexpr const char kTypeName[] = "class vorna::petalis::GameHolder";
//
// or, for a template instance, specialises vorna::TypeNameOf, and defines beside its code
//
//     static vorna::Factory<vorna::petalis::GameHolder> game_holder_factory;
//
// A class can also be found under further names (texts of older builds): one more factory
// object per name, made with the name. A name registered twice is taken over by the later
// factory until that one is destroyed. Lookups that fail are retried with long namespace
// words replaced by their short forms ("graphics::" by "g::" and others), so files written
// under older namespace names still load.
//
// The table has no lock: factories register and unregister during static initialisation and
// destruction; lookups happen while streams are read.
#include <cstddef>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "vorna/Exception.h"

namespace vorna {

namespace io {
class Object;
}

// The type-name text of a stored class: T::kTypeName unless specialised.
template <class T>
struct TypeNameOf {
  static constexpr const char* value = T::kTypeName;
};

class AbstractFactory {
 public:
  virtual ~AbstractFactory();
  AbstractFactory(const AbstractFactory&) = delete;
  AbstractFactory& operator=(const AbstractFactory&) = delete;

  // Raw memory for one object, or null.
  virtual void* allocate() = 0;
  // Deletes an object made by this factory; nothing for null.
  virtual void destroy(void* object) = 0;
  // A new default object. Every registered factory makes objects of classes derived from
  // io::Object and answers them as an io::Object*.
  virtual void* create_obj() = 0;
  // Constructs a copy of the source in memory from allocate and answers it.
  virtual void* uninitialized_copy(void* memory, const void* source) = 0;
  // The bytes of what create_obj makes. A stream reads a shared block into factory memory only
  // when the stored byte count equals this.
  virtual size_t object_size() const = 0;
  // What the factory's products are, so a stream can tell blocks of different makers apart.
  virtual const std::type_info& block_type() const { return typeid(*this); }

  // The name the factory is registered under; empty when it is not registered.
  const std::string& name() const { return name_; }
  // The factory that held the name before this one, or null.
  AbstractFactory* previous() const { return previous_; }

  // The factory registered under the name, retried with the short namespace forms; or null.
  static AbstractFactory* find(const std::string& name);
  static AbstractFactory* find(const char* name);
  // The type-name text under which a factory of the class was made, or null when none was.
  // (The text stays known after the factory is gone; texts are literals.)
  static const char* type_name(const std::type_info& type);

 protected:
  // A factory that is not registered.
  AbstractFactory() = default;
  // Registers under the name; a type, when given, gets the name as its type-name text.
  AbstractFactory(const char* name, const std::type_info* type);

 private:
  std::string name_;
  AbstractFactory* previous_ = nullptr;
};

// The exception of the factories: "Factory<" class_name "> not found".
class FactoryExc : public Exception {
 public:
  FactoryExc(std::string class_name, int code) noexcept;
  void type_name(char* buffer) const override;

  std::string class_name;
  int code;
};

// The text a factory raises with when it cannot copy objects.
inline constexpr const char kNoCopyMessage[] =
    "v::Factory::uninitialized_copy(): The factory does not support this method.";

// Reports and throws a FactoryExc with the text as its class name and code 0.
[[noreturn]] void throw_factory_exception(const char* text);
[[noreturn]] void throw_factory_exception(const std::string& text);

// The factory of one stored class T (derived from io::Object).
template <class T>
class Factory final : public AbstractFactory {
 public:
  // Registers under the type-name text of T.
  Factory() : AbstractFactory(TypeNameOf<T>::value, &typeid(T)) {}
  // Registers under a further name.
  explicit Factory(const char* name) : AbstractFactory(name, nullptr) {}

  void* allocate() override { return ::operator new(sizeof(T), std::nothrow); }
  void destroy(void* object) override { delete static_cast<T*>(static_cast<io::Object*>(object)); }
  void* create_obj() override {
    static_assert(std::is_base_of_v<io::Object, T>, "stored classes derive from io::Object");
    return static_cast<io::Object*>(new T());
  }
  void* uninitialized_copy(void* memory, const void* source) override {
    if constexpr (std::is_copy_constructible_v<T>) {
      const T& from = static_cast<const T&>(*static_cast<const io::Object*>(source));
      return static_cast<io::Object*>(new (memory) T(from));
    } else {
      (void)memory;
      (void)source;
      throw_factory_exception(kNoCopyMessage);
    }
  }
  size_t object_size() const override { return sizeof(T); }
};

// A copy of an object of any stored class, made by the factory of its dynamic class. Raises
// FactoryExc when the class has no factory or the factory gives no memory.
io::Object* copy_object(const io::Object& source);

}  // namespace vorna
