// The category list: reading cat.txt at start-up and rebuilding it from the maker's category page.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace tmall::app {

// Items of the category combo box and their codes, in file order; codes[i] belongs to names[i].
struct CategoryList {
  std::vector<std::string> names, codes;
  bool cut = false;  // the limit was reached with more text holding "#" left unread
};

// The most categories the list holds: more would only make a list no one scrolls through, and
// a file of millions of lines took seconds and gigabytes before the window showed.
inline constexpr std::size_t kMaxCategories = 100000;

// Reads the text of a category file as delimited fields. A field ends at a comma or at the end
// of a line (CR LF, LF or CR). A field whose first non-blank character is a double quote runs to
// the closing quote (or, when there is none, to the end of its line) and is taken without the
// quotes and as it stands; what follows the closing quote up to the next comma or line end is
// dropped. An unquoted field loses its spaces and tabs at both ends; a double quote inside it is
// an ordinary character. A field without "#" is skipped; otherwise the name is the text before
// the first "#", cut to its first kMaxCategoryNameChars characters, and the code everything
// after it. Reading stops after `limit` entries.
CategoryList ReadCategoryFile(std::string_view utf8Text, std::size_t limit = kMaxCategories);

// Longer names would only stretch the list; a few huge ones froze it.
inline constexpr std::size_t kMaxCategoryNameChars = 256;
// No category code comes near this.
inline constexpr std::size_t kMaxCategoryCodeBytes = 1024;

// The start-up reader: the file at `path` in the ANSI code page. A missing file gives the empty
// list; so does one that is no regular file or is over 64 MiB, which is reported on `errors`.
// Only what the first kMaxCategories entries take is converted and read; entries past them are
// skipped with one line on `errors`.
CategoryList LoadCategoryFile(const std::string& path, std::ostream& errors);

// The category page on the maker's web server (host[:port]); the path's Chinese characters are
// percent-encoded as UTF-8.
std::string CategoryPageUrl(std::string_view makerHost);

// The harvest: one "name#code" line (without line end) per usable <option> of the page, in page
// order. The first <option> only marks the start and is never taken. Harvesting stops, keeping
// what was found, at an "<option" that ends the page or where no double quote is left for a code.
// So that each line reads back as one entry with the name and code shown, "&nbsp;", tabs and line
// breaks are dropped, and the characters the reader splits on take their full-width forms: "#"
// and a double quote in the name, a comma in name and code ("＃", "＂", "，"). An option whose
// code would be longer than kMaxCategoryCodeBytes is skipped.
std::vector<std::string> HarvestCategoryLines(std::string_view pageText);

struct [[nodiscard]] HarvestResult {
  enum class Status {
    kWritten,         // the file was replaced with `count` entries
    kNothingFetched,  // the download gave no text (or only spaces); the file is untouched
    kNoEntries,       // the page held no usable <option>; the file is untouched
    kWriteFailed,     // the new file could not be written; the old one is untouched
  };
  Status status = Status::kNothingFetched;
  std::size_t count = 0;
};

// Harvests `pageText` and, only when it is not blank and gave at least one entry, replaces the
// file at `catPath` in one atomic step with the lines in the ANSI code page, each ended by CR LF.
// Otherwise the file stays as it was. On kWriteFailed, `error` (if given) tells why.
HarvestResult HarvestToFile(const std::string& pageText, const std::string& catPath,
                            std::string* error = nullptr);

// The text of the message box the harvest command shows: "OK" only when the file was written.
std::string HarvestMessage(const HarvestResult& result);

}  // namespace tmall::app
