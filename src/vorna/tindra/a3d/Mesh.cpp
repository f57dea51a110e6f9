/*
 * Reads and writes meshes and morphs in their versioned records and blends morph key meshes into
 * drawable vertex lists. Each vertex record is 28 bytes: the first 4 are skipped on read and
 * written as int 0, and the rest go straight into MeshVertex. Indices are uint16, stored as int32
 * in older versions. After any read or set, every index is checked against the vertex count; a
 * failing mesh or morph has its indices cleared and a log line written, so blend and drawing see
 * no indices rather than an out-of-range one.
 */
#include "vorna/tindra/a3d/Mesh.h"

#include <cmath>
#include <cstring>
#include <ostream>
#include <utility>

#include "vorna/stream_operators.h"
#include "vorna/tindra/a3d/Log.h"

namespace vorna::tindra::a3d {
namespace {

// A leading 4-byte int, then the vertex bytes.
constexpr int kVertexRecordSize = 28;

// The element count of a vector record, with its -2 form; 0 when it cannot be read, and the
// stream failed when the data cannot hold that many elements of `unit` bytes.
int read_count(io::IStream& in, int unit) {
  int count = 0;
  if (!in.read_int(count)) return 0;
  // A count of −2 is a marker; the real count follows it.
  if (count == -2 && !in.read_int(count)) return 0;
  // Rejecting negative counts and counts the remaining data cannot hold keeps reserve and resize
  // below from sizing for bad data.
  if (!in.check_count(count, unit) || count < 0) return 0;
  return count;
}

void read_vertices(io::IStream& in, VertexList& out) {
  out.clear();
  const int count = read_count(in, kVertexRecordSize);
  out.reserve(size_t(count));
  unsigned char record[kVertexRecordSize];
  for (int i = 0; i < count; ++i) {
    // A short read stops here and keeps the vertices read so far.
    if (!in.read_raw(record, kVertexRecordSize)) return;
    MeshVertex& v = out.emplace_back();
    // Skips the record's leading int.
    std::memcpy(&v, record + 4, sizeof(MeshVertex));
  }
}

void write_vertices(io::OStream& out, const VertexList& vertices) {
  if (!out.write_int(int(vertices.size()))) return;
  for (const MeshVertex& v : vertices) {
    // The leading int is written as 0, mirroring the 4 bytes read skips.
    out << 0;
    if (!out.write_raw(&v, int(sizeof(v)))) return;
  }
}

// uint16 indices, or int32 ones of which the low 16 bits count.
void read_indices(io::IStream& in, IndexList& out, bool wide) {
  out.clear();
  const int unit = wide ? 4 : 2;
  const int count = read_count(in, unit);
  out.resize(size_t(count));
  for (int i = 0; i < count; ++i) {
    if (wide) {
      int value = 0;
      if (!in.read_int(value)) break;
      // Only the low 16 bits are kept; for example 0x00012345 becomes 0x2345.
      out[size_t(i)] = uint16_t(uint32_t(value) & 0xFFFF);
    } else if (!in.read_raw(&out[size_t(i)], 2)) {
      break;
    }
  }
  // Any read failure empties the whole index list, unlike read_vertices, which keeps a partial
  // list.
  if (!in.ok()) out.clear();
}

void write_indices(io::OStream& out, const IndexList& indices) {
  // Always writes the 2-byte form, with the count as a plain int.
  if (out.write_int(int(indices.size())) && !indices.empty())
    out.write_raw(indices.data(), int(indices.size() * 2));
}

// The middle of the bounding box of the positions; unchanged for no vertices.
void bounding_middle(const VertexList& vertices, math::Vector3<float>& centre) {
  if (vertices.empty()) return;
  // lo and hi start at the first vertex, so the empty case must return earlier.
  math::Vector3<float> lo(vertices[0].x, vertices[0].y, vertices[0].z), hi = lo;
  for (const MeshVertex& v : vertices) {
    lo = math::Vector3<float>(std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z));
    hi = math::Vector3<float>(std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z));
  }
  centre = math::Vector3<float>((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f);
}

bool indices_fit(const IndexList& indices, size_t vertex_count) {
  for (uint16_t i : indices)
    if (i >= vertex_count) return false;
  return true;
}

void refuse(IndexList& indices, const char* what) {
  indices.clear();
  animation_log().line() << what << std::endl;
}

}  // namespace

void Mesh::read(io::IStream& in) {
  int version = 0;
  if (!in.read_int(version)) return;
  // Versions 0 and 1 store int32 indices.
  read_indices(in, indices_, version <= 1);
  read_vertices(in, vertices_);
  // From version 1 the centre is stored; before that it is the bounding-box middle.
  if (version >= 1)
    in >> centre_;
  else
    bounding_middle(vertices_, centre_);
  // Checked only after the vertices are read, since the count is needed.
  if (!indices_fit(indices_, vertices_.size()))
    refuse(indices_, "Mesh refused: an index is beyond its vertices.");
}

bool Mesh::set_vertices(VertexList vertices) {
  // The vertices are kept even when the indices are refused; only the indices are cleared.
  vertices_ = std::move(vertices);
  if (indices_fit(indices_, vertices_.size())) return true;
  refuse(indices_, "Mesh refused: an index is beyond its vertices.");
  return false;
}

bool Mesh::set_indices(IndexList indices) {
  indices_ = std::move(indices);
  // Checked against the current vertices, so set the vertices first when replacing both.
  if (indices_fit(indices_, vertices_.size())) return true;
  refuse(indices_, "Mesh refused: an index is beyond its vertices.");
  return false;
}

void Mesh::write(io::OStream& out) const {
  // Version 2: uint16 indices and a stored centre.
  out << 2;
  write_indices(out, indices_);
  write_vertices(out, vertices_);
  out << centre_;
}

void MeshMorph::read(io::IStream& in) {
  int version = 0;
  // Version 0 or an unreadable version leaves the morph untouched.
  if (!in.read_int(version) || version <= 0) return;
  key_meshes_.clear();
  // Each key needs at least its 4-byte count, which bounds the key count by the data left.
  const int keys = read_count(in, 4);
  key_meshes_.reserve(size_t(keys));
  // Stops adding key meshes once the stream fails.
  for (int i = 0; i < keys && in.ok(); ++i) read_vertices(in, key_meshes_.emplace_back());
  track_.load(in);
  // Versions 1 and 2 store int32 indices.
  read_indices(in, indices_, version <= 2);
  if (version >= 2) {
    in >> centres_;
  } else {
    // Before version 2 each key's centre is computed from its own vertices.
    centres_.assign(key_meshes_.size(), math::Vector3<float>());
    for (size_t i = 0; i < key_meshes_.size(); ++i) bounding_middle(key_meshes_[i], centres_[i]);
  }
  load(in);

  bool fits = true;
  for (const VertexList& key : key_meshes_) fits = fits && indices_fit(indices_, key.size());
  for (const auto& key : track_.keys())
    fits = fits && key.value >= 0 && size_t(key.value) < key_meshes_.size();
  // Refusing clears only the indices, so blend then produces an empty list.
  if (!fits) refuse(indices_, "Morph refused: an index or key is beyond its key meshes.");
}

void MeshMorph::write(io::OStream& out) const {
  // Writes version 3 only: uint16 indices and stored centres.
  out << 3;
  if (!out.write_int(int(key_meshes_.size()))) return;
  for (const VertexList& key : key_meshes_) write_vertices(out, key);
  track_.save(out);
  write_indices(out, indices_);
  out << centres_;
  save(out);
}

MeshVertex blend_vertex(const MeshVertex& p, const MeshVertex& q, float w) {
  MeshVertex r;
  // w 0 gives p and w 1 gives q; for example, x of 2 and 6 at w 0.25 gives 3.
  r.x = (1 - w) * p.x + w * q.x;
  r.y = (1 - w) * p.y + w * q.y;
  r.z = (1 - w) * p.z + w * q.z;
  r.u = (1 - w) * p.u + w * q.u;
  r.v = (1 - w) * p.v + w * q.v;
  const uint32_t d = q.colour - p.colour;
  const long double c = static_cast<long double>(p.colour) +
                        static_cast<long double>(w) * static_cast<long double>(d);
  // Only a finite, representable sum becomes an int; anything else keeps p's colour.
  r.colour = (c >= 0 && c < 18446744073709551616.0L) ? uint32_t(uint64_t(c)) : p.colour;
  return r;
}

void MeshMorph::blend(float m, VertexList& out) const {
  out.clear();
  const Track::Around around = track_.keys_around(m);
  // Without a lower key the output stays empty.
  if (!around.lower) return;
  // Maps a key value to its key mesh, or null when the value is out of range.
  const auto key_mesh = [this](int k) -> const VertexList* {
    return k >= 0 && size_t(k) < key_meshes_.size() ? &key_meshes_[size_t(k)] : nullptr;
  };
  const VertexList* a = key_mesh(around.lower->value);
  if (!a) return;
  // The output has one vertex per index, with no index list of its own.
  out.reserve(indices_.size());
  // Without an upper key the lower key mesh is copied through the indices unblended.
  if (!around.upper) {
    for (uint16_t i : indices_) {
      // An index beyond the key mesh empties the output instead of reading past it.
      if (i >= a->size()) return out.clear();
      out.push_back((*a)[i]);
    }
    return;
  }
  const VertexList* b = key_mesh(around.upper->value);
  if (!b) return;
  // For example, lower key at time 1, upper at 3 and m 1.5 give w 0.25.
  const float w = (m - around.lower->time) / (around.upper->time - around.lower->time);
  for (uint16_t i : indices_) {
    if (i >= a->size() || i >= b->size()) return out.clear();
    out.push_back(blend_vertex((*a)[i], (*b)[i], w));
  }
}

}  // namespace vorna::tindra::a3d
