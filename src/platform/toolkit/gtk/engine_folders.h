// Where the browser engine keeps the program's files: under the user's data and cache folders, as
// GLib finds them (the folders the engine itself is given).
#pragma once

#include <string>

namespace tmall::toolkit::gtk {

// $XDG_DATA_HOME/tmall-desktop/LEAF (the folder itself for nullptr): cookies, site data, records; kept.
std::string DataFolder(const char* leaf);
// $XDG_CACHE_HOME/tmall-desktop/LEAF: what can be fetched again.
std::string CacheFolder(const char* leaf);

}  // namespace tmall::toolkit::gtk
