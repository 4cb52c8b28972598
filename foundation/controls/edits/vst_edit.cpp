// Tree cells edited in place (see vst_edit.h).
#include "foundation/controls/edits/vst_edit.h"

#include "foundation/controls/edits/mf_edits.h"
#include "foundation/controls/edits/num_edit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QToolButton>
#include <QTreeView>

// Lends a window's own edit controls to tree cells, one cell at a time, in place of editors that
// the view would create and delete. The delegate asks OnCreateEditor for a link; PrepareEdit moves
// the control into the tree's viewport, BeginEdit shows it, and either EndEdit or CancelEdit
// finishes it, once. Destroying the link clears it from its TVSTEditor, which hides the control
// and returns it to its remembered parent. That registered link also serves as the lock that keeps
// a second edit from taking a control in use.
const char* const TVSTEditor::SetLinkFailure = "TVSTEditor: Failure in SetLink (must be nil)!";

TVSTEditor::TVSTEditor(QObject* Owner) : QObject(Owner)
{
    // SetLink tests this function before calling it, so it can be replaced, or emptied to suppress
    // the message.
    ShowMessage = [](const QString& Text) { QMessageBox::information(nullptr, QString(), Text); };
}

TVSTEditor::~TVSTEditor() = default;

void TVSTEditor::SetEditor(TMFEdit* Value)
{
    if (FEditor == Value) return;
    FEditor = Value;
    FHomes[vekEdit] = Value ? Value->parentWidget() : nullptr;
}

void TVSTEditor::SetButtonEditor(TMFButtonEdit* Value)
{
    if (FButtonEditor == Value) return;
    FButtonEditor = Value;
    FHomes[vekButton] = Value ? Value->parentWidget() : nullptr;
}

void TVSTEditor::SetComboEditor(TMFComboEdit* Value)
{
    if (FComboEditor == Value) return;
    FComboEditor = Value;
    FHomes[vekCombo] = Value ? Value->parentWidget() : nullptr;
}

void TVSTEditor::SetNumEditor(TMFNumEdit* Value)
{
    if (FNumEditor == Value) return;
    FNumEditor = Value;
    FHomes[vekNum] = Value ? Value->parentWidget() : nullptr;
}

void TVSTEditor::SetDateTimeEditor(TMFDateTimeEdit* Value)
{
    if (FDateTimeEditor == Value) return;
    FDateTimeEditor = Value;
    FHomes[vekDateTime] = Value ? Value->parentWidget() : nullptr;
}

TMFEdit* TVSTEditor::Editor() const { return FEditor; }
TMFButtonEdit* TVSTEditor::ButtonEditor() const { return FButtonEditor; }
TMFComboEdit* TVSTEditor::ComboEditor() const { return FComboEditor; }
TMFNumEdit* TVSTEditor::NumEditor() const { return FNumEditor; }
TMFDateTimeEdit* TVSTEditor::DateTimeEditor() const { return FDateTimeEditor; }

QWidget* TVSTEditor::EditorOfKind(int Kind) const
{
    switch (Kind) {
    case vekEdit: return FEditor;
    case vekButton: return FButtonEditor;
    case vekCombo: return FComboEditor;
    case vekNum: return FNumEditor;
    case vekDateTime: return FDateTimeEditor;
    default: return nullptr;
    }
}

QWidget* TVSTEditor::HomeOfKind(int Kind) const
{
    return Kind >= 0 && Kind < 7 ? FHomes[Kind].data() : nullptr;
}

// Has to run while the editors still sit in their own windows, that is after a link is accepted
// and before PrepareEdit moves one. It refreshes what the setters stored, in case a control has
// been given another parent since.
void TVSTEditor::rememberHomes()
{
    for (const int kind : {vekEdit, vekButton, vekCombo, vekNum, vekDateTime})
        if (QWidget* editor = EditorOfKind(kind))
            FHomes[kind] = editor->parentWidget();
}

void TVSTEditor::GiveBack(int Kind)
{
    QWidget* editor = EditorOfKind(Kind);
    if (!editor) return;
    editor->hide();
    if (editor->parentWidget() != FHomes[Kind])
        editor->setParent(FHomes[Kind]);
    // Repeated after the move so that the editor ends up explicitly hidden under its new parent;
    // otherwise showing that parent could show the editor as well.
    editor->hide();
}

bool TVSTEditor::SetLink(TVSTEditorLink* Link)
{
    // A new link is refused as long as one is registered, even if it is the same one. Past this
    // test at least one of the two is null, so the comparison below only catches clearing a slot
    // that is already empty.
    if (FLink && Link) {
        if (ShowMessage) ShowMessage(QString::fromLatin1(SetLinkFailure));
        return false;
    }
    if (Link == FLink) return true;
    // The old link must still be alive here, as its kind tells which editor to return. That holds
    // when its destructor makes this call, since its members still exist then.
    if (FLink) GiveBack(FLink->Kind());
    FLink = Link;
    if (Link) rememberHomes();
    return true;
}

std::shared_ptr<TVSTEditorLink> TVSTEditor::CreateEditLink(const QString& Text)
{
    auto link = std::make_shared<TVSTEditorLink>(*this, vekEdit);
    // When refused, the new link dies on return, and its destructor leaves the registered one
    // alone. The text is set only after acceptance, so a running edit isn't overwritten, and
    // before PrepareEdit starts watching, so filling the editor doesn't count as a change.
    if (!SetLink(link.get())) return nullptr;
    if (FEditor) FEditor->setText(Text);
    return link;
}

std::shared_ptr<TVSTEditorLink> TVSTEditor::CreateComboEditLink(const QString& Text)
{
    auto link = std::make_shared<TVSTEditorLink>(*this, vekCombo);
    if (!SetLink(link.get())) return nullptr;
    if (FComboEditor) {
        // A text that is not among the items gives -1, which leaves the list without a selection.
        if (!FComboEditor->isEditable())  // a drop-down list
            FComboEditor->setCurrentIndex(FComboEditor->findText(Text, Qt::MatchExactly));
        else
            FComboEditor->setEditText(Text);
    }
    return link;
}

TVSTEditorLink::TVSTEditorLink(TVSTEditor& Owner, int Kind) : FOwner(Owner), FKind(Kind) {}

TVSTEditorLink::~TVSTEditorLink()
{
    // The change handler holds a pointer to this link while the editor outlives it, so the
    // connection must be cut first.
    stopWatching();
    // A link that was refused is not the registered one and must not end the other's edit.
    if (FOwner.Link() == this) FOwner.SetLink(nullptr);
}

void TVSTEditorLink::stopWatching()
{
    QObject::disconnect(FChange);
}

bool TVSTEditorLink::PrepareEdit(QTreeView* Tree, const QModelIndex& Node, int Column)
{
    if (FStopping) return false;
    FTree = Tree;
    FNode = Node;
    FColumn = Column;
    QWidget* editor = FOwner.EditorOfKind(FKind);
    if (!editor || !Tree) return false;
    FEditor = editor;
    editor->hide();
    // As a child of the viewport the editor shares the coordinates that the view uses for its
    // cells, which SetBounds relies on.
    editor->setParent(Tree->viewport());
    editor->hide();
    // The flag records that something changed, not that the result differs: typing a letter and
    // deleting it still counts as modified. Each control type has its own change signal, hence the
    // casts below; the editor is the context object, so the connection also ends with it.
    const auto changed = [this] { FModified = true; };
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        FChange = QObject::connect(combo, &QComboBox::currentTextChanged, combo, changed);
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        FChange = QObject::connect(line, &QLineEdit::textChanged, line, changed);
    else if (auto* picker = qobject_cast<QDateTimeEdit*>(editor))
        FChange = QObject::connect(picker, &QDateTimeEdit::dateTimeChanged, picker, changed);
    return true;
}

bool TVSTEditorLink::BeginEdit()
{
    if (FStopping || !FEditor) return false;
    FEditor->show();
    if (FEditor->focusPolicy() != Qt::NoFocus) FEditor->setFocus(Qt::OtherFocusReason);
    return true;
}

bool TVSTEditorLink::CancelEdit()
{
    if (FStopping) return false;
    // Set before anything else because hiding the editor takes its focus away. The delegate's
    // filter sees that focus loss and would otherwise finish the edit a second time.
    FStopping = true;
    stopWatching();
    if (FEditor) FEditor->hide();
    if (FTree && FTree->focusPolicy() != Qt::NoFocus) FTree->setFocus(Qt::OtherFocusReason);
    return true;
}

bool TVSTEditorLink::EndEdit()
{
    if (FStopping) return false;
    FStopping = true;
    stopWatching();
    // An untouched editor writes nothing, so merely passing through a cell doesn't trigger a
    // change in the model. The value goes to the column being edited, whichever column the node
    // itself refers to.
    if (FModified && FTree && FNode.isValid()) {
        FTree->model()->setData(FNode.sibling(FNode.row(), FColumn), NewText(), Qt::EditRole);
        FModified = false;
    }
    if (FEditor) FEditor->hide();
    if (FTree && FTree->focusPolicy() != Qt::NoFocus) FTree->setFocus(Qt::OtherFocusReason);
    return true;
}

QString TVSTEditorLink::NewText() const
{
    switch (FKind) {
    case vekEdit:
    case vekButton:
        if (auto* edit = qobject_cast<QLineEdit*>(FEditor.data())) return edit->text();
        break;
    case vekCombo:
        if (auto* combo = qobject_cast<QComboBox*>(FEditor.data())) return combo->currentText();
        break;
    case vekNum:
        // The text is formatted from the field's value by its own Values(), so the model gets the
        // normalised form and not the characters as typed.
        if (auto* num = dynamic_cast<TMFCustomNumEdit*>(FEditor.data())) return num->Values().Format(num->GetValue());
        break;
    case vekDateTime:
        if (auto* picker = qobject_cast<QDateTimeEdit*>(FEditor.data())) {
            // The visible sections decide the form: a picker with only date parts gives the
            // locale's short date, one with only time parts its long time.
            const auto sections = picker->displayedSections();
            const bool hasDate = sections & QDateTimeEdit::DateSections_Mask;
            const bool hasTime = sections & QDateTimeEdit::TimeSections_Mask;
            if (hasDate && !hasTime) return QLocale().toString(picker->date(), QLocale::ShortFormat);
            if (hasTime && !hasDate) return QLocale().toString(picker->time(), QLocale::LongFormat);
        }
        break;
    default:
        break;
    }
    return {};
}

// Tells whether the editor has something of its own open or running: a button's click handler, a
// combo's list, a number field's drop-down or a calendar. Focus changes and keys then belong to
// that, and the delegate must not end the edit because of them.
bool TVSTEditorLink::Busy() const
{
    QWidget* editor = FEditor;
    if (!editor) return false;
    if (auto* button = dynamic_cast<TMFCustomButtonEdit*>(editor); button && button->InButtonClick()) return true;
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->view() && combo->view()->isVisible())
        return true;
    if (auto* num = dynamic_cast<TMFCustomNumEdit*>(editor); num && num->DroppedDown()) return true;
    if (auto* picker = qobject_cast<QDateTimeEdit*>(editor);
        picker && picker->calendarPopup() && picker->calendarWidget() && picker->calendarWidget()->isVisible())
        return true;
    return false;
}

QRect TVSTEditorLink::GetBounds() const
{
    return FEditor ? FEditor->geometry() : QRect();
}

void TVSTEditorLink::SetBounds(QRect Rect)
{
    if (FTree) {
        const QHeaderView* header = FTree->header();
        const int left = header->sectionViewportPosition(FColumn);
        // The horizontal extent comes from the header, so the editor fills the whole column even
        // where the view's rectangle leaves out the tree's indentation. QRect's right edge is
        // inclusive: a section at 40 with a size of 100 covers 40 to 139.
        Rect.setLeft(left);
        Rect.setRight(left + header->sectionSize(FColumn) - 1);
    }
    if (FEditor) FEditor->setGeometry(Rect);
}

TVSTEditDelegate::TVSTEditDelegate(QTreeView* Tree) : QStyledItemDelegate(Tree), FTree(Tree) {}

QWidget* TVSTEditDelegate::createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    if (!OnCreateEditor || !FTree) return nullptr;
    std::shared_ptr<TVSTEditorLink> link = OnCreateEditor(index);
    // Returning null tells the view that the cell isn't edited. The link is stored only once it is
    // prepared; a failed one is released here.
    if (!link || !link->PrepareEdit(FTree, index, index.column())) return nullptr;
    FLink = link;
    link->BeginEdit();
    return link->EditorWidget();
}

void TVSTEditDelegate::setEditorData(QWidget*, const QModelIndex&) const
{
    // The window put the cell's text into the editor when it made the link.
}

void TVSTEditDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const
{
    // The view ends the edit (another cell was made current, ...).
    if (FLink) FLink->EndEdit();
}

void TVSTEditDelegate::updateEditorGeometry(QWidget*, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    if (FLink) FLink->SetBounds(option.rect);
}

void TVSTEditDelegate::destroyEditor(QWidget*, const QModelIndex&) const
{
    // The editor is lent, never deleted: it goes back hidden to its home.
    std::shared_ptr<TVSTEditorLink> link = std::move(FLink);
    // Emptied before CancelEdit, whose focus change can lead back into this delegate. The local
    // pointer keeps the link until the end of the function; when it is the last one, the link's
    // destructor sends the editor home.
    FLink.reset();
    if (link) link->CancelEdit();  // nothing after an end or a cancel
}

// Ends an edit from the delegate's side. EndEdit has already written to the model, so only
// closeEditor is emitted, without commitData. NoHint keeps the view from moving on to another
// cell, because eventFilter chooses the next one itself.
void TVSTEditDelegate::finish(QWidget* Editor, bool Store)
{
    if (!FLink || FLink->Stopping()) return;
    const std::shared_ptr<TVSTEditorLink> link = FLink;  // alive while the view lets the editor go
    if (Store)
        link->EndEdit();
    else
        link->CancelEdit();
    emit closeEditor(Editor, QAbstractItemDelegate::NoHint);
}

// Replaces the base class filter and doesn't call it, so Tab gets no special treatment here. True
// is returned only for the key presses used up here; the editor still sees its focus events and
// other keys.
bool TVSTEditDelegate::eventFilter(QObject* watched, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(watched);
    if (!FLink || !editor || editor != FLink->EditorWidget())
        return false;
    if (event->type() == QEvent::FocusOut) {
        const auto* focus = static_cast<QFocusEvent*>(event);
        QWidget* now = QApplication::focusWidget();
        // Not every focus loss means leaving the cell: a popup, a running button handler or a
        // child widget such as a combo's line edit can take the focus while the edit goes on.
        if (FLink->Stopping() || focus->reason() == Qt::PopupFocusReason || FLink->Busy() ||
            (now && editor->isAncestorOf(now)))
            return false;
        finish(editor, true);
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The mask drops the keypad flag, so Enter on the number pad counts as pressed without
    // modifiers.
    const Qt::KeyboardModifiers modifiers =
        key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int k = key->key();
    const bool ours = k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape || k == Qt::Key_Up ||
                      k == Qt::Key_Down;
    if (!ours || modifiers != Qt::NoModifier || FLink->Busy())
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();  // the key comes to the editor, not to a shortcut
        return false;
    }
    // Storing the value runs model and view code that may destroy the tree, so it is held by a
    // guarded pointer and tested again after finish.
    QPointer<QTreeView> tree = FTree;
    if (k == Qt::Key_Escape) {
        finish(editor, false);
        return true;
    }
    const QModelIndex current = tree ? tree->currentIndex() : QModelIndex();
    finish(editor, true);
    if (!tree || !current.isValid())
        return true;
    // Enter and Down both go to the row below. With row 2, column 1 being edited, either stores
    // the cell and opens row 3, column 1.
    const QModelIndex next = k == Qt::Key_Up ? tree->indexAbove(current) : tree->indexBelow(current);
    if (!next.isValid()) {
        // Beyond the first or last visible row the tree is left without a current cell.
        tree->setCurrentIndex(QModelIndex());
        return true;
    }
    const QModelIndex cell = next.sibling(next.row(), current.column());
    tree->setCurrentIndex(cell);
    // This comes back to createEditor for a new link, so finish must have made the view release
    // the old one by now; SetLink refuses a second.
    tree->edit(cell);
    return true;
}
