#pragma once
// A symbolic link planted under a name that a writer is about to use (a save's temporary file,
// the file itself), pointing at a file elsewhere that the writer must leave as it was: the
// fixture for "a link planted at a temporary file makes the save overwrite its target".
#include <gtest/gtest.h>

#include <string>

#include "support/platform/TempDir.h"

namespace testing_support {

class PlantedLink {
 public:
  // Plants the link at `at`; its target holds a text of its own.
  explicit PlantedLink(const std::string& at);

  const std::string& target() const { return target_; }
  // The target kept its bytes, and `written` (the writer's file, when given) is a plain file,
  // not a link.
  ::testing::AssertionResult left_alone(const std::string& written = std::string()) const;

 private:
  TempDir elsewhere_;
  std::string target_;
};

}  // namespace testing_support
