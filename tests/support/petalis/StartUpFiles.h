#pragma once
// The least data the game's start-up reads, written into a test folder: the language file, the
// common and language property files, the skin, the language texts with the window's title, a
// resource manifest whose group "Common" holds one picture, and the window's icon.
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
            "<ResourceManifest>\n<Resources id=\"Common\">\n"
            "<SetDefaults path=\"data/images\" idprefix=\"IMAGE_\"/>\n"
            "<Image path=\"panel.png\" id=\"PANEL\"/>\n"
            "</Resources>\n</ResourceManifest>\n");
  const std::vector<uint32_t> pixels(16 * 16, 0xFF40A060u);
  dir.write("data/images/panel.png", PngFileArgb(16, 16, pixels.data()));
  dir.write("data/icon.png", PngFileArgb(16, 16, pixels.data()));
}

}  // namespace testing_support
