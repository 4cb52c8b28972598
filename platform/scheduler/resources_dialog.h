// TResourcesDialog: shows the store's resources in their order, each with a
// tick for its visibility, and moves the selected one up or down. Nothing
// reaches the store until Apply (the "OK" button runs it); "Cancel" leaves
// it as it was.
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;
class TSchedulerResources;

class TResourcesDialog : public QDialog {
public:
    explicit TResourcesDialog(TSchedulerResources& Resources, QWidget* Parent = nullptr);

    QListWidget* lbResources = nullptr;
    QPushButton* btnUp = nullptr;
    QPushButton* btnDown = nullptr;

    // The row of a resource by its ID, -1 when none.
    int RowOf(const QString& ResourceID) const;
    void SetShown(int Row, bool Shown);
    // Moves a row by Delta places (clamped); the moved row stays selected.
    void MoveRow(int Row, int Delta);
    // Writes the order and the ticks into the store.
    void Apply();

private:
    TSchedulerResources& FResources;
};
