// What the plain-text viewer does with its document, kept apart from the
// window so it can be checked without a screen: reading a loaded text in the
// form it is in (our own rich form, RTF, else plain text), counting its
// lines, the two status texts, marking its addresses as links, writing a text
// file, and the viewer's settings (section "PlainTextForm").
//
// The window (plain_text_form.h) calls these; nothing here touches a widget.
#pragma once

#include "platform/richtext/document/rich_document.h"

#include <QByteArray>
#include <QString>

class TvelmRegistry;
struct TLinkLook;

// How LoadViewerDocument read the bytes.
enum class TViewerForm { Empty, Rich, Rtf, Text };

// Reads Bytes into Document: our own rich form by its mark, RTF when the
// bytes begin "{\rtf", else text (a byte-order mark decides UTF-16 or UTF-8;
// without one, UTF-8 when the bytes are valid UTF-8, else Windows-1252),
// each line end making a paragraph of text style 0. Empty bytes leave
// Document as it is. Damaged rich or RTF data is not an error here: what
// the reader gave up on is shown as text instead, so nothing is lost.
// *PlainText, when given, receives the text shown (for text, the decoded
// text exactly as it came, line ends included).
TViewerForm LoadViewerDocument(const QByteArray& Bytes, RichDocument& Document, QString* PlainText = nullptr);

// Document's items replaced by Text as paragraphs of text style 0 (line
// ends CR LF, LF or CR), in the viewer's fixed-width font.
void SetViewerPlainText(RichDocument& Document, const QString& Text);

// The number of lines the document's text has: one per paragraph and per
// line break inside a paragraph (top level; a table counts as its paragraph),
// an empty last paragraph (what a final line end leaves) not counted, as a
// text of three ended lines has three. An empty document has none.
int ViewerLineCount(const RichDocument& Document);

// The status bar's two texts: "n Lines" and the size as SizeToText
// ("2.4 kb").
QString ViewerLinesText(int Lines);
QString ViewerSizeText(qint64 Bytes);

// Turns the scanner's old links of Document (those without a target) back
// into text, then, when that worked, marks web addresses, mail addresses and
// item links as links in Look's style. CheckDomains is the strict-domain
// setting. True when anything changed.
bool MarkViewerLinks(RichDocument& Document, bool CheckDomains, const TLinkLook& Look);

// Word wrapping is the no-wrap flag of the first paragraph style: wrapping on
// clears it. The sheet always keeps a first paragraph style.
void SetViewerWrapping(RichDocument& Document, bool Wrap);
bool ViewerWrapping(const RichDocument& Document);

// Writes Text to File as UTF-8, replacing the file (through a temporary file,
// so a failed write leaves the old file whole). False with a message in
// *Error when it cannot be written.
bool WriteViewerText(const QString& File, const QString& Text, QString* Error = nullptr);

// The section of the settings file the viewer keeps its placement (through
// app/printing/window_placement.h) and "NoWrapping" in.
inline constexpr char kPlainTextSection[] = "PlainTextForm";

// "NoWrapping" of Registry's open key; True when it is missing.
bool ReadViewerNoWrapping(TvelmRegistry& Registry);
void WriteViewerNoWrapping(TvelmRegistry& Registry, bool NoWrapping);
