// TvelmComboBox: a combo box made of a TvelmEdit, a small drop-down button at
// its right end and a borderless drop-down window (TvelmComboWindow) holding a
// TvelmListBox. The keys Alt+Down, Page Up/Down, Home, End, Up and Down move
// through the items (OnKeyDown is raised for the six moving keys only);
// releasing any other key selects the item whose text the edit holds.
// The drop-down window is a Qt popup: a click elsewhere closes it.
#pragma once

#include "foundation/controls/edits/velm_edit.h"
#include "foundation/controls/graytheme/skinned_controls.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class TvelmListBox;
class TvelmComboBox;

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

// The drop-down button: the library's push button with a down arrow.
class TvelmComboButton : public TvelmButton {
public:
    explicit TvelmComboButton(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The drop-down window of a combo: a popup in the palette's face colour whose
// list box fills it.
class TvelmComboWindow : public QWidget {
public:
    explicit TvelmComboWindow(TvelmComboBox* Combo);
    TvelmComboBox* Combo() const { return FCombo; }

protected:
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TvelmComboBox;
    TvelmComboBox* FCombo;
};

class TvelmComboBox : public TvelmEdit {
public:
    explicit TvelmComboBox(QWidget* parent = nullptr);
    ~TvelmComboBox() override;

    TvelmButton* ComboButton() const { return FComboButton; }
    TvelmComboWindow* DropWindow() const { return FDropWindow; }
    TvelmListBox* ListBox() const { return FListBox; }

    // The list's items. Every read enables the button exactly when there are some.
    QStringList Items();
    void SetItems(const QStringList& Strings);
    void AddItem(const QString& Item);
    int ItemCount() const;

    // Stored only; no behaviour.
    bool AutoComplete = false;

    void SetStyle(TComboBoxStyle Value);
    TComboBoxStyle Style() const { return FStyle; }
    void SetDropDownCount(int N) { FDropDownCount = N; }
    int DropDownCount() const { return FDropDownCount; }
    void SetItemHeight(int H);
    int ItemHeight() const { return FItemHeight; }
    void SetSorted(bool Value);
    bool Sorted() const;

    int ItemIndex() const { return FItemIndex; }
    // Clamps Value to -1 .. Count - 1 (below -1 gives 0); on a change the
    // edit shows the item and, with csDropDownList, OnChange runs.
    virtual void SetItemIndex(int Value);

    // The selected item's text with csDropDownList, else the edit's text.
    QString Text() const;
    void SetText(const QString& Value) { setText(Value); }

    // Opens the list below the combo (above it near the bottom of the screens).
    virtual void DropDown();
    // Shows the drop-down window when the list is hidden.
    virtual void ShowList();
    // Closes an open list and gives the focus back to the combo.
    virtual void CloseUp();
    // The list's click: OnListBoxClick, then its item is chosen and the list closes.
    virtual void ListBoxClick();

    // The smallest height for the combo's font.
    int MinimumComboHeight() const;

    std::function<void()> OnDropDown, OnCloseUp, OnListBoxClick;
    // Raised for a selection change of a csDropDownList combo.
    std::function<void()> OnChange;
    // Raised after the six moving keys only.
    std::function<void(int Key, Qt::KeyboardModifiers Shift)> OnKeyDown;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TvelmComboWindow;
    void placeButton();
    void listHidden();
    void chooseAndClose(int Index);
    void updateCursor();

    TvelmComboButton* FComboButton;
    TvelmComboWindow* FDropWindow;
    TvelmListBox* FListBox;
    QWidget* FListViewport;  // the list box's viewport, watched for clicks
    TComboBoxStyle FStyle = csDropDown;
    int FDropDownCount = 8;
    int FItemHeight = 13;
    int FItemIndex = -1;
    bool FClosing = false;
};
