#pragma once
// A cell generator for tests: hands out the scripted kinds in order, then the first of its
// kinds for ever, without drawing random numbers; counts the cells it made.
#include <deque>
#include <utility>
#include <vector>

#include "petalis/board/CellGenerator.h"

namespace testing_support {

class ScriptedGenerator : public vorna::petalis::CellGenerator {
 public:
  ScriptedGenerator(std::vector<int> kinds, std::deque<int> script)
      : kinds_(std::move(kinds)), script_(std::move(script)) {}
  void kinds(std::vector<int>& out) const override { out = kinds_; }
  vorna::petalis::Cell generate() override {
    ++made;
    if (script_.empty()) return vorna::petalis::Cell(kinds_.at(0));
    const int kind = script_.front();
    script_.pop_front();
    return vorna::petalis::Cell(kind);
  }
  void write(vorna::io::OStream&) const override {}
  void read(vorna::io::IStream&) override {}

  int made = 0;

 private:
  std::vector<int> kinds_;
  std::deque<int> script_;
};

}  // namespace testing_support
