// A caption skin for tests: every picture a solid colour of its own, so a pixel tells which piece
// was drawn where.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/bag/property_bag.h"
#include "skin/skin_file.h"
#include "temp_dir.h"

namespace tmall::controls::testing {

inline Image Solid(int width, int height, std::uint32_t argb) {
  return Image{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, argb)};
}

struct PieceSpec {
  int width, height;
  std::uint32_t argb;
};

// Name -> picture; every button 20 x 18 except the on-top ones (18 x 16).
inline const std::map<std::string, PieceSpec>& CaptionPieces() {
  static const std::map<std::string, PieceSpec> pieces = {
      {"TOPLEFT", {6, 30, 0xFFFF0000}},  {"TOPMID", {2, 30, 0xFF00FF00}},   {"TOPRIGHT", {6, 30, 0xFF0000FF}},
      {"CLOSE", {20, 18, 0xFF100000}},   {"CLOSE2", {20, 18, 0xFF200000}},  {"CLOSE3", {20, 18, 0xFF300000}},
      {"MAX", {20, 18, 0xFF001000}},     {"MAX2", {20, 18, 0xFF002000}},    {"MAX3", {20, 18, 0xFF003000}},
      {"RES1", {20, 18, 0xFF000010}},    {"RES2", {20, 18, 0xFF000020}},    {"RES3", {20, 18, 0xFF000030}},
      {"MIN", {20, 18, 0xFF101010}},     {"MIN2", {20, 18, 0xFF202020}},    {"MIN3", {20, 18, 0xFF303030}},
      {"ONTOP1", {18, 16, 0xFF404040}},  {"ONTOP3", {18, 16, 0xFF505050}},
  };
  return pieces;
}

inline constexpr Color kSkinBack = 0x00806040;      // 0xFF406080 on the surface
inline constexpr Color kSkinFore = 0x00FFFFFF;
inline constexpr Color kSkinParentBack = 0x00102030;

// The full test skin; `drop` names keys to leave out, `numberUnder` a picture key to hold a number.
inline bag::PropertyBag CaptionSkin(const std::string& drop = "", const std::string& numberUnder = "") {
  bag::PropertyBag skin;
  for (const auto& [name, p] : CaptionPieces()) {
    if (name == drop) continue;
    if (name == numberUnder) {
      skin.WriteProperty(name, std::int32_t{1});
      continue;
    }
    skin.WriteProperty(name, *bag::Picture::FromImage(Solid(p.width, p.height, p.argb)));
  }
  const std::pair<const char*, std::int16_t> offsets[] = {{"XOFFSET", 10}, {"XOFFSET2", 6}, {"YOFFSET", 3},
                                                          {"FROMRIGHT", 4}, {"FROMTOP", 5}, {"ICONSPACE", 2}};
  for (const auto& [name, v] : offsets)
    if (name != drop) skin.WriteProperty(name, v);
  skin.WriteProperty("FORECOLOR", static_cast<std::int32_t>(kSkinFore));
  skin.WriteProperty("BackColor", static_cast<std::int32_t>(kSkinBack));
  skin.WriteProperty("PARENTBACKCOLOR", static_cast<std::int32_t>(kSkinParentBack));
  return skin;
}

inline std::string WriteSkin(const tmall::testing::TempDir& dir, const bag::PropertyBag& skin,
                             const std::string& name = "skin.jss") {
  return dir.Write(name, skin::WrapSkinContents(skin.Contents()));
}

}  // namespace tmall::controls::testing
