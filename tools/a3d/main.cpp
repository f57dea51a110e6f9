// a3d: writes an animation file (and its sound list) from an XML description.
//
//   a3d <description.xml> <animation.a3d>
//
// The sound list, when the description has sounds, goes beside the animation with ".snd". A
// description with a fault writes nothing and names the file, line and element.
#include <cstdio>

#include "Description.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: a3d <description.xml> <animation.a3d>\n");
    return 2;
  }
  try {
    a3d_writer::write_files(argv[1], argv[2]);
  } catch (const a3d_writer::DescriptionError& e) {
    std::fprintf(stderr, "a3d: %s\n", e.what());
    return 1;
  }
  return 0;
}
