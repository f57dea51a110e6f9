#pragma once
// The animation writer's input: a small XML description of a scene, built into the player's own
// classes and written as an ".a3d" file and, when it has sounds, an ".snd" file.
//
//   <animation path="0|1">
//     <object name= render="mesh|morph|sprite|none" depth_bias= node= visibility=>
//       <mesh centre="x y z"> <vertex p="x y z" uv="u v" colour="0xAARRGGBB"/>...
//             <triangles>i j k ...</triangles> </mesh>
//       <morph centres="x y z ..."> <keymesh> <vertex/>... </keymesh>... <triangles/>
//              <track> <key t= v=/>... </track> <controller kind="morph_time"/> </morph>
//       <material alpha= mode= two_sided= colour="r g b">
//         <controller kind="alpha|colour"/>
//         <map1 name= wrap="u v"> <frame name= texture_rect= full_size= offset= source_rect=/>
//               <controller kind="sequence|switcher|texture_transform|discrete_texture_transform"/>
//         </map1> <map2/> </material>
//       <transform translation= rotation="x y z w" scale= pivot="16 values">
//                  <translation>keys</translation> <rotation/> <scale/> </transform>
//       <discrete_transform use="true"> as transform </discrete_transform>
//       <controller kind="visibility|discrete_visibility"/>
//     </object>
//     <node name=> <transform/> </node>
//     <camera name= viewport="x0 y0 x1 y1" fov= near= far=> <transform/>
//             <controller kind="fov"/> </camera>
//     <switch> <key t= v="camera name"/>... </switch>
//     <fog enabled= density= colour="0xAARRGGBB"> <controller kind="fog_colour|fog_density"/>
//     </fog>
//     <sounds loop=> <sound name= start= loop= fade_in= stop=/>... </sounds>
//   </animation>
//
// A controller takes the timing attributes mode, offset and speed (and enabled) and its keys as
// <key t= v=/> children (v holds one or more numbers, or a name). A sequence takes frame_time,
// start and count; a switcher start, end, count, <name>text</name> children and keys; a texture
// transformation base="ou ov su sv angle" and <track index="0..4"> children of keys.
#include <stdexcept>
#include <string>

#include <boost/shared_ptr.hpp>

#include "vorna/tindra/a3d/Animation.h"

namespace a3d_writer {

// A fault of the description: where it is and what is wrong.
class DescriptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Builds the scene of a description file; throws DescriptionError with "file:line: <element>:
// message" for anything it cannot take.
boost::shared_ptr<vorna::tindra::a3d::Animation> read_description(const std::string& path);

// The bytes of the animation file and of the sound-list file (both with the stream header).
std::string animation_bytes(const vorna::tindra::a3d::Animation& animation);
std::string sound_bytes(const vorna::tindra::a3d::Animation& animation);

// Writes the description's files: the animation to `a3d_path` and, when it has sounds, the
// list beside it (".snd"). Nothing is written unless the whole description is good; an
// existing file is replaced only once its new bytes are complete. Throws DescriptionError.
void write_files(const std::string& description, const std::string& a3d_path);

}  // namespace a3d_writer
