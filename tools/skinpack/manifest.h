// The skin manifest: the text a skin author writes, one key a line, that skinpack turns into a bag.
// See README.md for the format.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/bag/property_bag.h"

namespace tmall::skinpack {

struct ManifestResult {
  bag::PropertyBag bag;
  std::vector<std::string> errors;  // "FILE:LINE: what is wrong", in line order
  std::vector<std::string> pictures;  // the picture files read, as named from the manifest's folder
  bool refused = false;  // an error is a name the tool will not take (one with a control character)
};

// Why `name` is refused as a file name ("holds a line break", ...), or empty when it is taken:
// a control character in a name splits or hides it in a manifest, a message or a terminal.
std::string ControlCharacterReason(std::string_view name);

// Reads the manifest at `path`; picture files are relative to its folder.
ManifestResult ReadManifest(const std::string& path);

// The manifest line that stores `value` under `name` (`pictureFile` names a picture's file).
std::string ManifestLine(const std::string& name, const bag::PropertyValue& value, const std::string& pictureFile);

// KIND and VALUE as `skinpack list` shows them.
std::string_view KindName(bag::PropertyValue::Kind kind);
std::string ListValue(const bag::PropertyValue& value);

}  // namespace tmall::skinpack
