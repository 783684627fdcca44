// cat-harvest URL DIR: rebuilds DIR/cat.txt from the category page at URL, with the same harvest
// the program's hidden command runs. The old file is replaced only when entries were found.
#include <iostream>
#include <string>

#include "app/categories.h"
#include "net/fetch.h"
#include "platform/http/curl_request.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/event_pump.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"

namespace {

// A command line tool has no window events to keep running.
class NoEvents final : public tmall::runtime::EventPump {
 public:
  void RunPending() override {}
};

}  // namespace

int main(int argc, char** argv) {
  using Status = tmall::app::HarvestResult::Status;
  if (argc != 3) {
    std::cerr << "usage: cat-harvest URL DIR\n"
                 "Downloads the category page at URL and writes its categories to DIR/cat.txt.\n";
    return 2;
  }
  const std::string url = argv[1];
  const std::string path = tmall::files::JoinPath(argv[2], "cat.txt");

  NoEvents pump;
  tmall::runtime::SteadyClock clock;
  tmall::net::FetchEnvironment env{tmall::http::MakeCurlRequestFactory(), clock, pump};
  const std::string page = tmall::net::FetchUrlText(url, tmall::net::FetchWait::Long, env);

  std::string error;
  const auto result = tmall::app::HarvestToFile(page, path, &error);
  switch (result.status) {
    case Status::kWritten:
      std::cout << "wrote " << result.count << " entries to " << tmall::text::Printable(path) << "\n";
      return 0;
    case Status::kNothingFetched:
      std::cerr << "cat-harvest: nothing downloaded from " << tmall::text::Printable(url) << "; " << tmall::text::Printable(path)
                << " left unchanged\n";
      return 1;
    case Status::kNoEntries:
      std::cerr << "cat-harvest: no categories (<option> entries) found in the page at " << tmall::text::Printable(url) << "; "
                << tmall::text::Printable(path) << " left unchanged\n";
      return 1;
    case Status::kWriteFailed:
      std::cerr << "cat-harvest: cannot write " << tmall::text::Printable(path) << " (" << tmall::text::Printable(error)
                << "); old file left unchanged\n";
      return 1;
  }
  return 1;
}
