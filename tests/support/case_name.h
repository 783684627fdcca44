// Names a parameterised test case after its description, so a run lists and filters cases by
// what they are about, not by their place in the table.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tmall::testing {

// "spaces trimmed, inner spaces kept" -> "SpacesTrimmedInnerSpacesKept": the ASCII letters and
// digits, each word begun with a capital. GoogleTest refuses a table where two names come out alike.
std::string CaseName(std::string_view description);

// The name generator for INSTANTIATE_TEST_SUITE_P: the case's `what`.
struct NameFromWhat {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return CaseName(info.param.what);
  }
};

}  // namespace tmall::testing
