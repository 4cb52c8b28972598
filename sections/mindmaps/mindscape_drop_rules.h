// What a drop on the mind map's canvas does, decided without the widgets:
// one picture file (".jpg", ".jpeg", ".png", ".bmp") or a carried picture
// becomes the background of the block under the drop point or, on the empty
// canvas, of the canvas; a short text dropped on a block's title strip
// becomes its title; a text dropped on the empty canvas becomes a new block.
// A picture larger than the canvas's export limit on a side is refused
// before it is decoded (its header gives its size). The window
// (mindscape_form_list.cpp) carries the plan out.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

enum class TMapDropAction {
    Nothing,
    CellPicture,    // the file or carried picture into the block's background
    CellTitle,      // the text becomes the block's title
    CanvasPicture,  // the file or carried picture into the canvas's background
    NewBlock,       // the text becomes a new block at the drop point
};

struct TMapDrop {
    QStringList Files;
    bool HasPicture = false;  // a carried picture of width and height above 0
    QString Text;
    bool OnCell = false;
    bool InTitleStrip = false;  // the drop point lies in the block's top 20 pixels
};

// Exactly one file whose extension, in lower case, is a picture's.
bool IsSinglePictureFile(const QStringList& Files);
// Whether the canvas takes the drop at all (a picture file or a picture).
bool AcceptsMapDrop(const QStringList& Files, bool HasPicture);
// What the drop does.
TMapDropAction PlanMapDrop(const TMapDrop& Drop);

// The size a picture file's header gives (invalid when it cannot be read),
// and whether a picture of that size is taken: both sides within the
// canvas's export limit. RefusedPictureText is the message of a refusal.
QSize PictureFileSize(const QString& File);
bool PictureSizeAllowed(const QSize& Size);
QString RefusedPictureText(const QSize& Size);
