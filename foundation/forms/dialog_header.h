// The header band at the top of the program's small list dialogs (flag
// markers, types and categories, tax rates): a panel in the window colour
// darkened by 16 holding a picture, a bold title and a wrapped line of help.
#pragma once

#include <QPixmap>
#include <QString>

class QLabel;
class QWidget;
class TvelmPanel;

struct TDialogHeader {
    TvelmPanel* Panel = nullptr;  // "HdrHlpPanel"
    QLabel* Image = nullptr;      // "HdrHlpImage" (hidden without a picture)
    QLabel* Title = nullptr;      // "HdrHlpTitle"
    QLabel* Text = nullptr;       // "HdrHlpText"
};

// The header's widgets as children of Owner; the caller puts Panel into its
// layout.
TDialogHeader MakeDialogHeader(QWidget* Owner, const QString& Title, const QString& Text, const QPixmap& Picture = {});
