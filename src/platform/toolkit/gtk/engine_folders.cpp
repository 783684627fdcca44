/*
 * Builds per-user path strings with GLib; nothing is created on disk here.
 */
#include "platform/toolkit/gtk/engine_folders.h"

#include <glib.h>

namespace tmall::toolkit::gtk {

namespace {

std::string ProgramFolderIn(const gchar* base, const char* leaf) {
  // A null `leaf` ends the argument list early, which yields the program's folder itself.
  gchar* path = g_build_filename(base, "tmall-desktop", leaf, nullptr);
  std::string result(path);
  g_free(path);
  return result;
}

}  // namespace

std::string DataFolder(const char* leaf) { return ProgramFolderIn(g_get_user_data_dir(), leaf); }
std::string CacheFolder(const char* leaf) { return ProgramFolderIn(g_get_user_cache_dir(), leaf); }

}  // namespace tmall::toolkit::gtk
