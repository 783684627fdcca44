// What assistive technology sees of a layout: a GtkLayout whose accessible lists its shown child
// widgets only (a hidden or decorative control is not there), then, for a user control's drawing,
// one push button per part the control reports (UserControl::AccessibleParts), with its extents
// at the part's zone in GTK's logical pixels and a "click" action that runs the part's command.
#pragma once

#include <gtk/gtk.h>

#include "platform/toolkit/user_control.h"

namespace tmall::toolkit::gtk {

// A new, floating GtkLayout whose accessible lists its shown widgets and can hold drawn parts.
GtkWidget* NewDrawnLayout();
// Whether such a layout's accessible leaves `widget` out although it shows (drawn for the eye only).
void SetDecorative(GtkWidget* widget, bool decorative);
// Gives the layout's accessible the control's name and parts as they are now; an object that
// keeps its name, role and place is kept.
void ShowDrawnParts(GtkWidget* layout, UserControl& control);
// The control goes away: the parts' actions do nothing from now on.
void ForgetDrawnParts(GtkWidget* layout);

}  // namespace tmall::toolkit::gtk
