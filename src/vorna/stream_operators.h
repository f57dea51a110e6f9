#pragma once
// Stream operators for plain values and containers: the fields of every saved class are
// written with `out << value` and read with `in >> value`.
//
//     int, unsigned, float, enumeration    4 bytes
//     bool                                 1 byte
//     std::string                          int32 count, then the bytes (-1 reads as empty)
//     plain structures (opted in below)    their bytes in one transfer: Point2<int> is x, y
//     std::vector<T>                       count, then the elements (a reader accepts a
//                                          leading -2 before the count)
//     std::set<T>                          count, then the elements in order
//     std::map<K, V>                       count, then key and value per entry in key order
//
// Every operator first checks the stream's state and does nothing (but add fail) when it is
// not clean. Writing a container stops after the first element that leaves the stream failed.
// Reading a set or map stops at the first failure and keeps what came before; reading a vector
// runs to its count, which is never more than the data can hold (a larger count fails the
// stream before anything is reserved).
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "vorna/Ptr.h"
#include "vorna/math/BoundsF.h"
#include "vorna/math/Matrix4.h"
#include "vorna/math/Quaternion.h"
#include "vorna/math/Vector2.h"
#include "vorna/math/Vector3.h"
#include "vorna/stream.h"
#include "vorna/stream_ptr.h"

namespace vorna::io {

// Plain structures stored as their in-memory bytes. Other layers opt their own value types in
// by specialising this (a colour of four ints, for example).
template <class T>
// NOLINTNEXTLINE(readability-identifier-naming): a type trait, named like the standard's
struct is_plain_value : std::false_type {};
template <class T>
struct is_plain_value<math::Point2<T>> : std::true_type {};
template <class T>
struct is_plain_value<math::Vector2<T>> : std::true_type {};
template <class T>
struct is_plain_value<math::Dimensions2<T>> : std::true_type {};
template <class T>
struct is_plain_value<math::Point3<T>> : std::true_type {};
template <class T>
struct is_plain_value<math::Vector3<T>> : std::true_type {};
template <class T>
struct is_plain_value<math::Quaternion<T>> : std::true_type {};
template <>
struct is_plain_value<math::Vector4> : std::true_type {};
template <>
struct is_plain_value<math::Matrix3> : std::true_type {};
template <>
struct is_plain_value<math::Matrix4> : std::true_type {};
template <>
struct is_plain_value<math::BoundsF> : std::true_type {};

template <class T>
concept PlainValue = is_plain_value<T>::value && std::is_trivially_copyable_v<T>;

// The fewest bytes one element of T takes in a stream; counts are checked with it.
template <class T>
// NOLINTNEXTLINE(readability-identifier-naming): a type trait, named like the standard's
struct wire_size : std::integral_constant<int, 1> {};
template <>
struct wire_size<int> : std::integral_constant<int, 4> {};
template <>
struct wire_size<unsigned> : std::integral_constant<int, 4> {};
template <>
struct wire_size<float> : std::integral_constant<int, 4> {};
template <>
struct wire_size<std::string> : std::integral_constant<int, 4> {};
template <class T>
struct wire_size<std::vector<T>> : std::integral_constant<int, 4> {};
template <class T>
struct wire_size<std::set<T>> : std::integral_constant<int, 4> {};
template <class K, class V>
struct wire_size<std::map<K, V>> : std::integral_constant<int, 4> {};
template <class T>
struct wire_size<Ptr<T>> : std::integral_constant<int, 8> {};
template <class K, class V>
struct wire_size<std::pair<K, V>>
    : std::integral_constant<int, wire_size<std::remove_const_t<K>>::value + wire_size<V>::value> {
};

template <class T>
inline constexpr int wire_size_of = std::is_enum_v<T>
                                        ? 4
                                        : (PlainValue<T> ? int(sizeof(T)) : wire_size<T>::value);

// ---------------------------------------------------------------------------------------------
// Plain values

inline OStream& operator<<(OStream& s, int v) {
  s.write_int(v);
  return s;
}
inline OStream& operator<<(OStream& s, unsigned v) {
  s.write_unsigned(v);
  return s;
}
inline OStream& operator<<(OStream& s, float v) {
  s.write_float(v);
  return s;
}
inline OStream& operator<<(OStream& s, bool v) {
  s.write_bool(v);
  return s;
}
inline OStream& operator<<(OStream& s, const std::string& v) {
  s.write_string(v);
  return s;
}
template <class E>
requires(std::is_enum_v<E> && sizeof(E) == 4) OStream& operator<<(OStream& s, E v) {
  s.write_enum(v);
  return s;
}
template <PlainValue T>
OStream& operator<<(OStream& s, const T& v) {
  s.write_plain(v);
  return s;
}

inline IStream& operator>>(IStream& s, int& v) {
  s.read_int(v);
  return s;
}
inline IStream& operator>>(IStream& s, unsigned& v) {
  s.read_unsigned(v);
  return s;
}
inline IStream& operator>>(IStream& s, float& v) {
  s.read_float(v);
  return s;
}
inline IStream& operator>>(IStream& s, bool& v) {
  s.read_bool(v);
  return s;
}
inline IStream& operator>>(IStream& s, std::string& v) {
  s.read_string(v);
  return s;
}
template <class E>
requires(std::is_enum_v<E> && sizeof(E) == 4) IStream& operator>>(IStream& s, E& v) {
  s.read_enum(v);
  return s;
}
template <PlainValue T>
IStream& operator>>(IStream& s, T& v) {
  s.read_plain(v);
  return s;
}

// ---------------------------------------------------------------------------------------------
// Containers

// A map entry: the key, then the value.
template <class K, class V>
OStream& operator<<(OStream& s, const std::pair<K, V>& entry) {
  return s << entry.first << entry.second;
}

// The element count, then the elements while the stream stays ok.
template <class Container>
OStream& write_elements(OStream& s, const Container& c) {
  if (!s.write_int(int(c.size()))) return s;
  for (const auto& element : c) {
    s << element;
    if (!s.ok()) break;
  }
  return s;
}

template <class T, class A>
OStream& operator<<(OStream& s, const std::vector<T, A>& v) {
  return write_elements(s, v);
}
template <class T, class C, class A>
OStream& operator<<(OStream& s, const std::set<T, C, A>& v) {
  return write_elements(s, v);
}
template <class K, class V, class C, class A>
OStream& operator<<(OStream& s, const std::map<K, V, C, A>& v) {
  return write_elements(s, v);
}

template <class T, class A>
IStream& operator>>(IStream& s, std::vector<T, A>& v) {
  v.clear();
  int count = 0;
  if (!s.read_int(count)) return s;
  if (count == -2 && !s.read_int(count)) return s;
  if (!s.check_count(count, wire_size_of<T>) || count <= 0) return s;
  // The count is bounded by the data when the end is known; without a known end the reading
  // stops at the first failure instead.
  const bool bounded = s.remaining() >= 0;
  v.reserve(size_t(bounded ? count : std::min(count, 4096)));
  for (int i = 0; i < count; ++i) {
    v.emplace_back();
    s >> v.back();
    if (!bounded && !s.ok()) break;
  }
  return s;
}

template <class T, class C, class A>
IStream& operator>>(IStream& s, std::set<T, C, A>& v) {
  v.clear();
  int count = 0;
  if (!s.read_int(count) || !s.check_count(count, wire_size_of<T>)) return s;
  for (int i = 0; i < count; ++i) {
    T element{};
    s >> element;
    if (!s.ok()) break;
    v.insert(std::move(element));
  }
  return s;
}

template <class K, class V, class C, class A>
IStream& operator>>(IStream& s, std::map<K, V, C, A>& m) {
  m.clear();
  int count = 0;
  if (!s.read_int(count) || !s.check_count(count, wire_size_of<K> + wire_size_of<V>)) return s;
  for (int i = 0; i < count; ++i) {
    K key{};
    V value{};
    s >> key;
    if (!s.ok()) break;
    s >> value;
    if (!s.ok()) break;
    m[std::move(key)] = std::move(value);
  }
  return s;
}

}  // namespace vorna::io
