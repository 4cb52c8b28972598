// TWinMagnetForm: applies the theme at creation and gives every dialog its
// default button, Escape and placement (see the header). A QDialog base lets
// every form be shown modally with a result or modelessly.
#include "foundation/forms/win_magnet_form.h"

#include "foundation/controls/palette.h"
#include "foundation/forms/dialog_keys.h"
#include "foundation/forms/editor_placement.h"
#include "foundation/forms/unsaved_editor.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>

namespace {

TSaveChangesQuestion& questionSlot()
{
    static TSaveChangesQuestion question;
    return question;
}

QString plainCaption(const QAbstractButton& Button)
{
    QString caption = Button.text();
    caption.remove(QLatin1Char('&'));
    return caption.trimmed();
}

// The window's own push buttons (those of windows made on it left out).
QList<QPushButton*> ownButtons(QWidget& Window)
{
    QList<QPushButton*> buttons;
    for (QPushButton* button : Window.findChildren<QPushButton*>())
        if (button->window() == &Window)
            buttons << button;
    return buttons;
}

QPushButton* buttonCaptioned(const QList<QPushButton*>& Buttons, const QString& Caption)
{
    QPushButton* found = nullptr;
    for (QPushButton* button : Buttons) {
        if (plainCaption(*button).compare(Caption, Qt::CaseInsensitive) != 0)
            continue;
        if (found)
            return nullptr;  // two of them: neither is plainly the one
        found = button;
    }
    return found;
}

// The layout of Root (or below it) that holds Widget directly.
QLayout* layoutHolding(QLayout* Root, QWidget* Widget)
{
    if (!Root)
        return nullptr;
    if (Root->indexOf(Widget) >= 0)
        return Root;
    for (int i = 0; i < Root->count(); ++i)
        if (QLayout* found = layoutHolding(Root->itemAt(i)->layout(), Widget))
            return found;
    return nullptr;
}

// The push buttons of the Save button's row, in their order, go to the end
// of the Tab chain: a user tabs through the fields before the buttons.
void moveButtonRowLast(QWidget& Window, QPushButton& Save)
{
    QWidget* holder = Save.parentWidget();
    QLayout* row = holder ? layoutHolding(holder->layout(), &Save) : nullptr;
    if (!row)
        return;
    QWidget* last = Window.previousInFocusChain();
    for (int i = 0; i < row->count(); ++i) {
        auto* button = qobject_cast<QPushButton*>(row->itemAt(i)->widget());
        if (!button || button == last)
            continue;
        QWidget::setTabOrder(last, button);
        last = button;
    }
}

} // namespace

void SetSaveChangesQuestion(TSaveChangesQuestion Question) { questionSlot() = std::move(Question); }

int AskSaveChanges(QWidget& Window)
{
    constexpr int cancelSlot = 2;
    return questionSlot() ? questionSlot()(Window) : cancelSlot;
}

TWinMagnetForm::TWinMagnetForm(QWidget* Owner, Qt::WindowFlags flags) : QDialog(Owner, flags)
{
    ApplyFormColors(this);
    InstallDialogKeys();
}

void TWinMagnetForm::SetSaveButton(QPushButton* Button, bool AsksOnEscape)
{
    FSaveButton = Button;
    FSaveButtonNamed = Button != nullptr;
    FAsksOnEscape = Button != nullptr && AsksOnEscape;
    if (isVisible())
        settleDefaultButton();
}

QPushButton* TWinMagnetForm::SaveButton() const { return static_cast<QPushButton*>(FSaveButton.data()); }

bool TWinMagnetForm::HasUnsavedInput() const
{
    if (const auto* editor = dynamic_cast<const TUnsavedEditor*>(this))
        return editor->HasUnsavedChanges();
    return FTyped;
}

void TWinMagnetForm::DiscardUnsavedInput() { FTyped = false; }

void TWinMagnetForm::setVisible(bool Visible)
{
    if (Visible && !isVisible()) {
        settleDefaultButton();
        if (!FWatching)
            watchInput();
        FTyped = false;
        if (isWindow() && !parentWidget())
            CentreOverOpener(*this);
    }
    QDialog::setVisible(Visible);
}

void TWinMagnetForm::settleDefaultButton()
{
    const QList<QPushButton*> buttons = ownButtons(*this);
    if (!FSaveButtonNamed) {
        FSaveButton = buttonCaptioned(buttons, QStringLiteral("Save"));
        FAsksOnEscape = FSaveButton != nullptr;
        if (!FSaveButton)
            FSaveButton = buttonCaptioned(buttons, QStringLiteral("OK"));
    }
    QPushButton* save = SaveButton();
    if (!save)
        return;  // a dialog of other buttons keeps its own default
    for (QPushButton* button : buttons)
        if (button != save)
            button->setAutoDefault(false);
    save->setAutoDefault(true);
    save->setDefault(true);
    if (!FButtonsLast) {
        FButtonsLast = true;
        moveButtonRowLast(*this, *save);
    }
}

void TWinMagnetForm::watchInput()
{
    FWatching = true;
    const auto typed = [this] {
        if (isVisible())
            FTyped = true;
    };
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        connect(edit, &QLineEdit::textEdited, this, typed);
    for (QPlainTextEdit* memo : findChildren<QPlainTextEdit*>())
        connect(memo, &QPlainTextEdit::textChanged, this, typed);
    for (QTextEdit* memo : findChildren<QTextEdit*>())
        connect(memo, &QTextEdit::textChanged, this, typed);
    for (QComboBox* combo : findChildren<QComboBox*>())
        connect(combo, &QComboBox::activated, this, typed);
    for (QAbstractButton* box : findChildren<QAbstractButton*>())
        if (box->isCheckable())
            connect(box, &QAbstractButton::clicked, this, typed);
    for (QDateTimeEdit* date : findChildren<QDateTimeEdit*>())
        connect(date, &QDateTimeEdit::dateTimeChanged, this, typed);
    for (QSpinBox* spin : findChildren<QSpinBox*>())
        connect(spin, &QSpinBox::valueChanged, this, typed);
}

void TWinMagnetForm::keyPressEvent(QKeyEvent* Event)
{
    const bool plain = Event->modifiers() == Qt::NoModifier ||
                       (Event->modifiers() == Qt::KeypadModifier && Event->key() == Qt::Key_Enter);
    if (plain && (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter)) {
        // A focused helper button takes Enter itself, as it did when every
        // button was an automatic default.
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        if (FSaveButton && focused && focused != SaveButton() && focused->isEnabled()) {
            focused->click();
            return;
        }
    }
    if (plain && Event->key() == Qt::Key_Escape && FSaveButton && FAsksOnEscape) {
        if (HasUnsavedInput()) {
            constexpr int saveSlot = 6, discardSlot = 7;
            const int answer = AskSaveChanges(*this);
            if (answer == saveSlot) {
                if (SaveButton()->isEnabled())
                    SaveButton()->click();
                return;
            }
            if (answer != discardSlot)
                return;
            DiscardUnsavedInput();
        }
        // Through the close handling, which a form's own close question
        // and its saved placement hang on.
        close();
        return;
    }
    QDialog::keyPressEvent(Event);
}
