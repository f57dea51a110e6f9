/*
 * Reads and writes animated objects, cameras and fog in their record forms. Object::read starts
 * from a fresh object and takes each field only from the versions that carry it, deriving the
 * render mode for older records. Object::write always emits the newest form. Camera::update turns
 * the transformation at a time into view and projection matrices, and set_fov keeps the second fov
 * tied to the first.
 */
#include "vorna/tindra/a3d/Object.h"

#include <cstdint>

#include "vorna/stream_operators.h"

namespace vorna::tindra::a3d {

void Object::read(io::IStream& in) {
  *this = Object();
  int version = 0;
  if (!in.read_int(version)) return;
  mesh.read(in);
  morph.read(in);
  material.read(in);
  transformation.load(in);
  if (version >= 1) {
    discrete_transformation.load(in);
    in >> uses_discrete_transformation;
  }
  if (version >= 2 && version <= 5) {
    Ptr<g::Controller> visibility_controller;
    in >> visibility_controller;
    if (visibility_controller) {
      // Any other class fails the stream and stops reading here, so later fields keep their
      // defaults.
      if (!dynamic_cast<VisibilityController*>(visibility_controller.get()) &&
          !dynamic_cast<DiscreteVisibilityController*>(visibility_controller.get())) {
        g::keep_for_stream(in, visibility_controller);
        io::fail_unexpected_class(in);
        return;
      }
      add_controller(visibility_controller);
    }
  }
  if (version >= 3) in >> depth_bias >> node_name;
  if (version >= 4) in >> name;
  if (version >= 5) {
    in >> render_mode;
  } else {
    // Older records draw what they carry: an empty mesh index list with a non-empty morph index
    // list gives kDrawMorph.
    render_mode = !mesh.indices().empty()    ? kDrawMesh
                  : !morph.indices().empty() ? kDrawMorph
                                             : kDrawNothing;
  }
  if (version >= 6) {
    in >> visibility;
    load(in);
  }
}

void Object::write(io::OStream& out) const {
  out << 6;
  mesh.write(out);
  morph.write(out);
  material.write(out);
  transformation.save(out);
  discrete_transformation.save(out);
  out << uses_discrete_transformation << depth_bias << node_name << name << render_mode
      << visibility;
  // Visibility controllers read from version 2 to 5 records were added to the controller list, so
  // they are written here.
  save(out);
}

void Camera::save(io::OStream& out) const {
  out.write_raw("", 1);
  g::ControlledObj::save(out);
  transformation.save(out);
  for (float v : viewport) out << v;
  out << fov << second_fov << near_z << far_z;
}

void Camera::load(io::IStream& in) {
  unsigned char version = 0;
  if (!in.read_raw(&version, 1)) return;
  g::ControlledObj::load(in);
  transformation.load(in);
  for (float& v : viewport) in >> v;
  in >> fov >> second_fov >> near_z >> far_z;
}

void Camera::update(float t) {
  g::ControlledObj::update(t);
  const math::Matrix4 m = transformation.matrix_at(t);
  math::Vector3<float> eye, target, up;
  math::transform_point(math::Vector3<float>(0, 0, 0), m, eye);
  math::transform_point(math::Vector3<float>(0, -1, 0), m, target);
  math::transform_point(math::Vector3<float>(0, 0, 1), m, up);
  // The transformed up is a point, so subtracting the eye turns it back into a direction.
  view = math::look_at(eye, target, up - eye);
  const float aspect = (viewport[2] - viewport[0]) / (viewport[3] - viewport[1]);
  projection = math::perspective(near_z, far_z, fov, aspect);
}

void Camera::set_fov(float value) {
  fov = value;
  // The product is taken in double and rounded once to float; a fov of 1.5 gives about 1.005.
  second_fov = float(double(value) * double(0.67f));
}

void Fog::read(io::IStream& in) {
  int version = 0;
  if (!in.read_int(version)) return;
  load(in);
  uint32_t packed = 0;
  in >> enabled >> density >> packed;
  // The colour changes only when the whole record was read, so a short record keeps the old one.
  if (in.ok()) colour = Lark::Color(int(packed));
}

void Fog::write(io::OStream& out) const {
  out << 0;
  save(out);
  out << enabled << density << unsigned(colour.ToInt());
}

}  // namespace vorna::tindra::a3d
