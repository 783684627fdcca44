/*
 * Checks which settings, skin and cat.txt paths the program settles on, which user folders and
 * environment changes it derives, and how it answers its command line. Most tests walk a table
 * whose rows pair an input with the expected result. Variables, file existence and write
 * permission reach the tested functions through callbacks that answer from the current row, so a
 * row describes its own environment without changing that of the test process. The folders in
 * kUser and kProgram serve both as input and as the prefixes of expected paths.
 */
#include "app/user_files.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/command_line.h"

namespace tmall::app {
namespace {

const UserFolders kUser{"/home/u/.config/tmall-desktop", "/home/u/.local/share/tmall-desktop", "/home/u/.cache/tmall-desktop"};
constexpr const char* kProgram = "/usr/lib/tmall-desktop";

TEST(UserFiles, LookupOrderAndWhereTheHarvestWrites) {
  struct Case {
    const char* what;
    std::set<std::string> userFiles;  // the user's copies that are there (a name in config or data)
    bool programFolderWritable;
    // In order: settings.ini, the skin, the cat.txt to read, the cat.txt to write and, in rows
    // where the user has a skin, the program folder's skin to fall back on.
    ProgramFiles expected;
  };
  // The folder constants end without a slash, so the prefixes add one here and the rows can append
  // a bare file name.
  const std::string c = kUser.config + "/", d = kUser.data + "/", p = std::string(kProgram) + "/";
  const Case cases[] = {
      {"nothing of the user's, writable program folder: all as today", {}, true, ProgramFiles(kProgram)},
      {"nothing of the user's, read-only program folder: a new user's cat.txt",
       {},
       false,
       {p + "settings.ini", p + "skin.jss", p + "cat.txt", d + "cat.txt"}},
      {"the user's settings.ini only", {"settings.ini"}, false, {c + "settings.ini", p + "skin.jss", p + "cat.txt", d + "cat.txt"}},
      {"the user's own skin, the program folder's while it is refused",
       {"skin.jss"},
       true,
       {p + "settings.ini", c + "skin.jss", p + "cat.txt", p + "cat.txt", p + "skin.jss"}},
      {"the user's cat.txt is read and written even when the program folder can be written",
       {"cat.txt"},
       true,
       {p + "settings.ini", p + "skin.jss", d + "cat.txt", d + "cat.txt"}},
      {"everything of the user's",
       {"settings.ini", "skin.jss", "cat.txt"},
       false,
       {c + "settings.ini", c + "skin.jss", d + "cat.txt", d + "cat.txt", p + "skin.jss"}},
  };
  for (const Case& k : cases) {
    std::set<std::string> present;
    // A user's cat.txt belongs in the data folder and the other two files in the config folder:
    // "skin.jss" becomes /home/u/.config/tmall-desktop/skin.jss.
    for (const auto& name : k.userFiles) present.insert((name == "cat.txt" ? d : c) + name);
    // The program folder holds all three; the data folder's settings or the config folder's
    // cat.txt never count.
    for (const char* name : {"settings.ini", "skin.jss", "cat.txt"}) present.insert(p + name);
    present.insert(d + "settings.ini");
    // Rows with no cat.txt of the user's get one in the wrong folder, so a lookup that accepted it
    // there would return the config path and fail the comparison.
    if (!k.userFiles.count("cat.txt")) present.insert(c + "cat.txt");
    // Paths are matched as exact strings, so a doubled slash would count as a file that is absent.
    // The second callback says no for the data folder too, yet rows expect cat.txt to be written
    // there: that choice can't depend on probing the data folder.
    const FileProbe probe{[&](const std::string& path) { return present.count(path) > 0; },
                          [&](const std::string& folder) { return folder == kProgram && k.programFolderWritable; }};
    EXPECT_EQ(ResolveProgramFiles(kProgram, kUser, probe), k.expected) << k.what;
  }
}

TEST(UserFiles, FoldersFromTheEnvironmentAsGLibFindsThem) {
  struct Case {
    std::map<std::string, std::string> env;
    UserFolders expected;
  };
  // Each variable is judged by itself: with "/abs" for config and "rel" for data, config follows
  // the variable while data falls back to a folder below "/h". An empty value counts as unset, and
  // the trailing slash of "/dat/" must not be doubled in the result.
  const Case cases[] = {
      {{}, {"/h/.config/tmall-desktop", "/h/.local/share/tmall-desktop", "/h/.cache/tmall-desktop"}},
      {{{"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "/dat/"}, {"XDG_CACHE_HOME", "/cch"}},
       {"/cfg/tmall-desktop", "/dat/tmall-desktop", "/cch/tmall-desktop"}},
      {{{"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", ""}, {"XDG_CACHE_HOME", ""}},
       {"/h/.config/tmall-desktop", "/h/.local/share/tmall-desktop", "/h/.cache/tmall-desktop"}},
      // Relative values are ignored, as the XDG base directory rules say.
      {{{"XDG_CONFIG_HOME", "relconfig"}, {"XDG_DATA_HOME", "reldata"}, {"XDG_CACHE_HOME", "relcache"}},
       {"/h/.config/tmall-desktop", "/h/.local/share/tmall-desktop", "/h/.cache/tmall-desktop"}},
      {{{"XDG_CONFIG_HOME", "./c"}, {"XDG_DATA_HOME", "~/d"}},
       {"/h/.config/tmall-desktop", "/h/.local/share/tmall-desktop", "/h/.cache/tmall-desktop"}},
      {{{"XDG_CONFIG_HOME", "/abs"}, {"XDG_DATA_HOME", "rel"}},
       {"/abs/tmall-desktop", "/h/.local/share/tmall-desktop", "/h/.cache/tmall-desktop"}},
      {{{"XDG_CONFIG_HOME", "/dev/null"}, {"XDG_DATA_HOME", "/dev/null/x"}},
       {"/h/.config/tmall-desktop", "/h/.local/share/tmall-desktop", "/h/.cache/tmall-desktop"}},
  };
  for (const Case& k : cases) {
    const auto got = UserFoldersFrom(
        [&](const char* name) {
          // A missing variable gives a null pointer and an empty one a pointer to "", the same
          // distinction getenv makes. The pointer leads into the row's map, which stays unchanged
          // during the call.
          const auto it = k.env.find(name);
          return it == k.env.end() ? nullptr : it->second.c_str();
        },
        "/h");
    EXPECT_EQ(got.config, k.expected.config);
    EXPECT_EQ(got.data, k.expected.data);
    EXPECT_EQ(got.cache, k.expected.cache);
  }
}

TEST(UserFiles, EnvironmentChangesUnsetBadXdgValuesAndAskForX11) {
  using Env = std::map<std::string, std::string>;
  using C = EnvironmentChange;
  struct Case {
    Env env;
    // A change without a value means unset the variable, one with a value means set it. Order
    // counts, because whole vectors are compared: the GDK_BACKEND change comes after the XDG ones.
    std::vector<C> expected;
  };
  // An empty XDG value has to be unset, whereas an empty GDK_BACKEND is replaced by x11. A missing
  // GDK_BACKEND asks for no change, and the list "wayland,x11" is replaced although it names x11.
  const Case cases[] = {
      {{}, {}},
      {{{"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c"}, {"XDG_CACHE_HOME", "/k"}, {"XDG_STATE_HOME", "/s"}}, {}},
      {{{"XDG_DATA_HOME", "reldata"}}, {{"XDG_DATA_HOME", std::nullopt}}},
      {{{"XDG_CONFIG_HOME", ""}, {"XDG_CACHE_HOME", "cache"}, {"XDG_STATE_HOME", "."}},
       {{"XDG_CONFIG_HOME", std::nullopt}, {"XDG_CACHE_HOME", std::nullopt}, {"XDG_STATE_HOME", std::nullopt}}},
      {{{"GDK_BACKEND", "x11"}}, {}},
      {{{"GDK_BACKEND", "wayland"}}, {{"GDK_BACKEND", "x11"}}},
      {{{"GDK_BACKEND", "wayland,x11"}}, {{"GDK_BACKEND", "x11"}}},
      {{{"GDK_BACKEND", ""}, {"XDG_DATA_HOME", "d"}}, {{"XDG_DATA_HOME", std::nullopt}, {"GDK_BACKEND", "x11"}}},
      // Something that is no folder: below it nothing can be made.
      {{{"XDG_DATA_HOME", "/dev/null"}, {"XDG_CONFIG_HOME", "/"}}, {{"XDG_DATA_HOME", std::nullopt}}},
  };
  for (const Case& k : cases) {
    const auto got = EnvironmentChanges([&](const char* name) {
      const auto it = k.env.find(name);
      return it == k.env.end() ? nullptr : it->second.c_str();
    });
    // Comparing the sizes first puts both counts into the failure message; the check after it can
    // report no more than false.
    EXPECT_EQ(got.size(), k.expected.size()) << ::testing::PrintToString(k.env);
    EXPECT_TRUE(got == k.expected) << ::testing::PrintToString(k.env);
  }
}

TEST(CommandLine, KnownArgumentsAloneAndEverythingElseRefused) {
  using A = CommandLine::Action;
  struct Case {
    std::vector<std::string> args;
    A action;
    // Empty when nothing is refused, but also when the refused argument is itself empty, so the
    // last row is told from success by its action.
    std::string refused;
  };
  // A known argument is accepted when it stands alone. With two, the second is the one reported
  // even if it is known: "-h" followed by "--version" refuses "--version".
  const Case cases[] = {
      {{}, A::kRun, ""},
      {{"--help"}, A::kHelp, ""},
      {{"--version"}, A::kVersion, ""},
      {{"-h"}, A::kHelp, ""},
      {{"-h", "--version"}, A::kRefuse, "--version"},
      {{"--help", "-h"}, A::kRefuse, "-h"},
      {{"-help"}, A::kRefuse, "-help"},
      {{"http://x/"}, A::kRefuse, "http://x/"},
      {{"--help", "--bogus"}, A::kRefuse, "--bogus"},
      {{"--version", "--help"}, A::kRefuse, "--help"},
      {{""}, A::kRefuse, ""},
  };
  for (const Case& k : cases) {
    const CommandLine got = ParseCommandLine(k.args);
    EXPECT_EQ(got.action, k.action) << ::testing::PrintToString(k.args);
    EXPECT_EQ(got.refused, k.refused) << ::testing::PrintToString(k.args);
  }
}

TEST(CommandLine, UsageNamesTheFilesAndTheFoldersInUse) {
  // Options, file names and folders have to appear literally in both translations.
  for (const Language language : {Language::kChinese, Language::kEnglish}) {
    const std::string usage = UsageText(kProgram, kUser, language);
    for (const std::string& part : {std::string("--help"), std::string("-h"), std::string("--version"),
                                    std::string("settings.ini"), std::string("skin.jss"), std::string("cat.txt"),
                                    std::string(kProgram), kUser.config, kUser.data, kUser.cache})
      EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
}

TEST(CommandLine, TextsInTheLanguageOfTheMessageLocale) {
  struct Case {
    std::map<std::string, std::string> env;
    Language expected;
  };
  // LC_ALL decides before LC_MESSAGES, and that before LANG. A value of "C" still decides, so
  // LC_MESSAGES=C gives English over a Chinese LANG, while empty values are passed over. Chinese
  // is recognised with differing territories, with or without an encoding suffix.
  const Case cases[] = {
      {{}, Language::kEnglish},
      {{{"LANG", "C.UTF-8"}}, Language::kEnglish},
      {{{"LANG", "en_GB.UTF-8"}}, Language::kEnglish},
      {{{"LANG", "zh_CN.UTF-8"}}, Language::kChinese},
      {{{"LANG", "zh_TW"}}, Language::kChinese},
      {{{"LANG", "C.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}}, Language::kChinese},
      {{{"LANG", "zh_CN.UTF-8"}, {"LC_MESSAGES", "C"}}, Language::kEnglish},
      {{{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", "de_DE.UTF-8"}}, Language::kEnglish},
      {{{"LANG", "C"}, {"LC_ALL", "zh_SG.UTF-8"}}, Language::kChinese},
      {{{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}}, Language::kChinese},
  };
  for (const Case& k : cases) {
    const auto got = UserLanguage([&](const char* name) {
      const auto it = k.env.find(name);
      return it == k.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(got, k.expected) << ::testing::PrintToString(k.env);
  }
  const std::string chinese = UsageText(kProgram, kUser, Language::kChinese);
  const std::string english = UsageText(kProgram, kUser, Language::kEnglish);
  EXPECT_NE(chinese.find("用法"), std::string::npos);
  // Searching backwards from position 0 can match at the very start and nowhere else, which makes
  // this a prefix test.
  EXPECT_EQ(english.rfind("Usage: tmall-desktop", 0), 0u);
  // The English text is all ASCII (the folders named here are too).
  for (const char c : english) EXPECT_GE(static_cast<signed char>(c), 0) << english;
  EXPECT_NE(RefusalText("--bogus", Language::kChinese).find("无法识别的参数"), std::string::npos);
  EXPECT_NE(RefusalText("--bogus", Language::kEnglish).find("unrecognised argument '--bogus'"), std::string::npos);
}

}  // namespace
}  // namespace tmall::app
