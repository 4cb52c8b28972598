// The rules of the section windows that need no window: the section header's
// caption, icon and date text, the header's painting, and when the item-link
// and edit commands are offered. TBaseSubForm (base_sub_form.h) calls them.
#pragma once

#include "base/datetime/datetime.h"

#include <QString>

class QPainter;
class QSize;
class QWidget;
class TSectionHost;

struct TSectionHeaderTitle {
    QString Caption;  // "CONTACTS - Friends"
    int Icon = 0;     // index into ImageListSectionsSmall
};

// The caption and icon for the header: section 0 in multiple-window mode,
// else the host's current section; the folder caption (the database's file
// name without folder and extension for home) follows " - " when not empty.
TSectionHeaderTitle SectionHeaderTitle(const TSectionHost& Host);

// "<user caption>   Today: <long date>" for a signed-in user other than
// "Administrator", else "Today: <long date>".
QString SectionHeaderDateText(const TSectionHost& Host, TDateTime Today);

// Whether the user's picture shows (a signed-in user other than the
// administrator with an image index of 0 or more).
bool SectionHeaderShowsUserPicture(const TSectionHost& Host);

// Paints the header of Size: fill, frame, date text, user picture, caption,
// icon and the arrow.
void PaintSectionHeader(QPainter& Canvas, const QSize& Size, const TSectionHost& Host, TDateTime Today);

// The item-link commands are enabled (and visible) only for a connected
// database, a signed-in user and a section with item links holding an item.
bool ItemLinkCommandsEnabled(bool Connected, bool SignedIn, int Section, int ItemId);

// The generic edit commands on the focused widget.
enum class TEditCommand { Copy, Paste, Cut, Undo, Delete };
// Whether Command can act on Focused (null: never). Line and plain/rich text
// edits take part.
bool EditCommandEnabled(TEditCommand Command, const QWidget* Focused);
// Carries Command out on Focused; nothing for null or other widgets.
void RunEditCommand(TEditCommand Command, QWidget* Focused);
