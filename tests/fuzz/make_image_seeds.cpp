// Writes the seed files of the image, video, link and manifest fuzz targets from files made here:
//   make_image_seeds <tests/fuzz/corpus folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/lark/ImageFiles.h"
#include "support/lark/TheoraFile.h"

namespace {

using namespace testing_support;

// Creates any missing parent folders first, then writes the bytes in binary mode so no line ends
// are translated; the stream is a temporary that closes at the end of the statement.
void Put(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  // Anything but exactly one argument prints the usage and exits with status 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path corpus = argv[1];
  std::vector<uint32_t> pixels(12 * 9);
  // The multiplier spreads the 108 pixels over varied values, and the OR sets bit 30, so the top
  // byte of every pixel is at least 0x40.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(i * 0x01030507u) | 0x40000000;

  Put(corpus / "image_tga" / "rgba", TgaFile(12, 9, pixels.data()));

  TheoraSpec video;
  video.width = 16, video.height = 8;
  video.frames = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}};
  Put(corpus / "video" / "three_frames", TheoraFile(video));
  // The second video reuses the first spec with its three frames and changes only the picture
  // offset and the frame rate.
  video.picX = 2, video.picY = 4, video.fps = 10;
  Put(corpus / "video" / "picture_offset", TheoraFile(video));

  GifSpec gif;
  gif.width = 12;
  gif.height = 9;
  gif.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  gif.minCodeSize = 3;
  // i % 5 walks the 108 pixels through all five palette entries in turn.
  for (int i = 0; i < 12 * 9; ++i) gif.indices.push_back(uint8_t(i % 5));
  Put(corpus / "image_gif" / "plain", GifFile(gif));
  // The second GIF keeps the same pixels and palette but adds interlacing, a local colour table
  // and transparent index 2.
  gif.interlaced = true;
  gif.localTable = true;
  gif.transparent = 2;
  Put(corpus / "image_gif" / "interlaced", GifFile(gif));

  Put(corpus / "image_png" / "rgba", PngFileArgb(12, 9, pixels.data()));
  PngSpec palette;
  palette.width = 4, palette.height = 2, palette.colorType = 3, palette.bitDepth = 4;
  palette.interlaced = true;
  palette.palette = {0x102030, 0x405060, 0x708090};
  palette.transparency = {0x00, 0x80};
  // Four bits per pixel at width 4 make two bytes a row, so the four bytes hold both rows: indices
  // 0,1,2,0 then 1,2,0,0, all within the three-entry palette.
  palette.rows = {0x01, 0x20, 0x12, 0x00};
  Put(corpus / "image_png" / "palette", PngFile(palette));

  std::vector<uint8_t> grey(16 * 8), rgb;
  for (int i = 0; i < 16 * 8; ++i) {
    grey[size_t(i)] = uint8_t(i);
    // Each pixel's three bytes are i, 2i and 255 - i, all within a byte for the 128 pixels.
    rgb.insert(rgb.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(255 - i)});
  }
  Put(corpus / "image_jpeg" / "grey", JpegFile(16, 8, 1, grey, 80));
  Put(corpus / "image_jpeg" / "rgb", JpegFile(16, 8, 3, rgb, 80));

  Put(corpus / "image_webp" / "lossless", WebpFile(12, 9, pixels.data()));

  // The two link seeds differ in line ends, key order, a backslash in the path and spaces around
  // the numbers.
  Put(corpus / "image_link" / "crlf", "rect=1,2,3,4\r\ntexture=..\\atlas.png\r\n");
  Put(corpus / "image_link" / "lf", "texture=atlas\nrect= 0, 0, 8, 8\n");

  Put(corpus / "resource_manifest" / "groups", R"(<?xml version="1.0"?>
<ResourceManifest>
  <Resources id="one">
    <SetDefaults path="images" idprefix="IMAGE_"/>
    <Image path="!blank" id="BLANK" rows="2" cols="3" anim="pingpong" framedelay="5"
           begindelay="9" enddelay="7" perframedelay="1,2,3" framemap="0,2,1" nopal />
    <Image path="!program" alphaimage="a.png" alphagrid="g.png"/>
    <Sound path="click.ogg" volume="0.5" pan="-100"/>
  </Resources>
  <Resources id="two">
    <SetDefaults path="" idprefix=""/>
    <Font path="!sys:DejaVu Sans" size="12" bold />
    <Font path="!ref:DejaVu Sans" id="copy"/>
    <Font path="fonts/a.txt" image="strip.png" tags="x, y"/>
  </Resources>
</ResourceManifest>
)");
  return 0;
}
