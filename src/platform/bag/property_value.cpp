/*
 * Decodes and encodes a picture's PNG bytes and converts a property value to the type a reader
 * asks for. The number, colour and Boolean conversions go through Number, which gives nullopt for
 * kinds that hold no number, and then narrow or reinterpret its result. A picture's pixels sit in
 * a slot its copies share, filled by FromPng or at the first Pixels call.
 */
#include "platform/bag/property_value.h"

#include <bit>

#include "platform/gdi/gdi.h"
#include "platform/gdi/png.h"
#include "platform/text/convert.h"

namespace tmall::bag {

std::optional<Picture> Picture::FromPng(std::string png) {
  auto image = gdi::DecodePng(png);
  if (!image) return std::nullopt;
  Picture picture(std::move(png), image->width, image->height);
  *picture.decoded_ = std::move(*image);  // decoded to be checked: kept for its first use
  return picture;
}

std::optional<Picture> Picture::FromPngHeader(std::string png) {
  const auto size = gdi::ReadPngSize(png);
  if (!size) return std::nullopt;
  return Picture(std::move(png), size->width, size->height);
}

const Image& Picture::Pixels() const {
  // A failed decode is stored as an empty image too, so no copy tries it again.
  if (!*decoded_) *decoded_ = gdi::DecodePng(png_).value_or(Image{});
  return **decoded_;
}

std::optional<Picture> Picture::FromImage(const Image& image) {
  std::string png = gdi::EncodePng(image);
  if (png.empty()) return std::nullopt;
  return FromPng(std::move(png));
}

std::optional<double> PropertyValue::Number() const {
  switch (GetKind()) {
    case Kind::Empty: return 0.0;
    case Kind::Text: return text::ParseNumber(*As<std::string>());
    case Kind::Boolean: return As<Bool16>()->value;
    case Kind::Int16: return *As<std::int16_t>();
    case Kind::Int32: return *As<std::int32_t>();
    case Kind::Double: return *As<double>();
    default: return std::nullopt;
  }
}

std::optional<std::int16_t> PropertyValue::ToInt16() const {
  const auto n = Number();
  return n ? text::ToInt16(*n) : std::nullopt;
}

std::optional<std::int32_t> PropertyValue::ToInt32() const {
  const auto n = Number();
  return n ? text::ToInt32(*n) : std::nullopt;
}

gdi::OwnedBitmap PropertyValue::ToBitmap() const {
  const Picture* picture = As<Picture>();
  return gdi::OwnedBitmap(picture ? gdi::CreateBitmapFromImage(picture->Pixels()) : 0);
}

std::optional<Color> PropertyValue::ToColor() const {
  const auto n = ToInt32();
  return n ? std::optional<Color>(std::bit_cast<Color>(*n)) : std::nullopt;
}

std::optional<std::int16_t> PropertyValue::ToBool16() const {
  // A text gives no Boolean even when it holds a number, unlike in ToInt16.
  if (As<std::string>()) return std::nullopt;
  const auto n = Number();
  // Only NaN differs from itself; without this test it would count as True.
  if (!n || *n != *n) return std::nullopt;
  return *n != 0 ? kTrue : kFalse;
}

bool PropertyValue::operator==(const PropertyValue& other) const {
  // Relies on Boolean, Int16, Int32 and Double being consecutive in Kind. Number() has a value for
  // each of them, so both dereferences below hold.
  const auto numeric = [](Kind k) { return k >= Kind::Boolean && k <= Kind::Double; };
  if (numeric(GetKind()) && numeric(other.GetKind())) return *Number() == *other.Number();
  return value_ == other.value_;
}

}  // namespace tmall::bag
