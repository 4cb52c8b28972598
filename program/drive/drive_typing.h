// Typing text into a widget from a driver script as a user would: letters
// of plain ASCII go as key clicks (so keys and shortcuts behave as on a
// keyboard), every other character as the text an input method or a
// compose key commits, so any Unicode text reaches line edits, text
// editors and the item views' in-place editors with their usual signals.
#pragma once

#include <QString>

class QWidget;

// Types Text into Target (events go to Target, as a key press does to the
// focused widget). REQUIRES: Target is not null.
void DriveTypeText(QWidget* Target, const QString& Text);
