// Writing and reading 10,000 nested objects with shared references through file streams, the
// way saved games go: a tree of nodes three levels deep, every node holding a name, a table
// and a pointer to one of 16 shared leaves.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "vorna/AbstractFactory.h"
#include "vorna/Log.h"
#include "vorna/Ptr.h"
#include "vorna/stream.h"
#include "vorna/stream_operators.h"
#include "vorna/stream_ptr.h"

namespace bench_streams {

// save and load must list the fields in the same order, because load reads back in sequence what
// save wrote.
struct Leaf : vorna::io::Object {
  static constexpr const char kTypeName[] = "class bench_streams::Leaf";
  void save(vorna::io::OStream& out) const override { out << value << label; }
  void load(vorna::io::IStream& in) override { in >> value >> label; }
  int value = 0;
  std::string label;
};

struct Node : vorna::io::Object {
  static constexpr const char kTypeName[] = "class bench_streams::Node";
  void save(vorna::io::OStream& out) const override {
    // A field added here must be added to load at the same position, and it changes the bytes
    // every saved tree holds.
    out << version << name << children << leaf << tags;
  }
  void load(vorna::io::IStream& in) override { in >> version >> name >> children >> leaf >> tags; }
  int version = 1;
  std::string name;
  std::vector<vorna::Ptr<Node>> children;
  vorna::Ptr<Leaf> leaf;
  std::map<std::string, int> tags;
};

// There is one factory object per streamed type, defined at namespace scope so it exists before
// any benchmark runs.
vorna::Factory<Leaf> leaf_factory;
vorna::Factory<Node> node_factory;

}  // namespace bench_streams

namespace {

using bench_streams::Leaf;
using bench_streams::Node;

// The same mask is given to the writer and to the reader.
constexpr int kMask = vorna::io::Stream::kSavedDataMask;

// As in the game, the log is closed: the benchmark measures the streams, not log lines.
const bool log_closed = [] {
  // The lambda runs during static initialisation; BM_WriteTree names log_closed so that the
  // variable is used.
  vorna::log_close_all_levels();
  return true;
}();

// 1 root, 99 children, 99 x 100 grandchildren: 10,000 nodes.
vorna::Ptr<Node> make_tree() {
  // Node k takes leaf k % 16, so each of the 16 leaves is shared by 625 of the 10,000 nodes.
  std::vector<vorna::Ptr<Leaf>> leaves;
  for (int i = 0; i < 16; ++i) {
    vorna::Ptr<Leaf> leaf(new Leaf);
    leaf->value = i;
    leaf->label = "leaf " + std::to_string(i);
    leaves.push_back(leaf);
  }
  int made = 0;
  auto node = [&](const std::string& name) {
    vorna::Ptr<Node> n(new Node);
    n->name = name;
    n->leaf = leaves[size_t(made % 16)];
    // level is the name's length: "root" gives 4, "child 5" gives 7 and "grandchild 12" gives 13.
    n->tags = {{"index", made}, {"level", int(name.size())}};
    ++made;
    return n;
  };
  vorna::Ptr<Node> root = node("root");
  for (int i = 0; i < 99; ++i) {
    vorna::Ptr<Node> child = node("child " + std::to_string(i));
    for (int j = 0; j < 100; ++j)
      child->children.push_back(node("grandchild " + std::to_string(j)));
    root->children.push_back(child);
  }
  return root;
}

// The process id in the name keeps runs in separate processes from writing the same file.
std::string temp_file() {
  return (std::filesystem::temp_directory_path() /
          ("bench_streams_" + std::to_string(::getpid()) + ".dat"))
      .string();
}

void BM_WriteTree(benchmark::State& state) {
  (void)log_closed;
  const vorna::Ptr<Node> root = make_tree();
  const std::string path = temp_file();
  for (auto _ : state) {
    // The stream is opened and closed inside the loop, so each iteration times the file's open,
    // write and close along with the format.
    vorna::io::OFStream out(path.c_str(), 18, kMask);
    out << root;
    out.close();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
  // The size comes from the file the last iteration wrote, since every iteration writes the same
  // tree.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
  std::filesystem::remove(path);
}
BENCHMARK(BM_WriteTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadTree(benchmark::State& state) {
  const std::string path = temp_file();
  {
    // The file is written once, untimed, and the inner block ends the writer's lifetime before the
    // reads start.
    vorna::io::OFStream out(path.c_str(), 18, kMask);
    out << make_tree();
  }
  for (auto _ : state) {
    vorna::io::IFStream in(path.c_str(), 1, kMask);
    // A fresh empty pointer each pass makes every read build the whole tree again.
    vorna::Ptr<Node> root;
    in >> root;
    benchmark::DoNotOptimize(root.get());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadTree)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same tree written to memory: the cost of the format without the file.
void BM_WriteTreeToMemory(benchmark::State& state) {
  const vorna::Ptr<Node> root = make_tree();
  size_t bytes = 0;
  for (auto _ : state) {
    // The buffer is made fresh each pass, so bytes ends as the size of one complete write, header
    // included.
    std::stringbuf buffer(std::ios::out);
    vorna::io::OStream out(&buffer);
    out.write_header();
    out << root;
    bytes = buffer.str().size();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_WriteTreeToMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
