// The cat-harvest tool against an HTTP server on 127.0.0.1 that the test starts and stops.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/categories.h"
#include "case_name.h"
#include "loopback_server.h"
#include "platform/files/files.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

using tmall::testing::HttpRequest;
using tmall::testing::HttpResponse;
using tmall::testing::LoopbackServer;

// Answers every request with one fixed text/html response.
LoopbackServer Answering(int status, std::string reason, std::string body) {
  // Captured by copy, because the server calls this after Answering has returned and its
  // parameters are gone.
  return LoopbackServer([=](const HttpRequest&) {
    return HttpResponse(status, reason, body, "Content-Type: text/html\r\n");
  });
}

// "GET /path HTTP/1.1" for each request the server saw.
std::vector<std::string> RequestLines(const LoopbackServer& server) {
  std::vector<std::string> lines;
  for (const HttpRequest& r : server.Requests()) lines.push_back(r.method + " " + r.target + " " + r.version);
  return lines;
}

// What one run of the tool left behind; exitCode is -1 when the command did not end by a normal
// exit.
struct RunResult {
  int exitCode;
  std::string out, err;
};

// Gives each test its own temporary root. The tool works in the prog folder below it, while the
// captured output goes to files beside prog, so that prog holds nothing but what the test or the
// tool put there.
class CatHarvestTool : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(Dir()); }

  // Runs the tool with fixed, test-made arguments (no outside input reaches the shell).
  RunResult Run(const std::vector<std::string>& args) const {
    // Single quotes keep the % signs, blanks and slashes of an argument as they are; an argument
    // must not itself hold a single quote, which would end the quoting.
    std::string command = std::string("'") + CAT_HARVEST_EXE + "'";
    for (const auto& a : args) command += " '" + a + "'";
    command += " >'" + root_.File("out") + "' 2>'" + root_.File("err") + "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code, so it has to be unpacked first.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            tmall::files::ReadWholeFile(root_.File("out")).value_or(""),
            tmall::files::ReadWholeFile(root_.File("err")).value_or("")};
  }
  std::string CatPath() const { return root_.File("prog/cat.txt"); }
  std::string Dir() const { return root_.File("prog"); }

  tmall::testing::TempDir root_;
};

// GBK bytes: 女装 C5AE D7B0, 男装 C4D0 D7B0, 全部 C8AB B2BF.
const std::string kGoodPage =
    "<html><head><meta charset=\"gbk\"></head><body><select>"
    "<option value=\"0\">\xC8\xAB\xB2\xBF</option>\r\n"
    "<option value=\"16\">&nbsp;&nbsp;\xC5\xAE\xD7\xB0</option>\r\n"
    "<option value=\"30\">\xC4\xD0\xD7\xB0</option>\r\n"
    "</select></body></html>";

// The page has three options but two entries are expected: the one with value 0 is left out. The
// &nbsp; indent is dropped, and the names stay in GBK, one "name#value" line each, ended by CR LF.
TEST_F(CatHarvestTool, GoodPageWritesGbkLines) {
  const auto server = Answering(200, "OK", kGoodPage);
  // Without a port there is no address to give the tool, so the test stops here.
  ASSERT_NE(server.Port(), 0);
  const auto url = tmall::app::CategoryPageUrl("127.0.0.1:" + std::to_string(server.Port()));
  const auto run = Run({url, Dir()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("wrote 2 entries"), std::string::npos) << run.out;
  EXPECT_EQ(tmall::files::ReadWholeFile(CatPath()).value_or(""),
            "\xC5\xAE\xD7\xB0#16\r\n\xC4\xD0\xD7\xB0#30\r\n");
  // Comparing the whole vector also proves that the tool sent exactly one request. The path is
  // percent-encoded UTF-8, although the page itself is GBK.
  EXPECT_EQ(RequestLines(server),
            std::vector<std::string>{"GET /settb/%E6%B7%98%E5%AE%9D%E6%A0%8F%E7%9B%AE.htm HTTP/1.1"});
}

// One answer of the server that must not lead to a new list; what labels the row.
struct FailCase {
  const char* what;
  int status;
  std::string reason, body;
};

class CatHarvestKeepsFile : public CatHarvestTool, public ::testing::WithParamInterface<FailCase> {};

TEST_P(CatHarvestKeepsFile, ExitsNonZeroAndKeepsTheFile) {
  const auto& c = GetParam();
  SCOPED_TRACE(c.what);
  // The unfinished last line and the stray 0xFF byte would not survive a tool that parsed the old
  // list and wrote it again.
  const std::string old = "\xC5\xAE\xD7\xB0#16\r\nkept\xFF";
  // The temporary stream is closed at the end of this statement, so the bytes are on file before
  // the tool starts.
  std::ofstream(CatPath(), std::ios::binary) << old;
  const auto server = Answering(c.status, c.reason, c.body);
  ASSERT_NE(server.Port(), 0);
  const auto run = Run({"http://127.0.0.1:" + std::to_string(server.Port()) + "/cat.htm", Dir()});
  EXPECT_NE(run.exitCode, 0);
  // The messages for an empty download and for a page without entries both hold these words, so
  // one check fits all rows.
  EXPECT_NE(run.err.find("left unchanged"), std::string::npos) << run.err;
  EXPECT_EQ(tmall::files::ReadWholeFile(CatPath()).value_or(""), old);
  // cat.txt must be the sole entry, which shows that no temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir()), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CatHarvestKeepsFile,
    ::testing::Values(FailCase{"404 page", 404, "Not Found", "<html><body>Not Found</body></html>"},
                      FailCase{"empty page", 200, "OK", ""},
                      FailCase{"blank page", 200, "OK", "   "},
                      FailCase{"page without options", 200, "OK", "<html><body>no categories</body></html>"}),
    tmall::testing::NameFromWhat());

TEST_F(CatHarvestTool, UnwritableFolderFails) {
  const auto server = Answering(200, "OK", kGoodPage);
  // The page is good and the folder does not exist, so the run gets past the harvest and fails at
  // the write.
  const auto run = Run({"http://127.0.0.1:" + std::to_string(server.Port()) + "/cat.htm", Dir() + "/missing"});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
}

// Run as root, a rename over a FIFO or a device node would have turned it into a plain file.
TEST_F(CatHarvestTool, AnOutputThatIsNoRegularFileIsRefused) {
  const auto server = Answering(200, "OK", kGoodPage);
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/cat.htm";
  ASSERT_EQ(::mkfifo(CatPath().c_str(), 0600), 0);
  auto run = Run({url, Dir()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("is a FIFO, not a regular file"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::is_fifo(CatPath()));
  // The name has to be free before the link can be created under it.
  fs::remove(CatPath());
  fs::create_symlink("/dev/null", CatPath());
  run = Run({url, Dir()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("is a symbolic link to a character device"), std::string::npos) << run.err;
  // Reads the link itself without following it, so a link replaced by a plain file would fail
  // here.
  EXPECT_EQ(fs::read_symlink(CatPath()), "/dev/null");
}

// The new list must land in the link's target while the link stays a link; replacing the link
// would leave the shared file with its old line.
TEST_F(CatHarvestTool, ALinkedListIsReplacedWhereItLies) {
  const auto server = Answering(200, "OK", kGoodPage);
  const std::string shared = root_.Write("shared-cat.txt", "old#1\r\n");
  fs::create_symlink(shared, CatPath());
  const auto run = Run({"http://127.0.0.1:" + std::to_string(server.Port()) + "/cat.htm", Dir()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fs::is_symlink(CatPath()));
  EXPECT_EQ(tmall::files::ReadWholeFile(shared).value_or(""), "\xC5\xAE\xD7\xB0#16\r\n\xC4\xD0\xD7\xB0#30\r\n");
}

// The argument count is checked before anything is fetched, so no server is needed. Exit code 2
// sets wrong usage apart from a failed harvest, which gives 1.
TEST_F(CatHarvestTool, WrongArgumentsShowUsage) {
  const auto run = Run({"http://127.0.0.1:1/"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("usage: cat-harvest URL DIR"), std::string::npos);
}

}  // namespace
