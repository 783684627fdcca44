// Text in the model's fonts through Pango. Labels, MeasureText and DrawText take their font from
// the same helpers, so a label sized to its measured text fits it exactly.
#pragma once

#include <pango/pango.h>

#include <string>

#include "platform/toolkit/gtk/gobject_ptr.h"
#include "platform/toolkit/types.h"

namespace tmall::toolkit::gtk {

// The font's family ahead of the program's text fonts, its size in points, weight and slant.
FontDescriptionPtr ToFontDescription(const Font& font);
// Attributes that give a whole text the font: its description, underline and strikethrough.
AttrListPtr TextAttributes(const Font& font);
// One line of text in the font, laid out as a label of the screen lays it out.
GObjectPtr<PangoLayout> TextLayout(const std::string& text, const Font& font);
// The size a label asks for to show the layout, in pixels.
PixelSize LayoutSize(PangoLayout* layout);

}  // namespace tmall::toolkit::gtk
