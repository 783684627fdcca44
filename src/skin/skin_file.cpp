/*
 * Turns the bytes of a skin file into a property bag and reads single pictures, offsets and
 * colours out of that bag. A load from disk takes the record first, judges it, and then fetches
 * the contents it announces; bytes already in memory go through the same record check. Failures
 * travel back as an empty result plus an offset and a reason, which the disk loader turns into one
 * sentence. Double-density twins are ordinary entries told apart by their key's suffix, and they
 * are matched with their base picture when a bag is checked or a picture is read.
 */
#include "skin/skin_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/files.h"
#include "platform/text/little_endian.h"
#include "platform/text/strings.h"

namespace tmall::skin {
namespace {

constexpr std::int16_t kByteArrayType = 0x2011;
constexpr std::size_t kRecordSize = 12;

std::uint32_t Le32(std::string_view b, std::size_t at) { return text::ReadLittleEndian<std::uint32_t>(b.substr(at)); }
std::uint16_t Le16(std::string_view b, std::size_t at) { return text::ReadLittleEndian<std::uint16_t>(b.substr(at)); }

// The declared byte count of a record, or nullopt when the record is no one-dimensional byte array.
[[nodiscard]] std::optional<std::uint32_t> RecordCount(std::string_view header, bag::DecodeError* error = nullptr) {
  // Lets a check below refuse the record in one return statement; the offset names the field at
  // fault: 0 type, 2 dimensions, 4 count, 8 lower bound.
  const auto fail = [&](std::size_t offset, std::string what) -> std::optional<std::uint32_t> {
    if (error) *error = bag::DecodeError{offset, std::move(what)};
    return std::nullopt;
  };
  const auto hex = [](unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", v);
    return std::string(buf);
  };
  // Has to come before the field reads, which reach up to byte 11 of the header.
  if (header.size() < kRecordSize)
    return fail(0, std::to_string(header.size()) + " bytes, shorter than the 12-byte array record");
  if (Le16(header, 0) != static_cast<std::uint16_t>(kByteArrayType))
    return fail(0, "type " + hex(Le16(header, 0)) + ", expected 0x2011 (an array of bytes)");
  if (Le16(header, 2) != 1) return fail(2, std::to_string(Le16(header, 2)) + " dimensions, expected 1");
  if (Le32(header, 8) != 0) return fail(8, "lower bound " + std::to_string(Le32(header, 8)) + ", expected 0");
  const std::uint32_t count = Le32(header, 4);
  // The count is stored as a signed 32-bit number, so 0x80000000 and above would be negative
  // there.
  if (count > 0x7FFFFFFFu) return fail(4, "a byte count of " + std::to_string(count) + ", more than an array holds");
  return count;
}

// Whether `name` is a twin's key (any case of the suffix) with a key before it.
bool IsTwinName(std::string_view name) {
  // The strict comparison keeps a bare "@2x" from counting as a twin, since no key would be left
  // before the suffix; "CLOSE@2X" counts.
  return name.size() > kTwinSuffix.size() && text::AsciiLower(name.substr(name.size() - kTwinSuffix.size())) == kTwinSuffix;
}

}  // namespace

// Writes the fields in the order RecordCount reads them, 2 + 2 + 4 + 4 bytes, so 5 bytes of
// contents give a file of 17.
std::string WrapSkinContents(std::string_view contents) {
  std::string out;
  text::AppendLittleEndian(out, static_cast<std::uint16_t>(kByteArrayType));
  text::AppendLittleEndian(out, std::uint16_t{1});
  text::AppendLittleEndian(out, static_cast<std::uint32_t>(contents.size()));
  text::AppendLittleEndian(out, std::uint32_t{0});
  out.append(contents);
  return out;
}

std::optional<std::string_view> UnwrapSkinContents(std::string_view file, bag::DecodeError* error) {
  const auto count = RecordCount(file, error);
  if (!count) return std::nullopt;
  // The subtraction cannot wrap, because RecordCount has refused files under 12 bytes. In a file
  // of 20 bytes a count of 8 passes and 9 is refused.
  if (*count > file.size() - kRecordSize) {
    if (error)
      *error = bag::DecodeError{4, "a byte count of " + std::to_string(*count) + ", but only " +
                                       std::to_string(file.size() - kRecordSize) + " bytes follow the record"};
    return std::nullopt;
  }
  // The result is a view into `file`, not a copy: the caller's bytes must outlive it.
  return file.substr(kRecordSize, *count);
}

std::optional<PropertyBag> DecodeSkinFile(std::string_view file, bag::DecodeError* error) {
  const auto contents = UnwrapSkinContents(file, error);
  if (!contents) return std::nullopt;
  PropertyBag bag;
  // Twins are drawn only on a double-density desktop: decoded there, when first drawn.
  if (!bag.SetContents(*contents, error, bag::DecodeLimits{kMaxSkinPixels, IsTwinName})) {
    if (error) error->offset += kRecordSize;  // an offset into the file, not into the bag
    return std::nullopt;
  }
  return bag;
}

PropertyBag LoadSkinBag(const std::string& path, std::string* why) {
  const auto fail = [&](std::string reason) {
    if (why) *why = std::move(reason);
    return PropertyBag();
  };
  if (why) why->clear();
  // `why` is cleared by now, so an empty path gives an empty bag without a reason.
  if (path.empty()) return PropertyBag();
  files::ReadError readError;
  auto file = files::OpenRegularFile(path, kMaxSkinBytes, &readError);
  if (!file) return fail(readError.reason);
  std::string bytes;
  if (!files::ReadUpTo(file->handle.Get(), kRecordSize, bytes)) return fail(std::strerror(errno));
  if (bytes.empty()) return fail("an empty file");
  bag::DecodeError error;
  const auto count = RecordCount(bytes, &error);
  // Refuses an excessive claim before a read of that size is tried; the 12 record bytes count
  // towards the file's limit.
  if (count && *count > kMaxSkinBytes - kRecordSize)
    return fail("not a skin: its record claims " + std::to_string(*count) + " bytes, more than a skin may hold");
  if (count && !files::ReadUpTo(file->handle.Get(), *count, bytes)) return fail(std::strerror(errno));
  // Without a count, `error` still holds what RecordCount found, and the last refusal below
  // reports it.
  auto bag = count ? DecodeSkinFile(bytes, &error) : std::nullopt;
  // A pixel total in the error marks the refusal for size. At 4 bytes a pixel, 20,000,000 pixels
  // are told as 76 MiB.
  if (!bag && error.picturePixels)
    return fail("too large: its pictures would decode to " + std::to_string(error.picturePixels) + " pixels (" +
                std::to_string(error.picturePixels * 4 / files::kMiB) + " MiB), more than the " +
                std::to_string(kMaxSkinPixels) + " pixels (" + std::to_string(kMaxSkinPixels * 4 / files::kMiB) +
                " MiB) a skin may hold");
  if (!bag) return fail("not a skin: " + error.what + " (at offset " + std::to_string(error.offset) + ")");
  // Without the move the bag would be copied, as `*bag` is not itself a local variable.
  return std::move(*bag);
}

std::optional<std::string> TwinKey(std::string_view key) {
  if (key.size() + kTwinSuffix.size() > bag::kMaxNameLength) return std::nullopt;
  return std::string(key) + std::string(kTwinSuffix);
}

std::vector<std::string> UnfitTwins(const PropertyBag& bag) {
  std::vector<std::string> unfit;
  const auto size = [](const Picture& p) { return std::to_string(p.Width()) + " x " + std::to_string(p.Height()); };
  for (const auto& entry : bag.Entries()) {
    const std::string_view name = entry.name;
    if (!IsTwinName(name)) continue;
    const std::string key(name.substr(0, name.size() - kTwinSuffix.size()));
    const Picture* twin = entry.value.As<Picture>();
    const PropertyValue base = bag.ReadProperty(key);
    const Picture* picture = base.As<Picture>();
    std::string why;
    // The order matters: both pointers must be known to be set before the size comparison reads
    // through them.
    if (!twin)
      why = "is no picture";
    else if (!picture)
      why = "has no picture " + key + " to go with";
    else if (twin->Width() != 2 * picture->Width() || twin->Height() != 2 * picture->Height())
      why = "is " + size(*twin) + " pixels, not twice " + key + "'s " + size(*picture);
    if (!why.empty()) unfit.push_back(entry.name + " " + why + ": not used (" + key + " is drawn doubled)");
  }
  return unfit;
}

bool ReadSkinPicture(const PropertyBag& bag, std::string_view key, SkinBitmap& holder, int density) {
  const PropertyValue value = bag.ReadProperty(key);
  // Nothing empties the holder. Only a picture becomes a handle: a number from the file must
  // never name some other holder's bitmap.
  if (value.IsEmpty()) return holder.LoadResource(0) == kTrue;
  gdi::OwnedBitmap bitmap = value.ToBitmap();
  // Returns before the holder is touched, so a value that gives no bitmap leaves the old picture
  // in place.
  if (!bitmap) return false;
  // A twin of another size is left out: the picture is then drawn doubled.
  if (const auto twinKey = density == 2 ? TwinKey(key) : std::nullopt)
    if (const PropertyValue twin = bag.ReadProperty(*twinKey); const Picture* picture = twin.As<Picture>())
      (void)gdi::SetDoubleDensityPixels(bitmap.Get(), picture->Pixels());
  return holder.LoadResource(bitmap.Release()) == kTrue;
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
