#include "skin/skin_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tmall::skin {
namespace {

constexpr std::int16_t kByteArrayType = 0x2011;
constexpr std::size_t kRecordSize = 12;

std::uint32_t Le32(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}
std::uint16_t Le16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
void PutLe(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The declared byte count of a record, or nullopt when the record is no one-dimensional byte array.
std::optional<std::uint32_t> RecordCount(std::string_view header) {
  if (header.size() < kRecordSize || Le16(header, 0) != static_cast<std::uint16_t>(kByteArrayType) ||
      Le16(header, 2) != 1 || Le32(header, 8) != 0)
    return std::nullopt;
  const std::uint32_t count = Le32(header, 4);
  if (count > 0x7FFFFFFFu) return std::nullopt;
  return count;
}

// Up to `n` bytes from `fd`; the buffer grows with what arrives, not with what a header claims.
bool ReadUpTo(int fd, std::size_t n, std::string& out) {
  char chunk[65536];
  while (out.size() < n) {
    const ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, n - out.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    out.append(chunk, static_cast<std::size_t>(got));
  }
  return true;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string WrapSkinContents(std::string_view contents) {
  std::string out;
  PutLe(out, static_cast<std::uint16_t>(kByteArrayType), 2);
  PutLe(out, 1, 2);
  PutLe(out, static_cast<std::uint32_t>(contents.size()), 4);
  PutLe(out, 0, 4);
  out.append(contents);
  return out;
}

std::optional<std::string_view> UnwrapSkinContents(std::string_view file) {
  const auto count = RecordCount(file);
  if (!count || *count > file.size() - kRecordSize) return std::nullopt;
  return file.substr(kRecordSize, *count);
}

PropertyBag LoadSkinBag(const std::string& path) {
  PropertyBag bag;
  if (path.empty()) return bag;
  Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) {
    // Leave an empty skin behind, as a first start does; a folder we may not write is no error.
    if (errno == ENOENT) {
      const Fd created(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    }
    return bag;
  }
  std::string bytes;
  if (!ReadUpTo(file.Get(), kRecordSize, bytes)) return bag;
  const auto count = RecordCount(bytes);
  if (!count || !ReadUpTo(file.Get(), kRecordSize + *count, bytes)) return bag;
  if (const auto contents = UnwrapSkinContents(bytes)) bag.SetContents(*contents);
  return bag;
}

bool ReadSkinPicture(const PropertyBag& bag, std::string_view key, clsBitmap& holder) {
  const PropertyValue value = bag.ReadProperty(key);
  // Only a picture (or nothing) may become a handle: a number from the file must never name
  // some other holder's bitmap.
  if (!value.IsEmpty() && !value.As<Picture>()) return false;
  const auto handle = value.ToInt32();
  if (!handle) return false;
  return holder.LoadResource(*handle) == kTrue;
}

bool ReadSkinOffset(const PropertyBag& bag, std::string_view key, std::int16_t& value) {
  const auto v = bag.ReadProperty(key).ToInt16();
  if (v) value = *v;
  return v.has_value();
}

bool ReadSkinColor(const PropertyBag& bag, std::string_view key, Color& value) {
  const auto v = bag.ReadProperty(key).ToColor();
  if (v) value = *v;
  return v.has_value();
}

}  // namespace tmall::skin
