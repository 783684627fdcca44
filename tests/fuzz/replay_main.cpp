// The main of a fuzz target built without libFuzzer: runs the target once on every file named on
// the command line or found in a folder named there. A failed check ends the program as it would
// under libFuzzer; a path that cannot be read fails the run, so a test never passes on no input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/files/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Only libFuzzer mutates; a target's own mutator may call this, and never runs here.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t*, std::size_t, std::size_t) { std::abort(); }

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    const fs::path path = argv[i];
    std::error_code error;
    if (fs::is_directory(path, error)) {
      for (const auto& entry : fs::recursive_directory_iterator(path, error))
        if (entry.is_regular_file()) files.push_back(entry.path());
    } else {
      files.push_back(path);
    }
    if (error) {
      std::cerr << path.string() << ": " << error.message() << "\n";
      return 1;
    }
  }
  if (files.empty()) {
    std::cerr << "no inputs\n";
    return 1;
  }
  for (const auto& file : files) {
    const auto bytes = tmall::files::ReadWholeFile(file.string());
    if (!bytes) {
      std::cerr << file.string() << ": not read\n";
      return 1;
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  }
  std::cout << "ran " << files.size() << " inputs\n";
  return 0;
}
