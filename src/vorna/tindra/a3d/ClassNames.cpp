// The factories of the stored classes of animation files, one per name, made in the order of
// the class-name table.
#include "vorna/tindra/a3d/ClassNames.h"

#include "vorna/AbstractFactory.h"
#include "vorna/tindra/a3d/Animation.h"
#include "vorna/tindra/a3d/Material.h"
#include "vorna/tindra/a3d/Object.h"

namespace vorna::tindra::a3d {
namespace {

namespace n = class_names;
using vorna::Factory;

// LinearTrack and DiscreteTrack spell the key-track types. Their float, Vector3, Quaternion,
// string and RgbaF forms below, plus the two FloatKey tracks, are exactly the nine types
// ClassNames.h gives TypeNameOf names.
template <class T>
using LinearTrack = g::LinearInterpolator<g::LinearKey<T>>;
template <class T>
using DiscreteTrack = g::DiscreteInterpolator<g::DiscreteKey<T>>;
using V3 = math::Vector3<float>;
using Q = math::Quaternion<float>;

// Namespace-scope objects in one file are constructed in the order they are defined, so this list
// keeps the row order of class_names::kRows. A new class goes at the same position in both places.
Factory<Material> material_factory;
Factory<LinearTrack<float>> linear_float_track_factory;
Factory<MeshMorph> mesh_morph_factory;
Factory<TextureTransformationController> texture_transformation_factory;
Factory<TextureAnimationController> texture_animation_factory;
Factory<TextureSequence> texture_sequence_factory;
Factory<TextureSwitcher> texture_switcher_factory;
Factory<LinearTrack<V3>> linear_vector3_track_factory;
Factory<LinearTrack<Q>> linear_quaternion_track_factory;
Factory<DiscreteTextureTransformationController> discrete_texture_transformation_factory;
Factory<DiscreteTrack<V3>> discrete_vector3_track_factory;
Factory<DiscreteTrack<Q>> discrete_quaternion_track_factory;
// The LinearFloatKey and DiscreteFloatKey tracks are classes distinct from the LinearKey<float>
// track and carry names of their own.
Factory<g::LinearInterpolator<g::LinearFloatKey>> linear_float_key_track_factory;
Factory<Map> map_factory;
Factory<DiscreteTrack<std::string>> discrete_text_track_factory;
Factory<Camera> camera_factory;
Factory<g::DiscreteInterpolator<g::DiscreteFloatKey>> discrete_float_key_track_factory;
Factory<Fog> fog_factory;
// A factory built without an argument stands for its row's own name. Each one built with an alias
// constant adds one further name for the same class, so a row of three names is three objects
// here.
Factory<MaterialColorController> material_color_factory;
Factory<MaterialColorController> material_color_factory_1(n::kMaterialColorControllerAlias1);
Factory<MaterialColorController> material_color_factory_2(n::kMaterialColorControllerAlias2);
// Both objects build the same type. Only the alias name spells RgbaF in the g namespace.
Factory<LinearTrack<RgbaF>> linear_color_track_factory;
Factory<LinearTrack<RgbaF>> linear_color_track_factory_1(n::kLinearColorTrackAlias1);
Factory<FogColorController> fog_color_factory;
Factory<FogColorController> fog_color_factory_1(n::kFogColorControllerAlias1);
Factory<FogColorController> fog_color_factory_2(n::kFogColorControllerAlias2);
Factory<VisibilityController> visibility_factory;
Factory<VisibilityController> visibility_factory_1(n::kVisibilityControllerAlias1);
Factory<DiscreteVisibilityController> discrete_visibility_factory;
Factory<DiscreteVisibilityController> discrete_visibility_factory_1(
    n::kDiscreteVisibilityControllerAlias1);
Factory<MorphTimeController> morph_time_factory;
Factory<MorphTimeController> morph_time_factory_1(n::kMorphTimeControllerAlias1);
Factory<MaterialAlphaController> material_alpha_factory;
Factory<MaterialAlphaController> material_alpha_factory_1(n::kMaterialAlphaControllerAlias1);
Factory<FogDensityController> fog_density_factory;
Factory<FogDensityController> fog_density_factory_1(n::kFogDensityControllerAlias1);
Factory<CameraFovController> camera_fov_factory;
Factory<CameraFovController> camera_fov_factory_1(n::kCameraFovControllerAlias1);

}  // namespace

// The factories above register during static initialisation; this keeps their file linked
// into every program that reads animations.
void register_animation_classes() {}

}  // namespace vorna::tindra::a3d
