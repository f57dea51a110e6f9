// Seeded stand-in for libFuzzer, so that every fuzz target also runs inside the normal
// test suite: it feeds each seed of the corpus folder, then a fixed number of mutations
// of those seeds chosen by a fixed-seed generator. A crash, a sanitizer report or an
// uncaught exception fails the run; the same build always feeds the same inputs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Optional, as with libFuzzer: called once with the command line before any input.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

using Bytes = std::vector<uint8_t>;

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void mutate(Bytes& b, const std::vector<Bytes>& seeds, std::mt19937& rng) {
  auto pick = [&](size_t n) { return n == 0 ? size_t(0) : size_t(rng() % n); };
  static const uint32_t interesting[] = {0u,          1u,          0x7Fu,       0x80u,
                                         0xFFu,       0x7FFFu,     0x8000u,     0xFFFFu,
                                         0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFEu};
  const int steps = 1 + int(rng() % 4);
  for (int s = 0; s < steps; ++s) {
    switch (rng() % 7) {
      case 0:  // flip a bit
        if (!b.empty()) b[pick(b.size())] ^= uint8_t(1u << (rng() % 8));
        break;
      case 1:  // random byte
        if (!b.empty()) b[pick(b.size())] = uint8_t(rng());
        break;
      case 2:  // insert bytes
        b.insert(b.begin() + long(pick(b.size() + 1)), size_t(1 + rng() % 8), uint8_t(rng()));
        break;
      case 3:  // erase a range
        if (!b.empty()) {
          size_t at = pick(b.size());
          size_t n = std::min(b.size() - at, size_t(1 + rng() % 16));
          b.erase(b.begin() + long(at), b.begin() + long(at + n));
        }
        break;
      case 4:  // truncate
        b.resize(pick(b.size() + 1));
        break;
      case 5:  // a 32-bit boundary value, little-endian
        if (b.size() >= 4) {
          uint32_t v = interesting[pick(std::size(interesting))];
          size_t at = pick(b.size() - 3);
          for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
        }
        break;
      default:  // splice in part of another seed
        if (!seeds.empty()) {
          const Bytes& o = seeds[pick(seeds.size())];
          if (!o.empty()) {
            size_t from = pick(o.size());
            size_t n = std::min(o.size() - from, size_t(1 + rng() % 64));
            b.insert(b.begin() + long(pick(b.size() + 1)), o.begin() + long(from),
                     o.begin() + long(from + n));
          }
        }
        break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <corpus folder> [mutations]\n", argv[0]);
    return 2;
  }
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  const std::filesystem::path corpus = argv[1];
  const long runs = argc > 2 ? std::stol(argv[2]) : 1000;

  std::vector<Bytes> seeds;
  std::error_code ec;
  if (std::filesystem::is_directory(corpus, ec)) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(corpus))
      if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) seeds.push_back(read_file(f));
  }
  if (seeds.empty()) seeds.push_back({});

  for (const Bytes& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());

  std::mt19937 rng(20261212u);
  for (long i = 0; i < runs; ++i) {
    Bytes b = seeds[rng() % seeds.size()];
    mutate(b, seeds, rng);
    LLVMFuzzerTestOneInput(b.data(), b.size());
  }
  std::printf("%zu seeds and %ld mutations ran clean\n", seeds.size(), runs);
  return 0;
}
