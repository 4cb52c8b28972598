// The QTextDocument of a formatted document: what layout, drawing and
// printing work on. Styles become Qt's character and block formats here and
// nowhere else, so callers never set a Qt format themselves.
//
// Pictures are added as image resources of the QTextDocument (a picture that
// cannot be drawn shows the sheet's "cannot be drawn" picture, or nothing);
// bullets and hotspots ask the owner's picture source; controls show as a
// frame of their size drawn by the view layer; tables become QTextTables.
#pragma once

#include "platform/richtext/document/rich_document.h"

#include <QImage>

#include <functional>
#include <memory>

class QTextDocument;

// Supplies the picture of a bullet or hotspot: image list tag and index.
using ImageListSource = std::function<QImage(const QString& imageList, int index)>;

// A new QTextDocument holding document. Never throws for any document.
std::unique_ptr<QTextDocument> buildTextDocument(const RichDocument& document,
                                                 const ImageListSource& images = {});
