// The card-view commands (see card_view_commands.h).
#include "sections/finance/frame/card_view_commands.h"

#include "platform/cardgrid/cardgrid_model.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QWidget>
#include <QWidgetAction>

namespace {

// Builds the card-view actions and a menu of spin boxes, and ties them to a grid model that is
// held by reference and must outlive the object. User changes go into the model, which is then
// arranged and refreshed; SetEditsFromGrid carries values the other way with a flag that stops
// them from echoing back. Captions, object names, the value list and the switch in SpinChanged
// share one index order, so a new control has to be added to each at the same place.
QAction* checkableAction(QWidget* Owner, const char* Name, const QString& Caption, bool Checked)
{
    auto* action = new QAction(Caption, Owner);
    action->setObjectName(QString::fromLatin1(Name));
    action->setCheckable(true);
    action->setChecked(Checked);
    Owner->addAction(action);
    return action;
}

}  // namespace

TCardViewCommands::TCardViewCommands(QWidget* Owner, TcgGridModel& Grid, const QString& ShowImageCaption,
                                     const std::array<const char*, 7>& SpinNames)
    : QObject(Owner), FGrid(Grid)
{
    actCardViewShowImage = checkableAction(Owner, "actCardViewShowImage", ShowImageCaption, true);
    // The callback is looked up at each trigger, so the window can assign it after construction.
    connect(actCardViewShowImage, &QAction::triggered, this, [this] {
        if (OnShowImageChanged)
            OnShowImageChanged();
    });
    actCardViewArrangeVertical =
        checkableAction(Owner, "actCardViewArrangeVertical", QStringLiteral("Vertical Scrolling Card View"), false);
    actCardViewArrangeHorizontal =
        checkableAction(Owner, "actCardViewArrangeHorizontal", QStringLiteral("Horizontal Scrolling Card View"), true);
    // The two actions are not grouped, so a click flips only its own check mark; Update sets both
    // again from Orientation. The init capture is there because C++17 lambdas cannot capture a
    // structured binding by name.
    for (auto [action, orientation] : {std::pair{actCardViewArrangeVertical, 0}, {actCardViewArrangeHorizontal, 1}})
        connect(action, &QAction::triggered, this, [this, orientation = orientation] {
            FGrid.Orientation = orientation;
            FGrid.ArrangeCells(true);
            FGrid.Refresh();
            if (OnArranged)
                OnArranged();
        });

    SpacingMenu = new QMenu(QStringLiteral("Card View Spacing and Layout"), Owner);
    SpacingMenu->setObjectName(QStringLiteral("smiCVLayout"));
    static const char* const captions[] = {"Horizontal Card Spacing", "Vertical Card Spacing", "Top Margin",
                                           "Left Margin", "Right Margin", "Bottom Margin", "Card Size"};
    for (size_t i = 0; i < SpinEdits.size(); ++i) {
        auto* row = new QWidget(SpacingMenu);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 2, 8, 2);
        layout->addWidget(new QLabel(QString::fromLatin1(captions[i]), row), 1);
        auto* edit = new QSpinBox(row);
        edit->setObjectName(QString::fromLatin1(SpinNames[i]));
        edit->setRange(0, 1000);
        connect(edit, &QSpinBox::valueChanged, this, [this, which = int(i)](int Value) { SpinChanged(which, Value); });
        layout->addWidget(edit);
        SpinEdits[i] = edit;
        auto* item = new QWidgetAction(SpacingMenu);
        item->setDefaultWidget(row);
        SpacingMenu->addAction(item);
    }
}

void TCardViewCommands::SetEditsFromGrid()
{
    // setValue emits valueChanged synchronously, so SpinChanged runs inside the loop and has to
    // see the flag. It also protects values outside the range: a grid spacing of 1200 shows as
    // 1000, but the model keeps 1200.
    FLoadingLayout = true;
    const int values[] = {FGrid.SpacingH,   FGrid.SpacingV,    FGrid.MarginTop,   FGrid.MarginLeft,
                          FGrid.MarginRight, FGrid.MarginBottom, FGrid.DefCellWidth};
    for (size_t i = 0; i < SpinEdits.size(); ++i)
        SpinEdits[i]->setValue(values[i]);
    FLoadingLayout = false;
}

void TCardViewCommands::SpinChanged(int Which, int Value)
{
    if (FLoadingLayout)
        return;
    switch (Which) {
    case 0: FGrid.SpacingH = Value; break;
    case 1: FGrid.SpacingV = Value; break;
    case 2: FGrid.MarginTop = Value; break;
    case 3: FGrid.MarginLeft = Value; break;
    case 4: FGrid.MarginRight = Value; break;
    case 5: FGrid.MarginBottom = Value; break;
    case 6:
        FGrid.DefCellWidth = Value;
        // Each card has its own Width, so the cards already in the grid are changed along with the
        // default.
        for (auto& card : FGrid.Cells)
            card->Width = Value;
        break;
    default: return;
    }
    FGrid.ArrangeCells(true);
    FGrid.Refresh();
}

void TCardViewCommands::Update(bool CardsShown, bool GridVisible)
{
    actCardViewShowImage->setEnabled(CardsShown);
    actCardViewShowImage->setVisible(CardsShown);
    for (QAction* action : {actCardViewArrangeVertical, actCardViewArrangeHorizontal}) {
        action->setEnabled(GridVisible);
        action->setVisible(GridVisible);
    }
    // setChecked does not emit triggered, so syncing the marks does not arrange the grid again.
    actCardViewArrangeVertical->setChecked(FGrid.Orientation == 0);
    actCardViewArrangeHorizontal->setChecked(FGrid.Orientation == 1);
}
