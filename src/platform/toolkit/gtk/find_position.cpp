#include "platform/toolkit/gtk/find_position.h"

namespace tmall::toolkit {

void FindPosition::NewSearch() {
  count_.reset();
  moves_ = 0;
  index_ = 1;
}

void FindPosition::Clear() { NewSearch(); }

// WebKit counts again after each next and previous: only the first count of a search places the
// index, a later one only corrects the count.
void FindPosition::Counted(unsigned count) {
  const bool first = !count_ || *count_ == 0;
  count_ = count;
  if (count == 0) {
    index_ = 1;
    return;
  }
  const long n = static_cast<long>(count);
  if (first) {
    index_ = static_cast<unsigned>(((moves_ % n) + n) % n) + 1;
    moves_ = 0;
  } else if (index_ > count) {
    index_ = count;
  }
}

void FindPosition::Move(int by) {
  if (!count_) {
    moves_ += by;
    return;
  }
  if (*count_ == 0) return;
  const long n = static_cast<long>(*count_);
  index_ = static_cast<unsigned>((((static_cast<long>(index_) - 1 + by) % n) + n) % n) + 1;
}

unsigned FindPosition::Index() const { return count_ && *count_ > 0 ? index_ : 0; }

std::string FindPosition::Text() const {
  if (!count_) return "";
  if (*count_ == 0) return "找不到";
  return std::to_string(index_) + "/" + std::to_string(*count_);
}

}  // namespace tmall::toolkit
