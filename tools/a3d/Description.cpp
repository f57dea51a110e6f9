/*
 * Turns an XML scene description into the player's animation classes and writes them as stream
 * bytes. Reader::parse first builds a tree of Element values, each with its attributes, text,
 * children and starting line. animation() then walks that tree from the top through the object,
 * morph, material, map, transformation and controller builders. These share small attribute
 * readers that throw DescriptionError naming the file, line and element. read_description
 * serializes the built scene and reads it back into a fresh Animation. write_files makes every
 * byte string before writing anything, and writes a sound list only when there are sounds.
 */
#include "Description.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <type_traits>
#include <vector>

#include <boost/make_shared.hpp>

#include "lark/data/XMLParser.h"
#include "platform/File.h"
#include "vorna/Path.h"
#include "vorna/stream.h"
#include "vorna/tindra/a3d/Material.h"
#include "vorna/tindra/a3d/Object.h"

namespace a3d_writer {
namespace {

namespace a3d = vorna::tindra::a3d;
namespace g = vorna::g;
using vorna::Ptr;
using vorna::math::Matrix4;
using vorna::math::Quaternion;
using vorna::math::Vector3;

// One element of the description with the line it starts on.
struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;
  // Kept in document order; parse appends here only while this element is the innermost open one.
  std::vector<Element> children;
  // The parser's line number when the start tag was read; fail puts it into every message about
  // this element.
  int line = 0;
};

// Keeps code points below 0x80 and turns every other character into '?', so a name like "é.png"
// becomes "?.png".
std::string narrow(const std::wstring& w) {
  std::string out;
  for (wchar_t c : w) out += c < 0x80 ? char(c) : '?';
  return out;
}

// Holds only the description's path, which prefixes every error. Every builder is const and reads
// the Element tree that parse returns, so one Reader can parse and then build.
class Reader {
 public:
  explicit Reader(std::string file) : file_(std::move(file)) {}

  // Gives "file:line: <name>: message", the form the tests search for, e.g. "bad.xml:2: <thing>:
  // not expected inside <animation>".
  [[noreturn]] void fail(const Element& e, const std::string& message) const {
    throw DescriptionError(file_ + ":" + std::to_string(e.line) + ": <" + e.name + ">: " + message);
  }

  // Builds the whole tree in one pass over the parser's start, end and text events, then checks
  // that it is exactly one <animation> element.
  Element parse() {
    Lark::XMLParser parser;
    if (!parser.OpenFile(file_)) throw DescriptionError(file_ + ": cannot be opened");
    Element root;
    root.name = "(document)";
    // A stack of pointers to the open elements. Only the innermost element's children vector grows
    // while it is on top, so the pointers to outer elements never go stale from a reallocation.
    std::vector<Element*> open{&root};
    Lark::XMLElement e;
    while (parser.NextElement(&e)) {
      if (e.mKind == Lark::XMLElement::KIND_START) {
        Element child;
        child.name = narrow(e.mValue);
        child.line = parser.LineNumber();
        for (const auto& [k, v] : e.mAttributes) child.attributes[narrow(k)] = narrow(v);
        open.back()->children.push_back(std::move(child));
        // The new child becomes the innermost open element until its end tag pops it.
        open.push_back(&open.back()->children.back());
      } else if (e.mKind == Lark::XMLElement::KIND_END) {
        // The synthetic root is never popped, so a stray end tag cannot empty the stack.
        if (open.size() > 1) open.pop_back();
      } else if (e.mKind == Lark::XMLElement::KIND_TEXT) {
        // Text pieces of one element are joined, including whitespace between child tags, which
        // numbers skips later.
        open.back()->text += narrow(e.mValue);
      }
    }
    // The parser's own error comes first with the parser's line. An unclosed tag is reported this
    // way, as the tests expect.
    if (parser.Failed())
      throw DescriptionError(file_ + ":" + std::to_string(parser.LineNumber()) + ": " +
                             narrow(parser.ErrorText()));
    if (open.size() != 1) fail(*open.back(), "not closed");
    // Rejects an empty document, several top-level elements, or a top element with any other name.
    if (root.children.size() != 1 || root.children[0].name != "animation")
      throw DescriptionError(file_ + ": the description must be one <animation> element");
    // The rest of the root is dropped; only the animation subtree is returned.
    return std::move(root.children[0]);
  }

  // Numbers of an attribute (or of the text when the name is empty).
  std::vector<float> numbers(const Element& e, const std::string& name, size_t count,
                             bool any_count = false) const {
    // Without an attribute name, the element's text is read, as for <triangles>.
    const std::string* text = &e.text;
    if (!name.empty()) {
      const auto it = e.attributes.find(name);
      if (it == e.attributes.end()) fail(e, "missing attribute \"" + name + "\"");
      text = &it->second;
    }
    std::vector<float> out;
    const char* p = text->c_str();
    // Numbers may be separated by spaces, tabs, line breaks or commas, so "1, 2,3" gives three
    // values.
    for (;;) {
      while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == ',') ++p;
      if (!*p) break;
      char* end = nullptr;
      errno = 0;
      // A token starting with 0x is read as an unsigned hexadecimal integer, e.g. "0x10" gives 16.
      // Anything else goes through strtod. A token that does not parse, overflows or is not finite
      // fails.
      const double v = (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
                           ? double(std::strtoul(p, &end, 16))
                           : std::strtod(p, &end);
      if (end == p || errno != 0 || !std::isfinite(v))
        fail(e, "\"" + name + "\" holds something that is not a number");
      out.push_back(float(v));
      p = end;
    }
    // With any_count the list may have any length, including zero; otherwise it must have exactly
    // count values.
    if (!any_count && out.size() != count)
      fail(e, "\"" + name + "\" needs " + std::to_string(count) + " numbers");
    return out;
  }
  // A missing attribute gives the fallback; a present one must hold exactly one number.
  float number(const Element& e, const std::string& name, float fallback) const {
    return e.attributes.count(name) ? numbers(e, name, 1)[0] : fallback;
  }
  int integer(const Element& e, const std::string& name, int fallback) const {
    const float v = number(e, name, float(fallback));
    // Fractions fail, and so does any magnitude above 2147483520, the largest float below 2^31.
    // "3" gives 3 and "2.5" fails.
    if (v != std::floor(v) || std::fabs(v) > 2147483520.0f) fail(e, "\"" + name + "\" is no int");
    return int(v);
  }
  // Reads a 32-bit value such as a colour. Base 0 accepts decimal, "0x" hexadecimal and
  // leading-zero octal. The whole string must be consumed and fit in 32 bits.
  uint32_t packed(const Element& e, const std::string& name, uint32_t fallback) const {
    const auto it = e.attributes.find(name);
    if (it == e.attributes.end()) return fallback;
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(it->second.c_str(), &end, 0);
    if (*end || end == it->second.c_str() || errno != 0 || v > 0xFFFFFFFFul)
      fail(e, "\"" + name + "\" is no colour");
    return uint32_t(v);
  }
  // Only "true", "1", "false" and "0" are accepted; any other spelling fails.
  bool flag(const Element& e, const std::string& name, bool fallback) const {
    const auto it = e.attributes.find(name);
    if (it == e.attributes.end()) return fallback;
    if (it->second == "true" || it->second == "1") return true;
    if (it->second == "false" || it->second == "0") return false;
    fail(e, "\"" + name + "\" must be true or false");
  }
  // An absent attribute and an empty one both give the empty string.
  std::string text(const Element& e, const std::string& name) const {
    const auto it = e.attributes.find(name);
    return it == e.attributes.end() ? std::string() : it->second;
  }
  // Checks only the names of the children, not how many there are; an empty list rejects every
  // child.
  void only(const Element& e, std::initializer_list<const char*> children) const {
    for (const Element& c : e.children) {
      bool known = false;
      for (const char* n : children) known = known || c.name == n;
      if (!known) fail(c, "not expected inside <" + e.name + ">");
    }
  }

  // ---------------------------------------------------------------------------------------
  // Tracks

  template <class Track, class Value>
  void keys(const Element& e, Track& track, size_t width) const {
    // Reads each <key t= v=> child and skips other children. t is one number, and v holds width
    // numbers or, for string tracks, the raw text. Keys may come in any order; first and last
    // follow the smallest and largest t. For keys at 2, 0 and 5 with start="1", set_times gets 1
    // and 5. With no keys, set_times is not called.
    bool any = false;
    float first = 0, last = 0;
    for (const Element& k : e.children) {
      if (k.name != "key") continue;
      const float t = numbers(k, "t", 1)[0];
      Value v{};
      if constexpr (std::is_same_v<Value, std::string>) {
        v = text(k, "v");
      } else {
        const std::vector<float> n = numbers(k, "v", width);
        if constexpr (std::is_same_v<Value, float>) v = n[0];
        if constexpr (std::is_same_v<Value, int>) v = int(n[0]);
        if constexpr (std::is_same_v<Value, Vector3<float>>) v = Vector3<float>(n[0], n[1], n[2]);
        if constexpr (std::is_same_v<Value, Quaternion<float>>)
          v = Quaternion<float>(n[0], n[1], n[2], n[3]);
        if constexpr (std::is_same_v<Value, a3d::RgbaF>) v = a3d::RgbaF(n[0], n[1], n[2], n[3]);
      }
      // A false return from add_key is reported as a duplicate time.
      if (!track.add_key(v, t)) fail(k, "two keys at one time");
      if (!any || t < first) first = t;
      if (!any || t > last) last = t;
      any = true;
    }
    if (any) track.set_times(number(e, "start", first), number(e, "end", last));
  }

  template <class Track, class Value>
  Ptr<Track> track_of(const Element& e, size_t width) const {
    // Every call gives a new track, so elements never share one.
    auto track = Ptr<Track>(new Track);
    keys<Track, Value>(e, *track, width);
    return track;
  }

  // Defaults: enabled, mode 1, offset 0 and speed 1.
  void timing(const Element& e, g::Controller& c) const {
    c.enabled = flag(e, "enabled", true);
    c.mode = integer(e, "mode", 1);
    c.time_offset = number(e, "offset", 0);
    c.speed = number(e, "speed", 1);
  }

  template <class C, class T>
  Ptr<g::Controller> linear(const Element& e, size_t width) const {
    auto c = Ptr<C>(new C);
    timing(e, *c);
    c->interpolator = track_of<g::LinearInterpolator<g::LinearKey<T>>, T>(e, width);
    // Without keys the controller keeps no interpolator at all, rather than an empty one.
    if (c->interpolator->key_count() == 0) c->interpolator.reset();
    return c;
  }

  template <class Base>
  void texture_transform(const Element& e, Base& c) const {
    timing(e, c);
    // base gives five values; the header names them "ou ov su sv angle". Bases that are not given
    // keep their default values.
    if (e.attributes.count("base")) {
      const std::vector<float> b = numbers(e, "base", 5);
      for (int i = 0; i < 5; ++i) c.base[i] = b[size_t(i)];
    }
    for (const Element& t : e.children) {
      if (t.name != "track") fail(t, "not expected inside a texture transformation");
      // An index that is missing defaults to -1 and so fails the range check.
      const int i = integer(t, "index", -1);
      if (i < 0 || i > 4) fail(t, "\"index\" must be 0 to 4");
      // Each track fills one of the five per-value tracks; a later <track> with the same index
      // adds its keys to the same track.
      keys<std::remove_reference_t<decltype(c.tracks[0])>, float>(t, c.tracks[i], 1);
    }
  }

  // owner is the enclosing element's kind. It limits which controller kinds are accepted before
  // any controller is built.
  Ptr<g::Controller> controller(const Element& e, const std::string& owner) const {
    const std::string kind = text(e, "kind");
    const auto allowed = [&](std::initializer_list<const char*> kinds) {
      for (const char* k : kinds)
        if (kind == k) return;
      fail(e, "kind \"" + kind + "\" is not a controller of " + owner);
    };
    // An owner not listed here would accept any kind; every call in this file passes one of these
    // six owners.
    if (owner == "material") allowed({"alpha", "colour"});
    if (owner == "map") {
      allowed({"sequence", "switcher", "texture_transform", "discrete_texture_transform"});
    }
    if (owner == "object") allowed({"visibility", "discrete_visibility"});
    if (owner == "morph") allowed({"morph_time"});
    if (owner == "camera") allowed({"fov"});
    if (owner == "fog") allowed({"fog_colour", "fog_density"});

    if (kind == "alpha") return linear<a3d::MaterialAlphaController, float>(e, 1);
    if (kind == "colour") return linear<a3d::MaterialColorController, a3d::RgbaF>(e, 4);
    if (kind == "morph_time") return linear<a3d::MorphTimeController, float>(e, 1);
    if (kind == "fov") return linear<a3d::CameraFovController, float>(e, 1);
    if (kind == "fog_colour") return linear<a3d::FogColorController, a3d::RgbaF>(e, 4);
    if (kind == "fog_density") return linear<a3d::FogDensityController, float>(e, 1);
    // Unlike the linear controllers, a visibility track is kept even when it has no keys.
    if (kind == "visibility" || kind == "discrete_visibility") {
      if (kind == "visibility") {
        auto c = Ptr<a3d::VisibilityController>(new a3d::VisibilityController);
        timing(e, *c);
        c->track = track_of<g::LinearInterpolator<g::LinearFloatKey>, float>(e, 1);
        return c;
      }
      auto c = Ptr<a3d::DiscreteVisibilityController>(new a3d::DiscreteVisibilityController);
      timing(e, *c);
      c->track = track_of<g::DiscreteInterpolator<g::DiscreteFloatKey>, float>(e, 1);
      return c;
    }
    if (kind == "sequence") {
      auto c = Ptr<a3d::TextureAnimationController>(new a3d::TextureAnimationController);
      timing(e, *c);
      auto s = boost::make_shared<a3d::TextureSequence>();
      // A missing frame_time gives 0.033, and a missing count gives no frames.
      s->frame_time = number(e, "frame_time", 0.033f);
      s->start = number(e, "start", 0);
      s->frame_count = integer(e, "count", 0);
      c->animation = s;
      return c;
    }
    if (kind == "switcher") {
      auto c = Ptr<a3d::TextureAnimationController>(new a3d::TextureAnimationController);
      timing(e, *c);
      auto s = boost::make_shared<a3d::TextureSwitcher>();
      s->start = number(e, "start", 0);
      // Without an end, the switcher runs to 1e12.
      s->end = number(e, "end", 1e12f);
      s->frame_count = integer(e, "count", 0);
      // <name> children are collected in order, and their text is taken as it stands.
      for (const Element& n : e.children)
        if (n.name == "name") s->names.push_back(n.text);
      // The switcher's key values are integers truncated from one number each, read from <key>
      // children of the same controller element.
      keys<decltype(s->track), int>(e, s->track, 1);
      c->animation = s;
      return c;
    }
    if (kind == "texture_transform") {
      auto c = Ptr<a3d::TextureTransformationController>(new a3d::TextureTransformationController);
      texture_transform(e, *c);
      return c;
    }
    // Reached only by "discrete_texture_transform": for each owner passed here, the check above
    // admits only kinds handled by an earlier branch or this one.
    auto c = Ptr<a3d::DiscreteTextureTransformationController>(
        new a3d::DiscreteTextureTransformationController);
    texture_transform(e, *c);
    return c;
  }

  // ---------------------------------------------------------------------------------------
  // Scene parts

  template <class T>
  void transformation(const Element& e, T& c) const {
    // The attributes set the static translation, rotation (x y z w), scale and pivot; the child
    // elements give keyed tracks that replace any track set before.
    timing(e, c);
    if (e.attributes.count("translation")) {
      const auto v = numbers(e, "translation", 3);
      c.set_translation(Vector3<float>(v[0], v[1], v[2]));
    }
    if (e.attributes.count("rotation")) {
      const auto v = numbers(e, "rotation", 4);
      c.set_rotation(Quaternion<float>(v[0], v[1], v[2], v[3]));
    }
    if (e.attributes.count("scale")) {
      const auto v = numbers(e, "scale", 3);
      c.set_scale(Vector3<float>(v[0], v[1], v[2]));
    }
    // The 16 pivot values go into m.m in the order written.
    if (e.attributes.count("pivot")) {
      const auto v = numbers(e, "pivot", 16);
      Matrix4 m;
      for (int i = 0; i < 16; ++i) m.m[i] = v[size_t(i)];
      c.set_pivot(m);
    }
    // Checked after the attributes, so a wrong child is reported even when the attributes are
    // fine.
    only(e, {"translation", "rotation", "scale"});
    using V = typename std::remove_reference_t<decltype(*c.translation)>;
    using Q = typename std::remove_reference_t<decltype(*c.rotation)>;
    for (const Element& t : e.children) {
      if (t.name == "translation") c.translation = track_of<V, Vector3<float>>(t, 3);
      if (t.name == "rotation") c.rotation = track_of<Q, Quaternion<float>>(t, 4);
      if (t.name == "scale") c.scale = track_of<V, Vector3<float>>(t, 3);
    }
  }

  a3d::VertexList vertices(const Element& e) const {
    a3d::VertexList out;
    for (const Element& v : e.children) {
      if (v.name != "vertex") continue;
      const auto p = numbers(v, "p", 3);
      // A missing uv gives 0 0, and a missing colour gives 0.
      const auto uv = v.attributes.count("uv") ? numbers(v, "uv", 2) : std::vector<float>{0, 0};
      out.push_back({p[0], p[1], p[2], uv[0], uv[1], packed(v, "colour", 0)});
    }
    return out;
  }

  // Indices from every <triangles> child are joined in order. Each element on its own must hold a
  // multiple of three.
  a3d::IndexList triangles(const Element& parent) const {
    a3d::IndexList out;
    for (const Element& t : parent.children) {
      if (t.name != "triangles") continue;
      const auto n = numbers(t, "", 0, true);
      if (n.size() % 3) fail(t, "the indices must come in threes");
      for (float i : n) {
        // Indices must be whole numbers from 0 to 65535 because they are stored as uint16_t.
        if (i < 0 || i > 65535 || i != std::floor(i)) fail(t, "an index is not 0 to 65535");
        out.push_back(uint16_t(i));
      }
    }
    return out;
  }

  void map(const Element& e, a3d::Map& m) const {
    only(e, {"frame", "controller"});
    m.set_name(text(e, "name"));
    if (e.attributes.count("wrap")) {
      const auto w = numbers(e, "wrap", 2);
      // Any nonzero value turns wrapping on for that axis, so "1 0" wraps u only.
      m.set_wrap(w[0] != 0, w[1] != 0);
    }
    for (const Element& c : e.children) {
      if (c.name == "frame") {
        a3d::MapFrame f;
        f.name = text(c, "name");
        // Copies count numbers into a fixed array of the frame, converting each float to the
        // array's element type. An attribute that is absent leaves the frame's default.
        const auto put = [&](const char* n, auto* out, size_t count) {
          if (!c.attributes.count(n)) return;
          const auto v = numbers(c, n, count);
          for (size_t i = 0; i < count; ++i)
            out[i] = static_cast<std::remove_reference_t<decltype(out[0])>>(v[i]);
        };
        put("texture_rect", f.texture_rect, 4);
        put("full_size", f.full_size, 2);
        put("offset", f.offset, 2);
        put("source_rect", f.source_rect, 4);
        m.frames().push_back(f);
      } else {
        m.add_controller(controller(c, "map"));
      }
    }
  }

  void material(const Element& e, a3d::Material& m) const {
    only(e, {"controller", "map1", "map2"});
    m.set_alpha(number(e, "alpha", 1));
    m.set_draw_mode(integer(e, "mode", 0));
    m.set_two_sided(flag(e, "two_sided", false));
    // The colour is written as 0 to 255 per channel, white by default, and scaled to 0 to 1 with
    // alpha fixed at 1. "255 128 0" gives (1, about 0.502, 0, 1).
    const auto c =
        e.attributes.count("colour") ? numbers(e, "colour", 3) : std::vector<float>{255, 255, 255};
    m.set_diffuse_color(a3d::RgbaF(c[0] / 255, c[1] / 255, c[2] / 255, 1));
    for (const Element& child : e.children) {
      if (child.name == "controller") m.add_controller(controller(child, "material"));
      if (child.name == "map1") map(child, m.map1());
      if (child.name == "map2") map(child, m.map2());
    }
  }

  void morph(const Element& e, a3d::MeshMorph& m) const {
    only(e, {"keymesh", "triangles", "track", "controller"});
    for (const Element& c : e.children) {
      if (c.name == "keymesh") m.key_meshes().push_back(vertices(c));
      if (c.name == "track") keys<a3d::MeshMorph::Track, int>(c, m.track(), 1);
      if (c.name == "controller") m.add_controller(controller(c, "morph"));
    }
    // Indices are read after all key meshes, because each index must fit every key mesh. An index
    // of 3 fails against a key mesh with three vertices.
    m.indices() = triangles(e);
    for (const auto& key : m.key_meshes())
      for (uint16_t i : m.indices())
        if (i >= key.size()) fail(e, "an index is beyond a key mesh's vertices");
    // Each track value picks a key mesh by position, so with two key meshes only 0 and 1 pass.
    for (const auto& key : m.track().keys())
      if (key.value < 0 || size_t(key.value) >= m.key_meshes().size())
        fail(e, "a track key names no key mesh");
    // centres needs three numbers per key mesh; two key meshes need six. Without it, every key
    // mesh gets a zero centre.
    if (e.attributes.count("centres")) {
      const auto n = numbers(e, "centres", 3 * m.key_meshes().size());
      for (size_t i = 0; i < m.key_meshes().size(); ++i)
        m.centres().push_back(Vector3<float>(n[3 * i], n[3 * i + 1], n[3 * i + 2]));
    } else {
      m.centres().assign(m.key_meshes().size(), Vector3<float>());
    }
  }

  boost::shared_ptr<a3d::Object> object(const Element& e) const {
    only(e, {"mesh", "morph", "material", "transform", "discrete_transform", "controller"});
    auto o = boost::make_shared<a3d::Object>();
    o->name = text(e, "name");
    o->node_name = text(e, "node");
    o->depth_bias = integer(e, "depth_bias", 0);
    o->visibility = number(e, "visibility", 1);
    // A missing or empty render attribute means mesh.
    const std::string render = text(e, "render");
    if (render == "mesh" || render.empty())
      o->render_mode = a3d::Object::kDrawMesh;
    else if (render == "morph")
      o->render_mode = a3d::Object::kDrawMorph;
    else if (render == "sprite")
      o->render_mode = a3d::Object::kDrawQuad;
    else if (render == "none")
      o->render_mode = a3d::Object::kDrawNothing;
    else
      fail(e, "render must be mesh, morph, sprite or none");
    for (const Element& c : e.children) {
      if (c.name == "mesh") {
        only(c, {"vertex", "triangles"});
        o->mesh.set_vertices(vertices(c));
        // A false return from set_indices is taken to mean an index beyond the vertices just set,
        // so the vertices must be set first.
        if (!o->mesh.set_indices(triangles(c))) fail(c, "an index is beyond the vertices");
        if (c.attributes.count("centre")) {
          const auto v = numbers(c, "centre", 3);
          o->mesh.set_centre(Vector3<float>(v[0], v[1], v[2]));
        }
      } else if (c.name == "morph") {
        morph(c, o->morph);
      } else if (c.name == "material") {
        material(c, o->material);
      } else if (c.name == "transform") {
        transformation(c, o->transformation);
      } else if (c.name == "discrete_transform") {
        o->uses_discrete_transformation = flag(c, "use", true);
        transformation(c, o->discrete_transformation);
      } else {
        o->add_controller(controller(c, "object"));
      }
    }
    return o;
  }

  boost::shared_ptr<a3d::Animation> animation(const Element& root) const {
    only(root, {"object", "node", "camera", "switch", "fog", "sounds"});
    auto a = boost::make_shared<a3d::Animation>();
    // path must be exactly 0 or 1 and is stored as a byte.
    const int path = integer(root, "path", 0);
    if (path != 0 && path != 1) fail(root, "path must be 0 or 1");
    a->render_path = static_cast<unsigned char>(path);
    for (const Element& e : root.children) {
      if (e.name == "object") {
        a->add_object(object(e));
      } else if (e.name == "node") {
        only(e, {"transform"});
        g::TransformationController node;
        // Every <transform> child applies to the same node controller in turn, so later attributes
        // and tracks replace earlier ones.
        for (const Element& t : e.children) transformation(t, node);
        // Node names must be unique; an absent name counts as the empty name.
        if (!a->nodes.emplace(text(e, "name"), node).second) fail(e, "a second node of the name");
      } else if (e.name == "camera") {
        only(e, {"transform", "controller"});
        auto c = boost::make_shared<a3d::Camera>();
        // viewport has no default; a camera without it fails.
        const auto v = numbers(e, "viewport", 4);
        for (int i = 0; i < 4; ++i) c->viewport[i] = v[size_t(i)];
        c->set_fov(number(e, "fov", 1));
        c->near_z = number(e, "near", 1);
        c->far_z = number(e, "far", 1000);
        for (const Element& t : e.children) {
          if (t.name == "transform")
            transformation(t, c->transformation);
          else
            c->add_controller(controller(t, "camera"));
        }
        if (!a->cameras.emplace(text(e, "name"), c).second) fail(e, "a second camera of the name");
      } else if (e.name == "switch") {
        // A later <switch> replaces the earlier one completely.
        a->camera_switch = boost::make_shared<a3d::Animation::CameraSwitch>();
        keys<a3d::Animation::CameraSwitch, std::string>(e, *a->camera_switch, 1);
      } else if (e.name == "fog") {
        only(e, {"controller"});
        a->fog.enabled = flag(e, "enabled", true);
        a->fog.density = number(e, "density", 0);
        a->fog.colour = Lark::Color(int(packed(e, "colour", 0xFF000000u)));
        for (const Element& c : e.children) a->fog.add_controller(controller(c, "fog"));
      } else {
        only(e, {"sound"});
        a->loop = flag(e, "loop", false);
        for (const Element& s : e.children) {
          auto info = boost::make_shared<a3d::Animation::SoundInfo>();
          info->name = text(s, "name");
          // A sound without a name is rejected, but the names need not be unique.
          if (info->name.empty()) fail(s, "a sound needs a name");
          info->start_time = number(s, "start", 0);
          info->loop = flag(s, "loop", false);
          info->fade_in = flag(s, "fade_in", false);
          info->stop_time = number(s, "stop", 0);
          a->sounds.push_back(info);
        }
      }
    }
    // Called once, after all objects are added.
    a->objects_changed();
    return a;
  }

 private:
  std::string file_;
};

// Writes the bytes to the path through a new file beside it, renamed over the old one at the end.
void write_whole(const std::string& path, const std::string& bytes) {
  // The error names the target path rather than the description.
  if (!platform::replace_file(path, bytes)) throw DescriptionError(path + ": cannot be written");
}

template <class Write>
std::string stream_bytes(Write write) {
  // Writes into memory; nothing touches the disk here.
  std::stringbuf buffer(std::ios::out);
  vorna::io::OStream out(&buffer);
  // Every byte string starts with the stream header, before the payload.
  out.write_header();
  write(out);
  // The stream's state is checked only after the whole write.
  if (!out.ok()) throw DescriptionError("the scene could not be written");
  return buffer.str();
}

}  // namespace

boost::shared_ptr<vorna::tindra::a3d::Animation> read_description(const std::string& path) {
  Reader reader(path);
  // parse must come first; animation() builds from the tree it returns.
  const auto built = reader.animation(reader.parse());
  // The scene as the player reads it back: controllers take the ranges their tracks give, so
  // what is written once reads and writes again unchanged.
  auto scene = boost::make_shared<vorna::tindra::a3d::Animation>();
  // Both byte strings are made from the built scene before either is read back.
  const std::string bytes[2] = {animation_bytes(*built), sound_bytes(*built)};
  for (int i = 0; i < 2; ++i) {
    std::stringbuf buffer(bytes[i], std::ios::in);
    vorna::io::IStream in(&buffer);
    in.read_header();
    if (i == 0)
      scene->read(in);
    else
      scene->read_sounds(in);
    // A stream that failed or skipped part of its input rejects the whole description.
    if (!in.ok() || (in.state() & vorna::io::Stream::skipped))
      throw DescriptionError(path + ": the scene does not read back");
  }
  // render_path is copied from the built scene after reading and not left to the read-back.
  scene->render_path = built->render_path;
  scene->objects_changed();
  return scene;
}

std::string animation_bytes(const vorna::tindra::a3d::Animation& animation) {
  return stream_bytes([&animation](vorna::io::OStream& out) { animation.write(out); });
}

std::string sound_bytes(const vorna::tindra::a3d::Animation& animation) {
  return stream_bytes([&animation](vorna::io::OStream& out) { animation.write_sounds(out); });
}

void write_files(const std::string& description, const std::string& a3d_path) {
  const auto animation = read_description(description);
  const std::string scene = animation_bytes(*animation);
  // Both byte strings exist before the first write, so a failure here leaves no file behind.
  const std::string sounds = animation->sounds.empty() ? std::string() : sound_bytes(*animation);
  write_whole(a3d_path, scene);
  if (!sounds.empty()) {
    // The sound list takes the animation's name with ".snd" in the same folder. "out/fx.a3d" gives
    // "out/fx.snd", and a bare "fx.a3d" gives "fx.snd".
    const vorna::PathParts parts = vorna::split_path(a3d_path);
    const std::string folder(parts.folder);
    write_whole((folder.empty() ? std::string() : folder + "/") + std::string(parts.name) + ".snd",
                sounds);
  }
}

}  // namespace a3d_writer
