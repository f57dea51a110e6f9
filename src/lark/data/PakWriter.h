#pragma once
// Writes packed archives (lark/data/PakFormat.h) from a folder. The game only reads archives;
// the packing tool and the tests write them with this.
#include <string>

namespace pak {

struct PackOptions {
  // Writes every entry's time as 0, so packing the same files always gives the same bytes.
  bool zero_times = false;
};

// Packs every regular file below folder (sub-folders included, in byte order of their stored
// names) into the archive file. Each entry's name is its path relative to folder with '\'
// separators and its own letter case. The archive is written to a temporary file beside it
// and renamed over the old one only when everything was written, so a failure leaves an
// existing archive untouched. False with a message in *error when a name is empty, longer than
// 255 bytes or equal to another apart from letter case, when a file cannot be read, when the
// archive would exceed 2 GB, or when writing fails.
bool PackFolder(const std::string& folder, const std::string& archive, const PackOptions& options,
                std::string* error);

}  // namespace pak
