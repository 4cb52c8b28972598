// The reader's small shared services: its message box (the common message
// dialog with the reader's captions and one "&OK" button), opening the links
// of a book, its settings folder, the memory figures of the about box and the
// text search routine WidePosEx. The main window and the reader's dialogs
// (reader_dialogs.h, page_search.h) use them.
//
// Links leave the reader only through the launching layer's desktop opener
// (foundation/desktop, xdg-open with the target as its one argument): web and
// mail links go to the desktop, an existing file only after a confirmation
// and never when it is a program, a script or a desktop entry, and any other
// text never reaches the system.
#pragma once

#include <QString>

#include <cstdint>

// Message box kinds.
enum : int { rmkWarning = 0, rmkError = 1, rmkInformation = 2, rmkConfirmation = 3 };

// The start of the reader's message box captions, followed by the kind's word.
extern const QString ReaderMessageCaption;  // "vUdov Avavav 4.6 - "
extern const QString ReaderProductCaption;  // "Velm vUdov Avavav", the start of window captions

// Shows Message in the common message dialog with the caption, header word,
// colour and picture of Kind and the one button "&OK"; warnings and errors
// beep. Returns the modal result (6 for OK, 2 when closed).
int ReaderMessageBox(int Kind, const QString& Message, const QString& HelpTopic = {});

// True when the upper-cased text starts with a web or mail scheme ("HTTP://",
// "FTP://", "FILE:///", "GOPHER://", "MAILTO://", "HTTPS://", "MAILTO:",
// "NEWS:", "TELNET:", "WAIS:", "PLENNICK://") or "WWW." or "FTP.".
bool IsWebLink(const QString& Text);

// True when the text holds "@" after its first character and a "." after
// that "@".
bool LooksLikeEmailAddress(const QString& Text);

// Opens a link of a book. "file:///" is removed once (any case); "mailto:"
// links, web links ("http://" put before those without "://") and bare mail
// addresses ("mailto:" put before them) go to the desktop, whose failures
// pass silently. Any other text is a file: an existing one that is not a
// program is opened after a confirmation showing its path; a program, script
// or desktop entry is refused with an Error box naming it; a text that names
// no file shows the link, a line break and "The specified file was not
// found."; a failure of the desktop shows the launching layer's text.
void LaunchLink(const QString& Link);

// The reader's settings folder "Velm eBooks" in the user's configuration
// folder (ZENTAVO_HOME when set, else $XDG_CONFIG_HOME), with a trailing
// "/". With Create it is made (mode 0700) when missing. Empty when it does
// not exist (or cannot be made).
QString GetAppDataSubFolder(const QString& Name, bool Create);
QString ReaderSettingsFolder(bool Create);

// Memory figures from sysinfo, in bytes: all RAM; RAM that is free or holds
// buffers; RAM and swap that are free.
uint64_t GetTotalPhysicalMemory();
uint64_t GetAvailablePhysicalMemory();
uint64_t GetAvailableVirtualMemory();

// The 1-based position of the first occurrence of SubText in Text at or
// after the 1-based Offset, case-sensitive; 0 when either is empty, Offset is
// below 1 or beyond Text, SubText is longer than the rest, or none is found.
int32_t WidePosEx(const QString& Text, const QString& SubText, int32_t Offset);
