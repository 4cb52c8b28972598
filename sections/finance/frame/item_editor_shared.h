// What the item editors (resource, vault item, bookmark and transaction
// editors) do alike when they close, show their flag and choose a colour:
// the question before unsaved changes are dropped, the comments editor's
// layout kept for the next editor, the flag button's caption and picture,
// and the "More Colors..." of a colour chooser through the data module's
// colour dialog.
#pragma once

#include "foundation/controls/palette.h"

#include <QString>

#include <functional>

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
