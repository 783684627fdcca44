// The skin file: one stored byte array (a 12-byte record: int16 type 0x2011, int16 dims 1,
// int32 count, int32 lower bound 0, then count bytes) holding a property bag's contents with every
// picture, offset and colour of the window chrome. Anything after the array is not read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"
#include "skin/skin_bitmap.h"
#include "platform/bag/property_bag.h"

namespace tmall::skin {

using bag::Picture;
using bag::PropertyBag;
using bag::PropertyValue;

// Every key a skin holds, in the letter case the chrome reads them.
inline constexpr std::array<std::string_view, 33> kSkinKeys = {
    "TOPLEFT",   "TOPMID",   "TOPRIGHT",  "CLOSE",    "CLOSE2",   "CLOSE3",    "MAX",
    "MAX2",      "MAX3",     "RES1",      "RES2",     "RES3",     "MIN",       "MIN2",
    "MIN3",      "ONTOP1",   "ONTOP3",    "XOFFSET",  "XOFFSET2", "YOFFSET",   "FROMRIGHT",
    "FROMTOP",   "ICONSPACE", "FORECOLOR", "BackColor", "PARENTBACKCOLOR", "LEFTTOP", "LEFTMID",
    "RIGHTTOP",  "RIGHTMID", "LEFTBOT",   "RIGHTBOT", "BOTTOM"};

// The most a skin file may hold; pictures of 4096 x 4096 pixels fit with room to spare.
inline constexpr std::size_t kMaxSkinBytes = 64 * 1024 * 1024;

// The most pixels a skin's pictures may come to, all together: 64 MiB of 32-bit pixels, so one
// picture of 4096 x 4096 or a few large ones fit, and the default skin (a few thousand pixels)
// is far below. A skin over it is refused before any picture is decoded.
inline constexpr std::uint64_t kMaxSkinPixels = 64 * 1024 * 1024 / 4;

// The file's bytes around a bag's contents, and back. Unwrap gives nullopt for anything that does
// not start with a complete record; `error` (if given) then says what is wrong at which offset.
std::string WrapSkinContents(std::string_view contents);
[[nodiscard]] std::optional<std::string_view> UnwrapSkinContents(std::string_view file, bag::DecodeError* error = nullptr);

// The bag in a skin file's bytes; nullopt when they hold none or its pictures come to more than
// kMaxSkinPixels, with `error` (if given) saying what is wrong and at which offset of the file.
[[nodiscard]] std::optional<PropertyBag> DecodeSkinFile(std::string_view file, bag::DecodeError* error = nullptr);

// Reads the skin file at `path` (opened for reading only, without blocking; nothing is ever
// created) into a new bag. A missing or empty file, one that cannot be read, is no regular file or
// is larger than kMaxSkinBytes, or bytes that are no skin give an empty bag, and `why` (if given)
// tells which: `why` is empty exactly when the skin was taken. An empty path is no skin and
// nothing to tell.
PropertyBag LoadSkinBag(const std::string& path, std::string* why = nullptr);

// The key of a picture's double-density twin: the key with "@2x" appended (CLOSE@2x), a picture of
// exactly twice the width and height. A key over 252 characters has none (a name holds 255).
inline constexpr std::string_view kTwinSuffix = "@2x";
[[nodiscard]] std::optional<std::string> TwinKey(std::string_view key);

// Why the twin pictures of a bag cannot be used (one line each: a twin that is no picture, has no
// picture to go with, or is not exactly twice its size); empty when all fit or there are none.
std::vector<std::string> UnfitTwins(const PropertyBag& bag);

// One skin key into a holder: the picture becomes a new bitmap that the holder owns; a missing key
// empties the holder. A value of another kind fails the read and leaves the holder as it was.
// At density 2 the bitmap also takes the key's twin, when the bag holds one of the right size
// (else the picture's pixels are doubled when drawn). True when the holder now shows a bitmap.
bool ReadSkinPicture(const PropertyBag& bag, std::string_view key, SkinBitmap& holder, int density = 1);

// An offset (16 bits) or a colour (32 bits): a missing key gives 0; a value that does not convert
// fails the read (false) and leaves `value` as it was.
bool ReadSkinOffset(const PropertyBag& bag, std::string_view key, std::int16_t& value);
bool ReadSkinColor(const PropertyBag& bag, std::string_view key, Color& value);

}  // namespace tmall::skin
