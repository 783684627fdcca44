#include "platform/toolkit/gtk/address_rules.h"

#include "platform/address/address.h"

namespace tmall::toolkit {

bool IsViewAddress(std::string_view uri) {
  const address::Kind kind = address::Classify(uri);
  return kind == address::Kind::Web || kind == address::Kind::Blank;
}

bool IsFrameAddress(std::string_view uri) {
  const std::string scheme = address::SchemeOf(uri);
  return IsViewAddress(uri) || scheme == "data" || scheme == "blob" || address::IsAbout(uri, "srcdoc");
}

bool IsExternalAppAddress(std::string_view uri) { return address::Classify(uri) == address::Kind::OtherProgram; }

NewWindowRoute RouteNewWindow(const NewWindowRequest& r) {
  const address::Kind kind = address::Classify(r.uri);
  const bool empty = kind == address::Kind::None ? address::Normalise(r.uri).empty() : kind == address::Kind::Blank;
  if (!empty && !IsViewAddress(r.uri)) return NewWindowRoute::Refused;
  if (!r.userGesture) return NewWindowRoute::Blocked;
  if (r.linkClick && r.get) return empty ? NewWindowRoute::Blocked : NewWindowRoute::ThisView;
  return NewWindowRoute::Popup;
}

}  // namespace tmall::toolkit
