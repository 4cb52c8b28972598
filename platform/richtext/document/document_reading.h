// The frame every reader of a stored document form runs in: the reader fills
// a fresh document and throws RichReadFailure with its message when the input
// is refused; the frame turns that, a failed allocation or any check the
// reader missed into an error text and touches the target only on success.
#pragma once

#include "platform/richtext/document/rich_document.h"

#include <QString>

#include <functional>

struct RichReadFailure {
    QString message;
};

// Reads a whole document; the reader fills the document it is given.
using RichDocumentReader = std::function<void(RichDocument&)>;

// Replaces target with what read produces. On failure returns false, sets
// *error (when given) and leaves target as it was.
bool loadRichDocument(const RichDocumentReader& read, RichDocument& target, QString* error);

// Inserts what read produces into target after item `after`
// (RichDocument::insertDocument). Same failure rule as loadRichDocument.
bool insertRichDocument(const RichDocumentReader& read, RichDocument& target, int after, QString* error);
