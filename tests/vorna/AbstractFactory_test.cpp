// Object factories registered by class name.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "stream_classes_fixture.h"
#include "vorna/AbstractFactory.h"
#include "vorna/stream_ptr.h"

namespace {

using stream_test::Leaf;
using vorna::AbstractFactory;
using vorna::Factory;

// Names carry their "class " prefix as stored. type_name gives nullptr for a type with no factory,
// such as int, and find gives nullptr for an unknown name.
TEST(Factories, StoredClassesAreFoundByTheirTypeNames) {
  EXPECT_EQ(AbstractFactory::find("class stream_test::Leaf"), &stream_test::leaf_factory);
  EXPECT_EQ(AbstractFactory::find(std::string("class stream_test::Node")),
            &stream_test::node_factory);
  EXPECT_STREQ(AbstractFactory::type_name(typeid(Leaf)), "class stream_test::Leaf");
  EXPECT_EQ(AbstractFactory::type_name(typeid(int)), nullptr);
  EXPECT_EQ(AbstractFactory::find("class stream_test::Missing"), nullptr);

  // create_obj hands back a raw pointer that the caller owns. The unique_ptr deletes it through
  // the Object base.
  std::unique_ptr<vorna::io::Object> made(
      static_cast<vorna::io::Object*>(stream_test::leaf_factory.create_obj()));
  EXPECT_NE(dynamic_cast<Leaf*>(made.get()), nullptr);
}

// Factories with the same name form a chain: the newest is what find returns, and it keeps the one
// before it as previous(). Destroying the newest makes the earlier one current again.
TEST(Factories, ALaterFactoryShadowsTheNameUntilItGoes) {
  const char* name = "class stream_test::Shadowed";
  {
    Factory<Leaf> first(name);
    EXPECT_EQ(AbstractFactory::find(name), &first);
    {
      Factory<Leaf> second(name);
      EXPECT_EQ(AbstractFactory::find(name), &second);
      EXPECT_EQ(second.previous(), &first);
    }
    EXPECT_EQ(AbstractFactory::find(name), &first);
  }
  EXPECT_EQ(AbstractFactory::find(name), nullptr) << "reverse destruction leaves no entry";
}

// Destroying a factory from the middle unlinks it. find keeps giving the newest, and once the
// newest is gone it falls back to the first, never to the destroyed second.
TEST(Factories, AFactoryDestroyedOutOfOrderNeverComesBack) {
  const char* name = "class stream_test::OutOfOrder";
  auto first = std::make_unique<Factory<Leaf>>(name);
  auto second = std::make_unique<Factory<Leaf>>(name);
  auto third = std::make_unique<Factory<Leaf>>(name);
  second.reset();
  EXPECT_EQ(AbstractFactory::find(name), third.get());
  third.reset();
  EXPECT_EQ(AbstractFactory::find(name), first.get()) << "the chain skips the destroyed one";
  first.reset();
  EXPECT_EQ(AbstractFactory::find(name), nullptr);
}

// When the asked name finds nothing, the lookup retries with long namespace words in their short
// forms, such as graphics to g, windows to win, and direct3d to d3d. This also works inside
// template arguments. "gfx" is not among the words retried, so it finds nothing.
TEST(Factories, LongNamespaceWordsAreRetriedInTheirShortForms) {
  Factory<Leaf> g("class vorna::g::Thing");
  Factory<Leaf> win_g("class vorna::win::g::Thing");
  Factory<Leaf> templated("class vorna::g::Box<struct vorna::math::Key,struct vorna::sg::Node>");
  Factory<Leaf> d3d("class vorna::d3d::Texture");
  struct Case {
    const char* asked;
    AbstractFactory* found;
  } cases[] = {
      {"class vorna::g::Thing", &g},
      {"class vorna::graphics::Thing", &g},
      {"class vorna::windows::graphics::Thing", &win_g},
      {"class vorna::graphics::Box<struct vorna::mathematics::Key,struct "
       "vorna::scene_graph::Node>",
       &templated},
      {"class vorna::direct3d::Texture", &d3d},
      {"class vorna::graphics::Missing", nullptr},
      {"class vorna::gfx::Thing", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(AbstractFactory::find(c.asked), c.found) << c.asked;
}

// throw_factory_exception wraps the name as "Factory<name> not found" with code 0. A count-record
// factory has an empty name, and its uninitialized_copy throws FactoryExc whose wrapped text is
// the method's error message.
TEST(Factories, FailuresNameTheClass) {
  try {
    vorna::throw_factory_exception("class stream_test::Missing");
    FAIL() << "no exception";
  } catch (const vorna::FactoryExc& e) {
    EXPECT_STREQ(e.what(), "Factory<class stream_test::Missing> not found");
    EXPECT_EQ(e.class_name, "class stream_test::Missing");
    EXPECT_EQ(e.code, 0);
  }

  vorna::RefsIoFactory<Leaf> refs(nullptr);
  EXPECT_EQ(refs.name(), "") << "count-record factories are never registered";
  try {
    refs.uninitialized_copy(nullptr, nullptr);
    FAIL() << "no exception";
  } catch (const vorna::FactoryExc& e) {
    EXPECT_STREQ(e.what(),
                 "Factory<v::Factory::uninitialized_copy(): The factory does not support this "
                 "method.> not found");
  }
}

// copy_object picks the factory by the object's dynamic class, so copying through an Object
// reference gives back a Leaf with the same label. The local Unregistered class has no factory, so
// copying it throws.
TEST(Factories, ObjectsAreCopiedByTheFactoryOfTheirDynamicClass) {
  Leaf original(6, "six");
  const vorna::io::Object& as_base = original;
  std::unique_ptr<vorna::io::Object> copy(vorna::copy_object(as_base));
  auto* leaf = dynamic_cast<Leaf*>(copy.get());
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->label, "six");

  struct Unregistered : Leaf {};
  Unregistered stray;
  EXPECT_THROW(vorna::copy_object(stray), vorna::FactoryExc);
}

}  // namespace
