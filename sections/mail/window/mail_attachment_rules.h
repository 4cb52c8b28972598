// What the mail window's attachment commands decide from a name alone: the
// file name a saved attachment is proposed under, and the names that mark a
// program, a script or a desktop entry, which the window never opens.
#pragma once

#include <QString>

namespace mail {

// The proposal for saving an attachment named Name: the name without the
// characters / | \ < > ? * : and the double quote, then reduced to a safe
// base name (no path parts, control characters or leading dots). Empty
// when nothing but those characters, dots and blanks was left: then nothing
// is proposed, and "Open Attachment" does nothing.
QString ProposedAttachmentSaveName(const QString& Name);

// True when Name ends in an extension of a program, a script or a desktop
// entry (".exe", ".com", ".scr", ".js", ".sh", ".desktop", ".bat", ...),
// letter case ignored.
bool IsProgramAttachmentName(const QString& Name);

}  // namespace mail
