// pak: packs a folder into an archive that the game reads in place of its data folder.
//
//   pak [--zero-times] <folder> <archive>
//
// Every file below the folder becomes an entry named by its path relative to the folder.
// --zero-times writes every entry's time as 0, so the same files always give the same archive.
#include <cstdio>
#include <string>
#include <vector>

#include "lark/data/PakWriter.h"

int main(int argc, char** argv) {
  pak::PackOptions options;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--zero-times")
      options.zero_times = true;
    else
      args.push_back(a);
  }
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: pak [--zero-times] <folder> <archive>\n");
    return 2;
  }
  std::string error;
  if (!pak::PackFolder(args[0], args[1], options, &error)) {
    std::fprintf(stderr, "pak: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
