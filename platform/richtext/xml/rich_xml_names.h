// The words of the XML form for the model's enumerations, in enumeration
// order, and the value texts shared by the writer and the reader.
#pragma once

#include "platform/richtext/document/style_sheet.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <span>

inline constexpr const char* alignNames[] = {"left", "right", "center", "justify"};
inline constexpr const char* paraBorderNames[] = {"none", "single", "double", "thickinside", "thickoutside"};
inline constexpr const char* listKindNames[] = {"bullet", "decimal", "loweralpha", "upperalpha", "lowerroman", "upperroman"};
inline constexpr const char* valignNames[] = {"baseline", "middle", "top", "bottom"};
inline constexpr const char* lineStyleNames[] = {"plain", "3d", "rectangle"};
inline constexpr const char* tableBorderNames[] = {"none", "color", "raised", "lowered"};
inline constexpr const char* cellValignNames[] = {"default", "top", "middle", "bottom"};
inline constexpr const char* backgroundNames[] = {"none", "stretched", "tiled", "tiledscrolled",
                                                  "centered", "topleft", "topright", "bottomright"};

// "#RRGGBB", "none" or "sys:N".
QByteArray colorText(TColor color);
// The colour of such a text, or nothing when it is not one.
std::optional<TColor> parseColor(QStringView text);

// The index of word in names, or nothing.
std::optional<int> nameIndex(std::span<const char* const> names, QStringView word);

// True when every character of text can be written in XML 1.0 (as itself or
// as a character reference).
bool isXmlWritable(const QString& text);
