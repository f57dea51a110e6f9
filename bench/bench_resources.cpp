// Resources through the packed archive: decoding each image format (MB/s of decoded pixels),
// loading a group of 500 small images that each probe for alpha images, and reading a
// 2,000-entry manifest. Each decoder is measured beside the format's library decoding the same
// bytes from memory straight into BGRA (the GIF reader, which has no library here, beside
// copying the decoded pixels), and the manifest beside pugixml parsing the same file and
// reading every entry's attributes; the table at the end gives the ratios (ReferenceTable.h).
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>
#include <webp/decode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "ReferenceTable.h"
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

void DecodeLibpng(const std::string& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  png_image_begin_read_from_memory(&image, png.data(), png.size());
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
  benchmark::DoNotOptimize(out.data());
}

void DecodeLibjpeg(const std::string& jpeg) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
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
  benchmark::DoNotOptimize(out.data());
}

// Each decoding benchmark counts the bytes of the decoded pixels.
void Pixels(benchmark::State& state, int64_t pixels) {
  state.SetBytesProcessed(int64_t(state.iterations()) * pixels * 4);
}

void BM_DecodePng2048(benchmark::State& state) {
  files();
  for (auto _ : state) benchmark::DoNotOptimize(ImageLib::GetPNGImage("big.png"));
  Pixels(state, 2048 * 2048);
}
BENCHMARK(BM_DecodePng2048)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibpngDecodePng2048(benchmark::State& state) {
  Files& f = files();
  for (auto _ : state) DecodeLibpng(f.png);
  Pixels(state, 2048 * 2048);
}
BENCHMARK(BM_LibpngDecodePng2048)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeJpeg800x600(benchmark::State& state) {
  files();
  for (auto _ : state) benchmark::DoNotOptimize(ImageLib::GetJPEGImage("photo.jpg"));
  Pixels(state, 800 * 600);
}
BENCHMARK(BM_DecodeJpeg800x600)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibjpegDecodeJpeg800x600(benchmark::State& state) {
  Files& f = files();
  for (auto _ : state) DecodeLibjpeg(f.jpeg);
  Pixels(state, 800 * 600);
}
BENCHMARK(BM_LibjpegDecodeJpeg800x600)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeGif512Interlaced(benchmark::State& state) {
  files();
  for (auto _ : state) benchmark::DoNotOptimize(ImageLib::GetGIFImage("anim.gif"));
  Pixels(state, 512 * 512);
}
BENCHMARK(BM_DecodeGif512Interlaced)->Unit(benchmark::kMillisecond)->UseRealTime();

// No GIF library is at hand: the GIF reader stands beside copying the pixels it decodes.
void BM_CopyGif512Pixels(benchmark::State& state) {
  std::vector<uint32_t> from(512 * 512, 1), to(512 * 512);
  for (auto _ : state) {
    std::copy(from.begin(), from.end(), to.begin());
    benchmark::DoNotOptimize(to.data());
  }
  Pixels(state, 512 * 512);
}
BENCHMARK(BM_CopyGif512Pixels)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeWebp1024(benchmark::State& state) {
  files();
  for (auto _ : state) benchmark::DoNotOptimize(ImageLib::GetWebPImage("wide.webp"));
  Pixels(state, 1024 * 1024);
}
BENCHMARK(BM_DecodeWebp1024)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibwebpDecodeWebp1024(benchmark::State& state) {
  Files& f = files();
  for (auto _ : state) {
    int width = 0, height = 0;
    WebPFree(WebPDecodeBGRA(reinterpret_cast<const uint8_t*>(f.webp.data()), f.webp.size(), &width,
                            &height));
  }
  Pixels(state, 1024 * 1024);
}
BENCHMARK(BM_LibwebpDecodeWebp1024)->Unit(benchmark::kMillisecond)->UseRealTime();

const bool kDecodersCompared =
    bench::Compare("PNG 2048x2048 / libpng simplified, from memory", "BM_DecodePng2048",
                   "BM_LibpngDecodePng2048", bench::kMegabytes) &&
    bench::Compare("JPEG 800x600 / libjpeg into BGRA, from memory", "BM_DecodeJpeg800x600",
                   "BM_LibjpegDecodeJpeg800x600", bench::kMegabytes) &&
    bench::Compare("GIF 512x512 interlaced / copying its pixels", "BM_DecodeGif512Interlaced",
                   "BM_CopyGif512Pixels", bench::kMegabytes) &&
    bench::Compare("WebP 1024x1024 lossless / libwebp into BGRA, from memory", "BM_DecodeWebp1024",
                   "BM_LibwebpDecodeWebp1024", bench::kMegabytes);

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

// The manifest read by a resource manager made (with its application) outside the timing.
void BM_ReadManifest2000Entries(benchmark::State& state) {
  Files& f = files();
  std::unique_ptr<Lark::LarkAppBase> app;
  std::unique_ptr<Lark::ResourceManager> manager;
  for (auto _ : state) {
    state.PauseTiming();
    manager.reset();
    app.reset();
    app = std::make_unique<Lark::LarkAppBase>();
    manager = std::make_unique<Lark::ResourceManager>(app.get());
    state.ResumeTiming();
    benchmark::DoNotOptimize(manager->ReadManifest("resource.xml"));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.manifest.size()));
}
BENCHMARK(BM_ReadManifest2000Entries)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes parsed by pugixml, and every entry's attributes read into a list, as the
// manager reads them into its resources.
void BM_PugixmlManifest2000Entries(benchmark::State& state) {
  Files& f = files();
  struct Entry {
    std::string id, path;
    int rows, cols;
  };
  for (auto _ : state) {
    pugi::xml_document document;
    document.load_buffer(f.manifest.data(), f.manifest.size());
    std::vector<Entry> entries;
    for (pugi::xml_node group : document.child("ResourceManifest").children("Resources"))
      for (pugi::xml_node image : group.children("Image"))
        entries.push_back({image.attribute("id").value(), image.attribute("path").value(),
                           image.attribute("rows").as_int(), image.attribute("cols").as_int()});
    benchmark::DoNotOptimize(entries.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.manifest.size()));
}
BENCHMARK(BM_PugixmlManifest2000Entries)->Unit(benchmark::kMillisecond)->UseRealTime();

const bool kManifestCompared = bench::Compare(
    "manifest of 2,000 entries / pugixml parse and attributes", "BM_ReadManifest2000Entries",
    "BM_PugixmlManifest2000Entries", bench::kMegabytes);

}  // namespace

BENCH_MAIN_WITH_REFERENCES()
