/*
 * Converts a list of named values to and from one byte string and keeps a lower-case index beside
 * the list for lookups. Decoding goes from SetContents to ReadEntries, which pulls fields through
 * Reader, has ReadValue build each payload and stores it with Put. Under a pixel limit the same
 * pass runs twice, first only to check and count. Contents walks the list back out through Writer,
 * so ReadValue and WriteValue must agree on field order and widths. entries_ and index_ must
 * change together, since the index holds positions in the list.
 */
#include "platform/bag/property_bag.h"

#include <bit>
#include <cstring>
#include <optional>

#include "platform/gdi/png.h"
#include "platform/text/little_endian.h"

namespace tmall::bag {
namespace {

constexpr std::string_view kMagic = "PBAG";
constexpr std::uint16_t kVersion = 1;

// Builds the index keys. Only A to Z change, so the result does not depend on the locale.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Reads little-endian fields; every read checks what is left and fails from then on.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes), size_(bytes.size()) {}
  bool Ok() const { return ok_; }
  // How far into the contents the next read starts.
  std::size_t Offset() const { return size_ - rest_.size(); }
  bool AtEnd() const { return ok_ && rest_.empty(); }

  std::string_view Bytes(std::size_t n) {
    // A short read consumes nothing, so Offset() still gives the start of the field that did not
    // fit. The view returned points into the caller's bytes.
    if (!ok_ || n > rest_.size()) {
      ok_ = false;
      return {};
    }
    const auto out = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return out;
  }
  template <class T>
  T Int() {
    return text::ReadLittleEndian<T>(Bytes(sizeof(T)));
  }
  double Double() { return std::bit_cast<double>(Int<std::uint64_t>()); }
  std::size_t Left() const { return rest_.size(); }
  void Fail() { ok_ = false; }

 private:
  std::string_view rest_;
  std::size_t size_;
  bool ok_ = true;
};

class Writer {
 public:
  template <class T>
  void Int(T v) {
    text::AppendLittleEndian(out_, v);
  }
  void Double(double v) { Int(std::bit_cast<std::uint64_t>(v)); }
  void Bytes(std::string_view s) { out_.append(s); }
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

enum class PictureRead { kCount, kNow, kLater };

// Indexed by the kind byte, so the order must follow PropertyValue::Kind.
constexpr const char* kKindNames[] = {"empty", "text", "boolean", "int16", "int32", "double", "picture", "font"};

// One value's payload; nullopt with `why` set when it does not decode. A short read is left to
// the caller, which knows where the value began.
// Counting, a picture's header is checked and its pixels added to `picturePixels`, and an empty
// value stands for it; read later, only its header is checked now.
[[nodiscard]] std::optional<PropertyValue> ReadValue(Reader& r, std::uint8_t kind, std::size_t& whereBad, std::string& why,
                                       PictureRead pictures, std::uint64_t& picturePixels) {
  using Kind = PropertyValue::Kind;
  // Kind has a fixed 8-bit base, so casting any byte is defined; a number without a case leaves
  // the switch and becomes the unknown-kind error.
  switch (static_cast<Kind>(kind)) {
    case Kind::Empty: return PropertyValue();
    case Kind::Text: return PropertyValue(std::string(r.Bytes(r.Int<std::uint32_t>())));
    case Kind::Boolean: return PropertyValue(Bool16{r.Int<std::int16_t>()});
    case Kind::Int16: return PropertyValue(r.Int<std::int16_t>());
    case Kind::Int32: return PropertyValue(r.Int<std::int32_t>());
    case Kind::Double: return PropertyValue(r.Double());
    case Kind::Picture: {
      const auto size = r.Int<std::uint32_t>();
      // From here an error points at the first PNG byte instead of the kind byte.
      whereBad = r.Offset();
      const auto png = r.Bytes(size);
      // Leaves `why` empty, so ReadEntries reports a value that runs past the end, not a bad PNG.
      if (!r.Ok()) return std::nullopt;
      const auto noPicture = [&] {
        why = "a picture of " + std::to_string(size) + " bytes that is no PNG of at most 4096 x 4096 pixels";
        return std::nullopt;
      };
      if (pictures == PictureRead::kCount) {
        const auto header = gdi::ReadPngSize(png);
        if (!header) return noPicture();
        // Widened before multiplying, so the product is formed in 64 bits; one 4096 x 4096 picture
        // adds 16,777,216.
        picturePixels += static_cast<std::uint64_t>(header->width) * static_cast<std::uint64_t>(header->height);
        return PropertyValue();
      }
      auto picture = pictures == PictureRead::kLater ? Picture::FromPngHeader(std::string(png))
                                                     : Picture::FromPng(std::string(png));
      if (!picture) return noPicture();
      return PropertyValue(std::move(*picture));
    }
    case Kind::Font: {
      Font f;
      f.family = std::string(r.Bytes(r.Int<std::uint16_t>()));
      f.size = r.Double();
      f.weight = r.Int<std::int16_t>();
      f.flags = r.Int<std::uint8_t>();
      f.charset = r.Int<std::int16_t>();
      return PropertyValue(std::move(f));
    }
  }
  why = "unknown kind " + std::to_string(kind);
  return std::nullopt;
}

void WriteValue(Writer& w, const PropertyValue& value) {
  // The kind is the variant's index. An empty value matches no branch below, so this byte is all
  // it writes.
  w.Int(static_cast<std::uint8_t>(value.GetKind()));
  std::visit(
      [&w](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) {
          w.Int(static_cast<std::uint32_t>(v.size()));
          w.Bytes(v);
        } else if constexpr (std::is_same_v<T, Bool16>) {
          w.Int(v.value);
        } else if constexpr (std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::int32_t>) {
          w.Int(v);
        } else if constexpr (std::is_same_v<T, double>) {
          w.Double(v);
        } else if constexpr (std::is_same_v<T, Picture>) {
          w.Int(static_cast<std::uint32_t>(v.Png().size()));
          w.Bytes(v.Png());
        } else if constexpr (std::is_same_v<T, Font>) {
          w.Int(static_cast<std::uint16_t>(v.family.size()));
          w.Bytes(v.family);
          w.Double(v.size);
          w.Int(v.weight);
          w.Int(v.flags);
          w.Int(v.charset);
        }
      },
      value.Get());
}

}  // namespace

bool PropertyBag::ValidName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  for (const char c : name)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

void PropertyBag::Clear() {
  entries_.clear();
  index_.clear();
}

bool PropertyBag::SetContents(std::string_view bytes, DecodeError* error, const DecodeLimits& limits) {
  std::uint64_t pixels = 0;
  // Under a limit the headers are counted first, so contents over it cost no decoded pixel.
  if (limits.picturePixels != DecodeLimits{}.picturePixels) {
    if (!ReadEntries(bytes, error, nullptr, pixels)) return false;
    // The counting pass stored empty values in place of pictures, so its entries must not outlive
    // it, whether the contents are refused or read again.
    Clear();
    if (pixels > limits.picturePixels) {
      if (error)
        *error = DecodeError{0,
                             "pictures of " + std::to_string(pixels) + " pixels in all, more than the " +
                                 std::to_string(limits.picturePixels) + " allowed",
                             pixels};
      return false;
    }
    pixels = 0;
  }
  return ReadEntries(bytes, error, &limits, pixels);
}

bool PropertyBag::ReadEntries(std::string_view bytes, DecodeError* error, const DecodeLimits* decoding,
                              std::uint64_t& picturePixels) {
  Clear();
  Reader r(bytes);
  const auto fail = [&](std::size_t offset, std::string what) {
    Clear();
    if (error) *error = DecodeError{offset, std::move(what)};
    return false;
  };
  // Fewer than four bytes give an empty view, which differs from the magic, so this needs no Ok()
  // test.
  if (r.Bytes(kMagic.size()) != kMagic) return fail(0, "no \"PBAG\" at the start");
  const auto version = r.Int<std::uint16_t>();
  if (!r.Ok()) return fail(r.Offset(), "the header ends early");
  if (version != kVersion) return fail(4, "version " + std::to_string(version) + ", expected 1");
  // Checked against the bytes left before the loop starts: with 7 left, 7 / 4 is 1, so a count of
  // 2 is refused at once.
  const auto count = r.Int<std::uint32_t>();
  if (!r.Ok()) return fail(r.Offset(), "the header ends early");
  // The smallest entry takes 4 bytes, so a count beyond that cannot be met.
  if (count > r.Left() / 4)
    return fail(6, "an entry count of " + std::to_string(count) + " that " + std::to_string(r.Left()) +
                       " bytes cannot hold");
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t entryAt = r.Offset();
    const std::string entry = "entry " + std::to_string(i + 1) + " of " + std::to_string(count);
    const auto name = r.Bytes(r.Int<std::uint16_t>());
    if (!r.Ok()) return fail(entryAt, entry + ": its name runs past the end");
    if (!ValidName(name)) return fail(entryAt, entry + ": a name that is not 1 to 255 printable ASCII characters");
    const std::string named = entry + " ('" + std::string(name) + "')";
    const std::size_t kindAt = r.Offset();
    const auto kind = r.Int<std::uint8_t>();
    if (!r.Ok()) return fail(kindAt, named + ": the contents end before its kind");
    std::size_t whereBad = kindAt;
    std::string why;
    // A null decodeWhenUsed, or one that turns the name down, means the picture is decoded in this
    // pass.
    const PictureRead pictures = !decoding                                                  ? PictureRead::kCount
                                 : decoding->decodeWhenUsed && decoding->decodeWhenUsed(name) ? PictureRead::kLater
                                                                                              : PictureRead::kNow;
    auto value = ReadValue(r, kind, whereBad, why, pictures, picturePixels);
    // Must come before the next test: an unknown kind always sets `why`, so only kinds 0 to 7 get
    // to index kKindNames.
    if (!why.empty()) return fail(whereBad, named + ": " + why);
    if (!value || !r.Ok()) return fail(kindAt, named + ": its " + kKindNames[kind] + " value runs past the end");
    // A repeated name replaces its earlier entry, so the bag can end up with fewer entries than
    // `count`.
    Put(name, std::move(*value));
  }
  if (!r.AtEnd())
    return fail(r.Offset(), std::to_string(r.Left()) + (r.Left() == 1 ? " byte" : " bytes") + " after the last entry");
  return true;
}

// A picture is written from the PNG bytes it keeps, so saving a bag does not decode one that is
// still waiting for its first use.
std::string PropertyBag::Contents() const {
  Writer w;
  w.Bytes(kMagic);
  w.Int(kVersion);
  w.Int(static_cast<std::uint32_t>(entries_.size()));
  for (const Entry& e : entries_) {
    w.Int(static_cast<std::uint16_t>(e.name.size()));
    w.Bytes(e.name);
    WriteValue(w, e.value);
  }
  return w.Take();
}

const PropertyBag::Entry* PropertyBag::Find(std::string_view name) const {
  const auto it = index_.find(Lower(name));
  return it == index_.end() ? nullptr : &entries_[it->second];
}

PropertyValue PropertyBag::ReadProperty(std::string_view name) const { return ReadProperty(name, PropertyValue()); }

PropertyValue PropertyBag::ReadProperty(std::string_view name, const PropertyValue& defaultValue) const {
  const Entry* e = Find(name);
  // A stored empty value counts as found and is returned as such, not replaced by the default.
  return e ? e->value : defaultValue;
}

bool PropertyBag::WriteProperty(std::string_view name, PropertyValue value, const PropertyValue& defaultValue) {
  if (!ValidName(name)) return false;
  // Numbers compare by value across kinds, so writing int32 3 with a default of int16 3 removes
  // the entry instead of storing it.
  if (!(value == defaultValue)) {
    Put(name, std::move(value));
    return true;
  }
  const auto it = index_.find(Lower(name));
  if (it == index_.end()) return true;
  const std::size_t gone = it->second;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(gone));
  index_.erase(it);
  // Every later entry moved down by one: with position 1 of 0, 1, 2 removed, the name at 2 must
  // now map to 1.
  for (auto& [key, at] : index_)
    if (at > gone) --at;
  return true;
}

bool PropertyBag::WriteProperty(std::string_view name, PropertyValue value) {
  if (!ValidName(name)) return false;
  Put(name, std::move(value));
  return true;
}

void PropertyBag::Put(std::string_view name, PropertyValue value) {
  // emplace leaves an existing key alone. For a new one, the size before push_back is the position
  // the entry is about to get.
  const auto [it, added] = index_.emplace(Lower(name), entries_.size());
  if (added) {
    entries_.push_back(Entry{std::string(name), std::move(value)});
  } else {
    // Keeps the entry's place in the order but takes the new spelling of the name along with the
    // value.
    entries_[it->second] = Entry{std::string(name), std::move(value)};
  }
}

}  // namespace tmall::bag
