// The link scanner of formatted documents: it finds web addresses, mail
// addresses and item links ("note://...", "www....") in the text items of a
// RichDocument and splits those items around them, the found pieces taking
// a link style; and it turns such scanner-made links back into plain text.
//
// The scanner knows nothing of colours or fonts: the calling window's style
// callback says which text style a link gets and which style plain text gets
// back. A link found here carries no target of its own; its text is its
// target. Items that carry a target (a non-empty tag) are links the user made
// and are never split nor cleared.
//
// The two tests LooksLikeWebAddress and LooksLikeMailAddress are the ones
// the rest of the program uses to decide whether a text is a link.
#pragma once

#include "app/links/link_schemes.h"
#include "platform/richtext/document/rich_document.h"

#include <QString>

#include <functional>
#include <vector>

class QObject;

// The style callback: Editor is the window that asked for the scan, StyleNo
// the text item's current style; ToHypertext true asks for the style of a
// link made from that text, false for the plain style of a link turned back.
// Returns the style number to use; returning StyleNo means "leave it".
using TURLStyleCallback = std::function<int(QObject* Editor, int StyleNo, bool ToHypertext)>;

// True when Text (lower-cased) begins with one of the link prefixes
// ("http://", "www.", "mailto:", "note://", ...) and is longer than it. With
// CheckDomain, an address of the web or mail forms ("http://", "https://",
// "ftp://", "www.", "ftp.", "mailto:") also needs a host whose last part is a
// known top-level domain (".com", ".de", ...).
bool LooksLikeWebAddress(const QString& Text, bool CheckDomain);

// LooksLikeMailAddress(Text) comes from app/links/link_schemes.h: no "\" or
// "/", the first "@" not the first character and a "." after that "@".

// Marks the addresses in Document's text items as links, visiting the items
// from the last to the first. Table cells are scanned without the domain
// check; a text item with a target is left alone (it counts as met). Each
// text item is scanned as 8-bit text or as UTF-16 by its style's unicode
// flag; the item is split in place, the new pieces continuing its line and
// keeping its properties, link pieces with the callback's style.
// Returns true when something was marked or met. Editor is passed to
// Callback as it is.
// REQUIRES: Callback is callable.
bool MarkLinksInDocument(RichDocument& Document, bool CheckDomains, const TURLStyleCallback& Callback,
                         QObject* Editor = nullptr);

// Turns the links of Document that carry no target (the scanner's) back into
// plain text through Callback (ToHypertext false), table cells included, and
// then joins the items that can merge. Returns true when it changed anything
// or met a link with a target.
// REQUIRES: Callback is callable.
bool UnmarkLinksInDocument(RichDocument& Document, const TURLStyleCallback& Callback, QObject* Editor = nullptr);

// A stretch of whole paragraphs of a document's top level that a rescan
// replaces: items [first, last) become items.
struct TLinkScanEdit {
    int first = 0, last = 0;
    std::vector<RichItem> items;
};

// What UnmarkLinksInDocument and then, unless ClearOnly,
// MarkLinksInDocument would make of a copy of a document of Items, given
// as the paragraphs that come out otherwise (in order, none touching
// another); only those paragraphs are copied. Work holds the document's
// style sheet and takes the styles the callback adds; its items are not
// used. The callback is called as the two calls over the copy would call
// it, in the same order. Empty when the items would come out with the same
// kinds, styles and texts (table cells included); otherwise the edits also
// hold every paragraph whose breaks or paragraph styles the tidying of the
// unmarking changed.
// REQUIRES: Callback is callable.
std::vector<TLinkScanEdit> RescanLinks(const RichItems& Items, RichDocument& Work, bool ClearOnly,
                                       bool CheckDomains, const TURLStyleCallback& Callback,
                                       QObject* Editor = nullptr);

// The names the editor windows and the mail window use for the two calls.
inline bool ScanURLs(RichDocument& Document, bool CheckDomains, const TURLStyleCallback& Callback,
                     QObject* Editor = nullptr)
{
    return MarkLinksInDocument(Document, CheckDomains, Callback, Editor);
}
inline bool ClearURLs(RichDocument& Document, const TURLStyleCallback& Callback, QObject* Editor = nullptr)
{
    return UnmarkLinksInDocument(Document, Callback, Editor);
}
