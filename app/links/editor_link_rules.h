// The rules the rich-text editor window follows around links, kept apart from
// the window so they can be checked without a screen: when the link timer
// starts and when a scan is due (TLinkScanTiming), which text style a link the
// scanner made gets (LinkScanStyle), which clicks launch a link and what the
// hint over a link or a picture says, and the rows of the Hyperlinks page.
//
// The window (base_rich_edit_form_links.cpp) feeds these from its settings
// and its editor; nothing here touches a widget or the data module.
#pragma once

#include "platform/richtext/document/rich_document.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

struct TAppOptions;

// A scan follows the first change of a burst by this many milliseconds.
inline constexpr int kLinkScanDelayMs = 2000;
// A pass longer than this switches automatic scanning off.
inline constexpr int kLinkScanTooSlowMs = 2000;
// A left release this soon after a double click is a triple click.
inline constexpr int kTripleClickMs = 1000;

// The link timer's bookkeeping on a clock of milliseconds the tests can set.
// A change starts the timer unless it runs already (it is never restarted),
// so the scan follows the first change of a burst by the delay.
class TLinkScanTiming {
public:
    using Clock = std::function<int64_t()>;
    // Clock empty: a steady clock of the system.
    explicit TLinkScanTiming(Clock clock = {});

    int64_t now() const { return clock_(); }
    void setClock(Clock clock);

    // An editor change: true when the timer has to be started now.
    bool noteChange();
    bool running() const { return running_; }
    // When the running timer was started / falls due.
    int64_t startedAt() const { return startedAt_; }
    int64_t dueAt() const { return startedAt_ + kLinkScanDelayMs; }
    // The timer fired or the scan stopped it.
    void stop() { running_ = false; }

    // A pass that began at Start (on this clock) ran longer than allowed.
    bool tooSlow(int64_t start) const { return now() - start > kLinkScanTooSlowMs; }

private:
    Clock clock_;
    bool running_ = false;
    int64_t startedAt_ = 0;
};

// How the scanner's found links look: the "DefURLFont..." settings and the
// plain text colour ("DefScribFontColor").
struct TLinkLook {
    TColor linkColor = 0xFF0000;  // pure blue as BGR
    bool bold = false, italic = false, underline = true, strikeOut = false, overline = false;
    TColor plainColor = 0;
};

// The look the "DefURLFont..." settings and "DefScribFontColor" of Options give.
TLinkLook LinkLookOf(const TAppOptions& Options);

// URLScanEvent: the style number for text of style StyleNo that becomes a
// link (ToHypertext) or plain text again: a copy of the style with the link
// look or the plain colour without font styles, hover colours none; an equal
// style of the sheet is reused, else the copy is appended as a non-standard
// style.
int LinkScanStyle(StyleSheet& Sheet, int StyleNo, bool ToHypertext, const TLinkLook& Look);

// The click word of a hint and what the mouse does, by "HyperlinkClickMode":
// 1 a plain left release launches, 3 the release that ends a double click, 0
// and any other value only Ctrl and a click (the editor's own jump).
QString LinkClickWord(int ClickMode);
bool ReleaseLaunchesLink(int ClickMode, bool AfterDoubleClick);

// The link target of an item: its tag, else (text items) its own text.
QString LinkTargetOf(const RichItem& Item);

// The hint over a hyperlink: ItemHint (the item's own, may be empty), a
// space, then the launch text and "|" with the status line's text. Shown is
// the target, or for a note link with ShowAsTitle the note's name given by
// NoteName (and " (" anchor ")").
QString LinkHint(const QString& ItemHint, const QString& Target, int ClickMode, bool ShowAsTitle,
                 const std::function<QString(int FolderId)>& NoteName);
// The hint over a picture: after a space, its file name, its size and the
// class word of its kind ("pngobject", "jpegimage", "bitmap", ...).
QString PictureHint(const QString& ItemHint, const RichItem& Item);
QString PictureClassWord(const Picture& Picture);

// A hint of the program's two-part form: the part before the first "|" is the
// tooltip, the part after it the status line's text (the whole hint when it
// has no "|").
struct THintParts {
    QString tooltip, status;
};
THintParts SplitHint(const QString& Hint);

// The note's folder id in a note link "plennick://id.<id>[&q=...][#anchor]",
// -1 when the text is no such link or the id no number; the anchor after "#".
int NoteLinkFolderId(const QString& Target, QString* Anchor = nullptr);

// ---- The Hyperlinks page ----

// One hyperlink text item of a document, in the order the page lists them:
// items from first to last, tables row by row and cell by cell, recursively.
struct THyperlinkRow {
    QString target;
    int kind = 0;  // ClassifyLinkText of the target
};
std::vector<THyperlinkRow> CollectHyperlinks(const RichDocument& Document);

// Walks the hyperlink text items of Items in the page's order; Visit returns
// false to stop. Items with an empty target are skipped as the page does.
// True when Visit stopped the walk.
bool VisitHyperlinkItems(const RichItems& Items, const StyleSheet& Sheet,
                         const std::function<bool(const RichItems& Level, int Index)>& Visit);

// A row's text ("Broken Link" handled by the page) and its icon in the small
// image list (-1: none).
QString HyperlinkRowText(const THyperlinkRow& Row, const std::function<QString(int FolderId)>& NoteName);
int HyperlinkRowIcon(int Kind);
// "Copy": the targets without their first "dialer://" and "mailto:", joined
// by CR LF.
QString HyperlinkCopyText(const QStringList& Targets);

// A mail address target as an HTML or RTF link wants it: "mailto:" put in
// front unless it holds one already (any case).
QString MailtoTarget(const QString& Target);
