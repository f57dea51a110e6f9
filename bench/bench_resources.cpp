// Resources through the packed archive: decoding each image format (MB/s of decoded pixels, with
// the ratio to the format's library decoding the same bytes from memory straight into BGRA),
// loading a group of 500 small images that each probe for alpha images, and reading a
// 2,000-entry manifest (with the ratio to pugixml parsing the same file).
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>
#include <webp/decode.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "lark/LarkAppBase.h"
#include "lark/data/PakInterface.h"
#include "lark/data/PakWriter.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/resources/ImageLib.h"
#include "lark/resources/ResourceManager.h"
#include "platform/Folders.h"
#include "support/lark/ImageFiles.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint32_t> Picture(int width, int height) {
  std::vector<uint32_t> pixels(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[size_t(y) * size_t(width) + size_t(x)] =
          0xFF000000u | uint32_t((x * 255) / width) << 16 | uint32_t((y * 255) / height) << 8 |
          uint32_t(((x ^ y) & 31) * 8);
  return pixels;
}

void Put(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// The files, packed once into an archive; the process then works in an empty folder, so every
// read comes from the archive.
class Files {
 public:
  Files()
      : root_(fs::path(platform::temp_folder()) /
              ("bench-resources-" + std::to_string(::getpid()))) {
    const fs::path data = root_ / "data";
    const std::vector<uint32_t> big = Picture(2048, 2048);
    png = testing_support::PngFileArgb(2048, 2048, big.data());
    Put(data / "big.png", png);
    std::vector<uint8_t> rgb;
    for (uint32_t p : Picture(800, 600))
      rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    jpeg = testing_support::JpegFile(800, 600, 3, rgb, 85);
    Put(data / "photo.jpg", jpeg);
    testing_support::GifSpec gif;
    gif.width = gif.height = 512;
    gif.interlaced = true;
    for (uint32_t i = 0; i < 256; ++i) gif.palette.push_back(i * 0x010203);
    for (int i = 0; i < 512 * 512; ++i) gif.indices.push_back(uint8_t((i / 512) ^ (i % 512)));
    Put(data / "anim.gif", testing_support::GifFile(gif));
    const std::vector<uint32_t> mid = Picture(1024, 1024);
    webp = testing_support::WebpFile(1024, 1024, mid.data());
    Put(data / "wide.webp", webp);

    // 500 small images; every tenth has an alpha image, the rest probe for one in vain.
    std::string manifest =
        "<ResourceManifest>\n<Resources id=\"small\">\n"
        "<SetDefaults path=\"small\" idprefix=\"S_\"/>\n";
    const std::vector<uint32_t> icon = Picture(16, 16);
    for (int i = 0; i < 500; ++i) {
      const std::string name = "icon" + std::to_string(i);
      Put(data / "small" / (name + ".png"), testing_support::PngFileArgb(16, 16, icon.data()));
      if (i % 10 == 0)
        Put(data / "small" / (name + "_.png"), testing_support::PngFileArgb(16, 16, icon.data()));
      manifest += "<Image path=\"" + name + ".png\"/>\n";
    }
    manifest += "</Resources>\n<Resources id=\"big\">\n";
    for (int i = 0; i < 2000; ++i)
      manifest += "<Image id=\"I" + std::to_string(i) + "\" path=\"gfx/item" + std::to_string(i) +
                  ".png\" rows=\"2\" cols=\"4\" anim=\"loop\" framedelay=\"5\" />\n";
    manifest += "</Resources>\n</ResourceManifest>\n";
    this->manifest = manifest;
    Put(data / "resource.xml", manifest);

    fs::create_directories(root_ / "work");
    std::string error;
    if (!pak::PackFolder(data.string(), (root_ / "work" / "main.pak").string(), pak::PackOptions(),
                         &error))
      std::fprintf(stderr, "packing failed: %s\n", error.c_str());
    fs::remove_all(data);
    fs::current_path(root_ / "work");
    pak_.AddArchive("main.pak");
  }
  ~Files() {
    std::error_code ignored;
    fs::current_path(fs::temp_directory_path(), ignored);
    fs::remove_all(root_, ignored);
  }

  std::string png, jpeg, webp, manifest;

 private:
  fs::path root_;
  PakInterface pak_;
};

Files& files() {
  static Files instance;
  return instance;
}

// Seconds per call of the library's own decoding of the same bytes from memory.
template <class Decode>
double LibrarySeconds(Decode decode) {
  const auto start = std::chrono::steady_clock::now();
  const int rounds = 5;
  for (int i = 0; i < rounds; ++i) decode();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void Report(benchmark::State& state, double seconds, int64_t pixels, double librarySeconds,
            const char* library) {
  state.SetBytesProcessed(int64_t(state.iterations()) * pixels * 4);
  if (librarySeconds > 0) state.counters[library] = seconds / librarySeconds;
}

template <class Body>
double Timed(benchmark::State& state, Body body) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
         double(state.iterations());
}

void BM_DecodePng2048(benchmark::State& state) {
  Files& f = files();
  const double seconds =
      Timed(state, [] { benchmark::DoNotOptimize(ImageLib::GetPNGImage("big.png")); });
  const double library = LibrarySeconds([&f] {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, f.png.data(), f.png.size());
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
  });
  Report(state, seconds, 2048 * 2048, library, "vs_libpng_simplified");
}
BENCHMARK(BM_DecodePng2048)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeJpeg800x600(benchmark::State& state) {
  Files& f = files();
  const double seconds =
      Timed(state, [] { benchmark::DoNotOptimize(ImageLib::GetJPEGImage("photo.jpg")); });
  const double library = LibrarySeconds([&f] {
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(f.jpeg.data()), f.jpeg.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    std::vector<uint8_t> out(size_t(info.output_width) * info.output_height * 4);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = out.data() + size_t(info.output_scanline) * info.output_width * 4;
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
  });
  Report(state, seconds, 800 * 600, library, "vs_libjpeg_bgra");
}
BENCHMARK(BM_DecodeJpeg800x600)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeGif512Interlaced(benchmark::State& state) {
  files();
  const double seconds =
      Timed(state, [] { benchmark::DoNotOptimize(ImageLib::GetGIFImage("anim.gif")); });
  // No GIF library is at hand: the ratio is to copying the decoded bytes.
  std::vector<uint32_t> from(512 * 512, 1), to(512 * 512);
  const double copy = LibrarySeconds([&] {
    std::copy(from.begin(), from.end(), to.begin());
    benchmark::DoNotOptimize(to.data());
  });
  Report(state, seconds, 512 * 512, copy, "vs_memcpy");
}
BENCHMARK(BM_DecodeGif512Interlaced)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeWebp1024(benchmark::State& state) {
  Files& f = files();
  const double seconds =
      Timed(state, [] { benchmark::DoNotOptimize(ImageLib::GetWebPImage("wide.webp")); });
  const double library = LibrarySeconds([&f] {
    int width = 0, height = 0;
    WebPFree(WebPDecodeBGRA(reinterpret_cast<const uint8_t*>(f.webp.data()), f.webp.size(), &width,
                            &height));
  });
  Report(state, seconds, 1024 * 1024, library, "vs_libwebp");
}
BENCHMARK(BM_DecodeWebp1024)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each image probes "_iconN.png" and then "iconN_" in six formats: up to a dozen failed opens.
void BM_LoadGroupOf500SmallImages(benchmark::State& state) {
  files();
  Lark::LarkAppBase app;
  Lark::ResourceManager manager(&app);
  manager.ReadManifest("resource.xml");
  double loading = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!manager.LoadGroup("small")) state.SkipWithError(manager.ErrorText().c_str());
    loading += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Unloaded and dropped from the shared images, so the next round decodes again.
    manager.UnloadGroup("small");
    for (auto& entry : app.mSharedImageMap) delete entry.second.mImage;
    app.mSharedImageMap.clear();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 500);
  state.counters["ms_per_image"] = loading * 1000 / (double(state.iterations()) * 500);
}
BENCHMARK(BM_LoadGroupOf500SmallImages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadManifest2000Entries(benchmark::State& state) {
  Files& f = files();
  const double seconds = Timed(state, [] {
    Lark::LarkAppBase app;
    Lark::ResourceManager manager(&app);
    benchmark::DoNotOptimize(manager.ReadManifest("resource.xml"));
  });
  const double pugixml = LibrarySeconds([&f] {
    pugi::xml_document document;
    benchmark::DoNotOptimize(document.load_buffer(f.manifest.data(), f.manifest.size()));
  });
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.manifest.size()));
  state.counters["vs_pugixml_parse"] = seconds / pugixml;
}
BENCHMARK(BM_ReadManifest2000Entries)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
