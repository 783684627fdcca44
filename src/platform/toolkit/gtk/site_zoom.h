// The zoom level of each site, kept in a small file of the data folder. No GTK here.
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace tmall::toolkit {

// The key a page's zoom is kept under: the host of a web address in lower case (without port);
// nullopt for anything else (about:blank, a data: page).
[[nodiscard]] std::optional<std::string> ZoomKey(std::string_view uri);

// Levels by host, in percent. The file holds one "host percent" line per site whose level is
// not 100; it is replaced whole (atomically) on every change. A file that does not read as such
// lines is ignored as a whole, with a message to `log`.
class SiteZoom {
 public:
  SiteZoom(std::string path, std::ostream& log);
  // The site's level; 100 when none was set.
  int LevelFor(std::string_view uri) const;
  // Keeps `percent` for the site of `uri` (100 forgets it); false when the file could not be
  // written (the level still holds for this session), with a message to the log.
  bool Set(std::string_view uri, int percent);

 private:
  std::string path_;
  std::ostream& log_;
  std::map<std::string, int> levels_;
};

}  // namespace tmall::toolkit
