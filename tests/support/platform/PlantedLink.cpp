/*
 * Plants a symbolic link to a target file in a separate temporary folder, and afterwards checks
 * that the target kept its text and the written name is a plain file.
 */
#include "support/platform/PlantedLink.h"

#include <filesystem>
#include <system_error>

namespace testing_support {
namespace {

constexpr char kPlantedLinkTargetText[] = "the bytes of someone else's file";

}  // namespace

PlantedLink::PlantedLink(const std::string& at)
    : target_(elsewhere_.write("precious.txt", kPlantedLinkTargetText)) {
  std::filesystem::create_symlink(target_, at);
}

::testing::AssertionResult PlantedLink::left_alone(const std::string& written) const {
  const std::string now = TempDir::read(target_);
  if (now != kPlantedLinkTargetText)
    return ::testing::AssertionFailure() << "the link's target was written: \"" << now << "\"";
  std::error_code error;
  // symlink_status does not follow links, so a planted link or a missing file both fail.
  if (!written.empty() &&
      std::filesystem::symlink_status(written, error).type() != std::filesystem::file_type::regular)
    return ::testing::AssertionFailure() << written << " is not a plain file";
  return ::testing::AssertionSuccess();
}

}  // namespace testing_support
