// The artwork table of a program: every picture the program's code loads, with
// its resource type, name and pixel size; and the role map beside it, which
// says for every entry what the picture stands for (its role: the command,
// folder kind or marker that shows it) and where the picture comes from. The
// build reads both, takes each picture from the icon themes or the program's
// own drawings (see artwork_drawing.h) and compiles them into the program
// (tool/, cmake function zt_program_artwork). An entry the role map leaves
// out is an error: no picture is ever made up.
//
// Table text, one entry or series a line, '#' starts a comment:
//   TYPE NAME SIZE [ICON]
// NAME may be a numbered series "IL1_0000-0557" (both ends included, the
// digits' count kept); SIZE is "16" (square) or "95x60". A later line naming
// an entry that is already listed replaces its size and icon in place.
//
// Role map text, one entry or series a line, '#' starts a comment:
//   NAME PICTURE ROLE...
// PICTURE is a freedesktop icon name ("document-save"), an icon with an
// emblem on it ("folder+emblem-important"), a drawing of the program kept
// beside the tables ("svg:splash.svg"), or "unused" for an index nothing of
// the program shows (drawn fully transparent). ROLE is the rest of the line.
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
    QString IconName;  // the picture, in the role map's PICTURE form; empty until a role is given
    QString Role;      // what the picture stands for
};

// How an entry's picture is made.
enum class TArtworkSource { Theme, Composed, Drawn, Unused };

// The source of Entry's picture, read from its IconName. REQUIRES: IconName is set.
TArtworkSource ArtworkSourceOf(const TArtworkEntry& Entry);

// The source's word in reports: "theme", "composed", "drawn" or "unused".
QString ArtworkSourceName(TArtworkSource Source);

class EArtworkTableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses the table text. Throws EArtworkTableError naming the line of the
// first malformed entry.
QVector<TArtworkEntry> ParseArtworkTable(const QString& Text);

// Reads and parses a table file; throws EArtworkTableError when it cannot be read.
QVector<TArtworkEntry> ReadArtworkTable(const QString& FileName);

// Gives every entry of Entries its picture and role from the role map text.
// A role-map line overrides an icon the artwork table names. Throws
// EArtworkTableError naming the line of a malformed role-map line, and naming
// the first entry that ends up without a picture or without a role.
void ApplyRoleMap(QVector<TArtworkEntry>& Entries, const QString& RoleMapText);

// Reads a role map file and applies it; throws EArtworkTableError when it cannot be read.
void ApplyRoleMapFile(QVector<TArtworkEntry>& Entries, const QString& FileName);

// The picture's path below a program's artwork folder: "<type>/<name>.png", lower case.
QString ArtworkRelativePath(const TArtworkEntry& Entry);
