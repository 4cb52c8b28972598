// The artwork table of a program: every picture the program's code loads, with
// its resource type, name, pixel size and, where its role is known, the name
// of the freedesktop icon that plays that role. The build reads the table,
// takes each named icon from the icon theme and draws a placeholder for every
// other entry (see artwork_drawing.h), then compiles the pictures into the
// program (tool/, cmake function zt_program_artwork).
//
// Table text, one entry or series a line, '#' starts a comment:
//   TYPE NAME SIZE [ICON]
// NAME may be a numbered series "IL1_0000-0557" (both ends included, the
// digits' count kept); SIZE is "16" (square) or "95x60". A later line naming
// an entry that is already listed replaces its size and icon in place.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <stdexcept>

struct TArtworkEntry {
    QString Type;      // as written, compared without regard to case
    QString Name;
    int Width = 0;
    int Height = 0;
    QString IconName;  // empty: a placeholder is drawn
};

class EArtworkTableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses the table text. Throws EArtworkTableError naming the line of the
// first malformed entry.
QVector<TArtworkEntry> ParseArtworkTable(const QString& Text);

// Reads and parses a table file; throws EArtworkTableError when it cannot be read.
QVector<TArtworkEntry> ReadArtworkTable(const QString& FileName);

// The picture's path below a program's artwork folder: "<type>/<name>.png", lower case.
QString ArtworkRelativePath(const TArtworkEntry& Entry);
