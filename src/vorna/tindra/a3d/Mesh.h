#pragma once
// Meshes and morph meshes of animated objects.
//
// A mesh is an indexed triangle list with a centre. A morph mesh is a set of key meshes that
// share one index list; its track maps a time to a key mesh, and the morph time (set by its
// morph-time controller) picks the two key meshes to blend.
//
// Records (little-endian; a vector is an int32 count, -2 meaning the count follows, then the
// elements):
//
//     vertex   int32 version (unused), x, y, z, u, v (float32), uint32 colour
//     mesh     int32 version; indices: uint16 (version >= 2) or int32 whose low 16 bits count
//              (below 2); vertices; centre (3 float32, version >= 1; else the middle of the
//              vertices' bounding box)
//     morph    int32 version; nothing more at 0 or below; key meshes (a vector of vertex
//              vectors); the track record in place; indices: uint16 (version >= 3) or int32
//              (1 and 2); centres (version >= 2; else the middle of each key mesh's bounding
//              box); the controller list
//
// Every index must name a vertex of the mesh (of every key mesh for a morph) and every track
// value a key mesh. A record that breaks this is refused when read: its index list is
// emptied, so nothing of it is drawn, and one line goes to "animationA3d".
#include <cstdint>
#include <type_traits>
#include <vector>

#include "vorna/g/Controller.h"
#include "vorna/g/Interpolator.h"
#include "vorna/math/Vector3.h"
#include "vorna/stream.h"

namespace vorna::tindra::a3d {

struct MeshVertex {
  float x = 0, y = 0, z = 0;
  float u = 0, v = 0;
  // Packed as the drawing context's textured vertices hold it.
  uint32_t colour = 0;

  bool operator==(const MeshVertex&) const = default;
};

static_assert(sizeof(MeshVertex) == 24 && std::is_trivially_copyable_v<MeshVertex>);

using VertexList = std::vector<MeshVertex>;
using IndexList = std::vector<uint16_t>;

class Mesh {
 public:
  virtual ~Mesh() = default;

  void read(io::IStream& in);
  // The current record form (version 2).
  void write(io::OStream& out) const;

  const VertexList& vertices() const { return vertices_; }
  const IndexList& indices() const { return indices_; }
  const math::Vector3<float>& centre() const { return centre_; }
  VertexList& vertices() { return vertices_; }
  IndexList& indices() { return indices_; }
  void set_centre(const math::Vector3<float>& c) { centre_ = c; }
  // Set the lists of a mesh built in memory, checked as a read mesh is: when an index names no
  // vertex the index list is emptied and one line goes to the log. False then.
  bool set_vertices(VertexList vertices);
  bool set_indices(IndexList indices);

 private:
  VertexList vertices_;
  IndexList indices_;
  math::Vector3<float> centre_;
};

class MeshMorph : public g::ControlledObj {
 public:
  static constexpr const char* kTypeName = class_names::kMeshMorph;
  using Track = g::LinearInterpolator<g::LinearKey<int>>;

  void read(io::IStream& in);
  // The current record form (version 3).
  void write(io::OStream& out) const;

  void set_morph_time(float t) { morph_time_ = t; }
  float morph_time() const { return morph_time_; }

  // The vertices of the triangles at morph time m, one per index: a key mesh alone before the
  // first key and from the last key on, else the blend of the two keys around m.
  void blend(float m, VertexList& out) const;

  const std::vector<VertexList>& key_meshes() const { return key_meshes_; }
  const Track& track() const { return track_; }
  const IndexList& indices() const { return indices_; }
  const std::vector<math::Vector3<float>>& centres() const { return centres_; }
  std::vector<VertexList>& key_meshes() { return key_meshes_; }
  Track& track() { return track_; }
  IndexList& indices() { return indices_; }
  std::vector<math::Vector3<float>>& centres() { return centres_; }

 private:
  std::vector<VertexList> key_meshes_;
  Track track_;
  IndexList indices_;
  std::vector<math::Vector3<float>> centres_;
  float morph_time_ = 0;
};

// The blend of two vertices at weight w: positions and texture coordinates per component, the
// colour as one unsigned number (p + w · ((q − p) mod 2^32), truncated, low 32 bits).
MeshVertex blend_vertex(const MeshVertex& p, const MeshVertex& q, float w);

}  // namespace vorna::tindra::a3d
