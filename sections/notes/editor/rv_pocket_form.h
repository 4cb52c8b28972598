// TRVPocketForm: the hidden host. A dialog that is never shown, holding an
// HTML viewer (platform/richtext/htmlimport) for the mail windows' imports
// and the hidden editor `prve` through which the search window and the
// full-text indexer turn a stored document into plain text.
//
// The form frees itself when closed and then clears the one program-wide
// reference to it; Instance() makes it on first use, so callers can keep one
// alive between passes. Main thread only.
#pragma once

#include "platform/richtext/htmlimport/html_import.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

class RichEdit;

class TRVPocketForm : public QDialog {
public:
    explicit TRVPocketForm(QWidget* Owner = nullptr);
    ~TRVPocketForm() override;

    // The viewer: white background, no history, Tahoma 9 with Courier New
    // for preformatted text, margins 5 x 5.
    HtmlViewer& Viewer() { return FViewer; }
    // The hidden editor, margins 0.
    RichEdit* prve = nullptr;

    // The program-wide form, made (owner-less) when none exists.
    static TRVPocketForm* Instance();
    // The program-wide form, or null.
    static TRVPocketForm* Existing();

    // The plain text of a stored document (paragraphs joined by CR LF): a
    // body starting with "<" is read as the stored XML form first; anything
    // else, and XML that does not read, goes through the generic loader
    // (native form, RTF, else text with UTF-16 detected). Unused styles are
    // dropped before the text is taken. An unreadable body gives "".
    QString StoredDocumentPlainText(const QByteArray& Body);

private:
    HtmlViewer FViewer;
};
