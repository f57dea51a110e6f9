/*
 * Encodes a short Ogg Theora stream in memory with libtheora and libogg. TheoraFile configures the
 * encoder from a TheoraSpec, writes the header packets, then feeds one 4:2:0 frame per SolidFrame
 * and appends every finished Ogg page to the returned string through Append. The encoder, Ogg
 * stream and comment are created and released within the one call.
 */
#include "support/lark/TheoraFile.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <vector>

namespace testing_support {

namespace {

// An Ogg page is stored as its header bytes followed by its body bytes.
void Append(std::string& out, const ogg_page& page) {
  out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
  out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

}  // namespace

std::string TheoraFile(const TheoraSpec& spec) {
  th_info info;
  th_info_init(&info);
  // The coded frame must be a multiple of 16: picX 2 and width 20 give 22 + 15 = 37, and 37 & ~15
  // = 32.
  info.frame_width = static_cast<ogg_uint32_t>((spec.picX + spec.width + 15) & ~15);
  info.frame_height = static_cast<ogg_uint32_t>((spec.picY + spec.height + 15) & ~15);
  info.pic_width = static_cast<ogg_uint32_t>(spec.width);
  info.pic_height = static_cast<ogg_uint32_t>(spec.height);
  info.pic_x = static_cast<ogg_uint32_t>(spec.picX);
  info.pic_y = static_cast<ogg_uint32_t>(spec.picY);
  info.fps_numerator = static_cast<ogg_uint32_t>(spec.fps);
  info.fps_denominator = 1;
  info.aspect_numerator = info.aspect_denominator = 1;
  info.colorspace = TH_CS_UNSPECIFIED;
  info.pixel_fmt = TH_PF_420;
  // The top Theora quality, 63, with no target bitrate, keeps the encoder in quality mode.
  info.quality = 63;
  info.target_bitrate = 0;
  th_enc_ctx* encoder = th_encode_alloc(&info);
  std::string out;
  // When the encoder refuses the settings, the empty string is the result.
  if (encoder == nullptr) {
    th_info_clear(&info);
    return out;
  }
  ogg_stream_state stream;
  ogg_stream_init(&stream, 0x5EED);
  th_comment comment;
  th_comment_init(&comment);
  ogg_packet packet;
  ogg_page page;
  // The first header alone on the first page, the others on the pages after it.
  bool first = true;
  while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
    ogg_stream_packetin(&stream, &packet);
    if (first) {
      while (ogg_stream_flush(&stream, &page) != 0) Append(out, page);
      first = false;
    }
  }
  while (ogg_stream_flush(&stream, &page) != 0) Append(out, page);

  const int fw = static_cast<int>(info.frame_width), fh = static_cast<int>(info.frame_height);
  // The chroma planes are a quarter of the luma plane: 32 by 16 gives 512 luma samples and 128 for
  // each chroma plane.
  std::vector<unsigned char> y(static_cast<size_t>(fw * fh));
  std::vector<unsigned char> cb(static_cast<size_t>(fw * fh / 4)), cr(cb.size());
  for (size_t i = 0; i < spec.frames.size(); ++i) {
    const SolidFrame& f = spec.frames[i];
    // With gradientFrom 2, frames 0 and 1 are solid and later ones get luma (row + col + 3i) &
    // 0xFF, shifting 3 per frame; chroma keeps the frame's values.
    const bool gradient = spec.gradientFrom >= 0 && static_cast<int>(i) >= spec.gradientFrom;
    for (int row = 0; row < fh; ++row) {
      for (int col = 0; col < fw; ++col) {
        y[static_cast<size_t>(row * fw + col)] =
            gradient ? static_cast<unsigned char>((row + col + static_cast<int>(i) * 3) & 0xFF)
                     : f.y;
      }
    }
    std::fill(cb.begin(), cb.end(), f.cb);
    std::fill(cr.begin(), cr.end(), f.cr);
    th_ycbcr_buffer planes;
    planes[0] = th_img_plane{fw, fh, fw, y.data()};
    planes[1] = th_img_plane{fw / 2, fh / 2, fw / 2, cb.data()};
    planes[2] = th_img_plane{fw / 2, fh / 2, fw / 2, cr.data()};
    th_encode_ycbcr_in(encoder, planes);
    // A nonzero last on the final frame lets the encoder end the stream.
    const int last = i + 1 == spec.frames.size() ? 1 : 0;
    // pageout emits only full pages; whatever remains is flushed after the loop.
    while (th_encode_packetout(encoder, last, &packet) > 0) {
      ogg_stream_packetin(&stream, &packet);
      while (ogg_stream_pageout(&stream, &page) != 0) Append(out, page);
    }
  }
  while (ogg_stream_flush(&stream, &page) != 0) Append(out, page);
  ogg_stream_clear(&stream);
  th_comment_clear(&comment);
  th_encode_free(encoder);
  th_info_clear(&info);
  return out;
}

}  // namespace testing_support
