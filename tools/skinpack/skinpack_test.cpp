// Runs the built skinpack tool as a user would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "platform/files/files.h"
#include "skin/skin_file.h"
#include "skin_test_util.h"

namespace tmall::skin {
namespace {

using testing::TempDir;

// Drives the tool through the shell and judges it from outside, by exit status, captured output
// and the files left on disk. A test puts its inputs in a temporary folder, hands Tool a command
// line whose paths went through Q, and checks the ToolRun that comes back. The round-trip tests
// build or take a skin, extract it, build again and compare the bytes of both skins. The refusal
// test compares a Snapshot of a folder from before and after the run. Since Tool leaves its
// capture files in the fixture's folder, a snapshotted folder has to be a separate TempDir.
struct ToolRun {
  int status = -1;  // exit status; -1 when the tool did not exit normally (a crash)
  std::string out, err;
};

class Skinpack : public ::testing::Test {
 protected:
  // The shell splits `args`, so a caller must quote paths with Q. A further call overwrites the
  // two capture files, but an earlier ToolRun stays valid because it holds their text rather than
  // their names. A capture that cannot be read counts as empty text.
  ToolRun Tool(const std::string& args) {
    const std::string out = dir.File("stdout"), err = dir.File("stderr");
    // std::system returns a wait status, not the exit code: on Linux an exit with 2 comes back as
    // 512, which WEXITSTATUS turns into 2 again.
    const int raw = std::system((std::string(TM_SKINPACK) + " " + args + " >'" + out + "' 2>'" + err + "'").c_str());
    return ToolRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, files::ReadWholeFile(out).value_or(""),
               files::ReadWholeFile(err).value_or("")};
  }
  // Single quotes keep spaces, tabs and line breaks literal, which the tests with a control
  // character in a name rely on. `s` must not hold a single quote itself, as that would end the
  // quoting.
  static std::string Q(const std::string& s) { return "'" + s + "'"; }
  // The line ends are dropped and a final one adds no empty entry: "a\nb\n" gives two lines, and
  // empty text gives none.
  static std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // GoogleTest constructs a new fixture for each test, so files written here are not shared
  // between tests.
  TempDir dir;
};

TEST_F(Skinpack, ListsEveryKeyOfTheDefaultSkin) {
  const ToolRun r = Tool("list " + Q(TM_DEFAULT_SKIN));
  ASSERT_EQ(r.status, 0) << r.err;
  std::set<std::string> keys;
  for (const std::string& line : Lines(r.out)) {
    // The first tab ends the name. On a line without one, `tab` is npos and `tab + 1` wraps to 0,
    // so the whole line is taken as kind and value and the check below fails, printing the line.
    const auto tab = line.find('\t');
    keys.insert(line.substr(0, tab));
    const std::string kindAndValue = line.substr(tab + 1);
    EXPECT_TRUE(kindAndValue.starts_with("picture\t") || kindAndValue.starts_with("int16\t") ||
                kindAndValue.starts_with("int32\t"))
        << line;
  }
  // Every key, and each picture's twin at twice its size.
  std::set<std::string> expected(kSkinKeys.begin(), kSkinKeys.end());
  // A twin is expected just for the keys the tool itself listed as pictures; number keys such as
  // FROMTOP have none. Comparing whole sets then catches a missing key as well as an extra one.
  for (const std::string_view key : kSkinKeys)
    if (r.out.find(std::string(key) + "\tpicture\t") != std::string::npos) expected.insert(std::string(key) + "@2x");
  EXPECT_EQ(keys, expected);
  // The sizes follow from skin_art's constants: end pieces are 8 wide and kCaptionHeight = 28
  // high, so their twins are 16x56, and a 22x20 button gives a 44x40 twin.
  EXPECT_NE(r.out.find("TOPLEFT\tpicture\t8x28\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("TOPLEFT@2x\tpicture\t16x56\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("CLOSE@2x\tpicture\t44x40\n"), std::string::npos) << r.out;
  // A colour is listed as the int32 0x00BBGGRR, with blue in the high byte: 220 * 65536 + 126 *
  // 256 + 90 = 14450266. In the same way 216 * 65536 + 233 * 256 + 236 = 14215660.
  EXPECT_NE(r.out.find("BackColor\tint32\t14450266\n"), std::string::npos) << "RGB(90, 126, 220)";
  EXPECT_NE(r.out.find("PARENTBACKCOLOR\tint32\t14215660\n"), std::string::npos) << "RGB(236, 233, 216)";
}

TEST_F(Skinpack, ExtractThenBuildGivesTheSameFile) {
  const std::string out = dir.File("unpacked");
  ASSERT_EQ(Tool("extract " + Q(TM_DEFAULT_SKIN) + " " + Q(out)).status, 0);
  const ToolRun build = Tool("build " + Q(out + "/skin.manifest") + " -o " + Q(dir.File("again.jss")));
  ASSERT_EQ(build.status, 0) << build.err;
  // Equal bytes need more than equal pictures: the manifest that extract writes must also keep the
  // order of the entries, the spelling of their names and their kinds.
  EXPECT_EQ(files::ReadWholeFile(dir.File("again.jss")), files::ReadWholeFile(TM_DEFAULT_SKIN));
  // Extract names files after the keys and keeps their letter case, whatever the pictures were
  // called when the skin was built.
  EXPECT_TRUE(std::filesystem::exists(out + "/TOPLEFT.png"));
  EXPECT_TRUE(std::filesystem::exists(out + "/TOPLEFT_2x.png"));
}

// A twin's file is KEY_2x.png ('@' is no file-name character of the tool's); the manifest it
// writes maps it back to KEY@2x, and a key that already takes that name pushes the twin to -2.
TEST_F(Skinpack, TwinsSurviveBuildListAndExtract) {
  dir.Write("one.png", testing::PatternPng(3, 2));
  dir.Write("two.png", testing::PatternPng(6, 4));
  // The order of the lines matters. CLOSE_2x comes first and claims CLOSE_2x.png; CLOSE@2x then
  // maps to the same base, since '@' becomes '_', finds the name used and moves on to
  // CLOSE_2x-2.png. With the two lines swapped, the suffix would go to CLOSE_2x.
  dir.Write("m.txt",
            "CLOSE picture one.png\n"
            "CLOSE_2x picture one.png\n"
            "CLOSE@2x picture two.png\n");
  const ToolRun built = Tool("build " + Q(dir.File("m.txt")) + " -o " + Q(dir.File("a.jss")));
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.err, "") << "the twin fits: no warning";
  EXPECT_EQ(Tool("list " + Q(dir.File("a.jss"))).out,
            "CLOSE\tpicture\t3x2\nCLOSE_2x\tpicture\t3x2\nCLOSE@2x\tpicture\t6x4\n");
  ASSERT_EQ(Tool("extract " + Q(dir.File("a.jss")) + " " + Q(dir.File("x"))).status, 0);
  // Extract writes out the PNG bytes held in the bag, so the file must match the author's original
  // byte for byte, not just show the same picture.
  EXPECT_EQ(files::ReadWholeFile(dir.File("x/CLOSE_2x-2.png")), files::ReadWholeFile(dir.File("two.png")));
  EXPECT_EQ(files::ReadWholeFile(dir.File("x/CLOSE_2x.png")), files::ReadWholeFile(dir.File("one.png")));
  const std::string manifest = files::ReadWholeFile(dir.File("x/skin.manifest")).value_or("");
  EXPECT_NE(manifest.find("CLOSE@2x picture CLOSE_2x-2.png"), std::string::npos) << manifest;
  ASSERT_EQ(Tool("build " + Q(dir.File("x/skin.manifest")) + " -o " + Q(dir.File("b.jss"))).status, 0);
  EXPECT_EQ(files::ReadWholeFile(dir.File("a.jss")), files::ReadWholeFile(dir.File("b.jss")));
}

// A twin that is not exactly twice its picture is packed, with a warning naming it.
TEST_F(Skinpack, BuildWarnsOfATwinOfTheWrongSize) {
  dir.Write("one.png", testing::PatternPng(3, 2));
  dir.Write("odd.png", testing::PatternPng(6, 5));
  // Twice 3 x 2 is 6 x 4, so odd.png has the right width and a height one pixel too large. MAX@2x
  // covers the other warning, a twin whose plain picture is absent.
  dir.Write("m.txt", "MIN picture one.png\nMIN@2x picture odd.png\nMAX@2x picture one.png\n");
  const ToolRun r = Tool("build " + Q(dir.File("m.txt")) + " -o " + Q(dir.File("a.jss")));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("warning: " + dir.File("m.txt") + ": MIN@2x is 6 x 5 pixels, not twice MIN's 3 x 2"),
            std::string::npos) << r.err;
  EXPECT_NE(r.err.find("MAX@2x has no picture MAX to go with"), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir.File("a.jss")));
}

TEST_F(Skinpack, EveryKindSurvivesExtractAndBuild) {
  dir.Write("p.png", testing::PatternPng(3, 2));
  // The doubled backslashes reach the manifest as single ones, so the file holds the escapes \t,
  // \" and \x01, and reading the manifest turns them into characters. A control character is
  // accepted here because it stands in a text value; in a file name it would be refused.
  dir.Write("m.txt",
            "# all kinds\n"
            "\"Two Words\" text \"tab\\there \\\"quoted\\\" \\x01\"\n"
            "Flag boolean true\n"
            "Small int16 -32768\n"
            "System int32 0x80000012\n"
            "Ratio double -0.1\n"
            "Pic picture p.png\n"
            "Font font \"WenQuanYi Zen Hei\" 11.25 700 3 134\n"
            "Nothing empty\n");
  ASSERT_EQ(Tool("build " + Q(dir.File("m.txt")) + " -o " + Q(dir.File("a.jss"))).status, 0);
  const ToolRun list = Tool("list " + Q(dir.File("a.jss")));
  // Text is listed with its escapes, so a tab inside a value cannot pass for a column break. The
  // int32 is shown signed: 0x80000012 is 2147483666, and less 4294967296 that is -2147483630. An
  // empty value still has its second tab, so a line keeps three columns.
  EXPECT_EQ(list.out,
            "Two Words\ttext\ttab\\there \\\"quoted\\\" \\x01\n"
            "Flag\tboolean\ttrue\n"
            "Small\tint16\t-32768\n"
            "System\tint32\t-2147483630\n"
            "Ratio\tdouble\t-0.1\n"
            "Pic\tpicture\t3x2\n"
            "Font\tfont\t\"WenQuanYi Zen Hei\" 11.25 700 3 134\n"
            "Nothing\tempty\t\n");
  ASSERT_EQ(Tool("extract " + Q(dir.File("a.jss")) + " " + Q(dir.File("x"))).status, 0);
  // This second build proves that what extract writes for a kind reads back as the same value. The
  // double -0.1, for one, must return with the same bits for the skins to match.
  ASSERT_EQ(Tool("build " + Q(dir.File("x/skin.manifest")) + " -o " + Q(dir.File("b.jss"))).status, 0);
  EXPECT_EQ(files::ReadWholeFile(dir.File("a.jss")), files::ReadWholeFile(dir.File("b.jss")));
}

TEST_F(Skinpack, BadManifestsNameFileAndLine) {
  dir.Write("text.png", "not a picture");
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"FROMTOP int16 40000", "40000 is out of range for int16"},
      {"FROMTOP int32 99999999999", "out of range for int32"},
      {"FROMTOP int16 4.5", "is not a whole number"},
      {"FORECOLOR color 256 0 0", "256 is out of range"},
      {"TOPLEFT picture missing.png", "cannot read picture"},
      {"TOPLEFT picture text.png", "is not a PNG picture"},
      {"TOPLEFT bitmap a.bmp", "unknown kind 'bitmap'"},
      {"TOPLEFT", "expected KEY KIND VALUE"},
      {"FROMTOP int16", "int16 takes one whole number"},
      {"Caption text \"open", "unterminated quoted text"},
      {"xoffset int16 1", "key 'xoffset' is already set on line 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The bad line is always the third, after a comment and a good entry, so the ":3: " expected
    // below also shows that comment lines are counted.
    const std::string manifest = dir.Write("bad.manifest", std::string("# first line\nXOFFSET int16 3\n") + c.line + "\n");
    const ToolRun r = Tool("build " + Q(manifest) + " -o " + Q(dir.File("out.jss")));
    // Status 1 marks a faulty manifest; Build returns 2 for manifest errors only when the result
    // is flagged `refused`, as for a control character in a name.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(manifest + ":3: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.jss"))) << "nothing written";
  }
}

TEST_F(Skinpack, FileThatIsNoSkinGetsAMessage) {
  const std::string skin = files::ReadWholeFile(TM_DEFAULT_SKIN).value();
  dir.Write("half.jss", skin.substr(0, skin.size() / 2));
  dir.Write("text.jss", "hello");
  dir.Write("empty.jss", "");
  for (const char* name : {"half.jss", "text.jss", "empty.jss"}) {
    for (const std::string& command : {std::string("list "), std::string("extract ")}) {
      SCOPED_TRACE(command + name);
      // Extract needs a folder argument to get past the usage check. ReadSkin fails before that
      // folder is made, so both commands give the same message.
      const ToolRun r = Tool(command + Q(dir.File(name)) + (command == "extract " ? " " + Q(dir.File("x")) : ""));
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find("is not a skin file"), std::string::npos) << r.err;
    }
  }
  const ToolRun missing = Tool("list " + Q(dir.File("missing.jss")));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing.jss"))) << "listing creates no file";
  // A command line that fits none of the three forms prints the usage and ends with 2, unlike the
  // 1 of a file that cannot be read.
  EXPECT_EQ(Tool("").status, 2);
  EXPECT_EQ(Tool("build only-one-argument").status, 2);
}

// A broken skin is refused with what is wrong and where, so its maker can mend it.
TEST_F(Skinpack, ListSaysWhatIsWrongAndAtWhichOffset) {
  const std::string skin = files::ReadWholeFile(TM_DEFAULT_SKIN).value();
  const std::size_t firstPng = skin.find("\x89PNG");
  ASSERT_NE(firstPng, std::string::npos);
  std::string badPicture = skin;
  // A PNG opens with an 8-byte signature and the 4-byte length of its first chunk, so the chunk's
  // name starts at byte 12. The 'X' turns IHDR into XHDR while the signature stays intact.
  badPicture[firstPng + 12] = 'X';  // the IHDR chunk's name
  std::string unknownKind = skin;
  unknownKind[firstPng - 5] = 9;  // the first picture's kind byte, before its uint32 length
  // The expected offsets point at the field at fault, not at the start of the file. For half.jss
  // that is the byte count at offset 4: were the skin 1000 bytes long, the count would say 988
  // while just 488 bytes followed the 12-byte record.
  const struct {
    const char* name;
    std::string bytes, message;
  } cases[] = {
      {"text.jss", "hello", "5 bytes, shorter than the 12-byte array record (at offset 0)"},
      {"half.jss", skin.substr(0, skin.size() / 2),
       "a byte count of " + std::to_string(skin.size() - 12) + ", but only " + std::to_string(skin.size() / 2 - 12) +
           " bytes follow the record (at offset 4)"},
      {"picture.jss", badPicture, "that is no PNG of at most 4096 x 4096 pixels (at offset " + std::to_string(firstPng) + ")"},
      {"kind.jss", unknownKind, "unknown kind 9 (at offset " + std::to_string(firstPng - 5) + ")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun r = Tool("list " + Q(dir.Write(c.name, c.bytes)));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is not a skin file: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// A FIFO or a link to /dev/zero as a skin or a picture hung the tool or ate memory without end.
TEST_F(Skinpack, ReadsOnlyRegularFiles) {
  // Opening a FIFO to read normally blocks until a writer appears, and /dev/zero never reaches an
  // end, so the tool has to look at the type of file before it reads.
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir.File("zero"));
  for (const char* name : {"fifo", "zero"}) {
    SCOPED_TRACE(name);
    const ToolRun list = Tool("list " + Q(dir.File(name)));
    EXPECT_EQ(list.status, 1);
    EXPECT_NE(list.err.find("cannot read '" + dir.File(name) + "': is a"), std::string::npos) << list.err;
    // The same names go in as pictures too, because those are read while the manifest is processed
    // and not through ReadSkin.
    const std::string manifest = dir.Write("m.txt", std::string("TOPLEFT picture ") + name + "\n");
    const ToolRun build = Tool("build " + Q(manifest) + " -o " + Q(dir.File("out.jss")));
    EXPECT_EQ(build.status, 1);
    EXPECT_NE(build.err.find("not a regular file"), std::string::npos) << build.err;
  }
}

// Run as root, "-o /dev/full" turned the device into a plain file.
TEST_F(Skinpack, OutputMustBeARegularFileOrALinkToOne) {
  dir.Write("p.png", testing::PatternPng(3, 2));
  const std::string manifest = dir.Write("m.txt", "TOPLEFT picture p.png\n");
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", dir.File("to-null"));
  for (const char* name : {"fifo", "to-null"}) {
    SCOPED_TRACE(name);
    const ToolRun r = Tool("build " + Q(manifest) + " -o " + Q(dir.File(name)));
    // The status is 1, not 2: neither target is an input, so Build gets past its own check and the
    // refusal comes back as an error from WriteFileAtomic.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("; not replaced"), std::string::npos) << r.err;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir.File("fifo")));
  EXPECT_EQ(std::filesystem::read_symlink(dir.File("to-null")), "/dev/null");
  const std::string target = dir.Write("real.jss", "old");
  // The link's target is relative and resolves within the link's folder. Build must put the new
  // bytes in real.jss and leave skin.jss a link, unlike a forced extract, which replaces the link
  // itself.
  std::filesystem::create_symlink("real.jss", dir.File("skin.jss"));
  const ToolRun r = Tool("build " + Q(manifest) + " -o " + Q(dir.File("skin.jss")));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("skin.jss")));
  EXPECT_NE(Tool("list " + Q(target)).out.find("TOPLEFT\tpicture\t3x2"), std::string::npos);
}

// What a folder holds, each entry by its path: a file's bytes, a link's target, or "folder".
std::map<std::string, std::string> Snapshot(const std::filesystem::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const std::string path = e.path().string();
    // The link test must come first, since is_directory follows links and would record a link to a
    // folder as a plain folder. A dangling link is recorded by its target in the same way, without
    // being opened.
    if (e.is_symlink()) out[path] = "link to " + std::filesystem::read_symlink(e.path()).string();
    else if (e.is_directory()) out[path] = "folder";
    else out[path] = "file " + files::ReadWholeFile(path).value_or("(unreadable)");
  }
  return out;
}

// Each request that would lose a file (an input overwritten, a file the tool did not make
// replaced, a link followed) or that names a file with a control character is refused with
// status 2 and its reason, and every file stays as it was.
TEST_F(Skinpack, RefusesWhatWouldLoseAFileAndLeavesEveryFileAsItWas) {
  // The set-up and the arguments are functions because their paths depend on a folder that does
  // not exist until the loop below reaches the case.
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> setUp;  // makes the case's files in its own folder
    std::function<std::string(const TempDir&)> args;
    const char* message;
  };
  const auto manifestAndPicture = [](const TempDir& d) {
    d.Write("p.png", testing::PatternPng(3, 2));
    d.Write("m.txt", "TOPLEFT picture p.png\n");
  };
  const auto extractInto = [](const char* folder) {
    return [folder](const TempDir& d) { return "extract " + Q(TM_DEFAULT_SKIN) + " " + Q(d.File(folder)); };
  };
  const Case cases[] = {
      {"output is the manifest", manifestAndPicture,
       [](const TempDir& d) { return "build " + Q(d.File("m.txt")) + " -o " + Q(d.File("m.txt")); }, "is the input"},
      {"output is a picture", manifestAndPicture,
       [](const TempDir& d) { return "build " + Q(d.File("m.txt")) + " -o " + Q(d.File("p.png")); }, "is the input"},
      {"output is a link to a picture",
       [&](const TempDir& d) {
         manifestAndPicture(d);
         // SameFile uses stat, which follows the link, so link.jss and p.png show the same device
         // and inode.
         std::filesystem::create_symlink("p.png", d.File("link.jss"));
       },
       [](const TempDir& d) { return "build " + Q(d.File("m.txt")) + " -o " + Q(d.File("link.jss")); }, "is the input"},
      {"output is a hard link of the manifest",
       [&](const TempDir& d) {
         manifestAndPicture(d);
         // A hard link is a second name for the same inode and nothing marks it as a link, so
         // comparing paths would miss it.
         std::filesystem::create_hard_link(d.File("m.txt"), d.File("hard.jss"));
       },
       [](const TempDir& d) { return "build " + Q(d.File("m.txt")) + " -o " + Q(d.File("hard.jss")); }, "is the input"},
      {"picture name with a line break",
       [](const TempDir& d) {
         // The picture really exists under this name, so the refusal is owed to the line break and
         // not to a missing file.
         d.Write("a\nb.png", testing::PatternPng(3, 2));
         d.Write("m.txt", "TOPLEFT picture \"a\\nb.png\"\n");
       },
       [](const TempDir& d) { return "build " + Q(d.File("m.txt")) + " -o " + Q(d.File("out.jss")); },
       "picture file name \"a\\nb.png\" holds a line break; refused"},
      {"output name with a line break", manifestAndPicture,
       [](const TempDir& d) { return "build " + Q(d.File("m.txt")) + " -o " + Q(d.File("out\n.jss")); },
       "holds a line break; refused"},
      {"skin name with a line break",
       [](const TempDir& d) { d.Write("a\nb.jss", files::ReadWholeFile(TM_DEFAULT_SKIN).value()); },
       [](const TempDir& d) { return "extract " + Q(d.File("a\nb.jss")) + " " + Q(d.File("x")); },
       "holds a line break; refused"},
      {"folder name with a tab", [](const TempDir&) {}, extractInto("x\ty"), "holds a tab; refused"},
      {"extract over a file there", [](const TempDir& d) {
         // Extract looks at all its targets before it writes the first, so one occupied name must
         // keep the other pictures from appearing too; the snapshot would show them.
         std::filesystem::create_directory(d.File("x"));
         d.Write("x/CLOSE.png", "mine");
       }, extractInto("x"),
       "x/CLOSE.png' is already there; nothing written (--force replaces it)"},
      {"extract over the manifest there", [](const TempDir& d) {
         std::filesystem::create_directory(d.File("x"));
         // The manifest is the last file extract writes, so this case shows that even the final
         // name is checked up front.
         d.Write("x/skin.manifest", "mine");
       },
       extractInto("x"), "already there"},
      {"extract over a link to a file outside",
       [](const TempDir& d) {
         d.Write("outside.png", "mine");
         std::filesystem::create_directory(d.File("x"));
         std::filesystem::create_symlink(d.File("outside.png"), d.File("x/TOPLEFT.png"));
       },
       extractInto("x"), "x/TOPLEFT.png' is already there"},
      {"extract over a dangling link",
       [](const TempDir& d) {
         std::filesystem::create_directory(d.File("x"));
         // The check uses lstat, which sees the link itself. With stat, a dangling link would look
         // like a free name.
         std::filesystem::create_symlink(d.File("nothing.png"), d.File("x/TOPLEFT.png"));
       },
       extractInto("x"), "already there"},
      {"forced extract over a folder",
       [](const TempDir& d) { std::filesystem::create_directories(d.File("x/CLOSE.png")); },
       [](const TempDir& d) { return "extract " + Q(TM_DEFAULT_SKIN) + " " + Q(d.File("x")) + " --force"; },
       "is there and is no file or link; nothing written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case has a folder of its own because Tool writes its capture files to the fixture's
    // `dir`, and those would change the snapshot.
    const TempDir d;
    c.setUp(d);
    const auto before = Snapshot(d.Path());
    const ToolRun r = Tool(c.args(d));
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(Snapshot(d.Path()), before);
  }
}

// --force replaces what extract would write there; a link is replaced itself, never followed.
TEST_F(Skinpack, ForcedExtractReplacesFilesAndLinksButNotWhatTheyLeadTo) {
  const std::string outside = dir.Write("outside.png", "mine");
  const std::string out = dir.File("x");
  std::filesystem::create_directory(out);
  dir.Write("x/CLOSE.png", "old");
  // No key of the skin maps to this name; it stands for a user's own file, which --force has to
  // leave alone.
  dir.Write("x/keep.txt", "kept");
  std::filesystem::create_symlink(outside, out + "/TOPLEFT.png");
  const ToolRun r = Tool("extract " + Q(TM_DEFAULT_SKIN) + " " + Q(out) + " --force");
  ASSERT_EQ(r.status, 0) << r.err;
  // The new file is written beside the target and renamed over it. Rename replaces the link, so
  // the file it pointed to keeps its bytes.
  EXPECT_EQ(files::ReadWholeFile(outside), "mine");
  EXPECT_FALSE(std::filesystem::is_symlink(out + "/TOPLEFT.png"));
  EXPECT_NE(files::ReadWholeFile(out + "/CLOSE.png"), "old");
  EXPECT_EQ(files::ReadWholeFile(out + "/keep.txt"), "kept");
  ASSERT_EQ(Tool("build " + Q(out + "/skin.manifest") + " -o " + Q(dir.File("again.jss"))).status, 0);
  EXPECT_EQ(files::ReadWholeFile(dir.File("again.jss")), files::ReadWholeFile(TM_DEFAULT_SKIN));
}

}  // namespace
}  // namespace tmall::skin
