/*
 * Creates a uniquely named folder per object under TMPDIR or /tmp, deletes it recursively on
 * destruction, and offers helpers to name, write and read files inside it.
 */
#include "support/platform/TempDir.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {

TempDir::TempDir() {
  // Shared by every TempDir in the process; with the process id in the name, folders of parallel
  // test processes do not collide.
  static std::atomic<int> counter{0};
  const char* tmp = std::getenv("TMPDIR");
  std::filesystem::path base = (tmp && *tmp) ? tmp : "/tmp";
  // create_directory returns false when the name already exists, so a leftover folder just moves
  // on to the next counter value.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    auto candidate = base / ("vorna-test-" + std::to_string(::getpid()) + "-" +
                             std::to_string(counter.fetch_add(1)));
    std::error_code ec;
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // Restore write permission first, so that read-only fixtures can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Giving the owner full rights before the iterator steps in lets it enter read-only folders
    // and lets remove_all empty them; links are skipped so nothing outside is changed.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  }
  // Errors are collected in ec, so the destructor never throws.
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return (path_ / name).string(); }

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  auto p = path_ / name;
  std::filesystem::create_directories(p.parent_path());
  // An existing file is truncated; create_directories above throws when a parent cannot be made.
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return p.string();
}

std::string TempDir::read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A missing file leaves the stream failed, so both iterators are at end and the result is empty.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string test_data(const std::string& relative) {
  return std::string(VORNA_TEST_DATA_DIR) + "/" + relative;
}

}  // namespace testing_support
