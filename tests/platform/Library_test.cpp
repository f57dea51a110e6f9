/*
 * The test takes the absolute path of the library holding std::cos from dladdr, loads it, calls
 * cos through the looked-up symbol, and checks that an unknown symbol gives null.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Library.h"
#include "platform/SystemError.h"

namespace {

TEST(PlatformLibrary, LoadsByAbsolutePathOnly) {
  Dl_info info{};
  double (*cosine)(double) = &std::cos;
  ASSERT_NE(dladdr(reinterpret_cast<void*>(cosine), &info), 0);
  ASSERT_EQ(info.dli_fname[0], '/');

  platform::Library lib;
  ASSERT_TRUE(lib.load(info.dli_fname)) << lib.error();
  void* f = lib.symbol("cos");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(reinterpret_cast<double (*)(double)>(f)(0.0), 1.0);
  EXPECT_EQ(lib.symbol("no_such_function_here"), nullptr);

  platform::Library relative;
  // A bare file name is refused with EINVAL before any loading, while a missing absolute path
  // fails with a message.
  EXPECT_FALSE(relative.load("libm.so.6"));
  EXPECT_EQ(platform::last_error(), EINVAL);
  EXPECT_FALSE(relative.is_loaded());
  EXPECT_FALSE(relative.load("/no/such/library.so"));
  EXPECT_FALSE(relative.error().empty());
}

}  // namespace
