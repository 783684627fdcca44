// Where the program's own files are read and written: the user's copies under the XDG folders
// when there are any, else the program folder. An installed program folder is read-only; the
// build folder, which holds every file and can be written, works as it always has.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tmall::app {

// The user's folders of this program.
struct UserFolders {
  std::string config;  // $XDG_CONFIG_HOME/tmall-desktop (settings.ini, skin.jss)
  std::string data;    // $XDG_DATA_HOME/tmall-desktop (cat.txt, cookies and site data, the lock)
  std::string cache;   // $XDG_CACHE_HOME/tmall-desktop (the web cache)
};

// The folders from the environment, as GLib finds them (so the cookie store and the lock agree):
// $XDG_CONFIG_HOME or else $HOME/.config, $XDG_DATA_HOME or else $HOME/.local/share,
// $XDG_CACHE_HOME or else $HOME/.cache; an empty or relative value counts as unset, as the XDG base
// directory rules say, and so does one that names something other than a folder (the engine's
// sandbox could not start below it). `getenv` is the lookup (std::getenv in the program).
UserFolders UserFoldersFrom(const std::function<const char*(const char*)>& getenv, const std::string& home);

// Whether `value` of an XDG_*_HOME variable is taken: an absolute path of a folder or of nothing
// yet (else it is ignored).
bool UsableXdgFolder(const char* value);

// One change the launcher makes to its environment, while it is the only thread, so that GTK,
// GLib, WebKit and the programs they start all read the same: `value` nullopt unsets `name`.
struct EnvironmentChange {
  std::string name;
  std::optional<std::string> value;
  bool operator==(const EnvironmentChange&) const = default;
};

// What the environment read through `getenv` needs: an XDG_CONFIG_HOME,
// XDG_DATA_HOME, XDG_CACHE_HOME or XDG_STATE_HOME that is not taken (UsableXdgFolder) unset (GLib
// would take it, a relative one from the current folder); a GDK_BACKEND that names anything but x11 set to x11, since the program runs
// only on X11 (Xwayland on a Wayland desktop) and GDK would otherwise refuse a reachable display.
std::vector<EnvironmentChange> EnvironmentChanges(const std::function<const char*(const char*)>& getenv);

// The files the program uses.
struct ProgramFiles {
  // Every file in one folder, as in the build folder or a test's folder.
  ProgramFiles(const std::string& folder = ".");
  ProgramFiles(std::string settings, std::string skin, std::string cat, std::string catWrite,
               std::string skinFallback = {})
      : settings(std::move(settings)),
        skin(std::move(skin)),
        skinFallback(std::move(skinFallback)),
        cat(std::move(cat)),
        catWrite(std::move(catWrite)) {}

  std::string settings;  // settings.ini to read
  std::string skin;      // skin.jss for the caption bar and the border strips
  std::string skinFallback;  // the skin used while `skin` is refused; empty for none
  std::string cat;       // cat.txt to read at start-up
  std::string catWrite;  // where the harvest writes cat.txt
  bool operator==(const ProgramFiles&) const = default;
};

// What the lookup asks of the file system.
struct FileProbe {
  std::function<bool(const std::string& path)> isFile;           // a readable file is there
  std::function<bool(const std::string& folder)> canWriteFolder;  // files can be made in it
};

// settings.ini and skin.jss from the user's config folder when there, else the program folder's
// (the user's skin falls back on the program folder's while it is refused);
// cat.txt from the user's data folder when there, else the program folder's. The harvest writes
// the user's cat.txt when there is one, else the program folder's when that folder can be
// written, else a new user's copy.
ProgramFiles ResolveProgramFiles(const std::string& programFolder, const UserFolders& user, const FileProbe& probe);

}  // namespace tmall::app
