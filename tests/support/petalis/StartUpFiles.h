#pragma once
// The least data the game's start-up reads, written into a test folder: the language file, the
// common and language property files, the skin, the language texts with the window's title, a
// resource manifest whose group "Common" holds one picture and the one small font the player
// screens of a first start and the high scores need (under each of their font keys), and a
// group "Loading" with the window's icon.
#include <cstdint>
#include <string>
#include <vector>

#include "support/lark/ImageFiles.h"
#include "support/platform/TempDir.h"

namespace testing_support {

inline void write_start_up_files(const TempDir& dir, const std::string& language,
                                 const std::string& title) {
  const std::string folder = "xml/" + language + "/";
  dir.write("xml/language_id.xml", "<root><language lang=\"" + language + "\"/></root>");
  dir.write(folder + "properties_" + language + ".xml", "<root/>");
  dir.write("xml/properties.xml", "<root/>");
  dir.write(folder + "skin_" + language + ".xml", "<root/>");
  dir.write(folder + language + ".xml", "<root><app title=\"" + title + "\"/></root>");
  dir.write("xml/resource.xml",
            "<ResourceManifest>\n<Resources id=\"Loading\">\n"
            "<SetDefaults path=\"data/images\" idprefix=\"\"/>\n"
            "<Image path=\"icon.png\" id=\"root/app/icon\"/>\n"
            "</Resources>\n<Resources id=\"Common\">\n"
            "<SetDefaults path=\"data/images\" idprefix=\"IMAGE_\"/>\n"
            "<Image path=\"panel.png\" id=\"PANEL\"/>\n"
            "<SetDefaults path=\"data/fonts\" idprefix=\"\"/>\n"
            "<Font path=\"small.txt\" id=\"root/title/font\"/>\n"
            "<Font path=\"small.txt\" id=\"root/header/font\"/>\n"
            "<Font path=\"small.txt\" id=\"root/select_user/list_box/font\"/>\n"
            "<Font path=\"small.txt\" id=\"root/highscores/font\"/>\n"
            "</Resources>\n</ResourceManifest>\n");
  const std::vector<uint32_t> pixels(16 * 16, 0xFF40A060u);
  dir.write("data/images/panel.png", PngFileArgb(16, 16, pixels.data()));
  dir.write("data/images/icon.png", PngFileArgb(16, 16, pixels.data()));
  // Two glyphs, 4 by 8 pixels each.
  const std::vector<uint32_t> glyphs(8 * 8, 0xFFFFFFFFu);
  dir.write("data/fonts/small.png", PngFileArgb(8, 8, glyphs.data()));
  dir.write("data/fonts/small.txt",
            "SetDefaultPointSize 8;\nDefine glyphs \"small.png\";\n"
            "Define rects ((0, 0, 4, 8) (4, 0, 4, 8));\nCreateLayer Main;\n"
            "LayerSetImage Main glyphs;\nLayerSetImageMap Main (' ' 'a') rects;\n"
            "LayerSetCharWidths Main (' ' 'a') (4 4);\nLayerSetAscent Main 7;\n"
            "LayerSetPointSize Main 8;\n");
}

}  // namespace testing_support
