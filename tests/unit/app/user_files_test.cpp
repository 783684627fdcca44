#include "app/user_files.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/command_line.h"

namespace tmall::app {
namespace {

const UserFolders kUser{"/home/u/.config/tmall-desktop", "/home/u/.local/share/tmall-desktop"};
constexpr const char* kProgram = "/usr/lib/tmall-desktop";

TEST(UserFiles, LookupOrderAndWhereTheHarvestWrites) {
  struct Case {
    const char* what;
    std::set<std::string> userFiles;  // the user's copies that are there (a name in config or data)
    bool programFolderWritable;
    ProgramFiles expected;
  };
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
    for (const auto& name : k.userFiles) present.insert((name == "cat.txt" ? d : c) + name);
    // The program folder holds all three; the data folder's settings or the config folder's
    // cat.txt never count.
    for (const char* name : {"settings.ini", "skin.jss", "cat.txt"}) present.insert(p + name);
    present.insert(d + "settings.ini");
    if (!k.userFiles.count("cat.txt")) present.insert(c + "cat.txt");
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
  const Case cases[] = {
      {{}, {"/h/.config/tmall-desktop", "/h/.local/share/tmall-desktop"}},
      {{{"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "/dat/"}}, {"/cfg/tmall-desktop", "/dat/tmall-desktop"}},
      {{{"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", ""}}, {"/h/.config/tmall-desktop", "/h/.local/share/tmall-desktop"}},
      // Relative values are ignored, as the XDG base directory rules say.
      {{{"XDG_CONFIG_HOME", "relconfig"}, {"XDG_DATA_HOME", "reldata"}},
       {"/h/.config/tmall-desktop", "/h/.local/share/tmall-desktop"}},
      {{{"XDG_CONFIG_HOME", "./c"}, {"XDG_DATA_HOME", "~/d"}}, {"/h/.config/tmall-desktop", "/h/.local/share/tmall-desktop"}},
      {{{"XDG_CONFIG_HOME", "/abs"}, {"XDG_DATA_HOME", "rel"}}, {"/abs/tmall-desktop", "/h/.local/share/tmall-desktop"}},
      {{{"XDG_CONFIG_HOME", "/dev/null"}, {"XDG_DATA_HOME", "/dev/null/x"}},
       {"/h/.config/tmall-desktop", "/h/.local/share/tmall-desktop"}},
  };
  for (const Case& k : cases) {
    const auto got = UserFoldersFrom(
        [&](const char* name) {
          const auto it = k.env.find(name);
          return it == k.env.end() ? nullptr : it->second.c_str();
        },
        "/h");
    EXPECT_EQ(got.config, k.expected.config);
    EXPECT_EQ(got.data, k.expected.data);
  }
}

TEST(UserFiles, EnvironmentChangesUnsetBadXdgValuesAndAskForX11) {
  using Env = std::map<std::string, std::string>;
  using C = EnvironmentChange;
  struct Case {
    Env env;
    std::vector<C> expected;
  };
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
    EXPECT_EQ(got.size(), k.expected.size()) << ::testing::PrintToString(k.env);
    EXPECT_TRUE(got == k.expected) << ::testing::PrintToString(k.env);
  }
}

TEST(CommandLine, KnownArgumentsAloneAndEverythingElseRefused) {
  using A = CommandLine::Action;
  struct Case {
    std::vector<std::string> args;
    A action;
    std::string refused;
  };
  const Case cases[] = {
      {{}, A::kRun, ""},
      {{"--help"}, A::kHelp, ""},
      {{"--version"}, A::kVersion, ""},
      {{"-h"}, A::kRefuse, "-h"},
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
  const std::string usage = UsageText(kProgram, kUser);
  for (const std::string& part : {std::string("--help"), std::string("--version"), std::string("settings.ini"),
                                  std::string("skin.jss"), std::string("cat.txt"), std::string(kProgram),
                                  kUser.config, kUser.data})
    EXPECT_NE(usage.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace tmall::app
