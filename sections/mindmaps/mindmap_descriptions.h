// The DescriptionText column of a block and the block's rich-text editor.
// The column holds the editor's document in our XML form, its bytes taken
// as Windows-1252 text and widened; an older or hand-made value that does
// not start with "<?xml" is plain text. The store (mindmap_store.h) reads
// and writes every block's description through these (a text our writer
// wrote whole is read when the block first needs it, through the canvas's
// OnReadDescription); the block commands of the window use them for new
// blocks. Main thread only.
#pragma once

#include <QString>

class TmmObjectBase;

// Reads Text into the cell's editor: a value starting "<?xml" narrowed to
// bytes and read by the XML reader (unused styles dropped afterwards);
// when that fails, the same text as plain text. Nothing for an empty text
// or a cell without editor. The cell's editor is not made for it: a cell
// keeps the document until its editor is made. The cell's stored text
// (TmmObjectBase::StoredDescription) is forgotten.
void LoadDescription(TmmObjectBase& Cell, const QString& Text);
// True for a text our XML writer wrote whole (its opening lines and its
// closing root tag): the texts a loaded block may keep unread.
bool IsWholeWrittenDescription(const QString& Text);

// LoadDescription for the text the cell keeps as stored (the canvas's
// OnReadDescription): the same reading, the stored text kept.
void ReadStoredDescription(TmmObjectBase& Cell, const QString& Text);

// A value that is no XML: the editor takes the block's body colour, its
// first text style the description font, the block's back picture (then
// dropped from the cell) as its background placed by BackImageStyle, and
// the text as plain paragraphs, scrolled to the top.
void LoadPlainDescription(TmmObjectBase& Cell, const QString& Text);

// The editor's document as the column stores it; empty for a cell without
// editor.
QString SaveDescription(TmmObjectBase& Cell);

// Windows-1252 bytes widened to text and back (the column's byte form).
QString WidenBytes(const QByteArray& Bytes);
QByteArray NarrowText(const QString& Text);
