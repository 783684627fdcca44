// libFuzzer target: any bytes, as bag contents or as a skin file, must decode or be rejected
// cleanly with a reason and an offset inside them, and whatever decodes must write back to
// contents that decode to the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/gdi/gdi.h"
#include "platform/bag/property_bag.h"
#include "skin/skin_file.h"

namespace {

using tmall::bag::PropertyBag;

void Check(std::string_view bytes) {
  PropertyBag bag;
  tmall::bag::DecodeError error;
  if (!bag.SetContents(bytes, &error)) {
    if (!bag.Empty() || error.what.empty() || error.offset > bytes.size()) std::abort();
    return;
  }
  const std::string contents = bag.Contents();
  PropertyBag again;
  if (!again.SetContents(contents) || again.Contents() != contents) std::abort();
  for (const auto& entry : bag.Entries()) {
    const auto& value = bag.ReadProperty(entry.name);
    (void)value.ToInt16();
    (void)value.ToColor();
    (void)value.ToBool16();
    (void)value.ToInt32();
    if (value.As<tmall::bag::Picture>() && !value.ToBitmap()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Check(bytes);
  if (const auto contents = tmall::skin::UnwrapSkinContents(bytes)) Check(*contents);
  tmall::bag::DecodeError error;
  const auto skin = tmall::skin::DecodeSkinFile(bytes, &error);
  if (!skin && (error.what.empty() || error.offset > bytes.size())) std::abort();
  return 0;
}
