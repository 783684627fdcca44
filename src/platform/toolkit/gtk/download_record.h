// The record of the downloads being written, kept in the data folder, so that what a copy of the
// program that died left in the download folder (a part file, the empty file that held the name)
// is removed at the next start. No GTK here.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tmall::toolkit::downloads {

// WebKit writes the data to NAME plus this and renames it to NAME when complete.
inline constexpr std::string_view kPartSuffix = ".wkdownload";

// One file path a line; the file is replaced whole (atomically) on every change, and removed when
// nothing is being written.
class DownloadRecord {
 public:
  DownloadRecord(std::string path, std::ostream& log);

  // What the record names from an earlier run goes: each name's part file, and the name itself
  // when it is still the empty file that held it. Only regular files (no links), only those
  // named; a complete download (not empty) stays. The record is emptied.
  void RemoveLeftovers();
  // A download starts writing to `file` (the part file beside it is meant too); false when the
  // record could not be written (with a message to the log) or cannot name it (a line break).
  bool Add(const std::string& file);
  // The download of `file` ended and what it left is dealt with.
  void Remove(const std::string& file);

 private:
  bool Write();

  std::string path_;
  std::ostream& log_;
  std::vector<std::string> files_;
};

}  // namespace tmall::toolkit::downloads
