// What the item editors (resource, vault item, bookmark and transaction
// editors) do alike when they close, show their flag and choose a colour:
// the question before unsaved changes are dropped, the comments editor's
// layout kept for the next editor, the flag button's caption and picture,
// the "More Colors..." of a colour chooser through the data module's
// colour dialog, and the header panel above their pages.
#pragma once

#include "foundation/controls/palette.h"

#include <QString>

#include <functional>

class QGridLayout;
class QLabel;
class QToolButton;
class QWidget;
class TNoteEditForm;

// True when the editor may close: nothing changed, or the user chose
// "&Cancel Changes" when asked Question.
bool MayDropEditorChanges(bool Modified, const QString& Question);

// Saves Comments' layout under Layout (nothing for a null editor); a
// failure is logged with EditorName and never stops the close.
void KeepCommentsLayout(TNoteEditForm* Comments, const QString& Layout, const char* EditorName);

// Shows flag marker FlagId on Button: its name (an "&" shown as itself) and
// picture, or "Not Flagged" for none.
void ShowFlagOnButton(QToolButton& Button, int FlagId);

// A colour chooser's "More Colors...": the data module's colour dialog over
// Owner, starting at the chooser's colour; false when cancelled (or there
// is no data module).
std::function<bool(TColor& Color)> ColorDialogChooser(QWidget* Owner);

// The header panel "PanelHeader" of an editor, made on Owner into Panel: it
// paints its own background; its grid, returned, keeps 10 pixels left and
// right and 8 above and below, with HorizontalSpacing between columns and
// VerticalSpacing between rows (below 0: the style's).
QGridLayout* AddEditorHeader(QWidget* Owner, QWidget*& Panel, int HorizontalSpacing, int VerticalSpacing);

// Panel's background in the theme's window colour, a shade darker.
void ShadeEditorHeader(QWidget* Panel);

// A caption Text on Parent whose "&" letter moves the focus to Buddy.
QLabel* BuddyLabel(QWidget* Parent, const QString& Text, QWidget* Buddy);
