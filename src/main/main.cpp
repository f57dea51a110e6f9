// The game's entry point. Start-up grows with the framework; today the program
// initialises what exists and exits cleanly.
#include <cstdio>

int main(int /*argc*/, char** /*argv*/) {
  std::puts("Petalis: the engine starts; the playable game is not built yet.");
  return 0;
}
