// Tree cells edited in place with a window's own hidden editors. A window
// places a TVSTEditor beside hidden editors of the in-place edit family
// (mf_edits.h, num_edit.h) and installs a TVSTEditDelegate on its tree view;
// when the view starts editing a cell, the delegate asks the window
// (OnCreateEditor) for a link, which the window gets from
// TVSTEditor::CreateEditLink or CreateComboEditLink. The link lends the
// editor to the view over the cell for the time of the edit, watches its
// keys and focus, writes the result into the cell and gives the editor back:
// the view never deletes it, and after every edit it is hidden again in the
// parent it came from.
#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>

class QTreeView;
class TMFEdit;
class TMFButtonEdit;
class TMFComboEdit;
class TMFNumEdit;
class TMFDateTimeEdit;
class TVSTEditorLink;

// Editor kinds of a link (5 is not used).
enum TVSTEditKind : int { vekEdit = 1, vekButton = 2, vekCombo = 3, vekNum = 4, vekDateTime = 6 };

class TVSTEditor : public QObject {
public:
    explicit TVSTEditor(QObject* Owner = nullptr);
    ~TVSTEditor() override;

    // Each setter keeps the editor and remembers its current parent as its
    // home (none for no editor).
    void SetEditor(TMFEdit* Value);
    void SetButtonEditor(TMFButtonEdit* Value);
    void SetComboEditor(TMFComboEdit* Value);
    void SetNumEditor(TMFNumEdit* Value);
    void SetDateTimeEditor(TMFDateTimeEdit* Value);
    TMFEdit* Editor() const;
    TMFButtonEdit* ButtonEditor() const;
    TMFComboEdit* ComboEditor() const;
    TMFNumEdit* NumEditor() const;
    TMFDateTimeEdit* DateTimeEditor() const;
    // The editor of a kind and its home; nullptr for none (and kind 5).
    QWidget* EditorOfKind(int Kind) const;
    QWidget* HomeOfKind(int Kind) const;

    // A plain-edit link made current; Editor's text := Text. nullptr (and
    // nothing changed) when another link is current (SetLink refuses it).
    std::shared_ptr<TVSTEditorLink> CreateEditLink(const QString& Text);
    // The same for the combo editor: a drop-down list selects the item equal
    // to Text (none when absent), otherwise its text := Text.
    std::shared_ptr<TVSTEditorLink> CreateComboEditLink(const QString& Text);
    // Refused with a message while a link is current and Link is not none.
    // Otherwise the current link's editor goes back home and Link becomes
    // current; the homes of the assigned editors are taken again.
    bool SetLink(TVSTEditorLink* Link);
    TVSTEditorLink* Link() const { return FLink; }

    // Shows the refusal message; a message box unless replaced (tests).
    std::function<void(const QString& Text)> ShowMessage;
    static const char* const SetLinkFailure;

    // Puts the editor of Kind back: hidden, in its home.
    void GiveBack(int Kind);

private:
    void rememberHomes();

    QPointer<TMFEdit> FEditor;
    QPointer<TMFButtonEdit> FButtonEditor;
    QPointer<TMFComboEdit> FComboEditor;
    QPointer<TMFNumEdit> FNumEditor;
    QPointer<TMFDateTimeEdit> FDateTimeEditor;
    QPointer<QWidget> FHomes[7];
    TVSTEditorLink* FLink = nullptr;
};

// One edit of one cell: prepared, begun, then ended or cancelled exactly
// once (later calls answer false).
class TVSTEditorLink {
public:
    TVSTEditorLink(TVSTEditor& Owner, int Kind);
    ~TVSTEditorLink();
    TVSTEditorLink(const TVSTEditorLink&) = delete;
    TVSTEditorLink& operator=(const TVSTEditorLink&) = delete;

    // Takes the owner's editor of the kind (false without one), hides it,
    // puts it into the tree's viewport and watches its changes.
    bool PrepareEdit(QTreeView* Tree, const QModelIndex& Node, int Column);
    // Shows and focuses the editor.
    bool BeginEdit();
    // Hides the editor; the tree takes the focus. The cell keeps its text.
    bool CancelEdit();
    // When the editor's text changed, the new text (NewText) goes into the
    // cell; the editor is hidden; the tree takes the focus.
    bool EndEdit();
    QRect GetBounds() const;
    // Rect with its left and right edges replaced by the column's.
    void SetBounds(QRect Rect);

    // The text a changed editor writes, by kind: the edit's text, the combo's
    // text, the numeric value as shown, the date in the short date form or
    // the time in the long time form.
    QString NewText() const;
    // The editor is busy: its button click runs, or its list, track bar or
    // calendar is dropped down. Its focus and keys then do not end the edit.
    bool Busy() const;
    bool Stopping() const { return FStopping; }
    bool Modified() const { return FModified; }
    int Kind() const { return FKind; }
    QWidget* EditorWidget() const { return FEditor; }
    QTreeView* Tree() const { return FTree; }
    QModelIndex Node() const { return FNode; }

private:
    void stopWatching();

    TVSTEditor& FOwner;
    int FKind;
    QPointer<QWidget> FEditor;
    QPointer<QTreeView> FTree;
    QPersistentModelIndex FNode;
    int FColumn = 0;
    bool FStopping = false;
    bool FModified = false;
    QMetaObject::Connection FChange;
};

// The tree view's delegate: asks OnCreateEditor for a link for each cell the
// view starts editing (none: the cell is not edited), lends the link's
// editor, and applies the focus and key rules: focus leaving the editor ends
// the edit unless it is busy; Enter, Down and Up without modifiers end it and
// go on editing the same column in the next or previous visible row (none
// after the last: no current row); Esc cancels; other keys reach the editor.
class TVSTEditDelegate : public QStyledItemDelegate {
public:
    explicit TVSTEditDelegate(QTreeView* Tree);

    std::function<std::shared_ptr<TVSTEditorLink>(const QModelIndex& Index)> OnCreateEditor;
    TVSTEditorLink* CurrentLink() const { return FLink.get(); }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish(QWidget* Editor, bool Store);

    QPointer<QTreeView> FTree;
    mutable std::shared_ptr<TVSTEditorLink> FLink;
};
