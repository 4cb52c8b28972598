// TFlagMarkersChooserForm: the modal "Choose Flag Markers" dialog of the
// calendar's task overlay. It lists the flag markers (FlagMarkers, by
// Position) with a check box each, ticked for the markers the calendar's
// task overlay shows now (the data module's CalendarTaskFlags); "&OK"
// writes the ticked ids back, ended by -1, and turns the flag filter on
// when at least one is ticked. A name may be edited in the list: it stays in
// the row only and marks the dialog changed, so that closing it otherwise
// asks first. The rules live in TFlagChoiceList, tested without a screen.
#pragma once

#include "foundation/forms/win_magnet_form.h"

#include <QString>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TvelmPanel;

// One row of the chooser: a flag marker and its check box.
struct TFlagChoiceItem {
    int Id = 0;
    QString Name;
    int ImageIndex = -1;
    bool ShowOnHomePage = false;
    bool Checked = false;
};

class TFlagChoiceList {
public:
    // The rows in order, each ticked when Chosen (ids ended by -1, the
    // overlay's list) holds its id before the end marker; unchanged.
    void Fill(std::vector<TFlagChoiceItem> Rows, const std::vector<int>& Chosen);
    const std::vector<TFlagChoiceItem>& Items() const { return FItems; }
    void SetChecked(int Index, bool Checked);
    // A name typed into a row: kept in the row only; marks the list changed.
    void Rename(int Index, const QString& Name);
    bool Changed() const { return FChanged; }
    void SetChanged(bool Value) { FChanged = Value; }
    // The ticked ids in list order followed by -1; the list's room grows by
    // 100 whenever it is full.
    std::vector<int> ChosenIds() const;
    // At least one row ticked.
    bool FilterOn() const;

private:
    std::vector<TFlagChoiceItem> FItems;
    bool FChanged = false;
};

class TFlagMarkersChooserForm : public TWinMagnetForm {
public:
    explicit TFlagMarkersChooserForm(QWidget* Owner = nullptr);

    // Fills the list from the data module's FlagMarkers and the overlay's
    // chosen ids (FormCreate's step); the engine's errors reach the caller.
    void LoadFlags();
    TFlagChoiceList& Choices() { return FList; }
    // "&OK": the chosen ids and the filter into the data module's state,
    // then the dialog closes with OK. Nothing while FlagMarkers is closed.
    void TeButton1Click();
    void ButtonHelpClick();
    // "&Cancel" and the close box: asks while changed (FormCloseQuery).
    void reject() override;
    bool FormCloseQuery();

    // Shows the dialog modally, or hands it to the presenter tests and the
    // driver set (which press its buttons); True when it ended with OK.
    bool Run();
    static std::function<void(TFlagMarkersChooserForm&)> Presenter;

    TvelmPanel* HdrHlpPanel;
    QLabel* HdrHlpTitle;
    QLabel* HdrHlpText;
    QTreeWidget* vstFlags;
    QPushButton *ButtonHelp, *TeButton1, *TeButton2;

private:
    void rebuildRows();
    void itemChanged(QTreeWidgetItem* Item);

    TFlagChoiceList FList;
    bool FRebuilding = false;
};
