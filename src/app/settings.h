// settings.ini beside the program: hosts, publisher identifiers and the ANSI code page.
#pragma once

#include <iosfwd>
#include <string>

namespace tmall::app {

struct Settings {
  std::string makerHost = "www.example.com";  // the maker's web server, host[:port]
  std::string searchHost = "s.taobao.com";
  std::string channelHost = "www.taobao.com";
  std::string searchPid;
  std::string channelPid;
  std::string codepage = "GBK";
};

// Parses the text of a settings file. Unknown keys and bad values are reported on `errors` as
// "FILE:LINE: reason" and keep their defaults.
Settings ParseSettings(const std::string& text, const std::string& fileName, std::ostream& errors);

// Reads `path`; a missing file gives the defaults without a word.
Settings LoadSettings(const std::string& path, std::ostream& errors);

}  // namespace tmall::app
