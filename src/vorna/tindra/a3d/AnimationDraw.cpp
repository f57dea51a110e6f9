// An animation at run time: moving it to a time, building its chunks and drawing them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>

#include <boost/make_shared.hpp>

#include "lark/LarkAppBase.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "lark/graphics/MemoryImage.h"
#include "vorna/Profiler.h"
#include "vorna/tindra/a3d/Animation.h"

namespace vorna::tindra::a3d {
namespace {

using Lark::TexturedVertex;
using math::Matrix4;
using math::Vector3;
using math::Vector4;

// The largest finite float, so any real start lowers it.
constexpr float kFarStart = 3.4028235e38f;
// The smallest positive normal float; an end at or below it never raises the span.
constexpr float kNearEnd = 1.1754944e-38f;

// Raises end and lowers start with a controller's range when it spans any time.
struct Span {
  float start = kFarStart;
  float end = kNearEnd;

  void take(float s, float e) {
    // Zero-length ranges are ignored: controllers spanning (0, 0), (1, 4) and (2, 6) give start 1
    // and end 6.
    if (e == s) return;
    if (s < start) start = s;
    if (e > end) end = e;
  }
  void take(const g::Controller& c) { take(c.start_time, c.end_time); }
  void take_all(const g::ControlledObjMixin& list) {
    for (const auto& c : list.controllers())
      if (c) take(*c);
  }
  // Only the end is returned; start only tells whether any range was taken. When no end rose above
  // the smallest float, the result is 0.
  float result() const { return start == kFarStart || end == kNearEnd ? 0 : end; }
};

// The row (u, v, 1, 1) times the matrix.
void map_uv(float u, float v, const Matrix4& m, float& out_u, float& out_v) {
  // Both the third and fourth rows are added because the row is (u, v, 1, 1); a matrix whose only
  // change is a translation in row 3 moves (u, v) by that translation.
  out_u = u * m(0, 0) + v * m(1, 0) + m(2, 0) + m(3, 0);
  out_v = u * m(0, 1) + v * m(1, 1) + m(2, 1) + m(3, 1);
}

bool second_map_used(const Material& material) {
  // The second coordinate set is mapped only when map2 has a name or frames.
  return !material.map2().name().empty() || !material.map2().frames().empty();
}

bool drawn(const Object& object) {
  // These are the same three tests set_time uses to skip the later updates of an object.
  return object.material.map1().image() && object.material.alpha() > 0 && object.visibility > 0;
}

// The world matrix of an object at its last update.
Matrix4 world_of(const Object& object) {
  if (object.uses_discrete_transformation)
    return math::multiply(object.discrete_transformation.matrix, object.transformation.matrix);
  return object.transformation.matrix;
}

// The quarter turn about x and the pivot that stand a sprite quad up.
Matrix4 sprite_local(const Object& object) {
  // A quarter turn (pi/2 radians) about x, taken about the object's pivot.
  return math::rotated(math::rotation_from_vector(Vector3<float>(1.5707964f, 0, 0)),
                       object.transformation.pivot);
}

TexturedVertex vertex_of(const MeshVertex& v) {
  // Both texture coordinate sets start from the mesh's single pair, and rhw is 1.
  return TexturedVertex{v.x, v.y, v.z, 1.0f, v.u, v.v, v.u, v.v, v.colour};
}

// The untransformed triangle vertices of an object by its render mode (texture coordinates as
// stored); nothing for a mode without geometry.
void source_vertices(const Object& object, std::vector<TexturedVertex>& out) {
  out.clear();
  switch (object.render_mode) {
    case Object::kDrawMesh: {
      if (object.mesh.indices().empty()) return;
      ProfileScope scope("a3d::Animation::render.create_static_mesh_chunks");
      const VertexList& vertices = object.mesh.vertices();
      out.reserve(object.mesh.indices().size());
      // Indices past the end of the vertex list are skipped.
      for (uint16_t i : object.mesh.indices())
        if (i < vertices.size()) out.push_back(vertex_of(vertices[i]));
      return;
    }
    case Object::kDrawMorph: {
      if (object.morph.indices().empty()) return;
      ProfileScope scope("a3d::Animation::render.create_morph_mesh_chunks");
      VertexList blended;
      // A morph is blended at its own morph time, which set_time advanced through morph.update.
      object.morph.blend(object.morph.morph_time(), blended);
      out.reserve(blended.size());
      for (const MeshVertex& v : blended) out.push_back(vertex_of(v));
      return;
    }
    case Object::kDrawQuad: {
      const Map& map = object.material.map1();
      const int frame = map.current_frame();
      // A map without frames has nothing to show as a sprite.
      if (frame < 0 || size_t(frame) >= map.frames().size()) return;
      const MapFrame& f = map.frames()[size_t(frame)];
      float x0, y0, x1, y1;
      float tu0 = 0, tv0 = 0, tu1 = 1, tv1 = 1;
      // Frames that carry a full size are placed by their offset within that size. Example: offset
      // (10, 0), full size (40, 20) and a 30 by 20 source rect give x from -10 to 20 and y from
      // -10 to 10, textured with the frame's texture rect.
      if (f.full_size[0] != 0 || f.full_size[1] != 0) {
        x0 = float(f.offset[0]) - float(f.full_size[0]) * 0.5f;
        y0 = float(f.offset[1]) - float(f.full_size[1]) * 0.5f;
        x1 = x0 + float(f.source_rect[2] - f.source_rect[0]);
        y1 = y0 + float(f.source_rect[3] - f.source_rect[1]);
        tu0 = f.texture_rect[0];
        tv0 = f.texture_rect[1];
        tu1 = f.texture_rect[2];
        tv1 = f.texture_rect[3];
      } else {
        // Otherwise the quad takes the frame image's own size, centred on the origin; without an
        // image it collapses to a point.
        float w = 0, h = 0;
        if (size_t(frame) < map.frame_images().size() && map.frame_images()[size_t(frame)]) {
          w = float(map.frame_images()[size_t(frame)]->GetWidth());
          h = float(map.frame_images()[size_t(frame)]->GetHeight());
        }
        x0 = -w * 0.5f;
        y0 = -h * 0.5f;
        x1 = x0 + w;
        y1 = y0 + h;
      }
      const auto corner = [](float x, float y, float u, float v) {
        // y is negated on every corner, and the vertex colour is 0.
        return TexturedVertex{x, -y, 0, 1.0f, u, v, u, v, 0};
      };
      // Two triangles: (top-left, top-right, bottom-left) and (bottom-right, bottom-left,
      // top-right).
      out = {corner(x0, y0, tu0, tv0), corner(x1, y0, tu1, tv0), corner(x0, y1, tu0, tv1),
             corner(x1, y1, tu1, tv1), corner(x0, y1, tu0, tv1), corner(x1, y0, tu1, tv0)};
      return;
    }
    default: return;
  }
}

// The reference point of an object's depth before its world matrix.
Vector3<float> depth_reference(const Object& object) {
  if (object.render_mode == Object::kDrawMesh) return object.mesh.centre();
  // Quads and modes without geometry take the origin.
  if (object.render_mode != Object::kDrawMorph) return Vector3<float>();
  const MeshMorph& morph = object.morph;
  const auto around = morph.track().keys_around(morph.morph_time());
  const auto centre = [&morph](int k) {
    return k >= 0 && size_t(k) < morph.centres().size() ? morph.centres()[size_t(k)]
                                                        : Vector3<float>();
  };
  // With no key at or before the morph time the origin is used; with no key after it, the lower
  // key's centre is used unblended.
  if (!around.lower) return Vector3<float>();
  if (!around.upper) return centre(around.lower->value);
  // Example: keys at times 0 and 2 with a morph time of 0.5 give f = 0.25, a quarter of the way to
  // the upper key's centre. A key value outside the centres list gives the origin for that end.
  const float f =
      (morph.morph_time() - around.lower->time) / (around.upper->time - around.lower->time);
  return g::blend(centre(around.lower->value), centre(around.upper->value), f);
}

// Larger keys first, empty slots last; a key that is not a number counts as nearest. Stable
// sorting keeps chunks with equal keys in object order.
template <class Chunk>
void sort_far_first(std::vector<boost::shared_ptr<Chunk>>& chunks) {
  // A NaN key becomes minus infinity, so it sorts after every number.
  const auto key = [](const Chunk& c) { return std::isnan(c.depth) ? -INFINITY : c.depth; };
  std::stable_sort(chunks.begin(), chunks.end(),
                   [&key](const boost::shared_ptr<Chunk>& a, const boost::shared_ptr<Chunk>& b) {
                     // Empty slots go after every chunk, whichever side of the comparison they are
                     // on.
                     if (!a) return false;
                     if (!b) return true;
                     return key(*a) > key(*b);
                   });
}

// Batching needs both texture sides to be powers of two: 256 passes, while 0 and 300 do not.
bool power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

// A missing application object counts as software drawing.
bool hardware_drawing() { return Lark::gAppBase && Lark::gAppBase->IsHardwareDrawing(); }

// The state a chunk draws with.
struct ChunkState {
  // These values are only compared after chunk_state has filled them, because a batch is extended
  // only when it already holds triangles.
  Lark::Color colour{-1, -1, -1, -1};
  int mode = -1;
  Lark::Image* texture = nullptr;
  Lark::Image* texture2 = nullptr;
  bool two_sided = false;
  bool wrap[4] = {false, false, false, false};

  bool same_draw(const ChunkState& o) const {
    // Wrap flags are not part of the comparison, so chunks that differ only in wrapping join one
    // batch, which draws with the last chunk's flags.
    return colour.mRed == o.colour.mRed && colour.mGreen == o.colour.mGreen &&
           colour.mBlue == o.colour.mBlue && colour.mAlpha == o.colour.mAlpha && mode == o.mode &&
           two_sided == o.two_sided && texture2 == o.texture2 && texture == o.texture;
  }
};

// The state of a chunk of the given alpha and material; false when it is not drawn.
bool chunk_state(const Material& material, float chunk_alpha, const Lark::Color& colour,
                 int mode_override, int filter, ChunkState& out) {
  // The filter is tested against the material's own mode, even when an override is given.
  if (filter != -1 && filter != material.draw_mode()) return false;
  // Example: a tint alpha of 255 and a chunk alpha of 0.5 give 127; a tint alpha or chunk alpha of
  // 0 drops the chunk.
  const int alpha = truncate_to_int(float(colour.mAlpha) * float(chunk_alpha * 255.0f) / 255.0f);
  if (alpha <= 0 || !material.map1().image()) return false;
  const Lark::Color& m = material.colour();
  // Each channel is material times tint over 255 in integers: 200 and 128 give 100.
  out.colour = Lark::Color(m.mRed * colour.mRed / 255, m.mGreen * colour.mGreen / 255,
                           m.mBlue * colour.mBlue / 255, alpha);
  out.mode = mode_override != -1 ? mode_override : material.draw_mode();
  out.texture = material.map1().image().get();
  out.texture2 = material.map2().image().get();
  out.two_sided = material.two_sided();
  out.wrap[0] = material.map1().wrap_u();
  out.wrap[1] = material.map1().wrap_v();
  out.wrap[2] = material.map2().wrap_u();
  out.wrap[3] = material.map2().wrap_v();
  return true;
}

void apply_state(Lark::Graphics& g, const ChunkState& s) {
  g.SetColor(s.colour);
  g.SetDrawMode(s.mode);
  g.SetTwoSided(s.two_sided);
  g.SetWrapU(s.wrap[0]);
  g.SetWrapV(s.wrap[1]);
  g.SetWrapU2(s.wrap[2]);
  g.SetWrapV2(s.wrap[3]);
  g.SetSecondTexture(s.texture2);
}

// The context state a draw changes and gives back.
class SavedState {
 public:
  // Captures everything a draw sets except the colour, which the caller sees changed afterwards.
  explicit SavedState(Lark::Graphics& g)
      : g_(g),
        mode_(g.GetDrawMode()),
        tint_(g.GetTintImages()),
        two_sided_(g.GetTwoSided()),
        wrap_{g.GetWrapU(), g.GetWrapV(), g.GetWrapU2(), g.GetWrapV2()},
        fog_(g.GetFogEnabled()),
        fog_density_(g.mFogDensity),
        fog_colour_(g.GetFogColor()) {}
  ~SavedState() {
    g_.SetTwoSided(two_sided_);
    g_.SetWrapU(wrap_[0]);
    g_.SetWrapV(wrap_[1]);
    g_.SetWrapU2(wrap_[2]);
    g_.SetWrapV2(wrap_[3]);
    g_.SetFogEnabled(fog_);
    g_.SetFogDensity(fog_density_);
    g_.SetFogColor(fog_colour_);
    g_.SetTintImages(tint_);
    g_.SetDrawMode(mode_);
    // The second texture is cleared rather than restored, so none is left bound.
    g_.SetSecondTexture(nullptr);
  }
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;

 private:
  Lark::Graphics& g_;
  int mode_;
  bool tint_;
  bool two_sided_;
  bool wrap_[4];
  bool fog_;
  float fog_density_;
  Lark::Color fog_colour_;
};

void set_fog(Lark::Graphics& g, const Fog& fog) {
  g.SetFogEnabled(fog.enabled);
  g.SetFogDensity(fog.density);
  g.SetFogColor(fog.colour);
}

// The batch buffer of the processor path: allocated once, holding nothing between draws.
TexturedVertex* batch_buffer() {
  // 5000 triangles times 3 gives 15000 vertices, made on the first call and reused by every
  // render_t.
  static const std::unique_ptr<TexturedVertex[]> buffer(
      new TexturedVertex[size_t(Animation::kMaxBatchTriangles) * 3]);
  return buffer.get();
}

// Guards the factory and the shared target for get_pixel, set_hit_test_target_factory and
// release_hit_test_target.
std::mutex hit_test_mutex;
HitTestTargetFactory hit_test_factory;
Lark::Image* hit_test_target = nullptr;

}  // namespace

void Animation::add_object(const boost::shared_ptr<Object>& object) { objects.push_back(object); }

void Animation::objects_changed() {
  time = -1;
  chunk_time = -1;
  chunk_time_ut = -1;
}

void Animation::set_time(float t) {
  ProfileScope scope("a3d::Animation::set_time");
  // Exact float compare: a repeated time skips every update, and objects_changed sets -1 to force
  // them.
  if (t == time) return;
  for (const auto& object : objects) {
    object->update(t);
    // Invisible objects keep their material, transformation and morph at the old time; their own
    // update still runs, so they can become visible again.
    if (object->visibility <= 0) continue;
    object->material.update(t);
    if (object->material.alpha() <= 0 || !object->material.map1().image()) continue;
    object->transformation.update(t);
    if (object->uses_discrete_transformation) object->discrete_transformation.update(t);
    object->morph.update(t);
  }
  if (camera_switch) {
    // An empty switch means no camera. With keys, the camera is looked up only when the key's name
    // changes, and a name missing from cameras gives no camera.
    if (camera_switch->key_count() == 0) {
      current_camera = nullptr;
    } else {
      const std::string name = camera_switch->value(t);
      if (name != last_camera_name) {
        const auto found = cameras.find(name);
        current_camera = found != cameras.end() ? found->second.get() : nullptr;
        last_camera_name = name;
      }
    }
  }
  // Runs on every call, whether the camera came from the switch on this call or on an earlier one.
  if (current_camera) current_camera->update(t);
  // Fog that is switched off keeps its old time.
  if (fog.enabled) fog.update(t);
  time = t;
}

float Animation::play_time() const {
  ProfileScope scope("Animation::play_time()");
  Span span;
  for (const auto& object : objects) {
    span.take(object->transformation);
    if (object->uses_discrete_transformation) span.take(object->discrete_transformation);
    span.take_all(object->material);
    span.take_all(object->material.map1());
    span.take_all(object->material.map2());
    span.take_all(*object);
    span.take_all(object->morph);
  }
  span.take_all(fog);
  // Nodes widen the span even though set_time never moves them.
  for (const auto& [name, node] : nodes) span.take(node);
  if (camera_switch && camera_switch->key_count() > 0) {
    span.take(camera_switch->start_time(), camera_switch->end_time());
    // Only the camera of the last switch key adds its transformation and controllers.
    const auto found = cameras.find(std::prev(camera_switch->keys().end())->value);
    if (found != cameras.end() && found->second) {
      span.take(found->second->transformation);
      span.take_all(*found->second);
    }
  }
  return span.result();
}

bool Animation::set_texture(const std::string& name, const ImagePtr& image) {
  ProfileScope scope("Animation::set_texture()");
  bool taken = false;
  for (const auto& object : objects)
    if (object->material.set_texture(name, image)) taken = true;
  return taken;
}

void Animation::get_render_chunks(float t) {
  ProfileScope scope("a3d::Animation::get_render_chunks");
  // The chunks are rebuilt only when t differs from the time of the last build.
  if (t == chunk_time) return;
  set_time(t);
  chunk_time = t;
  chunks.clear();
  chunks.reserve(objects.size());

  Matrix4 camera_matrix;
  if (current_camera) {
    camera_matrix = current_camera->view;
    // Camera path: the view with its x and z columns negated, then the projection, then a viewport
    // mapping from the camera's rectangle (left, top, right, bottom) with depths 0 to 1.
    camera_matrix.scale_columns(-1, 1, -1, 1);
    camera_matrix.post_multiply(current_camera->projection);
    const float* r = current_camera->viewport;
    camera_matrix.post_multiply(math::viewport_matrix(r[0], r[1], r[2] - r[0], r[3] - r[1], 0, 1));
  }

  std::vector<TexturedVertex> source;
  std::vector<Vector4> projected;
  // A slot cleared by a dropped chunk is taken by the next one.
  bool reuse_last = false;
  for (const auto& object : objects) {
    if (!drawn(*object)) continue;
    auto chunk = boost::make_shared<RenderChunk>();
    if (reuse_last)
      chunks.back() = chunk;
    else
      chunks.push_back(chunk);
    reuse_last = false;
    const Material& material = object->material;
    chunk->material = &material;
    chunk->alpha = material.alpha() * object->visibility;

    Matrix4 m = world_of(*object);
    if (current_camera)
      m.post_multiply(camera_matrix);
    else
      m.scale_columns(1, -1, -1, 1);
    // For sprites, the quarter turn about the pivot comes before the world and camera matrices.
    if (object->render_mode == Object::kDrawQuad) m = math::multiply(sprite_local(*object), m);

    source_vertices(*object, source);
    const Matrix4& tm1 = material.map1().texture_matrix();
    const Matrix4& tm2 = material.map2().texture_matrix();
    const bool second = second_map_used(material);
    projected.resize(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
      TexturedVertex& v = source[i];
      Vector4& p = projected[i];
      p = Vector4(v.x, v.y, v.z, 1);
      p.transform(m);
      float candidate;
      if (current_camera) {
        // Perspective divide. rhw takes -1/w because points in front of the eye have negative w
        // here, and the depth candidate -w grows with distance.
        const float s = 1.0f / p.w;
        // The half pixel moves vertices onto pixel centres, as in transformed_quad.
        v.x = p.x * s - 0.5f;
        v.y = p.y * s - 0.5f;
        v.z = p.z * s;
        v.rhw = -s;
        candidate = -p.w;
      } else {
        v.x = p.x - 0.5f;
        v.y = p.y - 0.5f;
        v.z = p.z;
        v.rhw = 1.0f;
        // Without a camera, depth is -z after the flip.
        candidate = -p.z;
      }
      // A chunk's depth is that of its farthest vertex; it starts at -1000000, so any vertex
      // raises it.
      if (candidate > chunk->depth) chunk->depth = candidate;
      // The first coordinate set always goes through map1's matrix; the second only when map2 is
      // in use, and otherwise it keeps the mesh coordinates.
      const float u = v.u, w = v.v;
      map_uv(u, w, tm1, v.u, v.v);
      if (second) map_uv(v.u2, v.v2, tm2, v.u2, v.v2);
    }
    if (!current_camera) {
      chunk->vertices = source;
    } else {
      // A triangle reaching the eye plane has no place on the screen.
      chunk->vertices.reserve(source.size());
      for (size_t i = 0; i + 2 < source.size(); i += 3) {
        // Triangles are kept or dropped whole, three vertices at a time; a vertex with w at or
        // above 0 drops its triangle.
        if (projected[i].w >= 0 || projected[i + 1].w >= 0 || projected[i + 2].w >= 0) continue;
        chunk->vertices.insert(chunk->vertices.end(), source.begin() + long(i),
                               source.begin() + long(i) + 3);
      }
      // A chunk with no vertex in front of the eye (every w above 0) is emptied. Its slot goes to
      // the next drawn object, or stays empty when none follows; sorting and drawing both skip
      // empty slots.
      if (chunk->depth < 0) {
        chunks.back().reset();
        reuse_last = true;
      }
    }
  }
  // Far first, so nearer chunks paint over farther ones.
  sort_far_first(chunks);
}

void Animation::get_render_chunks_ut(float t, const Matrix4& view) {
  ProfileScope scope("a3d::Animation::get_render_chunks_ut");
  // The cache is keyed on both t and view, so a moving camera rebuilds the chunks at the same
  // time.
  if (t == chunk_time_ut && view == chunk_view) return;
  chunk_view = view;
  set_time(t);
  chunk_time_ut = t;
  chunks_ut.clear();
  chunks_ut.reserve(objects.size());
  std::vector<TexturedVertex> source;
  for (const auto& object : objects) {
    if (!drawn(*object)) continue;
    auto chunk = boost::make_shared<RenderChunkUT>();
    // Unlike the screen-space build, every drawn object gets a chunk and no triangle is dropped.
    chunks_ut.push_back(chunk);
    const Material& material = object->material;
    chunk->material = &material;
    chunk->alpha = material.alpha() * object->visibility;
    chunk->object = object.get();
    // The chunk keeps pointers to the maps' matrices, so they are read at draw time.
    chunk->texture_matrix = &material.map1().texture_matrix();
    chunk->texture_matrix2 = &material.map2().texture_matrix();
    chunk->world = world_of(*object);
    if (object->render_mode == Object::kDrawQuad)
      chunk->world = math::multiply(sprite_local(*object), chunk->world);
    // Vertices stay in object space with their stored texture coordinates; the world and texture
    // matrices go to the device.
    source_vertices(*object, chunk->vertices);

    Vector4 p(depth_reference(*object));
    // An object on a named node takes its depth from the node's origin at its local time, through
    // the node's pivot and matrix; any other object takes it from its reference point through its
    // world matrix.
    const auto node = nodes.find(object->node_name);
    if (!object->node_name.empty() && node != nodes.end()) {
      g::TransformationController& n = node->second;
      p = Vector4(0, 0, 0, 1);
      p.transform(math::multiply(n.pivot, n.matrix_at(n.local_time(t))));
    } else {
      p.transform(chunk->world);
    }
    p.transform(chunk_view);
    // Depth is view-space z plus the object's bias, so a bias of 10 sorts the object as if its z
    // were 10 larger.
    chunk->depth = float(object->depth_bias) + p.z;
  }
}

void Animation::render_t(Lark::Graphics& g, const Matrix4& transform, float t,
                         const Lark::Color& colour, int mode_override, int filter) {
  ProfileScope scope("a3d::Animation::render_t");
  SavedState saved(g);
  // Tinting stays on for the whole draw; SavedState puts back the old setting.
  g.SetTintImages(true);
  get_render_chunks(t);
  set_fog(g, fog);

  const float dest_w = float(g.GetDestImage()->GetWidth());
  const float dest_h = float(g.GetDestImage()->GetHeight());
  TexturedVertex* buffer = batch_buffer();
  ChunkState batch;
  int batch_triangles = 0;
  // Screen bounds of the current batch in destination pixels, including the context's translation;
  // they are reset with each new batch.
  float min_x = 1000000, min_y = 1000000, max_x = -1000000, max_y = -1000000;

  const auto flush = [&] {
    // A batch lying wholly left of or above 0, or right of or below the destination's size, is not
    // drawn but is still emptied.
    if (max_x >= 0 && max_y >= 0 && min_x <= dest_w && min_y <= dest_h) {
      ProfileScope draw("a3d::Animation::render.DrawTrianglesTex");
      apply_state(g, batch);
      g.DrawTrianglesTex(batch.texture, buffer, batch_triangles);
      g.SetSecondTexture(nullptr);
    }
    batch_triangles = 0;
  };

  for (const auto& chunk : chunks) {
    if (!chunk) continue;
    const int triangles = int(chunk->vertices.size() / 3);
    // A chunk of more than 5000 triangles does not fit the buffer and is not drawn.
    if (triangles > kMaxBatchTriangles) continue;
    ChunkState state;
    if (!chunk_state(*chunk->material, chunk->alpha, colour, mode_override, filter, state))
      continue;
    // Joining needs a non-empty batch with a power-of-two texture, the same draw state, at most
    // 1000 triangles so far and room in the buffer. Example: 800 triangles plus a 300-triangle
    // chunk join into 1100, and the next chunk then starts a new batch.
    const bool extend =
        batch_triangles > 0 && batch.texture && power_of_two(batch.texture->GetWidth()) &&
        power_of_two(batch.texture->GetHeight()) && batch.same_draw(state) &&
        batch_triangles <= 1000 && batch_triangles + triangles <= kMaxBatchTriangles;
    if (!extend) {
      if (batch_triangles > 0) flush();
      min_x = min_y = 1000000;
      max_x = max_y = -1000000;
    }
    // The batch takes the new chunk's state, its wrap flags included.
    batch = state;
    ProfileScope copy("a3d::Animation::render.copy_triangles");
    TexturedVertex* out = buffer + size_t(batch_triangles) * 3;
    for (const TexturedVertex& v : chunk->vertices) {
      // Only x and y go through the transform, with z taken as 0; the chunk's z, rhw and texture
      // coordinates are copied unchanged.
      Vector4 p(v.x, v.y, 0, 1);
      p.transform(transform);
      *out = v;
      out->x = p.x;
      out->y = p.y;
      ++out;
      const float sx = p.x + g.mTransX, sy = p.y + g.mTransY;
      if (sx < min_x) min_x = sx;
      if (sy < min_y) min_y = sy;
      if (sx > max_x) max_x = sx;
      if (sy > max_y) max_y = sy;
    }
    batch_triangles += triangles;
  }
  if (batch_triangles > 0) flush();
}

void Animation::render_ut(Lark::Graphics& g, const Matrix4& transform, float t,
                          const Lark::Color& colour, int mode_override, int filter) {
  ProfileScope scope("a3d::Animation::render_ut");
  // The software display has no device, so the processor path draws instead.
  if (!hardware_drawing()) {
    render_t(g, transform, t, colour, mode_override, filter);
    return;
  }
  SavedState saved(g);
  g.SetTintImages(true);
  // The camera's view is the cache key, so the chunks are rebuilt when the camera moves.
  const Matrix4 v0 = current_camera ? current_camera->view : Matrix4();
  get_render_chunks_ut(t, v0);
  // Sorted on every draw, because get_render_chunks_ut leaves the chunks in object order.
  sort_far_first(chunks_ut);

  Matrix4 q = transform;
  Matrix4 view;
  if (current_camera) {
    view = current_camera->view;
    g.SetProjectionMatrix(current_camera->projection);
  } else {
    // The camera of a 1024 by 768 design screen.
    q = math::translated(Vector3<float>(-0.5f, -0.5f, 0), q);
    const Matrix4 a = math::make_scaling(Vector4(1, -1, 1, 1));
    // Looks from z = -10000 at (512, -384), the centre of a 1024 by 768 screen, with y flipped;
    // the projection is orthographic over 1024 by 768, with depths from 0 to 1000000.
    view = math::multiply(a, math::look_at(Vector3<float>(512, -384, -10000),
                                           Vector3<float>(512, -384, 0), Vector3<float>(0, 1, 0)));
    g.SetProjectionMatrix(math::orthographic(0, 1000000, 1024, 768));
    q = math::multiply(a, q);
  }
  // The caller's transform is folded into the view matrix, so it applies after each chunk's world
  // matrix.
  g.SetViewMatrix(math::multiply(q, view));
  set_fog(g, fog);

  // Mode, two-sidedness and wrapping are put back after each chunk, so no chunk's state carries
  // over to the next; the colour is not put back.
  const int saved_mode = g.GetDrawMode();
  const bool saved_two_sided = g.GetTwoSided();
  const bool saved_wrap[4] = {g.GetWrapU(), g.GetWrapV(), g.GetWrapU2(), g.GetWrapV2()};
  for (const auto& chunk : chunks_ut) {
    if (!chunk) continue;
    ChunkState state;
    if (!chunk_state(*chunk->material, chunk->alpha, colour, mode_override, filter, state))
      continue;
    apply_state(g, state);
    g.SetWorldMatrix(chunk->world);
    g.SetTextureMatrix(*chunk->texture_matrix);
    g.SetTextureMatrix2(*chunk->texture_matrix2);
    {
      ProfileScope draw("a3d::Animation::render.DrawTrianglesTex");
      g.DrawTrianglesTex3D(state.texture, chunk->vertices, int(chunk->vertices.size() / 3));
    }
    g.SetDrawMode(saved_mode);
    g.SetSecondTexture(nullptr);
    g.SetTwoSided(saved_two_sided);
    g.SetWrapU(saved_wrap[0]);
    g.SetWrapV(saved_wrap[1]);
    g.SetWrapU2(saved_wrap[2]);
    g.SetWrapV2(saved_wrap[3]);
  }
}

void Animation::render(Lark::Graphics& g, const Matrix4& transform, float t,
                       const Lark::Color& colour, int mode_override, int filter) {
  ProfileScope scope("a3d::Animation::render");
  // A non-zero render path from the file chooses the device path.
  if (render_path)
    render_ut(g, transform, t, colour, mode_override, filter);
  else
    render_t(g, transform, t, colour, mode_override, filter);
}

namespace {

Matrix4 placement(float x, float y, float scale) {
  // Scales about the origin first, then moves to (x, y).
  Matrix4 m = math::make_scaling(Vector4(scale, scale, scale, 1));
  m.translate(Vector3<float>(x, y, 0));
  return m;
}

}  // namespace

void Animation::render_at(Lark::Graphics& g, float x, float y, float t, float scale,
                          const Lark::Color& colour, int mode_override) {
  render(g, placement(x, y, scale), t, colour, mode_override, -1);
}

math::BoundsF Animation::dimensions(float t) {
  ProfileScope scope("a3d::Animation::dimensions");
  get_render_chunks(t);
  // No slots at all gives all zeros.
  if (chunks.empty()) return math::BoundsF();
  // When every slot is empty these starting values stay, with right below left.
  math::BoundsF r(9999999, 9999999, -999999, -999999);
  for (const auto& chunk : chunks) {
    if (!chunk) continue;
    for (const TexturedVertex& v : chunk->vertices) {
      if (v.x < r.left) r.left = v.x;
      if (v.y < r.top) r.top = v.y;
      if (v.x > r.right) r.right = v.x;
      if (v.y > r.bottom) r.bottom = v.y;
    }
  }
  return r;
}

uint32_t Animation::get_pixel(float x, float y, float t, bool software, float scale) {
  ProfileScope scope("a3d::Animation::get_pixel()");
  const math::BoundsF r = dimensions(t);
  // Left and top are inclusive, right and bottom exclusive; inverted bounds reject every point.
  if (!(r.right >= r.left && r.bottom >= r.top && r.left <= x && x < r.right && r.top <= y &&
        y < r.bottom))
    return 0;
  const Lark::Color white(255, 255, 255, 255);
  if (!software) {
    std::lock_guard<std::mutex> lock(hit_test_mutex);
    // The target is made once at 2 by 2. A factory that returns null sends this call to software
    // and is asked again on the next call.
    if (!hit_test_target && hit_test_factory) {
      hit_test_target = hit_test_factory();
      if (hit_test_target) hit_test_target->Create(2, 2);
    }
    if (hit_test_target) {
      ProfileScope global("Animation::get_pixel() [global]");
      // The lock is held through the draw, so concurrent tests take turns with the one target.
      Lark::Graphics g(hit_test_target);
      g.begin_draw();
      // Drawing at (-x, -y) brings the tested point to pixel (0, 0).
      render_at(g, -x, -y, t, scale, white);
      g.end_draw();
      return uint32_t(hit_test_target->get_pixel(0, 0).ToInt());
    }
  }
  // The processor path draws on memory images whatever path the file asks for, so the test
  // sees the same geometry that dimensions measured.
  Lark::MemoryImage image;
  image.Create(2, 2);
  // The first pixel is cleared, so a point where nothing is drawn reads 0.
  image.GetBits()[0] = 0;
  Lark::Graphics g(&image);
  render_t(g, placement(-x, -y, scale), t, white, -1, -1);
  return image.GetBits()[0];
}

void set_hit_test_target_factory(HitTestTargetFactory factory) {
  std::lock_guard<std::mutex> lock(hit_test_mutex);
  hit_test_factory = std::move(factory);
}

void release_hit_test_target() {
  std::lock_guard<std::mutex> lock(hit_test_mutex);
  // After release, the next hardware test asks the factory for a new target.
  delete hit_test_target;
  hit_test_target = nullptr;
}

}  // namespace vorna::tindra::a3d
