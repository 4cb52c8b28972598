// TFontDialog: the font dialog the program sets up and executes, in the
// manner of the file dialogs: Execute hands it to the current presenter
// (normally Qt's font dialog, modal), so tests and the scripted driver
// answer it. Qt's dialog chooses no colour: Color comes back as it went in.
#pragma once

#include <QColor>
#include <QFont>

#include <functional>

class QWidget;

class TFontDialog {
public:
    QFont Font;
    QColor Color = Qt::black;
    // Sizes in points the dialog accepts (0: no limit). A choice outside
    // them is refused with a message and the dialog comes back.
    int MinSize = 0;
    int MaxSize = 0;

    // True with Font (and Color) the choice; False for Cancel, which leaves
    // both as they were.
    bool Execute(QWidget* Parent = nullptr);
};

// Answers a set-up dialog: changes Font or Color and returns True, or
// returns False for Cancel.
using TFontDialogPresenter = std::function<bool(TFontDialog&)>;

// Installs a presenter; an empty one restores Qt's dialog. Returns the old one.
TFontDialogPresenter SetFontDialogPresenter(TFontDialogPresenter Presenter);
