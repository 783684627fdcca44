// skinpack: builds skin files from a manifest and PNG pictures, lists them, and unpacks them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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
    "       skinpack extract SKIN DIR [--force]\n";

// Messages name the user's files and quote what they hold: shown as printable text.
int Fail(const std::string& message) {
  std::cerr << "skinpack: " << text::Printable(message) << "\n";
  return 1;
}

// A request the tool will not carry out, so that no file is lost: status 2, nothing written.
int Refuse(const std::string& message) {
  std::cerr << "skinpack: " << text::Printable(message) << "\n";
  return 2;
}

// Whether `a` and `b` are one file (the same device and inode; links followed).
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa{}, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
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
  for (const auto& e : result.errors) std::cerr << text::Printable(e) << "\n";
  if (!result.errors.empty()) return result.refused ? 2 : 1;
  std::vector<std::string> inputs = result.pictures;
  inputs.insert(inputs.begin(), manifest);
  for (const std::string& input : inputs)
    if (SameFile(out, input))
      return Refuse("'" + out + "' is the input '" + input + "'; not replaced (name another output)");
  // Built all the same: the program draws such a picture doubled instead.
  for (const std::string& unfit : skin::UnfitTwins(result.bag))
    std::cerr << "skinpack: warning: " << text::Printable(manifest) << ": " << text::Printable(unfit) << "\n";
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

// Writes a file of extract's: a new one (O_EXCL, O_NOFOLLOW: an existing name or a link there is
// never opened), or with `force` a new file renamed over the name, which replaces a link itself
// rather than what it leads to. Empty, or why it failed.
std::string WriteExtracted(const std::string& path, const std::string& bytes, bool force) {
  std::string error;
  files::FileHandle handle;
  std::string temporary;
  if (force) {
    auto made = files::CreateTemporaryBeside(path, &error);
    if (!made) return error;
    handle = std::move(made->handle);
    temporary = made->path;
  } else {
    handle = files::FileHandle(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!handle) return std::strerror(errno);
  }
  const std::string& written = force ? temporary : path;
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(handle.Get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = std::strerror(errno);
      ::unlink(written.c_str());
      return error;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(handle.Release()) != 0 || (force && std::rename(temporary.c_str(), path.c_str()) != 0)) {
    error = std::strerror(errno);
    ::unlink(written.c_str());
    return error;
  }
  return {};
}

int Extract(const std::string& path, const std::string& dir, bool force) {
  const auto bag = ReadSkin(path);
  if (!bag) return 1;
  // Every file to write, named first, so that a refusal comes before anything is written.
  std::set<std::string> used = {"skin.manifest"};
  std::vector<std::pair<std::string, std::string>> outputs;  // file name, bytes
  std::string manifest = "# skin manifest written by skinpack extract from " + std::filesystem::path(path).filename().string() + "\n";
  for (const auto& e : bag->Entries()) {
    std::string file;
    if (const auto* picture = e.value.As<bag::Picture>()) {
      file = PictureFile(e.name, used);
      outputs.emplace_back(file, picture->Png());
    }
    manifest += skinpack::ManifestLine(e.name, e.value, file) + "\n";
  }
  outputs.emplace_back("skin.manifest", manifest);
  for (const auto& [file, bytes] : outputs) {
    const std::string target = files::JoinPath(dir, file);
    struct stat st{};
    if (::lstat(target.c_str(), &st) != 0) continue;
    if (!force) return Refuse("'" + target + "' is already there; nothing written (--force replaces it)");
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
      return Refuse("'" + target + "' is there and is no file or link; nothing written");
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return Fail("cannot make folder '" + dir + "': " + ec.message());
  for (const auto& [file, bytes] : outputs) {
    const std::string target = files::JoinPath(dir, file);
    if (const std::string why = WriteExtracted(target, bytes, force); !why.empty())
      return Fail("cannot write '" + target + "': " + why);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& arg : args)
    if (const std::string why = skinpack::ControlCharacterReason(arg); !why.empty())
      return Refuse("the name '" + skinpack::ListValue(bag::PropertyValue(arg)) + "' " + why + "; refused");
  const bool force = args.size() == 4 && args[0] == "extract" && args[3] == "--force";
  if (force) args.pop_back();
  if (args.size() == 4 && args[0] == "build" && args[2] == "-o") return Build(args[1], args[3]);
  if (args.size() == 2 && args[0] == "list") return List(args[1]);
  if (args.size() == 3 && args[0] == "extract") return Extract(args[1], args[2], force);
  std::cerr << kUsage;
  return 2;
}
