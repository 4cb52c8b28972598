// The hints of the mind map blocks' editors: what the pointer over a link
// says (the click that launches it, by the application option
// HyperlinkClickMode, and its target, a note link named by its note) and
// what it says over a picture (its file name, size and kind). The window
// (mindscape_form_list.cpp) gathers the item's facts and shows the text.
#pragma once

#include <QString>

#include <functional>

// 0 "Ctrl+LeftClick", 1 "Left Click", 3 "Double Click", else "Ctrl+LeftClick".
QString HyperlinkClickWord(int HyperlinkClickMode);

// A note link ("plennick://id." id, "#" anchor) as the note's name, with
// " (anchor)" after it; NoteName gives the name of a note id. Any other
// target comes back as it is.
QString NoteLinkTitle(const QString& Target, const std::function<QString(int NoteId)>& NoteName);

// Hint grown by a link's text: a blank when Hint is not empty, then
// "<click> to launch " CR LF target (or "<click> to launch this hyperlink"
// without one), "|", "<click> to launch: " and the target.
QString LinkHint(const QString& Hint, const QString& ClickWord, const QString& Target);

// Hint grown by a picture's details: " <file> (Width: w  Height: h  Type: kind)",
// the blank only when Hint is not empty. Kind is the picture's class as the
// hint names it ("bitmap", "pngimage", ...).
QString PictureHint(const QString& Hint, const QString& FileName, int Width, int Height, const QString& Kind);
// The kind word of a picture format name ("bmp" bitmap, "png" pngimage, ...).
QString PictureKindWord(const QString& Format);
