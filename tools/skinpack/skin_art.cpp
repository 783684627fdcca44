// Draws the default skin: every picture as a PNG, again at twice the density for its "@2x" twin,
// and the manifest that packs them.
// Usage: skin_art DIR   (the committed copy lives in resources/skin/)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/png.h"

namespace {

using tmall::Image;

struct Rgb {
  double r, g, b;
};
Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlue{90, 126, 220};         // the caption colour
constexpr Rgb kOutline{38, 62, 146};       // the window's outer edge
constexpr Rgb kShade{66, 98, 190};         // inner edge of the frame
constexpr Rgb kLight{134, 164, 238};       // highlight of the frame

constexpr int kCaptionHeight = 28, kButtonW = 22, kButtonH = 20, kFromTop = 4;
constexpr int w = 8, h = kCaptionHeight, t = 4;  // end pieces' width, caption height, frame thickness

// The pixel grid being drawn on: 1 for the pictures, 2 for their twins at twice the density.
// Lengths stay in pixels of the picture; a twin gives each half pixel a colour of its own.
int gGrid = 1;
// The start of the grid cell that holds v.
double Grid(double v) { return std::floor(v * gGrid) / gGrid; }
// The cell's distance from the far edge `size` (0 for the last cell).
double FromFar(double v, double size) { return size - 1.0 / gGrid - Grid(v); }

// The caption bar's colour at row y: outline, highlight, then a soft top-to-bottom gradient.
Rgb Caption(double y) {
  y = Grid(y);
  if (y < 1) return kOutline;
  if (y < 2) return Mix(kLight, kWhite, 0.25);
  if (y >= kCaptionHeight - 1) return kShade;
  const double t = (y - 2) / double(kCaptionHeight - 4);
  return t < 0.45 ? Mix(Rgb{122, 154, 236}, kBlue, t / 0.45) : Mix(kBlue, Rgb{78, 112, 206}, (t - 0.45) / 0.55);
}

// A picture of w x h pixels on the current grid (gGrid times as many in each direction) whose
// colour at a point comes from `paint`, averaged over 4 x 4 samples per cell of the grid.
Image Draw(int w, int h, const std::function<Rgb(double, double)>& paint) {
  Image img{w * gGrid, h * gGrid, {}};
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      Rgb sum{0, 0, 0};
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const Rgb c = paint((x + (sx + 0.5) / 4) / gGrid, (y + (sy + 0.5) / 4) / gGrid);
          sum = {sum.r + c.r / 16, sum.g + c.g / 16, sum.b + c.b / 16};
        }
      const auto ch = [](double v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
      img.pixels.push_back(0xFF000000u | (ch(sum.r) << 16) | (ch(sum.g) << 8) | ch(sum.b));
    }
  return img;
}

// Signed distance to a rounded rectangle (negative inside).
double RoundRect(double x, double y, double x0, double y0, double x1, double y1, double radius) {
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const double qx = std::abs(x - cx) - ((x1 - x0) / 2 - radius), qy = std::abs(y - cy) - ((y1 - y0) / 2 - radius);
  return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
}
double Segment(double x, double y, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(x - ax - t * dx, y - ay - t * dy);
}
bool Box(double x, double y, double x0, double y0, double x1, double y1) { return x >= x0 && x < x1 && y >= y0 && y < y1; }
bool Frame(double x, double y, double x0, double y0, double x1, double y1, double top) {
  return Box(x, y, x0, y0, x1, y1) && !Box(x, y, x0 + 1, y0 + top, x1 - 1, y1 - 1);
}

using Glyph = std::function<bool(double, double)>;

const Glyph kClose = [](double x, double y) {
  return Segment(x, y, 7, 5, 15, 13) < 1.1 || Segment(x, y, 15, 5, 7, 13) < 1.1;
};
const Glyph kMax = [](double x, double y) { return Frame(x, y, 6, 4, 16, 14, 2); };
const Glyph kRestore = [](double x, double y) {
  return Frame(x, y, 6, 7, 14, 14, 2) || (Frame(x, y, 9, 4, 17, 11, 2) && !Box(x, y, 6, 7, 14, 14));
};
const Glyph kMin = [](double x, double y) { return Box(x, y, 7, 11, 15, 13); };

// A drawing pin, upright when pushed in (on top), leaning when loose.
Glyph Pin(bool upright) {
  return [upright](double x, double y) {
    if (!upright) {  // turn the point about the pin's centre by 45 degrees
      const double c = std::sqrt(0.5), dx = x - 11, dy = y - 9;
      x = 11 + c * dx - c * dy;
      y = 9 + c * dx + c * dy;
    }
    return Box(x, y, 8, 3, 14, 5) || Box(x, y, 9, 5, 13, 10) || Box(x, y, 6.5, 10, 15.5, 11.5) ||
           Box(x, y, 10.5, 11.5, 11.5, 16);
  };
}

struct Look {
  Rgb top, bottom;  // body gradient
  double border;    // how white the rim is
  bool pressed;     // inset: glyph moved by one pixel
};
const Look kNormal{{124, 156, 238}, {82, 116, 212}, 0.55, false};
const Look kHover{{170, 196, 252}, {112, 146, 234}, 0.85, false};
const Look kPressed{{58, 88, 178}, {84, 116, 208}, 0.35, true};
const Look kCloseHover{{244, 120, 98}, {206, 50, 34}, 0.85, false};
const Look kClosePressed{{142, 30, 20}, {184, 50, 34}, 0.35, true};

// A caption button drawn over the caption bar's colours at its place (no transparency on screen).
Image Button(const Look& look, const Glyph& glyph) {
  return Draw(kButtonW, kButtonH, [&](double x, double y) {
    const Rgb behind = Caption(kFromTop + y);
    const double d = RoundRect(x, y, 0.5, 0.5, kButtonW - 0.5, kButtonH - 0.5, 3.5);
    if (d > 0) return behind;
    const Rgb body = Mix(look.top, look.bottom, y / kButtonH);
    if (d > -1) return Mix(body, kWhite, look.border);
    const double gx = x - (look.pressed ? 1 : 0), gy = y - (look.pressed ? 0 : 1);
    if (glyph(gx, gy)) return kWhite;
    if (glyph(gx - 1, gy - 1)) return Mix(body, Rgb{20, 30, 80}, 0.45);  // soft shadow
    return body;
  });
}

// Frame colours by the distance from the outer edge inward (in pixels, whole cells of the grid):
// left and top side lit, right and bottom side shaded.
Rgb LeftSide(double fromEdge) { return fromEdge < 1 ? kOutline : fromEdge < 2 ? kLight : fromEdge < 3 ? kBlue : kShade; }
Rgb FarSide(double fromEdge) { return fromEdge < 1 ? kOutline : fromEdge < 2 ? Rgb{74, 108, 202} : fromEdge < 3 ? kBlue : kShade; }

bool Save(const std::string& dir, const std::string& name, const Image& img) {
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out << tmall::gdi::EncodePng(img);
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: skin_art DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  struct Piece {
    const char* key;
    Image img;
  };
  // Every picture, drawn on the current grid.
  const auto draw = [] {
    // Caption ends: the outer edge follows the window's cut corners (3 x 3 left, 3 by 4 right).
    const Image topLeft = Draw(w, h, [](double x, double y) {
      const double gx = Grid(x), gy = Grid(y);
      if (gx + gy <= 3 || gx < 1 || gy < 1) return kOutline;
      if ((gx + gy <= 4 || gx < 2 || gy < 2) && gy < h - 1) return Mix(kLight, kWhite, 0.25);
      return Caption(y);
    });
    const Image topMid = Draw(w, h, [](double, double y) { return Caption(y); });
    const Image topRight = Draw(w, h, [](double x, double y) {
      const double gy = Grid(y), fromRight = FromFar(x, w);
      const bool cut = 4 * fromRight + 3 * gy < 12;  // outside the line from (w-3, 0) to (w, 4)
      if (cut || 4 * fromRight + 3 * gy < 16 || fromRight < 1) return kOutline;
      if (fromRight < 2 && gy >= 2 && gy < h - 1) return Mix(kShade, kBlue, 0.5);
      return Caption(y);
    });
    const auto strip = [&](bool left) {
      return Draw(t, w, [left](double x, double) { return left ? LeftSide(Grid(x)) : FarSide(FromFar(x, t)); });
    };
    const Image bottom = Draw(w, t, [](double, double y) { return FarSide(FromFar(y, t)); });
    const auto corner = [&](bool left) {
      return Draw(w, t, [left](double x, double y) {
        const double side = left ? Grid(x) : FromFar(x, w), below = FromFar(y, t);
        if (side < t && side < below) return left ? LeftSide(side) : FarSide(side);
        return FarSide(below);
      });
    };
    return std::vector<Piece>{
        {"TOPLEFT", topLeft}, {"TOPMID", topMid}, {"TOPRIGHT", topRight},
        {"CLOSE", Button(kNormal, kClose)}, {"CLOSE2", Button(kClosePressed, kClose)},
        {"CLOSE3", Button(kCloseHover, kClose)},
        {"MAX", Button(kNormal, kMax)}, {"MAX2", Button(kPressed, kMax)}, {"MAX3", Button(kHover, kMax)},
        // The restore button's hover form ends in 2 and its pressed form in 3.
        {"RES1", Button(kNormal, kRestore)}, {"RES2", Button(kHover, kRestore)}, {"RES3", Button(kPressed, kRestore)},
        {"MIN", Button(kNormal, kMin)}, {"MIN2", Button(kPressed, kMin)}, {"MIN3", Button(kHover, kMin)},
        {"ONTOP1", Button(kNormal, Pin(false))}, {"ONTOP3", Button(kPressed, Pin(true))},
        {"LEFTTOP", strip(true)}, {"LEFTMID", strip(true)}, {"RIGHTTOP", strip(false)}, {"RIGHTMID", strip(false)},
        {"LEFTBOT", corner(true)}, {"RIGHTBOT", corner(false)}, {"BOTTOM", bottom},
    };
  };
  const std::vector<Piece> pieces = draw();
  // The same pictures drawn on the grid of twice the density: the skin's "@2x" twins.
  gGrid = 2;
  const std::vector<Piece> twins = draw();

  std::string manifest =
      "# The default skin. Pack it with: skinpack build skin.manifest -o skin.jss\n"
      "# The pictures are drawn by tools/skinpack/skin_art.cpp (skin_art DIR).\n"
      "# KEY        KIND     VALUE\n";
  // Each picture, then its twin as KEY@2x in key_2x.png (the file name skinpack extract gives it).
  for (std::size_t i = 0; i < pieces.size(); ++i)
    for (const bool twin : {false, true}) {
      std::string key = pieces[i].key, file = key + (twin ? "_2x" : "");
      if (twin) key += "@2x";
      for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      file += ".png";
      if (!Save(dir, file, (twin ? twins : pieces)[i].img)) {
        std::fprintf(stderr, "skin_art: cannot write %s/%s\n", dir.c_str(), file.c_str());
        return 1;
      }
      char line[128];
      std::snprintf(line, sizeof line, "%-16s picture  %s\n", key.c_str(), file.c_str());
      manifest += line;
    }
  manifest +=
      "# Caption metrics in pixels: the text stands at XOFFSET + 17, the icon at XOFFSET2, YOFFSET + 2.\n"
      "XOFFSET          int16    11\n"
      "XOFFSET2         int16    8\n"
      "YOFFSET          int16    5\n"
      "FROMRIGHT        int16    4\n"
      "FROMTOP          int16    " + std::to_string(kFromTop) + "\n"
      "ICONSPACE        int16    2\n"
      "# Colours (stored as int32 0x00BBGGRR).\n"
      "FORECOLOR        color    255 255 255\n"
      "BackColor        color    90 126 220\n"
      "PARENTBACKCOLOR  color    236 233 216\n";
  std::ofstream out(dir + "/skin.manifest", std::ios::binary);
  out << manifest;
  return out ? 0 : 1;
}
