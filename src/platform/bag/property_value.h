// One value of a property bag and the conversions its readers apply.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <concepts>
#include <variant>

#include "platform/gdi/gdi.h"
#include "platform/types.h"

namespace tmall::bag {

using tmall::Bool16;
using tmall::Font;
using tmall::kFalse;
using tmall::kTrue;

// A picture, kept as the PNG file's bytes. Its pixels are decoded when first asked for and then
// kept, shared by every copy of the picture: a bag holds no more than its bytes plus the pictures
// that were read, and reading one picture many times decodes it once.
class Picture {
 public:
  // nullopt when the bytes are no PNG or the picture is too large (see gdi::DecodePng).
  [[nodiscard]] static std::optional<Picture> FromPng(std::string png);
  // Only the header is read now (nullopt when it is no PNG's or the size too large); the pixels
  // are decoded at the first Pixels(), an empty image when they do not decode.
  [[nodiscard]] static std::optional<Picture> FromPngHeader(std::string png);
  [[nodiscard]] static std::optional<Picture> FromImage(const Image& image);

  const std::string& Png() const { return png_; }
  const Image& Pixels() const;
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool operator==(const Picture& other) const { return png_ == other.png_; }

 private:
  Picture(std::string png, int width, int height)
      : png_(std::move(png)), width_(width), height_(height), decoded_(std::make_shared<std::optional<Image>>()) {}
  std::string png_;
  int width_ = 0, height_ = 0;
  std::shared_ptr<std::optional<Image>> decoded_;
};

class PropertyValue {
 public:
  enum class Kind : std::uint8_t { Empty = 0, Text, Boolean, Int16, Int32, Double, Picture, Font };
  using Variant = std::variant<std::monostate, std::string, Bool16, std::int16_t, std::int32_t, double, Picture, Font>;

  PropertyValue() = default;
  // Any of the kinds converts: PropertyValue(std::int16_t{3}), PropertyValue("text"), ...
  template <class T>
    requires(!std::same_as<std::remove_cvref_t<T>, PropertyValue> && std::constructible_from<Variant, T>)
  PropertyValue(T&& v) : value_(std::forward<T>(v)) {}

  Kind GetKind() const { return static_cast<Kind>(value_.index()); }
  bool IsEmpty() const { return GetKind() == Kind::Empty; }
  const Variant& Get() const { return value_; }
  template <class T>
  const T* As() const { return std::get_if<T>(&value_); }

  // Numbers round half to even; a value outside the range, or one that is no number, gives
  // nullopt. Empty converts to 0, a Boolean to -1 or 0, a text holding a number to that number.
  [[nodiscard]] std::optional<std::int16_t> ToInt16() const;
  // As ToInt16 (so no picture).
  [[nodiscard]] std::optional<std::int32_t> ToInt32() const;
  // A picture as a new bitmap made for this one read; an empty owner for anything else.
  gdi::OwnedBitmap ToBitmap() const;
  // A colour is an int32 (0x00BBGGRR, or a system colour with the top bit set); no picture.
  [[nodiscard]] std::optional<Color> ToColor() const;
  // A number or Boolean as a 16-bit Boolean (non-zero is True).
  [[nodiscard]] std::optional<std::int16_t> ToBool16() const;

  // Equal kinds compare their contents; numbers and Booleans compare by value across kinds.
  bool operator==(const PropertyValue& other) const;

 private:
  [[nodiscard]] std::optional<double> Number() const;
  Variant value_;
};

}  // namespace tmall::bag
