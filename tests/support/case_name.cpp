/*
 * Builds the name in one pass: a character other than an ASCII letter or digit is dropped and
 * makes a lower-case letter right after it a capital.
 */
#include "case_name.h"

namespace tmall::testing {

std::string CaseName(std::string_view description) {
  std::string name;
  bool wordStart = true;
  for (const char c : description) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(c >= '0' && c <= '9')) {
      wordStart = true;
      continue;
    }
    name.push_back(wordStart && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    wordStart = false;
  }
  return name;
}

}  // namespace tmall::testing
