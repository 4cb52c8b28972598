// The pictures of the artwork table: a full-colour icon taken from a
// freedesktop icon theme folder, or a generated placeholder. Both come back as
// 32-bit images with alpha at the entry's size. Placeholders are deterministic
// (the same entry always gives the same pixels), differ from their numbered
// neighbours in colour and in the shape they carry, and have transparent
// corners and partly transparent edge pixels, so they exercise alpha drawing
// as real icons do.
#pragma once

#include "foundation/artwork/artwork_table.h"

#include <QByteArray>
#include <QImage>

// The placeholder picture of Entry (ARGB32, Entry.Width x Entry.Height).
QImage DrawPlaceholder(const TArtworkEntry& Entry);

// The theme's full-colour picture IconName at Width x Height: the theme's own
// size when it has one, else its next larger (or largest) size scaled down,
// kept in proportion and centred. Throws EArtworkTableError when the theme
// folder has no full-colour picture of that name.
QImage LoadThemeIcon(const QString& ThemeFolder, const QString& IconName, int Width, int Height);

// The picture of Entry: the theme icon when it names one, else the placeholder.
QImage DrawArtworkEntry(const TArtworkEntry& Entry, const QString& ThemeFolder);

// PNG file bytes of Image, always RGBA (colour type 6), compression level 9.
QByteArray EncodeArtworkPng(const QImage& Image);
