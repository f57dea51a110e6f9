// Any bytes as a source file with marked constants on its first lines: the live-tuning re-read
// scans it for marking tokens, strings and comments and reads their values (or stops at an
// error box) without fault; every value read is one of the three kinds.
#include <cstdint>
#include <string>
#include <vector>

#include "lark/Tunables.h"
#include "platform/MessageBox.h"

#include "FuzzFiles.h"

namespace {

// Two marker records on each of the first lines, laid out as the build lays them.
class TunableRecords {
 public:
  TunableRecords(const std::string& path, int lines) {
    for (int line = 1; line <= lines; ++line)
      for (int k = 0; k < 2; ++k) {
        offsets_.push_back(bytes_.size());
        bytes_.push_back(1);
        bytes_.insert(bytes_.end(), 4, 0);
        const std::string text = std::string("LARK") + "MODVAL" + path +
                                 std::to_string(2 * line + k) + "," + std::to_string(line);
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        bytes_.push_back(0);
      }
  }
  size_t Count() const { return offsets_.size(); }
  Lark::TunableMarker* Marker(size_t i) {
    return reinterpret_cast<Lark::TunableMarker*>(bytes_.data() + offsets_[i]);
  }
  const char* Data() const { return bytes_.data(); }
  size_t Size() const { return bytes_.size(); }

 private:
  std::vector<char> bytes_;
  std::vector<size_t> offsets_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_support::FuzzFiles files("tunables_source");
  if (!files.write(".cpp", data, size)) return 0;
  platform::headless_message_box().clear();
  TunableRecords records(files.path(".cpp"), 8);
  Lark::TunableRegistry registry;
  if (!registry.ScanForMarkers(records.Data(), records.Size())) __builtin_trap();
  for (size_t i = 0; i < records.Count(); ++i) registry.Register(records.Marker(i));
  registry.mNewestTime = 1;  // the program's time: the file is newer
  registry.Reread();
  for (size_t i = 0; i < records.Count(); ++i) {
    const Lark::TunableValue* value = registry.ValueOf(records.Marker(i));
    if (value == nullptr) __builtin_trap();
    if (value->mSet && value->mReal != 0.0 && (value->mInteger != 0 || !value->mText.empty()))
      __builtin_trap();
  }
  return 0;
}
