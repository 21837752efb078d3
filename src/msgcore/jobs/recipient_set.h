// The destination numbers of one job: unique, in ascending order compared
// character by character without regard to ASCII letter case, capped at
// 20,000 for numbers that come from the address book.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zept::msgcore {

inline constexpr size_t kMaxRecipients = 20000;

struct FoldedLess {
  using is_transparent = void;
  static unsigned char fold(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a')
                                  : c;
  }
  bool operator()(std::string_view a, std::string_view b) const {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
      unsigned char x = fold(static_cast<unsigned char>(a[i]));
      unsigned char y = fold(static_cast<unsigned char>(b[i]));
      if (x != y)
        return x < y;
    }
    return a.size() < b.size();
  }
};

class RecipientSet {
public:
  // Numbers the requester named: always added.
  void add_named(std::string_view number) {
    if (!number.empty())
      insert(number);
  }
  // Numbers found through names, groups and the whole book: added only while
  // the set holds fewer than 20,000. False once the set is full.
  bool add_looked_up(std::string_view number) {
    if (numbers_.size() >= kMaxRecipients)
      return false;
    if (!number.empty())
      insert(number);
    return true;
  }
  bool full() const { return numbers_.size() >= kMaxRecipients; }
  void erase(std::set<std::string, FoldedLess>::const_iterator at) { numbers_.erase(at); }
  size_t size() const { return numbers_.size(); }
  const std::set<std::string, FoldedLess> &numbers() const { return numbers_; }
  // Moves the numbers, in the set's order, to the end of `out`; the set is
  // empty afterwards.
  void move_numbers_to(std::vector<std::string> &out) {
    out.reserve(out.size() + numbers_.size());
    while (!numbers_.empty())
      out.push_back(std::move(numbers_.extract(numbers_.begin()).value()));
  }

private:
  // One search: the position found is the hint for the insertion.
  void insert(std::string_view number) {
    auto at = numbers_.lower_bound(number);
    if (at != numbers_.end() && !FoldedLess()(number, *at))
      return;
    numbers_.emplace_hint(at, number);
  }
  std::set<std::string, FoldedLess> numbers_;
};

} // namespace zept::msgcore
