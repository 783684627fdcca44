// A store of named values whose whole contents convert to and from one byte string. Skin files and
// the controls' saved settings both use it. Names compare without regard to ASCII letter case.
//
// Contents format (integers little-endian):
//   "PBAG", uint16 version 1, uint32 entry count, then per entry:
//   uint16 name length (1..255) + name (printable ASCII), uint8 kind, payload:
//   0 empty: nothing; 1 text: uint32 length + UTF-8; 2 Boolean: int16; 3 int16; 4 int32;
//   5 double: float64; 6 picture: uint32 length + PNG file; 7 font: uint16 length + UTF-8 family,
//   float64 size, int16 weight, uint8 flags, int16 charset.
// The contents end exactly after the last entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/bag/property_value.h"

namespace tmall::bag {

// The longest name an entry may have.
inline constexpr std::size_t kMaxNameLength = 255;

// Where and why contents did not decode: the byte offset into the contents and what was wrong.
struct DecodeError {
  std::size_t offset = 0;
  std::string what;
  // When the pictures are over DecodeLimits::picturePixels: how many pixels they come to.
  std::uint64_t picturePixels = 0;
};

// What decoded contents may cost beyond what their format allows.
struct DecodeLimits {
  // All pictures together, in pixels, as their headers declare them; contents whose pictures
  // come to more are refused before any picture is decoded.
  std::uint64_t picturePixels = UINT64_MAX;
  // Pictures under the names it accepts are only checked by their headers now and decoded when
  // first used (Picture::FromPngHeader), for pictures that are seldom drawn.
  bool (*decodeWhenUsed)(std::string_view name) = nullptr;
};

class PropertyBag {
 public:
  struct Entry {
    std::string name;
    PropertyValue value;
  };

  // Replaces the values with those encoded in `bytes`. Bytes that do not decode in full (short,
  // an unknown kind, a bad name, a length past the end, trailing bytes, a picture that does not
  // decode or is too large) leave the bag empty and give false. A later entry with a name already
  // seen replaces the earlier one. On false, `error` (if given) says what is wrong and where.
  // `limits` can refuse contents that decode in full.
  [[nodiscard]] bool SetContents(std::string_view bytes, DecodeError* error = nullptr, const DecodeLimits& limits = {});
  std::string Contents() const;

  // The stored value; an empty value (which converts to 0) when the name is missing.
  PropertyValue ReadProperty(std::string_view name) const;
  PropertyValue ReadProperty(std::string_view name, const PropertyValue& defaultValue) const;

  // Stores `value`, unless it equals `defaultValue`: then the name is removed, so a read with that
  // default yields the value again. False (nothing stored) for a name the contents cannot hold.
  bool WriteProperty(std::string_view name, PropertyValue value, const PropertyValue& defaultValue);
  // Stores `value` whatever it is (for tools that build bags).
  bool WriteProperty(std::string_view name, PropertyValue value);

  // The entries in the order they were first stored.
  const std::vector<Entry>& Entries() const { return entries_; }
  bool Empty() const { return entries_.empty(); }
  void Clear();

  static bool ValidName(std::string_view name);

 private:
  // One pass over the contents. Without `decoding` the pictures' headers are only counted into `picturePixels`.
  [[nodiscard]] bool ReadEntries(std::string_view bytes, DecodeError* error, const DecodeLimits* decoding,
                                 std::uint64_t& picturePixels);
  void Put(std::string_view name, PropertyValue value);
  const Entry* Find(std::string_view name) const;

  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> index_;  // lower-case name -> entry
};

}  // namespace tmall::bag
