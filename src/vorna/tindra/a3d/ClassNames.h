/*
 * Keeps every stored class name as an inline constexpr character array, so each spelling has one
 * definition shared by all files that include it. kRows groups each class's own name with its
 * older spellings, and TypeNameOf specialisations tie the nine track types to their own names.
 * Only declarations of the math, colour and track templates are needed, so including this header
 * pulls in no definitions of them. ClassNames.cpp builds one factory per name in the row order
 * given here.
 */
#pragma once
// The class names that animation files carry for their stored objects, byte for byte. They
// are fixed data of the file format: each row's first name is the class's own (objects are
// written under it), the further names are those older files carry. The rows are registered
// in this order at start-up (ClassNames.cpp).
#include <string>

#include "vorna/AbstractFactory.h"

namespace vorna::math {
// Declarations suffice, since TypeNameOf below only names these types as template arguments and
// never needs their layout.
template <class T>
struct Vector3;
template <class T>
struct Quaternion;
}  // namespace vorna::math

namespace vorna::tindra::a3d {
// This is the a3d RgbaF. The colour names also speak of a g-namespace RgbaF, which appears only
// inside strings here.
struct RgbaF;
}

namespace vorna::g {
// The key and interpolator templates are declared only so that the track types can be spelled in
// the specialisations below.
template <class T>
struct LinearKey;
template <class T>
struct DiscreteKey;
// Two key types that are not templates, declared beside the templated keys.
struct LinearFloatKey;
struct DiscreteFloatKey;
template <class K>
class LinearInterpolator;
template <class K>
class DiscreteInterpolator;
}  // namespace vorna::g

namespace vorna::tindra::a3d::class_names {

// clang-format off
inline constexpr const char kMaterial[] =
    "class vorna::tindra::a3d::Material";
// Template arguments keep a space between closing angle brackets. The text must stay exactly as
// files hold it, which is why formatting is switched off around these lines.
inline constexpr const char kLinearFloatTrack[] =
    "class vorna::g::LinearInterpolator<struct vorna::g::LinearKey<float> >";
inline constexpr const char kMeshMorph[] =
    "class vorna::tindra::a3d::MeshMorph";
inline constexpr const char kTextureTransformationController[] =
    "class vorna::tindra::a3d::TextureTransformationController";
inline constexpr const char kTextureAnimationController[] =
    "class vorna::tindra::a3d::TextureAnimationController";
inline constexpr const char kTextureSequence[] =
    "class vorna::tindra::a3d::TextureSequence";
inline constexpr const char kTextureSwitcher[] =
    "class vorna::tindra::a3d::TextureSwitcher";
inline constexpr const char kLinearVector3Track[] =
    "class vorna::g::LinearInterpolator<struct vorna::g::LinearKey<class vorna::math::Vector3<float> > >";
inline constexpr const char kLinearQuaternionTrack[] =
    "class vorna::g::LinearInterpolator<struct vorna::g::LinearKey<class vorna::math::Quaternion<float> > >";
inline constexpr const char kDiscreteTextureTransformationController[] =
    "class vorna::tindra::a3d::DiscreteTextureTransformationController";
inline constexpr const char kDiscreteVector3Track[] =
    "class vorna::g::DiscreteInterpolator<struct vorna::g::DiscreteKey<class vorna::math::Vector3<float> > >";
inline constexpr const char kDiscreteQuaternionTrack[] =
    "class vorna::g::DiscreteInterpolator<struct vorna::g::DiscreteKey<class vorna::math::Quaternion<float> > >";
// LinearFloatKey is its own key type, not LinearKey<float>, so this name differs from
// kLinearFloatTrack.
inline constexpr const char kLinearFloatKeyTrack[] =
    "class vorna::g::LinearInterpolator<struct vorna::g::LinearFloatKey>";
inline constexpr const char kMap[] =
    "class vorna::tindra::a3d::Map";
// std::string is spelled out as basic_string with its traits and allocator, with no spaces after
// the commas.
inline constexpr const char kDiscreteTextTrack[] =
    "class vorna::g::DiscreteInterpolator<struct vorna::g::DiscreteKey<class std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> > > >";
inline constexpr const char kCamera[] =
    "class vorna::tindra::a3d::Camera";
inline constexpr const char kDiscreteFloatKeyTrack[] =
    "class vorna::g::DiscreteInterpolator<struct vorna::g::DiscreteFloatKey>";
inline constexpr const char kFog[] =
    "class vorna::tindra::a3d::Fog";
// Controller names embed the setter the controller drives and a trailing 0. Because the setter's
// text is a literal here, renaming the method in code leaves this constant unchanged.
inline constexpr const char kMaterialColorController[] =
    "class vorna::g::MethodLinearController<class vorna::tindra::a3d::Material,struct vorna::tindra::a3d::RgbaF,{public: void __thiscall vorna::tindra::a3d::Material::set_diffuse_color(struct vorna::tindra::a3d::RgbaF),0}>";
// Alias 1 differs from the own name only in giving RgbaF the g namespace.
inline constexpr const char kMaterialColorControllerAlias1[] =
    "class vorna::g::MethodLinearController<class vorna::tindra::a3d::Material,struct vorna::g::RgbaF,{public: void __thiscall vorna::tindra::a3d::Material::set_diffuse_color(struct vorna::g::RgbaF),0}>";
// Alias 2 keeps the a3d RgbaF but spells the method with __cdecl and a trailing __ptr64.
inline constexpr const char kMaterialColorControllerAlias2[] =
    "class vorna::g::MethodLinearController<class vorna::tindra::a3d::Material,struct vorna::tindra::a3d::RgbaF,{public: void __cdecl vorna::tindra::a3d::Material::set_diffuse_color(struct vorna::tindra::a3d::RgbaF) __ptr64,0}>";
inline constexpr const char kLinearColorTrack[] =
    "class vorna::g::LinearInterpolator<struct vorna::g::LinearKey<struct vorna::tindra::a3d::RgbaF> >";
// As with the material colour, only the namespace of RgbaF differs.
inline constexpr const char kLinearColorTrackAlias1[] =
    "class vorna::g::LinearInterpolator<struct vorna::g::LinearKey<struct vorna::g::RgbaF> >";
inline constexpr const char kFogColorController[] =
    "class vorna::g::MethodLinearController<class vorna::tindra::a3d::Fog,struct vorna::tindra::a3d::RgbaF,{public: void __thiscall vorna::tindra::a3d::Fog::set_color(struct vorna::tindra::a3d::RgbaF),0}>";
// The fog colour aliases follow the material colour pair: alias 1 swaps the RgbaF namespace, alias
// 2 the method's spelling.
inline constexpr const char kFogColorControllerAlias1[] =
    "class vorna::g::MethodLinearController<class vorna::tindra::a3d::Fog,struct vorna::g::RgbaF,{public: void __thiscall vorna::tindra::a3d::Fog::set_color(struct vorna::g::RgbaF),0}>";
inline constexpr const char kFogColorControllerAlias2[] =
    "class vorna::g::MethodLinearController<class vorna::tindra::a3d::Fog,struct vorna::tindra::a3d::RgbaF,{public: void __cdecl vorna::tindra::a3d::Fog::set_color(struct vorna::tindra::a3d::RgbaF) __ptr64,0}>";
inline constexpr const char kVisibilityController[] =
    "class vorna::tindra::a3d::VisibilityController";
// The same controller name under the g namespace instead of a3d.
inline constexpr const char kVisibilityControllerAlias1[] =
    "class vorna::g::VisibilityController";
inline constexpr const char kDiscreteVisibilityController[] =
    "class vorna::tindra::a3d::DiscreteVisibilityController";
inline constexpr const char kDiscreteVisibilityControllerAlias1[] =
    "class vorna::g::DiscreteVisibilityController";
inline constexpr const char kMorphTimeController[] =
    "class vorna::g::MethodLinearController<class vorna::tindra::a3d::MeshMorph,float,{public: void __thiscall vorna::tindra::a3d::MeshMorph::set_morph_time(float),0}>";
// Each float controller has a single alias, the __cdecl and __ptr64 spelling. With no RgbaF in
// them, there is no namespace variant.
inline constexpr const char kMorphTimeControllerAlias1[] =
    "class vorna::g::MethodLinearController<class vorna::tindra::a3d::MeshMorph,float,{public: void __cdecl vorna::tindra::a3d::MeshMorph::set_morph_time(float) __ptr64,0}>";
inline constexpr const char kMaterialAlphaController[] =
    "class vorna::g::MethodLinearController<class vorna::tindra::a3d::Material,float,{public: void __thiscall vorna::tindra::a3d::Material::set_alpha(float),0}>";
inline constexpr const char kMaterialAlphaControllerAlias1[] =
    "class vorna::g::MethodLinearController<class vorna::tindra::a3d::Material,float,{public: void __cdecl vorna::tindra::a3d::Material::set_alpha(float) __ptr64,0}>";
inline constexpr const char kFogDensityController[] =
    "class vorna::g::MethodLinearController<class vorna::tindra::a3d::Fog,float,{public: void __thiscall vorna::tindra::a3d::Fog::set_density(float),0}>";
inline constexpr const char kFogDensityControllerAlias1[] =
    "class vorna::g::MethodLinearController<class vorna::tindra::a3d::Fog,float,{public: void __cdecl vorna::tindra::a3d::Fog::set_density(float) __ptr64,0}>";
inline constexpr const char kCameraFovController[] =
    "class vorna::g::MethodLinearController<class vorna::tindra::a3d::Camera,float,{public: void __thiscall vorna::tindra::a3d::Camera::set_fov(float),0}>";
inline constexpr const char kCameraFovControllerAlias1[] =
    "class vorna::g::MethodLinearController<class vorna::tindra::a3d::Camera,float,{public: void __cdecl vorna::tindra::a3d::Camera::set_fov(float) __ptr64,0}>";

// clang-format on

// One row of the table: the own name, then the aliases.
struct Row {
  // Room for three names, the most any row has. Aggregate initialisation leaves the unused slots
  // null.
  const char* names[3];
  // Counts the leading entries of names that are set, from 1 to 3 in kRows. In every row it
  // matches the number of initialisers given.
  int count;
};

// clang-format off
inline constexpr Row kRows[] = {
    {{kMaterial}, 1},
    {{kLinearFloatTrack}, 1},
    {{kMeshMorph}, 1},
    {{kTextureTransformationController}, 1},
    {{kTextureAnimationController}, 1},
    {{kTextureSequence}, 1},
    {{kTextureSwitcher}, 1},
    {{kLinearVector3Track}, 1},
    {{kLinearQuaternionTrack}, 1},
    {{kDiscreteTextureTransformationController}, 1},
    {{kDiscreteVector3Track}, 1},
    {{kDiscreteQuaternionTrack}, 1},
    {{kLinearFloatKeyTrack}, 1},
    {{kMap}, 1},
    {{kDiscreteTextTrack}, 1},
    {{kCamera}, 1},
    {{kDiscreteFloatKeyTrack}, 1},
    {{kFog}, 1},
    {{kMaterialColorController, kMaterialColorControllerAlias1, kMaterialColorControllerAlias2}, 3},
    {{kLinearColorTrack, kLinearColorTrackAlias1}, 2},
    {{kFogColorController, kFogColorControllerAlias1, kFogColorControllerAlias2}, 3},
    {{kVisibilityController, kVisibilityControllerAlias1}, 2},
    {{kDiscreteVisibilityController, kDiscreteVisibilityControllerAlias1}, 2},
    {{kMorphTimeController, kMorphTimeControllerAlias1}, 2},
    {{kMaterialAlphaController, kMaterialAlphaControllerAlias1}, 2},
    {{kFogDensityController, kFogDensityControllerAlias1}, 2},
    {{kCameraFovController, kCameraFovControllerAlias1}, 2},
};
// clang-format on

}  // namespace vorna::tindra::a3d::class_names

// The stored names of the tracks.
namespace vorna {

// Each specialisation gives a track type its stored name by pointing value at a constant above, so
// the name text lives in one place.
template <>
struct TypeNameOf<g::LinearInterpolator<g::LinearKey<float>>> {
  static constexpr const char* value = tindra::a3d::class_names::kLinearFloatTrack;
};
template <>
struct TypeNameOf<g::LinearInterpolator<g::LinearKey<math::Vector3<float>>>> {
  static constexpr const char* value = tindra::a3d::class_names::kLinearVector3Track;
};
template <>
struct TypeNameOf<g::LinearInterpolator<g::LinearKey<math::Quaternion<float>>>> {
  static constexpr const char* value = tindra::a3d::class_names::kLinearQuaternionTrack;
};
template <>
struct TypeNameOf<g::DiscreteInterpolator<g::DiscreteKey<math::Vector3<float>>>> {
  static constexpr const char* value = tindra::a3d::class_names::kDiscreteVector3Track;
};
template <>
struct TypeNameOf<g::DiscreteInterpolator<g::DiscreteKey<math::Quaternion<float>>>> {
  static constexpr const char* value = tindra::a3d::class_names::kDiscreteQuaternionTrack;
};
template <>
struct TypeNameOf<g::LinearInterpolator<g::LinearFloatKey>> {
  static constexpr const char* value = tindra::a3d::class_names::kLinearFloatKeyTrack;
};
// std::string in the type corresponds to the basic_string spelling in kDiscreteTextTrack.
template <>
struct TypeNameOf<g::DiscreteInterpolator<g::DiscreteKey<std::string>>> {
  static constexpr const char* value = tindra::a3d::class_names::kDiscreteTextTrack;
};
template <>
struct TypeNameOf<g::DiscreteInterpolator<g::DiscreteFloatKey>> {
  static constexpr const char* value = tindra::a3d::class_names::kDiscreteFloatKeyTrack;
};
// The colour track maps to its own name and never to the alias, so the a3d RgbaF spelling is the
// one written.
template <>
struct TypeNameOf<g::LinearInterpolator<g::LinearKey<tindra::a3d::RgbaF>>> {
  static constexpr const char* value = tindra::a3d::class_names::kLinearColorTrack;
};

}  // namespace vorna
