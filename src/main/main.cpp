// The game's entry point: the log silenced as the start-up does, the application made with the
// game's identity, then initialised, run and destroyed.
#include <memory>
#include <string>

#include "lark/CommandLine.h"
#include "lark/CrashHandler.h"
#include "lark/LarkAppBase.h"
#include "vorna/CrashReport.h"
#include "vorna/Log.h"

// The crash report is in place before the entry point runs.
static const bool crash_filter_installed = vorna::install_crash_filter();
// After the core's report, the framework's hands the crash to a fresh process of the program,
// which writes crash.txt and shows the report windows.
static const bool crash_handler_installed = Lark::CrashHandler::Install();

int main(int argc, char** argv) {
  (void)crash_filter_installed;
  (void)crash_handler_installed;
  // The fresh process of a crash: the report and its windows, nothing else.
  if (const std::string state = Lark::CrashHandler::ReportArgument(argc, argv); !state.empty())
    return Lark::CrashHandler::RunReportProcess(state);
  // The start-up's first step: every log channel is silent unless the log settings file
  // (petalis.log.ini beside the program) raises it. The first line reads that file.
  vorna::log_close_all_levels();
  vorna::channel::info().line() << "Petalis: start-up" << std::endl;

  auto app = std::make_unique<Lark::LarkAppBase>();
  app->mCompanyName = "Kestrova17";
  app->mProdName = "Petalis2";
  app->mProductVersion = "1.003";
  app->mTitle = L"Petalis";
  app->mRegKey = app->mCompanyName + "\\" + app->mProdName;
  app->mCommandLine = Lark::JoinCommandLine(argc, argv);
  app->mVSyncUpdates = true;
  // The loop sleeps out the rest of each step instead of polling.
  app->mAllowSleep = true;
  app->mWidth = 800;
  app->mHeight = 600;
  app->Init();
  app->Start();
  app.reset();
  return 0;
}
