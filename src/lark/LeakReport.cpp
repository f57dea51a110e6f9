/*
 * Keeps a table of live allocations keyed by caller-chosen keys, guarded by one recursive mutex,
 * and turns what is left in it into a report. RecordAllocation adds or overwrites an entry and
 * ForgetAllocation removes one; both are dropped while the table is not active. WriteLeakReport
 * builds the text through LeakReportText, sends it to the debugger output and writes it with CR-LF
 * line ends to mem_leaks.txt. The table's destructor calls WriteLeakReport at exit when the switch
 * is on.
 */
#include "lark/LeakReport.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>

#include "lark/Helpers.h"

namespace Lark {
namespace {

constexpr size_t kFileNameChars = 128;

struct LeakRecord {
  int32_t mSize = 0;
  // Longer file names are cut by snprintf in RecordAllocation to 127 characters plus the
  // terminator.
  char mFile[kFileNameChars] = {};
  int32_t mLine = 0;
};

// Built by a static initialiser, torn down by its destructor, which writes the report first
// when the switch is on.
class LeakTable {
 public:
  LeakTable() { mActive = true; }
  ~LeakTable() {
    if (mEnabled.load()) WriteLeakReport();
    mActive = false;
  }
  std::recursive_mutex mLock;
  std::map<uint32_t, LeakRecord> mRecords;
  std::atomic<bool> mActive{false};
  std::atomic<bool> mEnabled{false};
};

LeakTable gLeakTable;

}  // namespace

void RecordAllocation(uint32_t key, int size, const char* file, int line) {
  // Before the static constructor has run, the flag holds its zero-initialised false, so calls
  // made that early are ignored.
  if (!gLeakTable.mActive) return;
  std::lock_guard<std::recursive_mutex> hold(gLeakTable.mLock);
  // A repeated key overwrites the earlier entry instead of adding a second one.
  LeakRecord& record = gLeakTable.mRecords[key];
  record.mSize = size;
  std::snprintf(record.mFile, sizeof record.mFile, "%s", file ? file : "");
  record.mLine = line;
}

void ForgetAllocation(uint32_t key) {
  if (!gLeakTable.mActive) return;
  std::lock_guard<std::recursive_mutex> hold(gLeakTable.mLock);
  gLeakTable.mRecords.erase(key);
}

void SetLeakReportEnabled(bool enabled) { gLeakTable.mEnabled = enabled; }
bool IsLeakReportEnabled() { return gLeakTable.mEnabled; }

std::string LeakReportText(const std::string& time) {
  std::lock_guard<std::recursive_mutex> hold(gLeakTable.mLock);
  std::string text = "Memory Leak Report for " + time + "\n";
  int64_t total = 0;
  for (const auto& [key, record] : gLeakTable.mRecords) {
    char line[kFileNameChars + 64];
    // A size of 1 prints "byte"; every other size prints "bytes".
    std::snprintf(line, sizeof line, "%s(%d) : Leak %d byte%s\n", record.mFile, record.mLine,
                  record.mSize, record.mSize > 1 ? "s" : "");
    text += line;
    total += record.mSize;
  }
  text += std::string(59, '-') + "\n";
  char line[96];
  std::snprintf(line, sizeof line, "Total Unfreed: %lld bytes (%lldKB)\n\n",
                static_cast<long long>(total), static_cast<long long>(total / 1024));
  return text + line;
}

bool WriteLeakReport() {
  if (!gLeakTable.mActive) return false;
  // The mutex is recursive because LeakReportText takes it again on this same thread.
  std::lock_guard<std::recursive_mutex> hold(gLeakTable.mLock);
  const std::time_t now = std::time(nullptr);
  char time[64] = "";
  if (const std::tm* local = std::localtime(&now)) std::strftime(time, sizeof time, "%c\n", local);
  const std::string text = LeakReportText(time);
  DebugOutput(L"%ls", WidenString("\n" + text).c_str());
  // A text file of this program: every line ends with CR-LF.
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  std::ofstream out("mem_leaks.txt", std::ios::binary | std::ios::trunc);
  out << crlf;
  return bool(out.flush());
}

}  // namespace Lark
