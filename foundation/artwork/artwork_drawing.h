// The pictures of the artwork table, made as the role map says: a full-colour
// icon of a freedesktop icon theme (the first of the given themes that has
// it, so a desktop-matched theme goes first and a wider one fills its gaps),
// a theme icon with a smaller emblem icon in its lower right corner, one of
// the program's own SVG drawings kept beside its tables, or a fully
// transparent picture for an index nothing shows. Every picture comes back
// as a 32-bit image with alpha at the entry's size.
#pragma once

#include "foundation/artwork/artwork_table.h"

#include <QByteArray>
#include <QImage>
#include <QStringList>

// Where the pictures come from.
struct TArtworkSources {
    QStringList ThemeFolders;  // icon theme folders, searched in order
    QString DrawingFolder;     // the program's SVG drawings ("svg:NAME")
};

// The theme's full-colour picture IconName at Width x Height, from the first
// theme folder that has it: the theme's own size when it has one, else its
// next larger (or largest) size, kept in proportion and centred. Both theme
// layouts are read ("<size>x<size>/<context>/" and "<context>/<size>/"), PNG
// and SVG files alike. Throws EArtworkTableError when no theme has it.
QImage LoadThemeIcon(const QStringList& ThemeFolders, const QString& IconName, int Width, int Height);

// An SVG file rendered at Width x Height, kept in proportion and centred.
// Throws EArtworkTableError when the file cannot be read as SVG.
QImage RenderSvgFile(const QString& FileName, int Width, int Height);

// The picture of Entry as its IconName says (see artwork_table.h). Throws
// EArtworkTableError for an entry without a picture or a picture not found.
QImage DrawArtworkEntry(const TArtworkEntry& Entry, const TArtworkSources& Sources);

// PNG file bytes of Image, always RGBA (colour type 6), compression level 9.
QByteArray EncodeArtworkPng(const QImage& Image);
