// Where the find bar stands among a page's matches. No GTK here.
#pragma once

#include <optional>
#include <string>

namespace tmall::toolkit {

// WebKit tells how many matches a text has (counted-matches) but not which of them is selected,
// and a repeated search goes on from the selected one: the find bar keeps its own index. A new
// search (new text, a new page) stands on match 1; next and previous move it by one, wrapping
// around as WebKit's search does. A page that changes under the search (matches added or
// removed by its scripts) moves WebKit's selection without telling us, and the index can then
// drift until the next new search.
class FindPosition {
 public:
  // A new text or a new page: the count is not known yet, the index is 1.
  void NewSearch();
  // The count for the current text arrived (again: WebKit counts anew after each move).
  void Counted(unsigned count);
  // The search went one match on or back. Before the count is known the moves are kept and
  // applied when it comes.
  void Next() { Move(+1); }
  void Previous() { Move(-1); }
  // Nothing searched (cleared text, closed bar).
  void Clear();

  // "3/10"; "找不到" when there is no match; "" while nothing is searched or counted.
  std::string Text() const;
  bool NothingFound() const { return count_ == 0u; }
  // 1-based; 0 while the count is not known or there is no match.
  unsigned Index() const;

 private:
  void Move(int by);
  std::optional<unsigned> count_;
  long moves_ = 0;  // net moves from match 1, while the count is not known
  unsigned index_ = 1;
};

}  // namespace tmall::toolkit
