// The tests a report keeps as they finish, for what it writes of them at the
// end, read back in name order: threads finish in any order, and a report
// does not depend on it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace harness {

// Tests of type Test, ordered by what `Name` (a projection, as for
// std::ranges::sort) gives of each. Names are unique: the registry refuses twins.
template <class Test, auto Name = std::identity{}>
class NameOrdered {
 public:
  void reserve(std::size_t count) { tests_.reserve(count); }
  void add(Test test) {
    tests_.push_back(std::move(test));
    sorted_ = false;
  }

  bool empty() const noexcept { return tests_.empty(); }
  std::size_t size() const noexcept { return tests_.size(); }

  // Sorts them the first time after an add(), in place and without
  // allocating, so that a report cut short in a signal handler reads them too.
  // Tests run on one thread finish in name order already: they are only
  // compared then, since moving a collected test costs more than comparing it.
  std::span<const Test> in_order() const noexcept {
    if (!sorted_ && !std::ranges::is_sorted(tests_, {}, Name)) std::ranges::sort(tests_, {}, Name);
    sorted_ = true;
    return tests_;
  }

 private:
  mutable std::vector<Test> tests_;  // in the order they finished until read
  mutable bool sorted_ = true;
};

}  // namespace harness
