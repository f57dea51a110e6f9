// A demo file of any bytes: it loads or is refused, and a loaded one plays through its record
// stream (the data records read by the reads that made them) without a crash, a read beyond the
// stream or a large allocation. A damaged record ends the playback with the error box.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lark/LarkAppBase.h"

#include "FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_support::FuzzFiles files("demo");
  if (!files.write(".dmo", data, size)) return 0;
  // One application for every input: making one is the slow part.
  static Lark::LarkAppBase& app = *new Lark::LarkAppBase();
  app.mShutdown = false;
  app.mShutdownRequested = false;
  app.mPlaybackStopped = false;
  app.mDemoLoadingComplete = false;
  app.mDemoMouseX = app.mDemoMouseY = 0;
  app.mRegKey.clear();
  app.mProductVersion = "9.1";
  app.mDemoFileName = files.path(".dmo");
  app.mPlayingBack = true;
  std::string error;
  if (!app.LoadDemoFile(&error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  // The registry readers answer only with a key; the store is never reached while replaying.
  app.mRegKey = "FuzzCompany\\FuzzDemo";
  for (int update = 0; update < 4000 && !app.mDemoBuffer.AtEnd() && !app.mPlaybackStopped &&
                       !app.mShutdownRequested;
       ++update) {
    app.mUpdateCount = update;
    app.StepDemoPlayback();
    if (app.mShutdown) break;
    if (!app.mDemoNeedsCommand && app.mLastDemoUpdateCnt == update) {
      uint8_t value[16];
      int type = 0;
      int length = sizeof(value);
      Lark::Buffer block;
      switch (app.mDemoCmdNum) {
        case 11: app.ReadRegistryValue("V", &type, value, &length); break;
        case 12: app.WriteRegistryValue("V", 4, value, 4); break;
        case 15: app.ReadBufferFromFile("unused", block); break;
        case 17: {
          int id = 0;
          int state = 0;
          std::string text;
          app.ReplayTransferResult(&id, &state, &text);
          if (text.size() > size) __builtin_trap();
          break;
        }
        default: app.ReplayDataBlock(block); break;
      }
      if (length < 0 || length > int(sizeof(value))) __builtin_trap();
      if (block.GetDataLen() > int(size)) __builtin_trap();
    }
  }
  app.mPlayingBack = false;
  return 0;
}
