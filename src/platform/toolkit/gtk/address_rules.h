// Which addresses the browser opens where, on the address module's kinds (each address
// normalised first, as the URL standard does). No GTK here, so the rules can be tried as tables.
#pragma once

#include <optional>
#include <string_view>

namespace tmall::toolkit {

// What the view itself and every new window may show: web pages (http:, https:) and about:blank.
bool IsViewAddress(std::string_view uri);

// The port of a web address when it is one of the Fetch standard's bad ports (mail, shell, printer
// and other services' ports), which the engine never connects to: it shows an empty page instead
// and reports no failure. nullopt for any other address.
[[nodiscard]] std::optional<int> BlockedPort(std::string_view uri);

// What a frame inside a page may load besides: data:, blob: and about:srcdoc, as WebKit allows.
bool IsFrameAddress(std::string_view uri);

// An address another program on the desktop opens (mailto:, tel:, a shopping or payment app's own
// scheme): a well-formed scheme that is neither a web one nor one that reaches local or shared
// files (help browsers' help:, man:, info: among them), runs script or names the engine's own content.
bool IsExternalAppAddress(std::string_view uri);

// Where a page's request for a new window goes.
enum class NewWindowRoute {
  ThisView,  // loads in the view that asked, as a followed link does
  Popup,     // a real window of its own, sharing the session and keeping its opener
  Blocked,   // nothing opens: no click or key of the user asked for it, or a link to nothing
  Refused,   // not a web page
};

struct NewWindowRequest {
  std::string_view uri;      // what the window is to show; "" or about:blank for an empty window
  bool linkClick = false;    // a link followed (target=_blank), not a script or a form
  bool get = true;           // the request is a GET
  bool userGesture = false;  // asked for while the page handled a click or key of the user
};

// A followed link (a plain GET) stays in the view; a script's window.open and a form posted to a
// new window get a pop-up, as logins and payments need; nothing opens without the user.
NewWindowRoute RouteNewWindow(const NewWindowRequest& request);

}  // namespace tmall::toolkit
