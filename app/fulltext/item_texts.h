// The texts the full-text index takes from the two BLOB columns it reads:
// a document body (notes and journal pages, column DocumentBody) and a
// stored mail message (EmailBody.Body). Both answer an empty text for a body
// of 10 bytes or less and for anything they cannot read: a damaged body
// costs that column its words, never the item its other columns.
#pragma once

#include <QByteArray>
#include <QString>

// A document body: "<" first gives the plain text of our XML form, or for
// other markup its text with the tags removed and references decoded;
// anything else is read by the rich-text layer's generic loader (native
// form, RTF, plain text) and gives the document's plain text.
QString DocumentBodyText(const QByteArray& Body);

// A raw mail message, parsed and decoded: the text of the part the rules
// choose (see item_texts.cpp), then the subject, the sender and the To, Cc
// and Bcc lists with their angle brackets blanked, all through
// HtmlToPlainText.
QString MailBodyText(const QByteArray& Body);

// Every "<" and ">" of Text replaced by a blank.
QString BlankAngleBrackets(const QString& Text);
