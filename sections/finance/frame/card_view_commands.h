// The card-view commands of the section windows that show cards: "Show
// ... in Card View" (checked, reloads the list), the two arrangements
// ("Vertical Scrolling Card View" 0, "Horizontal Scrolling Card View" 1)
// and the seven spin controls of "Card View Spacing and Layout"
// (horizontal and vertical spacing, top, left, right and bottom margin,
// card size; 0 .. 1000). A spin change sets that grid value (the card size
// also every card's width), arranges the cards and repaints; while the
// controls are set from the settings (SetEditsFromGrid) nothing is
// written back and nothing is rearranged. The window owns the object and
// puts the actions and the menu where its menus want them.
#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <functional>

class QAction;
class QMenu;
class QSpinBox;
class QWidget;
class TcgGridModel;

class TCardViewCommands : public QObject {
public:
    // SpinNames: the spin controls' object names in the order above.
    TCardViewCommands(QWidget* Owner, TcgGridModel& Grid, const QString& ShowImageCaption,
                      const std::array<const char*, 7>& SpinNames);

    QAction* actCardViewShowImage = nullptr;
    QAction* actCardViewArrangeVertical = nullptr;
    QAction* actCardViewArrangeHorizontal = nullptr;
    std::array<QSpinBox*, 7> SpinEdits{};
    // "Card View Spacing and Layout" (smiCVLayout).
    QMenu* SpacingMenu = nullptr;
    // Run after "Show ... in Card View" was switched (the list reloads).
    std::function<void()> OnShowImageChanged;
    // Run after an arrangement was chosen (the window's update rules).
    std::function<void()> OnArranged;

    // The spin controls take the grid's values; their change handling is
    // off meanwhile.
    void SetEditsFromGrid();
    bool LoadingLayout() const { return FLoadingLayout; }
    // What a change of control Which (order above) to Value does.
    void SpinChanged(int Which, int Value);
    // The update rule: the thumbnail command only in card view, the
    // arrangements while the grid is shown (the current one checked).
    void Update(bool CardsShown, bool GridVisible);

private:
    TcgGridModel& FGrid;
    bool FLoadingLayout = false;
};
