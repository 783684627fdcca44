// skinpack: builds skin files from a manifest and PNG pictures, lists them, and unpacks them.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "skin/skin_file.h"
#include "manifest.h"

namespace {

using namespace tmall;

constexpr const char* kUsage =
    "usage: skinpack build MANIFEST -o SKIN\n"
    "       skinpack list SKIN\n"
    "       skinpack extract SKIN DIR\n";

int Fail(const std::string& message) {
  std::cerr << "skinpack: " << message << "\n";
  return 1;
}

// The bag stored in a skin file, or nullopt with a message already printed.
std::optional<bag::PropertyBag> ReadSkin(const std::string& path) {
  files::ReadError readError;
  const auto bytes = files::ReadWholeFile(path, skin::kMaxSkinBytes, &readError);
  if (!bytes) {
    Fail("cannot read '" + path + "': " + readError.reason);
    return std::nullopt;
  }
  bag::DecodeError error;
  auto bag = skin::DecodeSkinFile(*bytes, &error);
  if (!bag) Fail("'" + path + "' is not a skin file: " + error.what + " (at offset " + std::to_string(error.offset) + ")");
  return bag;
}

int Build(const std::string& manifest, const std::string& out) {
  const auto result = skinpack::ReadManifest(manifest);
  for (const auto& e : result.errors) std::cerr << e << "\n";
  if (!result.errors.empty()) return 1;
  std::string error;
  if (!files::WriteFileAtomic(out, skin::WrapSkinContents(result.bag.Contents()), &error))
    return Fail("cannot write '" + out + "': " + error);
  return 0;
}

int List(const std::string& path) {
  const auto bag = ReadSkin(path);
  if (!bag) return 1;
  for (const auto& e : bag->Entries())
    std::cout << e.name << '\t' << skinpack::KindName(e.value.GetKind()) << '\t' << skinpack::ListValue(e.value) << '\n';
  return 0;
}

// A file name for a key's picture: letters, digits, '-' and '_' kept, the rest '_', never twice
// (compared without letter case, for file systems that ignore it).
std::string PictureFile(const std::string& key, std::set<std::string>& used) {
  std::string base;
  for (const char c : key) base += (text::IsAsciiLetterOrDigit(c) || c == '-' || c == '_') ? c : '_';
  for (int n = 1;; ++n) {
    std::string name = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".png";
    if (used.insert(text::AsciiLower(name)).second) return name;
  }
}

int Extract(const std::string& path, const std::string& dir) {
  const auto bag = ReadSkin(path);
  if (!bag) return 1;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return Fail("cannot make folder '" + dir + "': " + ec.message());
  std::set<std::string> used = {"skin.manifest"};
  std::string manifest = "# skin manifest written by skinpack extract from " + std::filesystem::path(path).filename().string() + "\n";
  for (const auto& e : bag->Entries()) {
    std::string file;
    if (const auto* picture = e.value.As<bag::Picture>()) {
      file = PictureFile(e.name, used);
      std::string error;
      if (!files::WriteFileAtomic(files::JoinPath(dir, file), picture->Png(), &error))
        return Fail("cannot write '" + files::JoinPath(dir, file) + "': " + error);
    }
    manifest += skinpack::ManifestLine(e.name, e.value, file) + "\n";
  }
  std::string error;
  if (!files::WriteFileAtomic(files::JoinPath(dir, "skin.manifest"), manifest, &error))
    return Fail("cannot write the manifest: " + error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "build" && args[2] == "-o") return Build(args[1], args[3]);
  if (args.size() == 2 && args[0] == "list") return List(args[1]);
  if (args.size() == 3 && args[0] == "extract") return Extract(args[1], args[2]);
  std::cerr << kUsage;
  return 2;
}
