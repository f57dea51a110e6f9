#pragma once
// The toolkit's path manager: the program's folder, the per-user folder and the product's
// folder below it, and the mapping of a data path to its language folder.
//
// The paths are computed once, on the first call of set_postfix or product_file_path: the
// process path (the program's folder with a trailing separator), the user path (the
// application-data folder, made when missing, followed by "/") and, when a postfix is set, the
// product path (user path + postfix + "/"), whose folders are then made (mode 0700). When the
// application-data folder cannot be found or made, the user and product paths stay empty. A
// postfix set after that does not change the computed paths. Used on the main thread.
#include <string>

namespace vorna::tindra {

class PathManager {
 public:
  // Stores the postfix, then computes the paths if they have not been computed.
  static void set_postfix(const std::string& postfix);
  // The product path followed by the name; the process path followed by the name when no
  // postfix is set; empty when a postfix is set but there is no product path (nothing is to be
  // read or written there).
  static std::string product_file_path(const std::string& name);
  // Maps a path inside the data folder to its language folder: the path is lowered and the
  // language id (vorna::tindra::language) is inserted after its "data" + "/", so
  // "Data/Images/Bg.png" with the language "en" gives "data/en/images/bg.png". A path whose
  // "data" is not at its start is matched behind the last "data" of the process path. A path
  // without such a "data" is answered unchanged.
  static std::string resource_local_path(const std::string& path);

  static std::string process_path();
  static std::string user_path();
  static std::string product_path();
  static std::string postfix();
};

}  // namespace vorna::tindra
