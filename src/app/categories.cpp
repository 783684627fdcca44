#include "app/categories.h"

#include <initializer_list>
#include <ostream>
#include <utility>

#include "platform/text/codepage.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"

namespace tmall::app {

namespace {
constexpr auto npos = std::string_view::npos;

// Blanks around a field; a '\r' stays part of it.
constexpr std::string_view kFieldBlanks = " \t";

// Position of the next comma or line end from `from`, or the text's size.
std::size_t NextDelimiter(std::string_view s, std::size_t from) {
  const auto at = s.find_first_of(",\r\n", from);
  return at == npos ? s.size() : at;
}

void TakeField(std::string_view field, CategoryList& list) {
  const auto hash = field.find('#');
  if (hash == npos) return;
  list.names.emplace_back(text::Utf8Prefix(field.substr(0, hash), kMaxCategoryNameChars));
  list.codes.emplace_back(field.substr(hash + 1));
}

// A harvested name or code as it can stand in a line of the file: tabs and line breaks dropped,
// then each of `swaps` made.
std::string ForTheFile(std::string_view s, std::initializer_list<std::pair<std::string_view, std::string_view>> swaps) {
  std::string out(s);
  for (const std::string_view junk : {"\t", "\n", "\r"}) out = text::ReplaceAll(out, junk, "");
  for (const auto& [from, to] : swaps) out = text::ReplaceAll(out, from, to);
  return out;
}

std::string PercentEncodeNonAscii(std::string_view s) {
  return text::PercentEncode(s, [](unsigned char b) { return b >= 0x80; });
}
}  // namespace

namespace {
// Takes the fields of `text` into `list` until it holds `limit` entries; where it stopped.
std::size_t ReadFields(std::string_view text, CategoryList& list, std::size_t limit) {
  std::size_t pos = 0;
  while (pos < text.size() && list.names.size() < limit) {
    std::size_t start = pos;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
    std::string_view field;
    std::size_t end;
    if (start < text.size() && text[start] == '"') {
      // An unclosed quote ends with its line, so one stray quote cannot swallow the file.
      auto close = text.find_first_of("\"\r\n", start + 1);
      if (close == npos) close = text.size();
      field = text.substr(start + 1, close - start - 1);
      end = close < text.size() && text[close] == '"' ? NextDelimiter(text, close + 1) : close;
    } else {
      end = NextDelimiter(text, start);
      field = text::Trim(text.substr(start, end - start), kFieldBlanks);
    }
    if (end >= text.size()) {
      pos = text.size();
    } else if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
      pos = end + 2;
    } else {
      pos = end + 1;
    }
    TakeField(field, list);
  }
  return pos;
}

// The file is converted this much at a time (cut after a line feed, which no ASCII-keeping code
// page uses inside a character), so a huge file costs only what its first entries take.
constexpr std::size_t kConvertChunkBytes = 1 << 20;
}  // namespace

CategoryList ReadCategoryFile(std::string_view text, std::size_t limit) {
  CategoryList list;
  const std::size_t stopped = ReadFields(text, list, limit);
  list.cut = text.find('#', stopped) != npos;
  return list;
}

CategoryList LoadCategoryFile(const std::string& path, std::ostream& errors) {
  files::ReadError error;
  const auto bytes = files::ReadWholeFile(path, files::kMaxReadBytes, &error);
  if (!bytes) {
    if (!error.missing)
      errors << text::Printable(path) << ": not read: " << text::Printable(error.reason) << "; the category list stays empty\n";
    return {};
  }
  CategoryList list;
  std::string_view rest = *bytes;
  while (!rest.empty()) {
    const std::size_t lineFeed = rest.size() <= kConvertChunkBytes ? npos : rest.find('\n', kConvertChunkBytes);
    const std::size_t take = lineFeed == npos ? rest.size() : lineFeed + 1;
    const std::string chunk = text::FromAnsi(rest.substr(0, take));
    rest.remove_prefix(take);
    const std::size_t stopped = ReadFields(chunk, list, kMaxCategories);
    if (list.names.size() == kMaxCategories) {
      // '#' is ASCII, which the code page keeps: the raw rest can be searched as it is.
      list.cut = chunk.find('#', stopped) != npos || rest.find('#') != npos;
      break;
    }
  }
  if (list.cut)
    errors << text::Printable(path) << ": only the first " << kMaxCategories
           << " categories are listed; the rest are skipped\n";
  return list;
}

std::string CategoryPageUrl(std::string_view makerHost) {
  return "http://" + std::string(makerHost) + PercentEncodeNonAscii("/settb/淘宝栏目.htm");
}

std::vector<std::string> HarvestCategoryLines(std::string_view page) {
  static constexpr std::string_view kOption = "<option";
  static constexpr std::string_view kValue = "value=\"";
  std::vector<std::string> lines;
  // Every search below looks for the first hit in what is left of the page, and what is left only
  // loses its front: a hit stays the first until the front passes it, a miss stays a miss. Each
  // search therefore goes on from its last hit instead of scanning the rest again, which on a page
  // of many options and no '>' (say) took time growing with the square of the page.
  const std::string_view whole = page;
  struct Next {
    std::string_view needle;
    std::size_t at = 0;  // in `whole`; npos once there is none left
    bool searched = false;
  };
  const auto find = [&](Next& next) {
    const std::size_t front = whole.size() - page.size();
    if (!next.searched || (next.at != npos && next.at < front)) {
      next.at = whole.find(next.needle, front);
      next.searched = true;
    }
    return next.at == npos ? npos : next.at - front;
  };
  Next option{kOption}, value{kValue}, quote{"\""}, gt{">"}, lt{"<"};
  // Cuts the page after its first "<option" and the one character that follows it; false when
  // there is no "<option" or nothing follows it.
  const auto cutAfterOption = [&] {
    const auto at = find(option);
    if (at == npos) return false;
    page.remove_prefix(at + kOption.size());
    if (page.empty()) return false;
    page.remove_prefix(text::Utf8CharLength(page));
    return true;
  };
  if (!cutAfterOption()) return lines;  // the first option only marks the start
  while (find(option) != npos) {
    if (!cutAfterOption()) break;
    if (const auto at = find(value); at != npos) page.remove_prefix(at + kValue.size());
    const auto end = find(quote);
    if (end == npos) break;
    // A code runs to the next double quote, which a hostile page can put megabytes away, past
    // every later option: no category code comes near this, so such an option is skipped.
    if (end > kMaxCategoryCodeBytes) continue;
    const std::string_view code = page.substr(0, end);
    // The name is what stands between the first ">" and the first "<" (1-based, 0 = not found).
    const auto gtAt = find(gt);
    const auto ltAt = find(lt);
    const std::size_t g = gtAt == npos ? 0 : gtAt + 1;
    const std::size_t l = ltAt == npos ? 0 : ltAt + 1;
    std::string name;
    if (l > g) name = page.substr(g, l - g - 1);
    name = ForTheFile(text::ReplaceAll(name, "&nbsp;", ""), {{"#", "＃"}, {"\"", "＂"}, {",", "，"}});
    if (!text::TrimSpaces(name).empty()) lines.push_back(name + "#" + ForTheFile(code, {{",", "，"}}));
  }
  return lines;
}

HarvestResult HarvestToFile(const std::string& pageText, const std::string& catPath, std::string* error) {
  using Status = HarvestResult::Status;
  if (text::TrimSpaces(pageText).empty()) return {Status::kNothingFetched, 0};
  const auto lines = HarvestCategoryLines(pageText);
  if (lines.empty()) return {Status::kNoEntries, 0};
  std::string contents;
  for (const auto& line : lines) contents += line + "\r\n";
  if (!files::WriteFileAtomic(catPath, text::ToAnsi(contents), error)) return {Status::kWriteFailed, 0};
  return {Status::kWritten, lines.size()};
}

std::string HarvestMessage(const HarvestResult& result) {
  switch (result.status) {
    case HarvestResult::Status::kWritten:
      return "OK";
    case HarvestResult::Status::kNothingFetched:
      return "获取商城栏目失败，原有栏目未改变";
    case HarvestResult::Status::kNoEntries:
      return "商城栏目页中没有找到栏目，原有栏目未改变";
    case HarvestResult::Status::kWriteFailed:
      return "无法写入栏目文件 cat.txt，原有栏目未改变";
  }
  return "获取商城栏目失败，原有栏目未改变";
}

}  // namespace tmall::app
