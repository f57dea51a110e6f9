#pragma once
// Live tuning of marked constants: a constant written as LARK_M(5), LARK_M(2.5f) or
// LARK_M("text") in a source file can be changed in that file and re-read into the running
// program with Alt+R (developer keys on), without rebuilding.
//
// Each marked constant lays a marker record into the program's writable data:
//
//   offset 0   1 byte   unregistered flag: 1 until the record is registered, then 0
//   offset 1   4 bytes  unused here (0); the record's value lives in a side table
//   offset 5   10       "LARKMODVAL" (no terminator)
//   offset 15  n + 1    the source path, the order number, ',', the line number; a zero byte
//
// The first re-read scans the readable mappings of the program's file for the marker text and
// enters every record in the table of source files; a record's value is attached when it is
// registered (the first read of a marked constant while tuning is on), in a side table keyed by
// the record's address. The code is never made writable. The re-read then reads every source
// file with a registered record, finds the marking tokens (M( and M1( .. M9( after a character
// that is no letter, outside strings and comments) and matches the k-th token of a line to the
// k-th record of that line, in order-number order.
//
// Tuning is off unless the developer setting turns it on (SetTuningEnabled); while it is off a
// marked constant is its literal and nothing is registered or read.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace Lark {

// The head of a marker record; the descriptor text follows it.
struct TunableMarker {
  uint8_t mUnregistered;
  uint8_t mValue[4];
  char mMarker[10];
};

// A marker record with its descriptor, as LARK_M lays it down.
template <size_t N>
struct TunableMarkerRecord {
  constexpr explicit TunableMarkerRecord(const char (&descriptor)[N])
      : mHead{1, {0, 0, 0, 0}, {'L', 'A', 'R', 'K', 'M', 'O', 'D', 'V', 'A', 'L'}} {
    for (size_t i = 0; i < N; ++i) mDescriptor[i] = descriptor[i];
  }
  TunableMarker mHead;
  char mDescriptor[N] = {};
};

struct TunableValue {
  bool mSet = false;
  int32_t mInteger = 0;
  double mReal = 0.0;
  std::string mText;
};

struct TunableFile {
  bool mReread = false;
  // Order number -> {record, line number}.
  std::map<int, std::pair<TunableMarker*, int>> mMarkers;
};

using TunableFiles = std::map<std::string, TunableFile>;

// The state of live tuning: the table of source files, the side table of values and the newest
// source time. The process has one (TheTunables); tests make their own.
class TunableRegistry {
 public:
  // Re-reads every registered source file and writes the marked values; true when a file is
  // newer than the newest time seen before. False after an error box or the warning box.
  bool Reread();
  // Attaches a value to the record (once) and flags its file for re-reading.
  TunableValue* Register(TunableMarker* marker);
  // The value attached to the record, or null.
  TunableValue* ValueOf(const TunableMarker* marker) const;
  // Scans the program's readable mappings, run by run, until a run holds markers.
  void FindMarkers();
  // Enters every marker record of the range; true when one was entered. A descriptor is read
  // only up to the range's end.
  bool ScanForMarkers(const char* start, size_t length);
  TunableFiles& Files() { return mFiles; }
  // Seconds since 1970; 0 until the first re-read.
  int64_t mNewestTime = 0;

 private:
  TunableValue* Attach(TunableMarker* marker);
  // Scans bytes copied from address.
  bool ScanCopy(const char* start, size_t length, const char* address);
  // Reads one file; false after an error box.
  bool ReadFile(const std::string& path, TunableFile& file);

  TunableFiles mFiles;
  std::map<const TunableMarker*, std::unique_ptr<TunableValue>> mValues;
};

TunableRegistry& TheTunables();

// Tuning is on only while the developer setting is on.
void SetTuningEnabled(bool enabled);
bool IsTuningEnabled();

// The process's registry, under the names the key handler and the marked code use.
bool RereadTunables();
TunableValue* RegisterTunable(TunableMarker* marker);

// A real: an optional '-', digits, optionally '.' and digits, then ')' or "f)". False, with 0.0,
// otherwise or when the value is not finite.
bool ParseDouble(const char* text, double* out);

// The value of a marked constant: the literal while tuning is off or no value was read yet.
int ReadTunable(TunableMarker* marker, int literal);
double ReadTunable(TunableMarker* marker, double literal);
float ReadTunable(TunableMarker* marker, float literal);
// The text stays valid until the next re-read.
const char* ReadTunable(TunableMarker* marker, const char* literal);

}  // namespace Lark

#define LARK_TUNABLE_TEXT_(x) #x
#define LARK_TUNABLE_TEXT(x) LARK_TUNABLE_TEXT_(x)
#define LARK_TUNABLE_AT(value, order)                                          \
  ([]() {                                                                      \
    static ::Lark::TunableMarkerRecord<sizeof(                                 \
        __FILE__ LARK_TUNABLE_TEXT(order) "," LARK_TUNABLE_TEXT(__LINE__))>    \
    record(__FILE__ LARK_TUNABLE_TEXT(order) "," LARK_TUNABLE_TEXT(__LINE__)); \
    return ::Lark::ReadTunable(&record.mHead, value);                          \
  }())
// A marked constant: the literal, or the value last re-read from this line of the source.
#define LARK_M(value) LARK_TUNABLE_AT(value, __COUNTER__)
