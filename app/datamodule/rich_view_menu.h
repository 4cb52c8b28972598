// The rules of the rich-text popup menu (Tdm::pmRV) that need no screen:
// which items it shows and enables for a pane's selection and the signed-in
// user, the export dialog's filters and the file each filter writes, and the
// text "Copy Hyperlink" takes from an item. The menu itself, its commands and
// the printing are dm_richtext.cpp.
#pragma once

// rich_actions.h needs the editor class whole for its inline members.
#include "platform/richtext/edit/rich_edit.h"
#include "platform/richtext/actions/rich_actions.h"

#include <QString>

#include <functional>
#include <optional>

class QPoint;
class RichView;
class RichDocument;
struct RichItem;

// What the menu's state depends on, gathered when it opens.
struct TRichViewPopupInput {
    bool IsRichView = true;        // the pane is one of our rich-text views
    bool HasSelection = false;
    QString SelectedText;          // the selection's plain text
    bool HasHyperlinkText = false; // the item under the point gives a text
    bool MailReceiving = false;    // the mail thread is receiving
    bool Connected = true;         // the main database is open
    bool SignedIn = true;
    bool MailMessageFocused = false;  // the mail window exists with a focused message
    std::function<bool(int Permission)> HasPermission;
};

struct TRichViewItemState {
    bool Enabled = false;
    bool Visible = true;
};

struct TRichViewPopupState {
    TRichViewItemState Copy, CopyHyperlink;
    TRichViewItemState SendTo, ComposeMail, ComposeReply, SendToMobile, NetworkNote;
    TRichViewItemState NewTask, NewAppointment, NewJournal, NewNote;
    TRichViewItemState ResearchHere, ResearchWeb;
    QString ResearchHereCaption, ResearchWebCaption, ResearchWebHint;
};

// The permission numbers the menu asks for.
inline constexpr int kPermissionResearch = 21, kPermissionResearchAll = 22;
inline constexpr int kPermissionNewTask = 28, kPermissionNewAppointment = 31;
inline constexpr int kPermissionNewNote = 40, kPermissionNewJournal = 43;
inline constexpr int kPermissionReadMail = 82, kPermissionComposeMail = 86;
inline constexpr int kPermissionMobileDevice = 112;

// The state of every item when the menu opens over a pane.
// REQUIRES: Input.HasPermission is callable.
TRichViewPopupState RichViewPopupState(const TRichViewPopupInput& Input);

// The research captions cut a selection to this many characters and "...".
inline constexpr int kResearchCaptionLength = 20;

// The export dialog's title and filter (six forms; no office converters).
inline constexpr const char* kExportRichViewTitle = "Export to File";
QString RichViewExportFilter();

// Where and how a chosen file is written.
struct TRichViewExportTarget {
    QString Path;
    ExportForm Form = ExportForm::Native;
};
// The file of filter FilterIndex (from 1): the note file, RTF and the two
// text forms force their extension; the HTML forms add ".htm" to a name
// holding no ".htm" (any case). Nothing for an empty path or another index.
std::optional<TRichViewExportTarget> RichViewExportTarget(const QString& Path, int FilterIndex);

// How an exported document is written: HTML pictures as "img" files beside
// the page, overwritten, with their sizes, checkpoints as anchors and no
// borders on linked pictures; an empty title; text wrapped at 80.
ExportOptions RichViewExportOptions();

// The text "Copy Hyperlink" takes from Item: its tag (the link target),
// else a text item's own text. Empty for items with neither.
QString HyperlinkTextOf(const RichItem& Item);

// The client point at the middle of the first box of top-level item Index
// of View (where a right-click on that item lands); the view's top-left
// corner when the item shows no box.
QPoint RichViewItemPoint(RichView& View, int Index);
