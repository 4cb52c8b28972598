// TTransEditorFrame: the frame the finance section's transaction editors
// share (the sales and purchase editor, finance_trans_editor_form.h, and
// the bank and general editors that build on it). It is a top-level window
// with a taskbar button of its own, made by the data module's add and edit
// commands (app/sections/item_editor.h) and freed when it closes; several
// may be open at once.
//
// The frame holds the editor fields (TransactionId, Updating, the link
// request, the changed mark), the header controls every member has (the
// reference with its generator, the ledger folder, the flag menu, the
// colour button and the contact button with its commands), the buttons, the
// optional line grid with its adding and deleting of lines and its deferred
// cell menus, the first validation steps, the common frame of a save
// (connection, folder question, the member's rows, full-text marks, the
// link of a new transaction, the finance window's reload), the close
// question and the window placement. A member gives its look
// (TTransEditorMember), its own header controls, its grid model and its
// rows through the virtual hooks below. Every change the user makes marks
// the editor changed, so closing it asks first. Main thread only.
#pragma once

#include "app/sections/item_editor.h"
#include "foundation/forms/unsaved_editor.h"
#include "foundation/forms/win_magnet_form.h"
#include "sections/finance/transactions/trans_editor_rules.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QModelIndex>
#include <QPoint>
#include <QString>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <functional>

class QAction;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class TChooseFolderForm;
class TColorChoiceButton;
class TTransLineGrid;

// A text as a menu item shows it: every "&" doubled.
QString MenuItemText(QString Text);
// Picture Index of the data module's small image list; none without it.
QIcon SmallListIcon(int Index);
// The icon of the grid cells whose click opens a menu or a chooser.
inline constexpr int kGridCellIcon = 199;
// The icon of the "Manage ..." items of the type and category menus.
inline constexpr int kManageListIcon = 138;

// What differs between the members of the frame.
struct TTransEditorMember {
    QString Caption;                 // the window's first caption
    QString SettingsSection;         // of the placement and column widths
    QString HelpTopic;
    int NewFolderType = 1730;        // given to the folder chooser
    QString ContactCaption;          // the contact button with no contact
    QString ClearedContactCaption;   // after "Clear Contact"
    QString ContactChooserLabel;     // the record chooser's heading
    bool HasGrid = false;
};

class TTransEditorFrame : public TWinMagnetForm, public TItemEditor, public TUnsavedEditor {
public:
    TTransEditorFrame(const TTransEditorMember& Member, QWidget* Owner = nullptr);
    ~TTransEditorFrame() override;

    // ---- The editor fields.
    int TransactionId = -1;  // -1 for a new transaction
    bool Updating = false;   // change handlers do nothing while set
    bool LinkOnSave = false;
    int LinkFromType = 0, LinkFromId = 0, LinkToType = 0;

    // ---- TItemEditor.
    int RecordId() const override { return TransactionId; }
    void SetRecordId(int Id) override { TransactionId = Id; }
    void InitNewItem() override { InitNewTransaction(); }
    void LoadItem() override;
    // Its transaction in the database it was prepared or loaded in only.
    bool HoldsRecord(int Id) const override;
    void SetLinkRequest(const TItemLinkRequest& Request) override;
    bool Modified() const override { return FModified; }
    // Escape's question (TWinMagnetForm) asks on the editor's own mark.
    bool HasUnsavedInput() const override { return Modified(); }
    void SetModified(bool Value) override { FModified = Value; }
    bool HasUnsavedChanges() const override { return Modified(); }

    // ---- The operations.
    // The member's loading of TransactionId; a row that is gone closes the
    // window unasked.
    virtual void LoadTransaction() = 0;
    // A new transaction: the data module's last finance folder, no contact,
    // a free reference of now; not changed. Members add their own steps.
    virtual void InitNewTransaction();
    // "&Save": the validation, then SaveTransaction; the window closes when
    // the rows were written. False (the window open, nothing lost) when the
    // save was refused, failed or stopped at the folder question.
    bool SaveButtonClick();
    // The common frame around the member's rows (WriteRows); True when
    // they were written.
    bool SaveTransaction();
    void LoadWindowPlacement();
    void SaveWindowPlacement();

    // ---- The frame's commands, as the user gives them.
    void GenerateReference();
    void ChooseFolderClick();
    void ChooseFlag(int FlagId);
    void EditFlagMarkers();
    void ChooseContactClick();
    // The chooser's answer: contact ContactId (its row must exist).
    bool SetChosenContact(int ContactId);
    void EditContact();
    void LocateContact();
    void ClearContact();
    void AddNewLine();
    void DeleteLine();

    int FolderId() const { return FFolderId; }
    int FlagId() const { return FFlagId; }
    int ContactId() const { return FContactId; }
    const TTransEditorMember& Member() const { return FMember; }

    // ---- Controls, by their form names.
    QWidget* PanelHeader = nullptr;
    QGridLayout* HeaderGrid = nullptr;  // members add their controls here
    QVBoxLayout* BodyLayout = nullptr;  // the grid and the member's panels
    QLineEdit* edTransactionRef = nullptr;
    QToolButton* btnGenerateRef = nullptr;
    QToolButton* eb_ItemFolder = nullptr;
    QToolButton* TBXSubmenuItem31 = nullptr;  // the flag menu
    QMenu* FlagMenu = nullptr;
    QToolButton* btnEditFlagMarkers = nullptr;
    TColorChoiceButton* edBackColor = nullptr;
    QToolButton* cbContact = nullptr;
    QMenu* ContactMenu = nullptr;
    QAction *actEditContact = nullptr, *actLocateContact = nullptr, *actClearContact = nullptr;
    QAction *actAddNewLine = nullptr, *actDeleteLine = nullptr;
    QToolButton *btnAddNewLine = nullptr, *btnDeleteLine = nullptr;
    TTransLineGrid* vstTrans = nullptr;  // null without a grid
    QPushButton *btnHelp = nullptr, *btnSave = nullptr, *btnCancel = nullptr;

    // ---- What tests and the driver answer instead of the user.
    // Runs a drop-down or grid menu at a screen position and answers the
    // chosen item (null: none); empty: the menu's own exec.
    static void SetMenuRunner(std::function<QAction*(QMenu& Menu, const QPoint& At)> Runner);
    static QAction* RunMenu(QMenu& Menu, const QPoint& At);
    // The messages the grid's clicks post: the line type menu, the tax rate
    // (or category) menu, the category menu and the line's chooser.
    enum TGridMessage : int { gmTypeMenu = 203, gmRateMenu = 200, gmCategoryMenu = 204, gmLineChooser = 138 };
    // Whether a grid message is posted and not handled yet (shared by every
    // editor: one click's menu at a time).
    static bool GridMessagePending();
    // A mouse-up on the grid's cell at Position of the viewport, as the
    // grid's mouse handler gets it.
    void GridMouseUp(const QPoint& Position, Qt::MouseButton Button);

protected:
    void DiscardUnsavedInput() override { SetModified(false); }
    // Whether the database open now is the one the transaction came from.
    bool FromOpenDatabase() const;

    // ---- The member's hooks.
    // Every line of the grid, deleted ones included.
    virtual int LineCount() const { return 0; }
    virtual bool LineDeleted(int) const { return false; }
    virtual int LineStoredId(int) const { return 0; }
    virtual bool LineHasContentAt(int) const { return false; }
    // Appends a line with the member's defaults.
    virtual void AppendLine() {}
    // Marks the line deleted (the grid hides it).
    virtual void MarkLineDeleted(int) {}
    // After a line was deleted (the sales editor's totals).
    virtual void LinesDeleted() {}
    // What a left click on Cell opens: a TGridMessage, 0 for editing the
    // cell (when it takes editing) and -1 for nothing.
    virtual int CellClickMessage(const QModelIndex&, bool) const { return -1; }
    virtual void HandleGridMessage(int, const QModelIndex&) {}
    // The member's rows, written after the folder question (the data
    // module is there and connected).
    virtual TSaveResult WriteRows() = 0;
    // A save went through: the member takes the rows' ids.
    virtual void RowsSaved(const TSaveResult&) {}
    // A contact was chosen (its row exists).
    virtual void ContactChosen(int) {}
    // The contact button shows Caption now (the bank editor's drop-down
    // shows the same).
    virtual void ContactCaptionShown(const QString&) {}

    // The finance types or categories as a menu, built afresh: "Manage
    // Finance Types" (or "... Categories", which runs the list editor and
    // then AfterManage), a separator, one colour item per row in position
    // order with DefaultId as the default item, a separator, "Cancel". An
    // item calls Choose with its id and its name ("&" doubled).
    enum class TFinanceList { Types, Categories };
    void FillFinanceListMenu(QMenu& Menu, TFinanceList List, int DefaultId,
                             const std::function<void(int Id, const QString& Name)>& Choose,
                             const std::function<void()>& AfterManage = {});
    // The record chooser owned by the editor, locked to Section (600
    // contacts, 1500 resources) with Heading: the id of the record of Kind
    // (602, 1502) the user chose, else -1 (also without the Folders table).
    int ChooseRecord(int Section, int Kind, const QString& Heading);
    // Grid members: the focused line when it is not deleted (else -1) and
    // the focused column; a line's cells shown again.
    int FocusedLine() const;
    int FocusedColumn() const;
    void LineChanged(int Row);
    // A grid menu named Name, filled by Fill and dropped at the mouse; the
    // item chosen is triggered.
    void RunGridMenu(const QString& Name, const std::function<void(QMenu&)>& Fill);
    // The contact button's captions with no contact and after "Clear
    // Contact" (the purchase look names the supplier).
    void SetContactCaptions(const QString& Caption, const QString& Cleared);
    // The folder of Id (its name as the caption; 0 none).
    void ShowFolder(int Id);
    void ShowFlag(int Id);
    // The contact of Id: its FileAs when the row exists, else the member's
    // caption (0 none).
    void ShowContact(int Id);
    bool ContactRowExists(int Id) const;
    // The contact commands enabled as a contact is chosen and the rights say.
    void UpdateContactActions();
    // Marks the editor changed unless it is updating.
    void Changed();
    // The frame's first validation steps; False after the message.
    bool ValidateFrame();
    // Closes the window once control returns to the event loop.
    void CloseLater();

    bool event(QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void reject() override;
    bool FormCloseQuery();

private:
    void buildHeader();
    void buildGrid();
    void buildButtons();
    void fillFlagMenu();
    QString freeReferenceOfNow() const;

    TTransEditorMember FMember;
    int FFolderId = 0;
    int FFlagId = 0;
    int FContactId = 0;
    bool FModified = false;
    bool FPosted = false;  // this editor's grid message is pending
    // Tdm::OpenDatabaseIdentity when the transaction was prepared or loaded.
    QString FDatabaseIdentity;
};

// The lines of a grid member as its grid shows them. A member says how
// many lines there are, what each cell shows and how its columns behave;
// an edit in place that changes a cell's text goes to OnEdited.
class TTransLinesModel : public QAbstractTableModel {
public:
    TTransLinesModel(int ColumnCount, QObject* Parent);

    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;

    // The row's cells shown again.
    void RowChanged(int Row);
    // The text a cell shows.
    virtual QString CellText(int Row, int Column) const = 0;

    // An edit ended with Text in (Row, Column).
    std::function<void(int Row, int Column, const QString& Text)> OnEdited;

protected:
    virtual int LineCount() const = 0;
    virtual QString ColumnTitle(int Column) const = 0;
    virtual bool ColumnTakesEdits(int Column) const = 0;
    // The cells that carry the menu icon, the read-only shaded ones and
    // the right-aligned amounts.
    virtual bool ColumnHasIcon(int) const { return false; }
    virtual bool ColumnShaded(int) const { return false; }
    virtual bool ColumnRightAligned(int) const { return false; }
    // The model's lines replaced (Replace runs inside a reset), or one
    // appended at the end (Append runs inside the insertion).
    void ResetLines(const std::function<void()>& Replace);
    void AppendLineWith(const std::function<void()>& Append);

private:
    int FColumnCount;
};

// The in-place editor of a grid cell, holding no more characters than
// MaxLength gives for the cell's column.
class TLineCellDelegate : public QStyledItemDelegate {
public:
    TLineCellDelegate(std::function<int(int Column)> MaxLength, QObject* Parent);
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

private:
    std::function<int(int Column)> FMaxLength;
};

// The line grid of a frame ("vstTrans"): a one-level list with a header,
// grid lines and rows of 22 pixels whose columns can be resized and moved.
// A mouse-up first ends an edit in progress, then hands the click to the
// frame; F2 edits the focused cell of a column that takes editing.
class TTransLineGrid : public QTreeView {
public:
    explicit TTransLineGrid(TTransEditorFrame* Frame);
    // Ends an in-place edit in progress, keeping what was typed.
    void EndEdit();
    bool Editing() const;

protected:
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void drawRow(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

private:
    TTransEditorFrame* FFrame;
};
