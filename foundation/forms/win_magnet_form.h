// TWinMagnetForm: the base of almost every window and dialog. At creation it
// takes the palette's face and text colours and the interface font, so windows
// look alike and follow the theme without code of their own. Later theme
// changes reach an existing window through ApplyFormColors.
//
// It also gives every dialog the keys and the placement of a desktop dialog:
// - The Save (or OK) button is the default one: the one its form names
//   through SetSaveButton, else the one push button captioned "Save" (or,
//   without one, "OK"). Every other push button loses autoDefault, so a
//   helper button never takes Enter from a line edit; Enter on a focused
//   button still presses that button. The Save button's row of buttons is
//   last in the Tab chain.
// - Escape in a dialog with a Save button closes it at once when nothing was
//   typed, and asks "Save changes?" (Save / Discard / Cancel) otherwise.
//   What "typed" means is HasUnsavedInput: the editor's own changed mark
//   where the form has one, else any change the user made in its fields
//   since the window was shown.
// - A window made without a parent, and not placed by its own code (a stored
//   placement), opens centred over the window it was opened from.
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>

class QPushButton;

class TWinMagnetForm : public QDialog {
public:
    explicit TWinMagnetForm(QWidget* Owner = nullptr, Qt::WindowFlags flags = Qt::Window);

    // Names the button Enter presses and Escape's "Save" answer clicks; it
    // makes the window an add/edit dialog (Escape asks before typed input is
    // dropped) unless AsksOnEscape is false: a form whose own cancel command
    // asks its Part's question. Null: found again by caption at the next show.
    void SetSaveButton(QPushButton* Button, bool AsksOnEscape = true);
    // The default button as the last show settled it (null: none).
    QPushButton* SaveButton() const;

    // Whether something was typed that a close would drop: a TUnsavedEditor
    // answers with its own mark, other forms with the changes seen in their
    // fields since the window was shown. Editors with a changed mark of
    // their own override it.
    virtual bool HasUnsavedInput() const;

    // Places the window as the base does at its first show (see above).
    void setVisible(bool Visible) override;

protected:
    // Forgets the unsaved input after Escape's "Discard", so the close that
    // follows asks nothing more. Editors with their own mark clear it.
    virtual void DiscardUnsavedInput();
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void settleDefaultButton();
    void watchInput();

    QPointer<QWidget> FSaveButton;  // a QPushButton
    bool FSaveButtonNamed = false;  // set by SetSaveButton, not found by caption
    bool FAsksOnEscape = false;
    bool FWatching = false;
    bool FTyped = false;
    bool FButtonsLast = false;
};

// What Escape asks before an add/edit dialog drops typed input: the answer
// slot, 6 Save, 7 Discard, 2 Cancel. The common message dialog installs the
// question; without one, nothing typed is dropped (the answer is Cancel).
using TSaveChangesQuestion = std::function<int(QWidget& Window)>;
void SetSaveChangesQuestion(TSaveChangesQuestion Question);
int AskSaveChanges(QWidget& Window);
