// The font families a font box offers. Fontconfig names a family twice when
// two foundries ship it ("C059 [UKWN]", "C059 [URW ]"); a user picks a face,
// not a foundry, so each family is listed once by its plain name. Stored
// document faces ("Verdana", "Arial", "Times New Roman", "Courier New") are
// drawn in their stand-ins of MapFontFamily (palette.h): a box showing a
// document's face shows the stand-in it is drawn in.
#pragma once

#include <QStringList>

// The installed families, foundry tags dropped, each once, in the font
// database's order.
QStringList FontFamilyNames();

// Name without a trailing foundry tag ("C059 [UKWN]" -> "C059").
QString PlainFontFamily(const QString& Name);
