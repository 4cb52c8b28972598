// The common message dialog TteDynaMess and the six DynaMess functions through
// which every question and notice of the program goes. Each function builds a
// dialog, hands it to the current presenter (normally a modal exec), and
// returns the pressed slot: 6 Yes slot, 7 No slot, 2 Cancel slot or closed.
// Tests and headless runs install their own presenter to answer dialogs.
#pragma once

#include "foundation/forms/win_magnet_form.h"

#include <functional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class TvelmBevel;
class TvelmPanel;

// Start of every dialog caption; the program start-up sets "Velm Zentavo ".
extern QString AppTitlePrefix;

// Message kinds (first argument of every DynaMess function).
enum : int { mkWarning = 0, mkError = 1, mkInformation = 2, mkConfirmation = 3 };

// Modal results.
enum : int { mrYesSlot = 6, mrNoSlot = 7, mrCancelSlot = 2 };

class TteDynaMess : public TWinMagnetForm {
public:
    explicit TteDynaMess(QWidget* Owner = nullptr);

    // Sets caption, header word, colour and picture for Kind; unknown kinds
    // keep the design values.
    void SetKind(int Kind);

    // Gives the visible ones of Yes, No and Cancel the width of their captions
    // and lines them up from the right edge.
    void ArrangeButtons();

    // The dialog's parts, made by the constructor and owned by the dialog
    // (their Qt parent). Presenters and tests read and press them.
    TvelmPanel* Panel1;
    QLabel* ImageExclamation;
    QLabel* ImageError;
    QLabel* ImageInformation;
    QLabel* ImageQuestion;
    QLabel* LargeLabel;
    QLabel* MessageLabel;
    QCheckBox* cbdaa;
    QPushButton* Button2;    // Yes slot, default button
    QPushButton* MMButton1;  // No slot
    QPushButton* Button3;    // Cancel slot, answers Esc while visible
    QPushButton* MMButton4;  // Help, never shown
    TvelmBevel* BevelLine;
    QProgressBar* Meter;
    QString HelpTopic;

    void reject() override;  // the close command answers the Cancel slot

protected:
    void keyPressEvent(class QKeyEvent* event) override;
    void paintEvent(class QPaintEvent* event) override;
};

// Shows a set-up dialog and returns its modal result.
using TDynaMessPresenter = std::function<int(TteDynaMess&)>;

// Installs a presenter; an empty one restores the modal exec. Returns the old one.
TDynaMessPresenter SetDynaMessPresenter(TDynaMessPresenter presenter);

// Installs a presenter for the lifetime of the object.
class TScopedDynaMessPresenter {
public:
    explicit TScopedDynaMessPresenter(TDynaMessPresenter presenter);
    ~TScopedDynaMessPresenter();
    TScopedDynaMessPresenter(const TScopedDynaMessPresenter&) = delete;
    TScopedDynaMessPresenter& operator=(const TScopedDynaMessPresenter&) = delete;

private:
    TDynaMessPresenter previous_;
};

// Shows a dialog the caller has set up itself (a program's own message box
// built on this one) through the current presenter; returns its modal result.
int PresentDynaMess(TteDynaMess& dialog);

int DynaMessOK(int Kind, const QString& Msg, const QString& HelpTopic = {});
int DynaMessYesNo(int Kind, const QString& Msg, const QString& HelpTopic = {});
int DynaMessCustom2(int Kind, const QString& Msg, const QString& HelpTopic, const QString& YesCaption,
                    const QString& NoCaption);
int DynaMessThreeButtons(int Kind, const QString& Msg, const QString& HelpTopic, const QString& YesCaption,
                         const QString& NoCaption, const QString& CancelCaption);

// With ShowAgain False these return 6 at once and show nothing. Otherwise the
// "Don't show this again." box is offered; a tick is remembered (ShowAgain :=
// False) only when the answer was the Yes slot, because a silenced question
// counts as answered with the Yes slot from then on.
int DynaMessOKDontShow(bool& ShowAgain, int Kind, const QString& Msg, const QString& HelpTopic = {});
// *Ticked, when given, tells whether the box was ticked whatever the answer
// (a caller that remembers a No answer of its own reads it).
int DynaMessCustom2DontShow(bool& ShowAgain, int Kind, const QString& Msg, const QString& HelpTopic,
                            const QString& YesCaption, const QString& NoCaption, bool* Ticked = nullptr);
