// The property window's host and callback against the tests' window library, which records
// every call it gets: loading (once, and only from an absolute path), the selection requests,
// the managers' events, copying and removing subtrees, and what the window may ask.
#include "vorna/tindra/tools/PropertyWndHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/Library.h"
#include "plugins/property_wnd/RecordingPropertyWnd.h"
#include "vorna/properties/Properties.h"
#include "vorna/properties/PropertyHolder.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/TindraPropertyManager.h"

namespace {

using namespace vorna;
using properties::Properties;
using tindra::PropertyWndHost;

class PropertyWndHostTest : public ::testing::Test {
 protected:
  // Each test starts with no host instance and the path set to the test library, so the first
  // host() call in a test makes a fresh host that loads from that path. Reset clears the calls
  // that earlier tests left in the record.
  void SetUp() override {
    // The test holds the library too, to reach its record; the host's load shares it.
    ASSERT_TRUE(library_.load(PROPERTY_WND_TEST_LIBRARY)) << library_.error();
    // The export returns the library's Record, where the window writes every call it gets. The
    // test reads the calls and sets the answers (gives_window, selected, answers_selection)
    // through this same pointer.
    auto find = reinterpret_cast<property_wnd_test::RecordFunction>(
        library_.symbol(property_wnd_test::kRecordExport));
    ASSERT_NE(find, nullptr);
    record_ = find();
    record_->reset();
    // The registry is installed globally before both managers are added, and TearDown uninstalls
    // it. The host and its callback reach the nodes through these two managers.
    tindra::set_property_manager_registry(&registry_);
    common_ = registry_.add(tindra::kCommonPropertyManagerId, "");
    language_ = registry_.add(tindra::kLangPropertyManagerId, "");
    // Any host that an earlier test left behind is destroyed before the path changes, so no host
    // keeps an old load.
    PropertyWndHost::destroy_instance();
    PropertyWndHost::set_library_path(PROPERTY_WND_TEST_LIBRARY);
  }
  // TearDown undoes SetUp: the host goes first, then the path and the registry. The next test then
  // builds its own host against its own registry.
  void TearDown() override {
    PropertyWndHost::destroy_instance();
    PropertyWndHost::set_library_path("");
    tindra::set_property_manager_registry(nullptr);
  }

  // instance() makes the host on demand after destroy_instance. On a fresh host, the first request
  // (is_available, show, select) loads the library.
  static PropertyWndHost& host() { return *PropertyWndHost::instance(); }
  // This is the callback the host handed over with set_callback. It is dereferenced without a
  // check, so a test calls show() or is_available() first to load the library.
  prop_wnd::PropertyWndCallback& callback() { return *record_->callback; }
  // Returns the calls from index first onward. Tests take first after loading, so set_callback and
  // the earlier requests are left out.
  std::vector<std::string> calls_since(size_t first) const {
    return {record_->calls.begin() + static_cast<std::ptrdiff_t>(first), record_->calls.end()};
  }
  // Reads every node the callback lists, in index order, the way the window reads them.
  std::vector<std::string> listed_paths() {
    std::vector<std::string> paths;
    for (int i = 0; i < callback().properties_count(); ++i)
      paths.push_back(callback().properties_at(i)->name());
    return paths;
  }

  // The test keeps its own handle to the library so that record_, which points into the library,
  // stays valid.
  platform::Library library_;
  property_wnd_test::Record* record_ = nullptr;
  tindra::PropertyManagerRegistry registry_;
  tindra::TindraPropertyManager* common_ = nullptr;
  tindra::TindraPropertyManager* language_ = nullptr;
};

// One load serves five requests, so set_callback appears exactly once. Each request still looks
// the export up again. After hide, is_shown reports false.
TEST_F(PropertyWndHostTest, LoadsOnceHandsItsCallbackAndTakesItBackOnUnload) {
  EXPECT_TRUE(host().is_available());
  host().show();
  host().hide();
  host().clear_selection();
  host().pass_through();
  host().pass_through(7);
  EXPECT_EQ(std::count(record_->calls.begin(), record_->calls.end(), "set_callback"), 1);
  EXPECT_GE(record_->export_calls, 5) << "the export is asked anew for every request";
  EXPECT_FALSE(host().is_shown());
  const std::vector<std::string> expected = {"set_callback",    "show",         "hide",
                                             "clear_selection", "pass_through", "pass_through 7"};
  EXPECT_EQ(record_->calls, expected);
  // Destroying the host takes the callback back. The last call is set_callback with null, and the
  // record's callback pointer is cleared.
  PropertyWndHost::destroy_instance();
  EXPECT_EQ(record_->calls.back(), "set_callback null");
  EXPECT_EQ(record_->callback, nullptr);
}

TEST_F(PropertyWndHostTest, WithoutLibraryExportOrWindowEveryRequestDoesNothing) {
  struct Case {
    const char* what;
    std::string path;
    bool gives_window;
  };
  // Each case fails at a different stage: an empty path, a bare name, a relative path, a missing
  // file, a library without the export, and an export that gives no window.
  const Case cases[] = {
      {"no path: the developer tools are off", "", true},
      {"a bare name is never searched for", "libproperty_wnd.so", true},
      {"a relative path", "./libproperty_wnd.so", true},
      {"no library at the path", std::string(PROPERTY_WND_TEST_LIBRARY) + ".missing", true},
      {"a library without the export", PROPERTY_WND_NO_EXPORT_LIBRARY, true},
      {"the export gives no window", PROPERTY_WND_TEST_LIBRARY, false},
  };
  Properties* node = common_->create_properties("root/a");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The host is destroyed before the path is set, so each case makes a fresh load attempt
    // instead of reusing the last case's result.
    PropertyWndHost::destroy_instance();
    record_->reset();
    record_->gives_window = c.gives_window;
    PropertyWndHost::set_library_path(c.path);
    EXPECT_FALSE(host().is_available());
    host().show();
    EXPECT_FALSE(host().is_shown());
    host().select(node);
    std::vector<Properties*> selected;
    EXPECT_FALSE(host().selection(selected));
    EXPECT_TRUE(selected.empty());
    // An empty record shows that not even set_callback reached the library, so a failed load calls
    // nothing in it.
    EXPECT_TRUE(record_->calls.empty());
  }
}

// A failed load stays failed for the whole life of the host, even after the path changes to a good
// library. Only a new host after destroy_instance loads again.
TEST_F(PropertyWndHostTest, TheLoadIsNotTriedAgainWhenTheLibraryAppearsLater) {
  PropertyWndHost::set_library_path(std::string(PROPERTY_WND_TEST_LIBRARY) + ".missing");
  EXPECT_FALSE(host().is_available());
  PropertyWndHost::set_library_path(PROPERTY_WND_TEST_LIBRARY);
  EXPECT_FALSE(host().is_available());
  PropertyWndHost::destroy_instance();
  EXPECT_TRUE(host().is_available()) << "a new host loads again";
}

// Each request passes the node's path, and that path a second time when the other manager has a
// node of the same path. For example, root/title exists in both managers, so it gives "select
// root/title root/title", while root/menu, only in common, gives one path. This works from either
// manager's side.
TEST_F(PropertyWndHostTest, SelectionRequestsPassTheNodeAndItsNamesakeInTheOtherManager) {
  Properties* only_common = common_->create_properties("root/menu");
  Properties* both_common = common_->create_properties("root/title");
  Properties* both_language = language_->create_properties("root/title");
  Properties* only_language = language_->create_properties("root/text");
  // This loads the library, so first is counted after set_callback.
  host().is_available();
  const size_t first = record_->calls.size();
  host().select(only_common);
  host().select(both_common);
  host().select(both_language);
  host().add_to_selection(only_language);
  host().add_to_selection(both_common);
  host().select_and_show(both_language, 300, 200);
  const std::vector<std::string> expected = {
      "select root/menu",
      "select root/title root/title",
      "select root/title root/title",
      "add_to_selection root/text",
      "add_to_selection root/title root/title",
      "select_and_show root/title root/title",
  };
  EXPECT_EQ(calls_since(first), expected);
  // select_and_show hands the screen point through to the window unchanged.
  EXPECT_EQ(record_->screen_x, 300);
  EXPECT_EQ(record_->screen_y, 200);
}

// The window's nodes are appended after whatever the vector already holds, and the call returns
// true. An empty answer or no answer returns false and adds nothing.
TEST_F(PropertyWndHostTest, SelectionIsCopiedFromTheWindowAndEmptyWhenItAnswersNothing) {
  Properties* a = common_->create_properties("root/a");
  Properties* b = language_->create_properties("root/b");
  record_->selected = {a, b};
  std::vector<Properties*> selected{nullptr};
  EXPECT_TRUE(host().selection(selected));
  EXPECT_EQ(selected, (std::vector<Properties*>{nullptr, a, b})) << "appended in order";
  record_->selected.clear();
  selected.clear();
  EXPECT_FALSE(host().selection(selected));
  record_->answers_selection = false;
  EXPECT_FALSE(host().selection(selected));
  EXPECT_TRUE(selected.empty());
}

// Attaching lists common's nodes first, then language's. root/early stays listed although its
// holder is gone. After attaching, the managers' events reach the window.
TEST_F(PropertyWndHostTest, AttachListsEveryNodeCountsHoldersAndForwardsTheManagersEvents) {
  common_->create_properties("root/a");
  auto held = std::make_unique<properties::PropertyHolder>(common_, "root/b");
  properties::PropertyHolder second(common_, "root/b");
  language_->create_properties("root/a");
  // A holder that goes before the window was ever shown has no count and is not forwarded.
  { properties::PropertyHolder early(language_, "root/early"); }
  host().show();
  host().show();  // attaching again subscribes no second time
  // The listing shows that the nodes stay in their managers after their holders go: root/early is
  // listed with no holder left.
  EXPECT_EQ(listed_paths(), (std::vector<std::string>{"root/a", "root/b", "root/a", "root/early"}));
  Properties* b = common_->find_properties("root/b");
  EXPECT_TRUE(callback().has_holders(b));
  // root/a has a node but no holder.
  EXPECT_FALSE(callback().has_holders(common_->find_properties("root/a")));

  const size_t first = record_->calls.size();
  // Adding x with a default forwards no event; only the set_value after it shows up, as
  // "on_property_changed x=2".
  held->get_value("x", "1");
  b->find_property("x")->set_value("2");
  common_->create_properties("root/c");
  properties::PropertyHolder third(language_, "root/a");
  held.reset();
  EXPECT_TRUE(callback().has_holders(b)) << "one holder is left";
  const std::vector<std::string> expected = {
      "on_property_changed x=2",
      "on_properties_added root/c",
      "on_holder_added root/a",
      "on_holder_removed root/b",
  };
  EXPECT_EQ(calls_since(first), expected);
  // The four nodes from attaching plus root/c, which was added later.
  EXPECT_EQ(callback().properties_count(), 5);
}

// properties_at answers null for any index outside the range from zero up to the count, negative
// or huge alike. The list follows changes made directly on the managers.
TEST_F(PropertyWndHostTest, NodesThatLeaveTheirManagerLeaveTheListAndIndicesOutsideAnswerNull) {
  common_->create_properties("root/a");
  common_->create_properties("root/b");
  language_->create_properties("root/c");
  host().show();
  ASSERT_EQ(callback().properties_count(), 3);
  EXPECT_EQ(callback().properties_at(-1), nullptr);
  EXPECT_EQ(callback().properties_at(3), nullptr);
  EXPECT_EQ(callback().properties_at(1 << 30), nullptr);
  // Cleared behind the window's back: the nodes are gone and never handed out.
  language_->clear();
  EXPECT_EQ(callback().properties_at(2), nullptr);
  EXPECT_EQ(listed_paths(), (std::vector<std::string>{"root/a", "root/b"}));
  // Replaced by a new node of the same path: the old one is gone, the new one listed.
  common_->add_properties(boost::shared_ptr<Properties>(new Properties("root/a")));
  // The replacing node is appended at the end rather than put in the old one's place, so root/b
  // now comes first.
  EXPECT_EQ(listed_paths(), (std::vector<std::string>{"root/b", "root/a"}));
}

// remove_properties takes the exact path out of every manager and unbinds its holder. root/a/child
// keeps its entry, so only that exact path goes.
TEST_F(PropertyWndHostTest, RemovingAPathTakesEveryEntryOfItFromTheListAndEveryManager) {
  common_->create_properties("root/a");
  common_->create_properties("root/a/child");
  language_->create_properties("root/a");
  properties::PropertyHolder holder(common_, "root/a");
  host().show();
  callback().remove_properties("root/a");
  EXPECT_EQ(listed_paths(), (std::vector<std::string>{"root/a/child"}));
  EXPECT_EQ(common_->find_properties("root/a"), nullptr);
  EXPECT_EQ(language_->find_properties("root/a"), nullptr);
  EXPECT_EQ(holder.properties(), nullptr) << "its holder is unbound";
}

// Copying a to b maps a/c to b/c and overwrites b's existing x. ab is left alone, because it only
// shares the letter a and is not under a/. The language node a is copied to b inside the language
// manager.
TEST_F(PropertyWndHostTest, CopyTakesTheSubtreeButNotNodesThatOnlyShareAPrefix) {
  common_->create_properties("a")->add_property(
      boost::shared_ptr<properties::Property>(new properties::Property("x", "1")));
  common_->create_properties("a/c")->add_property(
      boost::shared_ptr<properties::Property>(new properties::Property("y", "2")));
  common_->create_properties("ab")->add_property(
      boost::shared_ptr<properties::Property>(new properties::Property("z", "3")));
  language_->create_properties("a")->add_property(
      boost::shared_ptr<properties::Property>(new properties::Property("t", "text")));
  Properties* target = common_->create_properties("b");
  target->add_property(boost::shared_ptr<properties::Property>(new properties::Property("x", "9")));
  host().show();
  callback().copy_properties("a", "b");
  EXPECT_EQ(target->find_property("x")->value(), "1") << "an existing property takes the value";
  ASSERT_NE(common_->find_properties("b/c"), nullptr);
  EXPECT_EQ(common_->find_properties("b/c")->find_property("y")->value(), "2");
  // bb is what a bare prefix match on "a" would have made from ab.
  EXPECT_EQ(common_->find_properties("bb"), nullptr);
  EXPECT_EQ(target->find_property("z"), nullptr);
  ASSERT_NE(language_->find_properties("b"), nullptr) << "language nodes stay in their manager";
  EXPECT_EQ(language_->find_properties("b")->find_property("t")->value(), "text");
  EXPECT_EQ(target->find_property("t"), nullptr);
}

// Common has a but no b, and language has b. The copy creates no b in common and adds nothing to
// language's b.
TEST_F(PropertyWndHostTest, CopyWithoutATargetOutsideTheLanguageManagerCopiesNothing) {
  common_->create_properties("a")->add_property(
      boost::shared_ptr<properties::Property>(new properties::Property("x", "1")));
  language_->create_properties("b");
  host().show();
  callback().copy_properties("a", "b");
  EXPECT_EQ(common_->find_properties("b"), nullptr);
  EXPECT_TRUE(language_->find_properties("b")->property_list().empty());
}

// With no listeners, query_listeners still answers a non-null empty vector.
TEST_F(PropertyWndHostTest, ListenerPairsAnswerInIdOrderAndNoneGivesAnEmptyResult) {
  host().is_available();
  prop_wnd::ResultVector* result = callback().query_listeners(1);
  ASSERT_NE(result, nullptr);
  EXPECT_TRUE(result->empty());
  std::vector<std::string> heard;
  const int first = host().add_listener(
      [](int what, prop_wnd::ResultVector* out) { out->push_back(what * 10); },
      [&heard](int what, void*) { heard.push_back("first " + std::to_string(what)); });
  const int second =
      host().add_listener([](int what, prop_wnd::ResultVector* out) { out->push_back(what + 1); },
                          PropertyWndHost::NotifyCallback());
  EXPECT_NE(first, second);
  // Each listener answers in turn for 4: the first gives 4*10 = 40, the second 4+1 = 5.
  EXPECT_EQ(*callback().query_listeners(4), (prop_wnd::ResultVector{40, 5}));
  callback().notify_listeners(3, nullptr);
  // After removal, the first listener neither answers queries nor hears notifies, so heard keeps
  // only the notify of 3.
  host().remove_listener(first);
  EXPECT_EQ(*callback().query_listeners(4), (prop_wnd::ResultVector{5}));
  callback().notify_listeners(5, nullptr);
  EXPECT_EQ(heard, (std::vector<std::string>{"first 3"}));
}

}  // namespace
