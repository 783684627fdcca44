/*
 * Checks how a category list is read from text or a file, how it is harvested from the option tags
 * of a web page, and how the harvest is written. An entry is a name, a # and a code, in GBK on
 * disk and UTF-8 in memory. Tables drive the parameterised tests, while file tests use a fixture
 * with its own folder. The harvest-to-file tests start with an old list there, so a failed harvest
 * can be shown to leave it alone. A round trip ties the writer to the reader.
 */
#include "app/categories.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "case_name.h"
#include "platform/text/codepage.h"
#include "platform/files/files.h"
#include "temp_dir.h"

namespace tmall::app {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class InFolder : public ::testing::Test {
 protected:
  // A file that cannot be read gives a marker instead of an exception, so the comparison fails and
  // prints it.
  std::string Read(const std::string& name) const { return files::ReadWholeFile(dir_.File(name)).value_or("<missing>"); }
  testing::TempDir dir_;
};

// --- reader ------------------------------------------------------------------------------------

struct ReadCase {
  const char* what;
  std::string text;
  // The two lists run in parallel: names[i] belongs to codes[i], and an entry without a code still
  // has an empty string in its place.
  std::vector<std::string> names, codes;
};

class ReadCategoryFileTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadCategoryFileTest, Reads) {
  const auto& c = GetParam();
  SCOPED_TRACE(c.what);
  const auto list = ReadCategoryFile(c.text);
  EXPECT_EQ(list.names, c.names);
  EXPECT_EQ(list.codes, c.codes);
}

// A line is first split at commas into fields, and a field without # gives no item. So "女装,精品#16"
// has the fields "女装" and "精品#16" and yields just the second, while in "女装#16,17" it is the "17"
// that is lost. Within a field the first # ends the name, which is why a code may contain more of
// them.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadCategoryFileTest,
    ::testing::Values(
        ReadCase{"three lines", "所有分类#\r\n女装#16\r\n男装#30\r\n", {"所有分类", "女装", "男装"}, {"", "16", "30"}},
        ReadCase{"second # belongs to the code", "女装#16#a\r\n", {"女装"}, {"16#a"}},
        ReadCase{"no # and empty lines use no item", "标题\r\n\r\n女装#16\r\n\r\n男装#30", {"女装", "男装"}, {"16", "30"}},
        ReadCase{"comma splits a name", "女装,精品#16\r\n", {"精品"}, {"16"}},
        ReadCase{"comma splits a code too", "女装#16,17\r\n", {"女装"}, {"16"}},
        ReadCase{"quoted field keeps comma and blanks", "\" 女装,精品 #16\"\r\nb#2\r\n", {" 女装,精品 ", "b"}, {"16", "2"}},
        ReadCase{"text after the closing quote is dropped", "\"a#1\"xyz,b#2\r\n", {"a", "b"}, {"1", "2"}},
        ReadCase{"unclosed quote ends with its line", "\"女装#16\r\nb#2\r\n", {"女装", "b"}, {"16", "2"}},
        ReadCase{"unquoted blanks trimmed", "  女装#16 \t\r\n", {"女装"}, {"16"}},
        ReadCase{"quote inside an unquoted field is kept", "女\"装#16\r\n", {"女\"装"}, {"16"}},
        ReadCase{"LF and CR alone end lines", "a#1\nb#2\rc#3", {"a", "b", "c"}, {"1", "2", "3"}},
        ReadCase{"empty name", "#5\r\n", {""}, {"5"}},
        ReadCase{"empty text", "", {}, {}}),
    tmall::testing::NameFromWhat());

TEST(ReadCategoryFile, GrowsPast101) {
  std::string text;
  for (int i = 0; i < 150; ++i) text += "n" + std::to_string(i) + "#" + std::to_string(i) + "\r\n";
  const auto list = ReadCategoryFile(text);
  ASSERT_EQ(list.names.size(), 150u);
  ASSERT_EQ(list.codes.size(), 150u);
  EXPECT_EQ(list.names[149], "n149");
  // Index 101 is the 102nd item, the first one past a list of 101.
  EXPECT_EQ(list.codes[101], "101");
}

TEST(ReadCategoryFile, StopsAtTheLimitAndSaysWhetherMoreWasLeft) {
  // The limit counts items, not lines, as "a#1,b#2" shows with a limit of 1. `cut` means that
  // another item was left, not just more text: in the second case an empty line and a line without
  // # remain, and it stays false.
  const struct {
    const char* text;
    std::size_t limit, count;
    bool cut;
  } cases[] = {{"a#1\r\nb#2\r\nc#3\r\n", 2, 2, true},
               {"a#1\r\nb#2\r\n\r\nno code\r\n", 2, 2, false},
               {"a#1,b#2", 1, 1, true},
               {"a#1\r\nb#2\r\n", 5, 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto list = ReadCategoryFile(c.text, c.limit);
    EXPECT_EQ(list.names.size(), c.count);
    EXPECT_EQ(list.codes.size(), c.count);
    EXPECT_EQ(list.cut, c.cut);
  }
}

// Five names of a megabyte each froze the list for seconds.
TEST(ReadCategoryFile, CutsLongNamesOnACharacterBoundary) {
  // 装 takes three bytes in UTF-8, so these 300 characters are 900 bytes and the first 256 are 768.
  // The limit is thus in characters: `mixed` keeps its 255 letters and one Chinese character, 258
  // bytes in all. The name of exactly 256 is kept whole.
  std::string longChinese;
  for (int i = 0; i < 300; ++i) longChinese += "装";
  const std::string mixed = std::string(255, 'a') + "女装";
  const auto list = ReadCategoryFile(longChinese + "#1\r\n" + mixed + "#2\r\n" + std::string(256, 'b') + "#3\r\n" +
                                     std::string(1 << 20, 'c') + "#4\r\n");
  ASSERT_EQ(list.names.size(), 4u);
  EXPECT_EQ(list.names[0], longChinese.substr(0, 256 * 3));
  EXPECT_EQ(list.names[1], std::string(255, 'a') + "女");
  EXPECT_EQ(list.names[2], std::string(256, 'b'));
  EXPECT_EQ(list.names[3], std::string(256, 'c'));
  // Cutting a name must not lose the code behind it, even after a megabyte of text.
  EXPECT_EQ(list.codes, (std::vector<std::string>{"1", "2", "3", "4"}));
}

using LoadCategoryFileTest = InFolder;

TEST_F(LoadCategoryFileTest, ConvertsFromGbk) {
  dir_.Write("cat.txt", "\xC5\xAE\xD7\xB0#16\r\n\xC4\xD0\xD7\xB0#30\r\n");  // 女装#16, 男装#30
  std::ostringstream errors;
  const auto list = LoadCategoryFile(dir_.File("cat.txt"), errors);
  EXPECT_EQ(list.names, (std::vector<std::string>{"女装", "男装"}));
  EXPECT_EQ(list.codes, (std::vector<std::string>{"16", "30"}));
  EXPECT_EQ(errors.str(), "");
}

TEST_F(LoadCategoryFileTest, MissingFileGivesNothingSilently) {
  std::ostringstream errors;
  EXPECT_TRUE(LoadCategoryFile(dir_.File("none.txt"), errors).names.empty());
  // A missing file is a normal state, unlike the unreadable kinds tested next, which do give a
  // message.
  EXPECT_EQ(errors.str(), "");
}

// A FIFO would hang the start-up for good and /dev/zero eat memory without end.
TEST_F(LoadCategoryFileTest, WhatIsNoFileOrTooLargeIsSkippedWithAReason) {
  ASSERT_EQ(::mkfifo(dir_.File("fifo").c_str(), 0600), 0);
  // The device is reached through a link, so the check has to look at what the link leads to.
  fs::create_symlink("/dev/zero", dir_.File("zero"));
  fs::create_directory(dir_.Path() / "folder");
  const std::string large = dir_.Write("large", "a#1\r\n");
  // Lengthens the file to one byte over the limit of 67108864 without writing the data. The valid
  // entry at its start makes an empty result prove that nothing was taken from it.
  ASSERT_EQ(::truncate(large.c_str(), 64 * 1024 * 1024 + 1), 0);
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {{"fifo", "is a FIFO, not a regular file"},
               {"zero", "is a character device, not a regular file"},
               {"folder", "is a folder, not a regular file"},
               {"large", "is larger than 67108864 bytes (67108865)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream errors;
    EXPECT_TRUE(LoadCategoryFile(dir_.File(c.name), errors).names.empty());
    // Compares the whole output, so a second message or a missing line end would fail too.
    EXPECT_EQ(errors.str(), dir_.File(c.name) + ": not read: " + c.reason + "; the category list stays empty\n");
  }
}

// A file of more entries than the list holds, in GBK over several conversion chunks: the first
// kMaxCategories are read, each name whole, and one line says that the rest were skipped.
TEST_F(LoadCategoryFileTest, KeepsTheFirstHundredThousandAndSaysSoOnce) {
  // A list of exactly the limit loses nothing and must give no message; the second case leaves
  // three entries over, yet still gives one line.
  const struct {
    std::size_t entries;
    bool told;
  } cases[] = {{kMaxCategories, false}, {kMaxCategories + 3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    std::string text;
    for (std::size_t i = 0; i < c.entries; ++i) text += "\xC5\xAE\xD7\xB0" + std::to_string(i) + "#" + std::to_string(i) + "\r\n";
    ASSERT_GT(text.size(), 1u << 20);  // more than one chunk
    const std::string path = dir_.Write("cat.txt", text);
    std::ostringstream errors;
    const auto list = LoadCategoryFile(path, errors);
    ASSERT_EQ(list.names.size(), kMaxCategories);
    ASSERT_EQ(list.codes.size(), kMaxCategories);
    // The first 10000 lines take 147780 bytes and later ones 17 each, so the first MiB is used up
    // at entry 62988. Entries 70000 and 77777 therefore lie beyond it, and the last index checks
    // the end of the list.
    for (const std::size_t i : {std::size_t{0}, std::size_t{70000}, std::size_t{77777}, kMaxCategories - 1}) {
      EXPECT_EQ(list.names[i], "女装" + std::to_string(i));
      EXPECT_EQ(list.codes[i], std::to_string(i));
    }
    EXPECT_EQ(errors.str(), c.told ? path + ": only the first 100000 categories are listed; the rest are skipped\n" : "");
  }
}

TEST(LoadCategoryFile, ShippedStarterFile) {
  std::ostringstream errors;
  const auto list = LoadCategoryFile(TM_STARTER_CAT_TXT, errors);
  // Adding or removing a category in the shipped file needs a change here, and so does a new order
  // at its top.
  ASSERT_EQ(list.names.size(), 35u);
  EXPECT_EQ(list.names[0], "所有分类");
  EXPECT_EQ(list.codes[0], "");
  EXPECT_EQ(list.names[1], "女装/女士精品");
  EXPECT_EQ(list.codes[1], "16");
}

// --- harvest -----------------------------------------------------------------------------------

struct HarvestCase {
  const char* what;
  std::string page;
  // The expected lines are UTF-8 and have no line ends; GBK and CR LF come in when the file is
  // written.
  std::vector<std::string> lines;
};

class HarvestTest : public ::testing::TestWithParam<HarvestCase> {};

TEST_P(HarvestTest, Harvests) {
  const auto& c = GetParam();
  SCOPED_TRACE(c.what);
  EXPECT_EQ(HarvestCategoryLines(c.page), c.lines);
}

// Holds the first option, which does not come out as a category itself. Cases put it in front so
// that the options after it are the ones harvested.
const std::string kHead = "<select><option value=\"0\">全部</option>";

// The replacements follow from how the file is read back. A # in a name would end it too early, so
// it becomes ＃, whereas a code keeps its own because just the first # of a field divides. A comma
// would split the field in either part. In the code "16,1\r\n7#x" the comma turns full-width and
// the line break goes, giving "16，17#x".
INSTANTIATE_TEST_SUITE_P(
    Table, HarvestTest,
    ::testing::Values(
        HarvestCase{"a single option only marks the start", kHead + "</select>", {}},
        HarvestCase{"two options", kHead + "<option value=\"16\">女装</option></select>", {"女装#16"}},
        HarvestCase{"&nbsp; removed", kHead + "<option value=\"16\">&nbsp;&nbsp;女装</option>", {"女装#16"}},
        HarvestCase{"only &nbsp; writes nothing", kHead + "<option value=\"16\">&nbsp;</option><option value=\"30\">男装</option>",
                    {"男装#30"}},
        HarvestCase{"tabs and line breaks removed, spaces kept", kHead + "<option value=\"16\">\r\n\t 女 装 </option>",
                    {" 女 装 #16"}},
        HarvestCase{"option without value gives way to the next", kHead + "<option>男装</option><option value=\"30\">女鞋</option>",
                    {"女鞋#30"}},
        HarvestCase{"page without options", "<html><body>没有</body></html>", {}},
        HarvestCase{"short page", "abc", {}},
        HarvestCase{"upper-case tags are not options", "<OPTION value=\"1\">a</OPTION><OPTION value=\"2\">b</OPTION>", {}},
        HarvestCase{"<option at the very end keeps what was found", kHead + "<option value=\"16\">女装</option><option",
                    {"女装#16"}},
        HarvestCase{"<option at the end of the head", "<option", {}},
        HarvestCase{"no quote left keeps what was found", kHead + "<option value=\"16\">女装</option><option x>男装</option>",
                    {"女装#16"}},
        HarvestCase{"the character after <option is a whole character",
                    kHead + "<option中\"X\">女装</option>", {"女装#"}},
        HarvestCase{"# and comma in a name take their full-width forms",
                    kHead + "<option value=\"16\">女#装</option><option value=\"30\">男,装</option>", {"女＃装#16", "男，装#30"}},
        HarvestCase{"a double quote in a name too", kHead + "<option value=\"16\">\"女装\"</option>", {"＂女装＂#16"}},
        HarvestCase{"a code keeps its # but not a comma or a line break",
                    kHead + "<option value=\"16,1\r\n7#x\">女装</option>", {"女装#16，17#x"}},
        HarvestCase{"a code of 1 KiB is kept, a longer one skipped",
                    kHead + "<option value=\"" + std::string(1024, '1') + "\">a</option><option value=\"" +
                        std::string(1025, '2') + "\">b</option><option value=\"3\">c</option>",
                    {"a#" + std::string(1024, '1'), "c#3"}},
        HarvestCase{"many options", kHead + "<option value=\"1\">a</option>\n<option value=\"2\">b</option>\n"
                                            "<option value=\"3\">c</option></select>",
                    {"a#1", "b#2", "c#3"}}),
    tmall::testing::NameFromWhat());

// Each option used to search the whole rest of the page again for its '>', '<', value and quote:
// a hostile page of many options without them took time growing with the square of its size
// (hours for a few megabytes), and codes running to one far quote filled memory.
TEST(HarvestCategoryLines, AHostilePageTakesTimeInProportionToItsSize) {
  // The piece is 8 bytes, so 4 MiB hold 524288 unfinished options. No time is asserted: a search
  // that grew with the square of the size would show as a test that does not end in reasonable
  // time.
  std::string page;
  while (page.size() < (4u << 20)) page += "<option\"";
  EXPECT_TRUE(HarvestCategoryLines(page).empty());
  std::string farQuote;
  while (farQuote.size() < (4u << 20)) farQuote += "<option value=\"<option>x<";
  farQuote += "\"";
  const auto lines = HarvestCategoryLines(farQuote);
  // The repeated piece is 25 bytes and fits 40 whole times into 1024, so 50 leaves a little room.
  EXPECT_LT(lines.size(), 50u) << "only the options within 1 KiB of the quote";
  // The 8 extra bytes are for the short name and the #, on top of the longest code allowed.
  for (const auto& line : lines) EXPECT_LE(line.size(), 1024u + 8) << line;
}

class HarvestToFileTest : public InFolder {
 protected:
  // An existing list that a failed harvest must leave byte for byte.
  const std::string old_ = "\xC5\xAE\xD7\xB0#16\r\nold\xFF bytes";
  // The old content includes the byte 0xFF, which cannot begin a GBK character, so a file that was
  // converted and written again would be likely to differ from it.
  void SetUp() override { dir_.Write("cat.txt", old_); }
  // Counts everything in the folder, so a temporary file left beside cat.txt makes it 2.
  size_t FileCount() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator())); }
};

TEST_F(HarvestToFileTest, WritesGbkLinesWithCrLf) {
  const auto result = HarvestToFile(kHead + "<option value=\"16\">女装</option><option value=\"30\">男装</option>",
                                    dir_.File("cat.txt"));
  EXPECT_EQ(result.status, HarvestResult::Status::kWritten);
  EXPECT_EQ(result.count, 2u);
  EXPECT_EQ(Read("cat.txt"), "\xC5\xAE\xD7\xB0#16\r\n\xC4\xD0\xD7\xB0#30\r\n");
  EXPECT_EQ(FileCount(), 1u);  // no temporary file left
  EXPECT_EQ(HarvestMessage(result), "OK");
}

// What the list showed when harvested is what it shows when read back.
TEST_F(HarvestToFileTest, NamesReadBackAsHarvested) {
  ASSERT_TRUE(text::SetAnsiCodePage("GBK"));
  // The names hold the three characters that mean something to the reader: # would end the name, a
  // comma the field, and a leading quote would open a quoted field.
  const auto result = HarvestToFile(kHead + "<option value=\"16\">女#装</option><option value=\"30\">男,装</option>"
                                            "<option value=\"5\">\"童装</option>",
                                    dir_.File("cat.txt"));
  ASSERT_EQ(result.status, HarvestResult::Status::kWritten);
  std::ostringstream errors;
  const auto list = LoadCategoryFile(dir_.File("cat.txt"), errors);
  EXPECT_EQ(list.names, (std::vector<std::string>{"女＃装", "男，装", "＂童装"}));
  EXPECT_EQ(list.codes, (std::vector<std::string>{"16", "30", "5"}));
}

TEST_F(HarvestToFileTest, CreatesAMissingFile) {
  const auto result = HarvestToFile(kHead + "<option value=\"16\">女装</option>", dir_.File("new.txt"));
  EXPECT_EQ(result.status, HarvestResult::Status::kWritten);
  EXPECT_EQ(Read("new.txt"), "\xC5\xAE\xD7\xB0#16\r\n");
}

struct KeepCase {
  const char* what;
  std::string page;
  HarvestResult::Status status;
};

// HarvestToFileTest already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class HarvestKeepsFileTest : public HarvestToFileTest, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(HarvestKeepsFileTest, OldFileUntouched) {
  const auto& c = GetParam();
  SCOPED_TRACE(c.what);
  const auto result = HarvestToFile(c.page, dir_.File("cat.txt"));
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.count, 0u);
  // The status alone could be right with the file already emptied, so the bytes and the number of
  // files are compared as well.
  EXPECT_EQ(Read("cat.txt"), old_);
  EXPECT_EQ(FileCount(), 1u);
  EXPECT_NE(HarvestMessage(result), "OK");
}

// A page of blanks counts as nothing fetched, while one with text but no usable option is a
// separate outcome, because the user gets a different message for each.
INSTANTIATE_TEST_SUITE_P(
    Table, HarvestKeepsFileTest,
    ::testing::Values(KeepCase{"failed download", "", HarvestResult::Status::kNothingFetched},
                      KeepCase{"blank page", "   ", HarvestResult::Status::kNothingFetched},
                      KeepCase{"page without options", "<html>404 Not Found</html>", HarvestResult::Status::kNoEntries},
                      KeepCase{"only the first option", kHead, HarvestResult::Status::kNoEntries}),
    tmall::testing::NameFromWhat());

TEST_F(HarvestToFileTest, UnwritableFolderIsReported) {
  std::string error;
  // The parent folders do not exist, so the write fails for root too, which a folder with its
  // rights removed would not ensure.
  const auto result = HarvestToFile(kHead + "<option value=\"16\">女装</option>", dir_.File("no/such/cat.txt"), &error);
  EXPECT_EQ(result.status, HarvestResult::Status::kWriteFailed);
  EXPECT_FALSE(error.empty());
  // The message names just the file, without its folder; the detail is in `error`.
  EXPECT_EQ(HarvestMessage(result), "无法写入栏目文件 cat.txt，原有栏目未改变");
}

TEST(HarvestMessage, OnePerOutcome) {
  using S = HarvestResult::Status;
  // The braces fill status and count in that order. The fourth outcome, a failed write, has its
  // message checked in the test above.
  EXPECT_EQ(HarvestMessage({S::kWritten, 3}), "OK");
  EXPECT_EQ(HarvestMessage({S::kNothingFetched, 0}), "获取商城栏目失败，原有栏目未改变");
  EXPECT_EQ(HarvestMessage({S::kNoEntries, 0}), "商城栏目页中没有找到栏目，原有栏目未改变");
}

TEST(CategoryPageUrl, EncodesThePath) {
  // The page name has four characters of three UTF-8 bytes, hence twelve escapes in upper-case
  // hex. The slashes and the colon before the port stay as they are.
  EXPECT_EQ(CategoryPageUrl("127.0.0.1:8080"), "http://127.0.0.1:8080/settb/%E6%B7%98%E5%AE%9D%E6%A0%8F%E7%9B%AE.htm");
}

}  // namespace
}  // namespace tmall::app
