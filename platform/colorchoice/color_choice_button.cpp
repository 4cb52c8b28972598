// The item editors' colour button (see color_choice_button.h).
#include "platform/colorchoice/color_choice_button.h"

#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// Builds a tool button whose drop-down holds a leading entry, a grid of swatches and a dialog
// entry, and keeps the chosen colour. The constructor connects entries and swatches to the Choose
// methods, which end in choose(): it stores the value through SetColor and then calls OnChanged.
// SetColor also serves calling code, so it settles the value and redraws the button but reports
// nothing. The grid and ChoosePalette read the same palette vector, so a swatch's position in the
// menu is its index there.
constexpr int kColumns = 8;

// A colour gives a filled box with a grey outline; clNone gives a transparent box with a diagonal
// stroke, so that it cannot be taken for white.
QIcon swatchIcon(TColor Color, QSize Size)
{
    QPixmap picture(Size);
    // A new QPixmap holds undefined pixels, so it is filled before anything is drawn on it.
    picture.fill(Color == clNone ? QColor(Qt::transparent) : ToQColor(Color));
    QPainter painter(&picture);
    painter.setPen(QColor(128, 128, 128));
    // drawRect with a one-pixel pen reaches one pixel past the width and height; without the -1
    // the right and bottom edges would fall outside the picture.
    painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    if (Color == clNone)
        painter.drawLine(1, picture.height() - 2, picture.width() - 2, 1);
    return QIcon(picture);
}

}  // namespace

const std::vector<TColor>& TColorChoiceButton::PaletteColors()
{
    // Five rows of eight: dark, strong, middle, light and pale shades. No
    // pure black: the tables read a colour of 0 as no colour.
    static const std::vector<TColor> colors{
        RGBColor(32, 32, 32),    RGBColor(153, 51, 0),    RGBColor(51, 51, 0),     RGBColor(0, 51, 0),
        RGBColor(0, 51, 102),    RGBColor(0, 0, 128),     RGBColor(51, 51, 153),   RGBColor(51, 51, 51),
        RGBColor(128, 0, 0),     RGBColor(255, 102, 0),   RGBColor(128, 128, 0),   RGBColor(0, 128, 0),
        RGBColor(0, 128, 128),   RGBColor(0, 0, 255),     RGBColor(102, 102, 153), RGBColor(128, 128, 128),
        RGBColor(255, 0, 0),     RGBColor(255, 153, 0),   RGBColor(153, 204, 0),   RGBColor(51, 153, 102),
        RGBColor(51, 204, 204),  RGBColor(51, 102, 255),  RGBColor(128, 0, 128),   RGBColor(153, 153, 153),
        RGBColor(255, 0, 255),   RGBColor(255, 204, 0),   RGBColor(255, 255, 0),   RGBColor(0, 255, 0),
        RGBColor(0, 255, 255),   RGBColor(0, 204, 255),   RGBColor(153, 51, 102),  RGBColor(192, 192, 192),
        RGBColor(255, 153, 204), RGBColor(255, 204, 153), RGBColor(255, 255, 153), RGBColor(204, 255, 204),
        RGBColor(204, 255, 255), RGBColor(153, 204, 255), RGBColor(204, 153, 255), RGBColor(255, 255, 255),
    };
    return colors;
}

TColorChoiceButton::TColorChoiceButton(QWidget* Parent, TColorChoiceEntry First)
    : QToolButton(Parent), FAutomatic(First == TColorChoiceEntry::Automatic)
{
    setPopupMode(QToolButton::MenuButtonPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setMinimumWidth(FAutomatic ? 130 : 48);
    FMenu = new QMenu(this);
    if (FAutomatic) {
        QAction* automatic = FMenu->addAction(QStringLiteral("Automatic Color"));
        // SetEntryCaptions finds the entry by this object name, so the two must change together.
        automatic->setObjectName(QStringLiteral("AutomaticColorItem"));
        automatic->setIcon(swatchIcon(clNone, QSize(16, 16)));
        connect(automatic, &QAction::triggered, this, [this] { ChooseAutomatic(); });
    } else {
        QAction* other = FMenu->addAction(QStringLiteral("Other Color..."));
        other->setObjectName(QStringLiteral("OtherColorItem"));
        connect(other, &QAction::triggered, this, [this] { ChooseMoreColor(); });
    }
    auto* grid = new QWidget(FMenu);
    grid->setObjectName(QStringLiteral("ColorPalette"));
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(2);
    const std::vector<TColor>& colors = PaletteColors();
    for (int i = 0; i < int(colors.size()); ++i) {
        auto* swatch = new QToolButton(grid);
        swatch->setObjectName(QStringLiteral("ColorSwatch%1").arg(i));
        swatch->setAutoRaise(true);
        swatch->setIconSize(QSize(14, 14));
        swatch->setIcon(swatchIcon(colors[size_t(i)], QSize(14, 14)));
        const QColor shown = ToQColor(colors[size_t(i)]);
        swatch->setToolTip(shown.name());
        connect(swatch, &QToolButton::clicked, this, [this, i] {
            // A click on a widget inside a QWidgetAction does not close the menu as a normal entry
            // does, so it is closed here.
            FMenu->close();
            ChoosePalette(i);
        });
        // Fills row by row: index 13 lands in row 1, column 5.
        layout->addWidget(swatch, i / kColumns, i % kColumns);
    }
    auto* holder = new QWidgetAction(FMenu);
    holder->setDefaultWidget(grid);
    FMenu->addAction(holder);
    FMenu->addSeparator();
    QAction* more = FMenu->addAction(QStringLiteral("More..."));
    more->setObjectName(QStringLiteral("MoreColorsItem"));
    connect(more, &QAction::triggered, this, [this] { ChooseMoreColor(); });
    setMenu(FMenu);
    connect(this, &QToolButton::clicked, this, [this] { ChooseMoreColor(); });
    // Draws the first icon and text. The other form needs the explicit 0 because FColor starts as
    // clNone.
    SetColor(FAutomatic ? clNone : TColor(0));
}

void TColorChoiceButton::SetColor(TColor Value)
{
    // Folding 0 and system colour references into clNone lets IsAutomatic() compare with a single
    // value.
    if (FAutomatic)
        FColor = Value == 0 || IsSystemColorReference(Value) ? clNone : Value;
    else
        FColor = Value;
    setIcon(swatchIcon(FColor, QSize(24, 12)));
    setText(IsAutomatic() ? FAutomaticCaption : QString());
}

void TColorChoiceButton::SetEntryCaptions(const QString& Automatic, const QString& More)
{
    FAutomaticCaption = Automatic;
    // The entry exists only on a button with the automatic form, hence the check.
    if (QAction* automatic = FMenu->findChild<QAction*>(QStringLiteral("AutomaticColorItem")))
        automatic->setText(Automatic);
    if (QAction* more = FMenu->findChild<QAction*>(QStringLiteral("MoreColorsItem")))
        more->setText(More);
    // Setting the same colour again refreshes the button's text with the new caption and does not
    // call OnChanged.
    SetColor(FColor);
}

void TColorChoiceButton::choose(TColor Value)
{
    // Stored before the report, so that a handler reading Color() gets the new value. Choosing the
    // current colour again is reported too.
    SetColor(Value);
    if (OnChanged)
        OnChanged();
}

void TColorChoiceButton::ChooseAutomatic() { choose(clNone); }

void TColorChoiceButton::ChoosePalette(int Index)
{
    const std::vector<TColor>& colors = PaletteColors();
    // An index outside the palette changes nothing and reports nothing.
    if (Index >= 0 && Index < int(colors.size()))
        choose(colors[size_t(Index)]);
}

void TColorChoiceButton::ChooseMoreColor()
{
    // The dialog needs a real colour to start from, so white stands in for clNone. The local copy
    // keeps FColor untouched when the dialog is cancelled.
    TColor color = IsAutomatic() ? RGBColor(255, 255, 255) : FColor;
    if (ChooseMore && ChooseMore(color))
        choose(color);
}
