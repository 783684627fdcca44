// A pop-up menu's content as the model builds it: what each line says, whether it can be chosen,
// its check mark, and what choosing it does. The backend shows it and runs the action.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tmall::toolkit {

struct MenuItem {
  std::string label;
  bool enabled = true;
  std::optional<bool> checked;  // set for a check item: whether its mark shows
  std::function<void()> action;
};

}  // namespace tmall::toolkit
