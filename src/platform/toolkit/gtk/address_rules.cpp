/*
 * Decides what may be done with an address: show it in a view, load it in a frame, hand it to
 * another program or open it in a new window. The view, external-program and new-window answers
 * rest on address::Classify, and RouteNewWindow applies the same IsViewAddress test as the view
 * itself. The functions keep no state.
 */
#include "platform/toolkit/gtk/address_rules.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "platform/address/address.h"
#include "platform/text/strings.h"

namespace tmall::toolkit {

bool IsViewAddress(std::string_view uri) {
  const address::Kind kind = address::Classify(uri);
  return kind == address::Kind::Web || kind == address::Kind::Blank;
}

std::optional<int> BlockedPort(std::string_view uri) {
  // Keep the ports in ascending order: the lookup below is a std::binary_search, and a port added
  // out of place could be missed.
  static constexpr int kBadPorts[] = {
      0,    1,    7,    9,    11,   13,   15,   17,   19,   20,   21,   22,   23,   25,   37,   42,   43,
      53,   69,   77,   79,   87,   95,   101,  102,  103,  104,  109,  110,  111,  113,  115,  117,  119,
      123,  135,  137,  139,  143,  161,  179,  389,  427,  465,  512,  513,  514,  515,  526,  530,  531,
      532,  540,  548,  554,  556,  563,  587,  601,  636,  989,  990,  993,  995,  1719, 1720, 1723, 2049,
      3659, 4045, 4190, 5060, 5061, 6000, 6566, 6665, 6666, 6667, 6668, 6669, 6679, 6697, 10080};
  const std::string normalised = address::Normalise(uri);
  const auto parts = address::SplitWeb(normalised);  // none for any address but a web one
  if (!parts || parts->port.empty() || parts->port.size() > 5 ||
      !std::all_of(parts->port.begin(), parts->port.end(), text::IsAsciiDigit))
    return std::nullopt;  // no port given, or one the engine refuses as no address at all
  // At most five digits get here, so the value fits an int; "00025" reads as 25 and is found.
  int port = 0;
  std::from_chars(parts->port.data(), parts->port.data() + parts->port.size(), port);
  if (!std::binary_search(std::begin(kBadPorts), std::end(kBadPorts), port)) return std::nullopt;
  return port;
}

bool IsFrameAddress(std::string_view uri) {
  const std::string scheme = address::SchemeOf(uri);
  return IsViewAddress(uri) || scheme == "data" || scheme == "blob" || address::IsAbout(uri, "srcdoc");
}

bool IsExternalAppAddress(std::string_view uri) { return address::Classify(uri) == address::Kind::OtherProgram; }

NewWindowRoute RouteNewWindow(const NewWindowRequest& r) {
  const address::Kind kind = address::Classify(r.uri);
  // Kind::None alone does not prove the address empty, so the normalised text decides.
  const bool empty = kind == address::Kind::None ? address::Normalise(r.uri).empty() : kind == address::Kind::Blank;
  // Refusal comes before the gesture test: an address that cannot be shown gives Refused even when
  // no click asked for it.
  if (!empty && !IsViewAddress(r.uri)) return NewWindowRoute::Refused;
  if (!r.userGesture) return NewWindowRoute::Blocked;
  if (r.linkClick && r.get) return empty ? NewWindowRoute::Blocked : NewWindowRoute::ThisView;
  return NewWindowRoute::Popup;
}

}  // namespace tmall::toolkit
