/*
 * Decides which per-user folders and files the program works with. One test of an XDG value serves
 * both the folder choice and the list of environment changes, so a value ignored here is also
 * unset for the libraries loaded later. A user's own file wins over the one in the program folder.
 */
#include "app/user_files.h"

#include "platform/files/files.h"

#include <sys/stat.h>

#include <cerrno>

#include <string_view>

namespace tmall::app {

namespace {
constexpr const char* kFolderName = "tmall-desktop";
}

bool UsableXdgFolder(const char* value) {
  if (!value || value[0] != '/') return false;
  struct stat st{};
  // A folder that does not exist yet is usable, as it can be made later; a plain file in its place
  // or any other stat error is not.
  return ::stat(value, &st) == 0 ? S_ISDIR(st.st_mode) : errno == ENOENT;
}

std::vector<EnvironmentChange> EnvironmentChanges(const std::function<const char*(const char*)>& getenv) {
  std::vector<EnvironmentChange> changes;
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
    if (const char* value = getenv(name); value && !UsableXdgFolder(value)) changes.push_back({name, std::nullopt});
  // An unset variable stays unset; "wayland" or even "wayland,x11" becomes "x11".
  if (const char* backend = getenv("GDK_BACKEND"); backend && std::string_view(backend) != "x11")
    changes.push_back({"GDK_BACKEND", "x11"});
  return changes;
}

UserFolders UserFoldersFrom(const std::function<const char*(const char*)>& getenv, const std::string& home) {
  const auto base = [&](const char* variable, const char* fallback) {
    const char* value = getenv(variable);
    return UsableXdgFolder(value) ? std::string(value) : files::JoinPath(home, fallback);
  };
  return {files::JoinPath(base("XDG_CONFIG_HOME", ".config"), kFolderName),
          files::JoinPath(base("XDG_DATA_HOME", ".local/share"), kFolderName),
          files::JoinPath(base("XDG_CACHE_HOME", ".cache"), kFolderName)};
}

ProgramFiles::ProgramFiles(const std::string& folder)
    : settings(files::JoinPath(folder, "settings.ini")),
      skin(files::JoinPath(folder, "skin.jss")),
      cat(files::JoinPath(folder, "cat.txt")),
      catWrite(cat) {}

ProgramFiles ResolveProgramFiles(const std::string& programFolder, const UserFolders& user, const FileProbe& probe) {
  const auto pick = [&](const std::string& userFolder, const char* name) {
    const std::string mine = files::JoinPath(userFolder, name);
    return probe.isFile(mine) ? mine : files::JoinPath(programFolder, name);
  };
  ProgramFiles files(programFolder);
  files.settings = pick(user.config, "settings.ini");
  const std::string programSkin = files.skin;
  files.skin = pick(user.config, "skin.jss");
  // Left as it was when the program's own skin is already the choice.
  if (files.skin != programSkin) files.skinFallback = programSkin;
  files.cat = pick(user.data, "cat.txt");
  const std::string userCat = files::JoinPath(user.data, "cat.txt");
  // With no user copy and a read-only program folder, cat.txt is read from there but written to
  // the user's data folder, where the next start finds it first.
  if (files.cat == userCat || !probe.canWriteFolder(programFolder))
    files.catWrite = userCat;
  else
    files.catWrite = files.cat;
  return files;
}

}  // namespace tmall::app
