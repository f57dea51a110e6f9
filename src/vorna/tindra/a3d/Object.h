#pragma once
// Animated objects, their visibility controllers, cameras and fog.
//
// Records (little-endian; strings as int32 length and bytes):
//
//     object      int32 version; mesh; morph; material; transformation controller (in place);
//                 discrete transformation controller and its use flag (version >= 1); a
//                 visibility controller as a shared pointer, added to the object's list when
//                 not null (versions 2 to 5); int32 depth bias and node name (version >= 3);
//                 name (version >= 4); int32 render mode (version >= 5; else 0 with a mesh
//                 index, 1 with a morph index, else 3); float32 visibility and the controller
//                 list (version >= 6)
//     visibility  the controller record; int32 version (0); the track as a shared pointer
//     camera      uint8 version (0); controller list; transformation controller (in place);
//                 viewport x0, y0, x1, y1; fov; second fov; near; far (float32 each)
//     fog         int32 version; controller list; enabled byte; float32 density; uint32
//                 colour 0xAARRGGBB
#include <string>

#include "lark/Color.h"
#include "vorna/g/Controller.h"
#include "vorna/g/Interpolator.h"
#include "vorna/math/Matrix4.h"
#include "vorna/tindra/a3d/ClassNames.h"
#include "vorna/tindra/a3d/Material.h"
#include "vorna/tindra/a3d/Mesh.h"
#include "vorna/tindra/a3d/RgbaF.h"

namespace vorna::tindra::a3d {

class Object : public g::ControlledObj {
 public:
  // Render modes.
  static constexpr int kDrawMesh = 0;
  static constexpr int kDrawMorph = 1;
  static constexpr int kDrawQuad = 2;
  static constexpr int kDrawNothing = 3;

  // Resets the object to a fresh one, then reads the object record.
  void read(io::IStream& in);
  // The current record form (version 6).
  void write(io::OStream& out) const;

  float visibility = 1;
  g::TransformationController transformation;
  g::DiscreteTransformationController discrete_transformation;
  bool uses_discrete_transformation = false;
  Material material;
  Mesh mesh;
  MeshMorph morph;
  int depth_bias = 0;
  std::string node_name;
  std::string name;
  int render_mode = kDrawNothing;
};

// Sets its target object's visibility from a track.
template <class Track>
class VisibilityBase : public g::Controller {
 public:
  void save(io::OStream& out) const override {
    Controller::save(out);
    out << 0 << track;
  }
  void load(io::IStream& in) override {
    Controller::load(in);
    int version = 0;
    in >> version >> track;
    start_time = 100000.0f;
    end_time = 0;
    if (track && track->start_time() < start_time) start_time = track->start_time();
    if (track && track->end_time() > end_time) end_time = track->end_time();
  }
  void update(float t) override {
    if (!enabled || !track) return;
    const float v = track->value(local_time(t));
    if (auto* object = dynamic_cast<a3d::Object*>(target)) object->visibility = v;
  }

  Ptr<Track> track;
};

class VisibilityController final : public VisibilityBase<g::LinearInterpolator<g::LinearFloatKey>> {
 public:
  static constexpr const char* kTypeName = class_names::kVisibilityController;
};

class DiscreteVisibilityController final
    : public VisibilityBase<g::DiscreteInterpolator<g::DiscreteFloatKey>> {
 public:
  static constexpr const char* kTypeName = class_names::kDiscreteVisibilityController;
};

class Camera : public g::ControlledObj {
 public:
  static constexpr const char* kTypeName = class_names::kCamera;

  void save(io::OStream& out) const override;
  void load(io::IStream& in) override;
  // Updates the controllers, then builds the view from the transformation at t (the eye at the
  // origin, looking along −y, z up) and the projection from the fov and the viewport's aspect.
  void update(float t) override;

  // fov, and the second fov as fov × 0.67.
  void set_fov(float fov);

  g::TransformationController transformation;
  math::Matrix4 view;
  math::Matrix4 projection;
  float viewport[4] = {0, 0, 0, 0};
  float fov = 0;
  float second_fov = 0;
  float near_z = 0;
  float far_z = 0;
};

class Fog : public g::ControlledObj {
 public:
  static constexpr const char* kTypeName = class_names::kFog;

  void read(io::IStream& in);
  // The current record form (version 0).
  void write(io::OStream& out) const;

  void set_density(float d) { density = d; }
  void set_color(RgbaF c) { colour = color_of(c); }

  float density = 0;
  Lark::Color colour{0, 0, 0, 255};
  bool enabled = false;
};

using FogColorController = g::MethodLinearController<Fog, RgbaF, &Fog::set_color>;
using FogDensityController = g::MethodLinearController<Fog, float, &Fog::set_density>;
using MorphTimeController = g::MethodLinearController<MeshMorph, float, &MeshMorph::set_morph_time>;
using CameraFovController = g::MethodLinearController<Camera, float, &Camera::set_fov>;

}  // namespace vorna::tindra::a3d

namespace vorna {

template <>
struct TypeNameOf<tindra::a3d::FogColorController> {
  static constexpr const char* value = tindra::a3d::class_names::kFogColorController;
};
template <>
struct TypeNameOf<tindra::a3d::FogDensityController> {
  static constexpr const char* value = tindra::a3d::class_names::kFogDensityController;
};
template <>
struct TypeNameOf<tindra::a3d::MorphTimeController> {
  static constexpr const char* value = tindra::a3d::class_names::kMorphTimeController;
};
template <>
struct TypeNameOf<tindra::a3d::CameraFovController> {
  static constexpr const char* value = tindra::a3d::class_names::kCameraFovController;
};

}  // namespace vorna
