// TColorChoiceButton: the colour button of the item editors (the vault
// item's "Item Color", and any editor that colours an item). Its drop-down
// offers "Automatic Color" (no colour: clNone, the value 536870911 that the
// tables store for "no colour"), a palette of forty colours in eight
// columns and "More...", which asks the owner's colour dialog (the data
// module's); a click on the button itself opens that dialog too. System
// colours are never offered. Every choice the user makes is reported
// through OnChanged; SetColor from code is not.
//
// A button made with TColorChoiceEntry::OtherColor always holds a real
// colour: its first entry is "Other Color..." (the colour dialog, as
// "More..." is) and it keeps every value it is given, black (0) and system
// colour references included, which it shows resolved.
#pragma once

#include "foundation/controls/palette.h"

#include <QToolButton>

#include <cstdint>
#include <functional>
#include <vector>

class QMenu;

enum class TColorChoiceEntry { Automatic, OtherColor };

class TColorChoiceButton : public QToolButton {
public:
    explicit TColorChoiceButton(QWidget* Parent = nullptr, TColorChoiceEntry First = TColorChoiceEntry::Automatic);

    // The colour as stored (clNone for "Automatic Color").
    TColor Color() const { return FColor; }
    bool IsAutomatic() const { return FAutomatic && FColor == clNone; }
    // Shows Value (0 and clNone both show "Automatic Color" on a button
    // with that entry).
    void SetColor(TColor Value);

    // Opens the colour dialog on a colour; True with the chosen one on OK.
    std::function<bool(TColor& Color)> ChooseMore;
    // A choice of the user (automatic, a swatch or the dialog's colour).
    std::function<void()> OnChanged;

    // The palette's colours in menu order.
    static const std::vector<TColor>& PaletteColors();
    // What the user does, for the menu, the keyboard and tests.
    void ChooseAutomatic();
    void ChoosePalette(int Index);
    void ChooseMoreColor();

    QMenu* Menu() const { return FMenu; }
    // Other captions for the "Automatic Color" entry (and the button's text
    // while it shows no colour) and for "More...".
    void SetEntryCaptions(const QString& Automatic, const QString& More);


private:
    void choose(TColor Value);
    QMenu* FMenu = nullptr;
    TColor FColor = clNone;
    bool FAutomatic = true;
    QString FAutomaticCaption = QStringLiteral("Automatic Color");
};
