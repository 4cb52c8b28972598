// The vault item editor (see vault_item_form.h).
#include "sections/vault/passwords/vault_item_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/flag_marker_menu.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/tabset/tabset.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/forms/editor_placement.h"
#include "foundation/launch/help_launcher.h"
#include "foundation/utils/text_utils.h"
#include "platform/colorchoice/color_choice_button.h"
#include "foundation/folders/folders.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/tasks/editor/task_date_box.h"
#include "sections/vault/passwords/passwords_form.h"
#include "sections/vault/passwords/vault_item_pages.h"
#include "sections/vault/passwords/vault_item_types.h"
#include "sections/vault/passwords/vault_list_model.h"
#include "sections/vault/passwords/vault_secrets.h"
#include "sections/finance/frame/item_editor_shared.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <stdexcept>

namespace {

// Edits one Vault row: header fields, a page of boxes chosen by item type, and the notes editor.
// The pages are built once, and FPages keeps their controls so that loading, saving, stars and
// link buttons walk the same lists. LoadItem fills the boxes under FLoading, so only later changes
// reach FTouched and FModified. SaveItem passes the texts with the touched and unreadable columns
// to VaultPageWrites, enciphers the secrets and only then edits the row. An ItemId below 0 means a
// new item; it must be set before LoadItem. FDatabaseIdentity ties the form to one database, since
// ids mean nothing in another.
const QString kSettingsSection = QStringLiteral("VaultItemDetails");
const QString kCommentsLayout = QStringLiteral("VaultItemComments");

// The editors made by the factory at the end of the file. They delete themselves on closing, which
// turns their QPointer null, so readers must skip null entries.
QList<QPointer<TVaultItemForm>>& madeEditors()
{
    static QList<QPointer<TVaultItemForm>> editors;
    return editors;
}

bool vaultTableOpen() { return dm && dm->Vault && dm->Vault->GetActive(); }

// An index outside the image list, such as -1, gives an empty icon, and so does a missing list.
QIcon smallIcon(int Index)
{
    if (!dm || !dm->ImageListSmall || Index < 0 || Index >= dm->ImageListSmall->Count())
        return {};
    return dm->ImageListSmall->Icon(Index);
}

// Memos keep line breaks as CR LF in the table, as the card's text expects.
QString storedMemo(QString Text) { return Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n")); }
// The reverse for the box: "a\r\nb" is shown as "a\nb", and storedMemo turns it back. storedMemo
// folds CR LF to LF first, so a text that already has CR LF does not end up with a doubled CR.
QString shownMemo(QString Text) { return Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

}  // namespace

// Leaves an empty item of the General type, which InitNew or LoadItem then fills. The show and
// refresh calls at the end need the header, PageStack and FPages, so they must stay after the
// building steps.
TVaultItemForm::TVaultItemForm(QWidget* Owner) : TWinMagnetForm(Owner, Qt::Window)
{
    setObjectName(QStringLiteral("VaultItemForm"));
    FDatabaseIdentity = dm ? dm->OpenDatabaseIdentity() : QString();
    // Closing deletes the form through the event loop: the method that called close() can still
    // finish, but a pointer kept elsewhere needs a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Add/Edit Vault Item"));
    setMinimumSize(585, 503);
    resize(640, 540);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setSpacing(0);
    buildHeader();
    layout->addWidget(PanelHeader);

    PanelRecordTabs = new QWidget(this);
    PanelRecordTabs->setObjectName(QStringLiteral("PanelRecordTabs"));
    // Without this the panel would not paint the window colour that showEvent puts in its palette.
    PanelRecordTabs->setAutoFillBackground(true);
    PanelRecordTabs->setFixedHeight(26);
    auto* tabsLayout = new QHBoxLayout(PanelRecordTabs);
    tabsLayout->setContentsMargins(4, 4, 4, 0);
    RecordTabs = new TvelmTabset(PanelRecordTabs);
    RecordTabs->setObjectName(QStringLiteral("RecordTabs"));
    // The order of the captions must match the pages added to Tabs: 0 for the details, 1 for the
    // notes.
    RecordTabs->TabItems()->Add()->SetCaption(QStringLiteral("Item &Details"));
    RecordTabs->TabItems()->Add()->SetCaption(QStringLiteral("&Notes and Comments"));
    RecordTabs->SetTabStyle(tsSingleSlant);
    tabsLayout->addWidget(RecordTabs, 1);
    layout->addWidget(PanelRecordTabs);

    Tabs = new QStackedWidget(this);
    tsGeneral = new QWidget(Tabs);
    tsGeneral->setObjectName(QStringLiteral("tsGeneral"));
    tsNotes = new QWidget(Tabs);
    tsNotes->setObjectName(QStringLiteral("tsNotes"));
    Tabs->addWidget(tsGeneral);
    Tabs->addWidget(tsNotes);
    layout->addWidget(Tabs, 1);
    buildPages();
    CommentsEditor = EmbedNoteEditor(tsNotes, kCommentsLayout, [](TNoteEditForm& Editor) { SetUpCommentsEditor(Editor); });
    CommentsEditor->setObjectName(QStringLiteral("CommentsEditor"));
    RecordTabs->OnChange = [this](TvelmTabset*, int NewTab, bool&) {
        // An index other than 1, such as -1 for no tab, shows the details page.
        PanelRecordTabs->setProperty("Tag", NewTab);
        Tabs->setCurrentIndex(NewTab == 1 ? 1 : 0);
    };

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 6, 8, 0);
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnSave = new QPushButton(QStringLiteral("&Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    SetSaveButton(btnSave);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnHelp);
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(QStringLiteral("Managing Vault Records")); });
    connect(btnSave, &QPushButton::clicked, this, [this] { OkButtonClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { close(); });

    if (dm)
        dm->ApplyLookToForm(this);
    ShadeEditorHeader(PanelHeader);
    LoadPlacement();
    showType(vitGeneral);
    showFolder();
    showFlag();
    refreshLinkButtons();
    // Cleared last, so that nothing set off while building counts as a change by the user.
    FModified = false;
}

TVaultItemForm::~TVaultItemForm() = default;

// ---- Building

void TVaultItemForm::buildHeader()
{
    auto* grid = AddEditorHeader(this, PanelHeader, 8, -1);
    edName = new QLineEdit(PanelHeader);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(kVaultNameMaxLength);
    // textEdited fires only for the user's typing, so the setText in LoadItem does not mark the
    // form modified.
    connect(edName, &QLineEdit::textEdited, this, [this] { userChanged(); });
    grid->addWidget(BuddyLabel(PanelHeader, QStringLiteral("Na&me"), edName), 0, 0);
    grid->addWidget(edName, 0, 1, 1, 3);

    eb_ItemFolder = new QToolButton(PanelHeader);
    eb_ItemFolder->setObjectName(QStringLiteral("eb_ItemFolder"));
    eb_ItemFolder->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    eb_ItemFolder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(eb_ItemFolder, &QToolButton::clicked, this, [this] { ChooseFolderClick(); });
    grid->addWidget(BuddyLabel(PanelHeader, QStringLiteral("Folder"), eb_ItemFolder), 1, 0);
    grid->addWidget(eb_ItemFolder, 1, 1);

    SpTBXSubmenuItem1 = new QToolButton(PanelHeader);
    SpTBXSubmenuItem1->setObjectName(QStringLiteral("SpTBXSubmenuItem1"));
    SpTBXSubmenuItem1->setPopupMode(QToolButton::InstantPopup);
    SpTBXSubmenuItem1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SpTBXSubmenuItem1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    TypeMenu = new QMenu(SpTBXSubmenuItem1);
    for (const TVaultItemTypeInfo& type : VaultItemTypes()) {
        QAction* item = TypeMenu->addAction(smallIcon(type.ImageIndex), QString::fromLatin1(type.MenuText));
        // The lambda keeps the plain code, so it does not depend on the loop's reference.
        const int code = type.Code;
        connect(item, &QAction::triggered, this, [this, code] { ChooseType(code); });
    }
    SpTBXSubmenuItem1->setMenu(TypeMenu);
    grid->addWidget(BuddyLabel(PanelHeader, QStringLiteral("Item Type"), SpTBXSubmenuItem1), 1, 2);
    grid->addWidget(SpTBXSubmenuItem1, 1, 3);

    ColorPicker = new TColorChoiceButton(PanelHeader);
    ColorPicker->setObjectName(QStringLiteral("ColorPicker"));
    ColorPicker->ChooseMore = ColorDialogChooser(this);
    ColorPicker->OnChanged = [this] { userChanged(); };
    grid->addWidget(BuddyLabel(PanelHeader, QStringLiteral("Item Color"), ColorPicker), 2, 0);
    grid->addWidget(ColorPicker, 2, 1);

    auto* flagRow = new QHBoxLayout;
    TBXSubmenuItem31 = new QToolButton(PanelHeader);
    TBXSubmenuItem31->setObjectName(QStringLiteral("TBXSubmenuItem31"));
    TBXSubmenuItem31->setPopupMode(QToolButton::InstantPopup);
    TBXSubmenuItem31->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    TBXSubmenuItem31->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FlagMenu = new QMenu(TBXSubmenuItem31);
    TBXSubmenuItem31->setMenu(FlagMenu);
    // Filled anew at each opening, so the menu gets the flag that is current then.
    connect(FlagMenu, &QMenu::aboutToShow, this, [this] { fillFlagMenu(); });
    btnEditFlagMarkers = new QPushButton(QStringLiteral("..."), PanelHeader);
    btnEditFlagMarkers->setObjectName(QStringLiteral("btnEditFlagMarkers"));
    btnEditFlagMarkers->setToolTip(QStringLiteral("Edit Flag Markers"));
    btnEditFlagMarkers->setFixedWidth(28);
    connect(btnEditFlagMarkers, &QPushButton::clicked, this, [this] { EditFlagMarkers(); });
    flagRow->addWidget(TBXSubmenuItem31, 1);
    flagRow->addWidget(btnEditFlagMarkers);
    grid->addWidget(BuddyLabel(PanelHeader, QStringLiteral("Flag Marker"), TBXSubmenuItem31), 2, 2);
    grid->addLayout(flagRow, 2, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
}

// Puts one scroll area per page into PageStack in page order. The stack index therefore equals the
// page number, which showType relies on when it selects a type's EditorPage.
void TVaultItemForm::buildPages()
{
    auto* layout = new QVBoxLayout(tsGeneral);
    layout->setContentsMargins(0, 0, 0, 0);
    PageStack = new QStackedWidget(tsGeneral);
    PageStack->setObjectName(QStringLiteral("PageStack"));
    layout->addWidget(PageStack);
    // Sized before the loop because buildPage appends to the list of its own page.
    FPages.resize(kVaultPageCount);
    for (int page = 0; page < kVaultPageCount; ++page) {
        auto* scroll = new QScrollArea(PageStack);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(buildPage(page));
        PageStack->addWidget(scroll);
    }
}

// Makes one grid row per box of the page and records its controls in FPages. Each record points at
// its TVaultBox, so the entries VaultPageBoxes returns must outlive the form.
QWidget* TVaultItemForm::buildPage(int Page)
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("Page%1").arg(Page));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setVerticalSpacing(5);
    int row = 0;
    for (const TVaultBox& box : VaultPageBoxes(Page)) {
        TBoxControl control;
        control.Box = &box;
        const QString column = QString::fromLatin1(box.Column);
        // The page number is part of the object name because several pages can have a box for the
        // same column: Password on page 2 is named p2_Password.
        const QString name = QStringLiteral("p%1_%2").arg(Page).arg(column);
        auto* caption = new QLabel(QString::fromLatin1(box.Label), panel);
        grid->addWidget(caption, row, 0, Qt::AlignTop | Qt::AlignLeft);
        switch (box.Kind) {
        case TVaultBoxKind::Memo: {
            auto* memo = new QPlainTextEdit(panel);
            memo->setTabChangesFocus(true);
            // The Comments box starts at 110 pixels and may grow without limit (16777215 is Qt's
            // largest widget size); other memos stay between 52 and 64.
            memo->setMinimumHeight(box.Column == QLatin1String("Comments") ? 110 : 52);
            memo->setMaximumHeight(box.Column == QLatin1String("Comments") ? 16777215 : 64);
            if (box.Column == QLatin1String("Comments"))
                memo->setLineWrapMode(QPlainTextEdit::NoWrap);
            // textChanged also fires when the program sets the text, which is why dataChanged has
            // to look at FLoading.
            connect(memo, &QPlainTextEdit::textChanged, this, [this, Page, column] { dataChanged(Page, column); });
            control.Edit = memo;
            break;
        }
        case TVaultBoxKind::Date: {
            control.Date = new TTaskDateBox(panel, name, true);
            control.Date->OnChange = [this, Page, column] { dataChanged(Page, column); };
            control.Edit = control.Date;
            break;
        }
        case TVaultBoxKind::Line:
        case TVaultBoxKind::Link: {
            auto* edit = new QLineEdit(panel);
            // A MaxLength of 0 or less sets no limit. Memos get no limit while typing, so SaveItem
            // checks their length.
            if (box.MaxLength > 0)
                edit->setMaxLength(box.MaxLength);
            connect(edit, &QLineEdit::textChanged, this, [this, Page, column] { dataChanged(Page, column); });
            control.Edit = edit;
            break;
        }
        }
        control.Edit->setObjectName(name);
        caption->setBuddy(control.Edit);
        if (box.Kind == TVaultBoxKind::Link) {
            auto* row_ = new QHBoxLayout;
            row_->addWidget(control.Edit, 1);
            control.Link = new QToolButton(panel);
            control.Link->setObjectName(name + QStringLiteral("_Link"));
            control.Link->setText(QStringLiteral("Go"));
            control.Link->setToolTip(QStringLiteral("Open this address"));
            auto* edit = static_cast<QLineEdit*>(control.Edit);
            // The text is read at the click, so the button opens what the box holds then, without
            // surrounding blanks. Button and box share the panel as parent, so the captured
            // pointer stays good for as long as the button can be clicked.
            connect(control.Link, &QToolButton::clicked, this, [edit] {
                if (dm && !edit->text().trimmed().isEmpty())
                    dm->OpenLink(edit->text().trimmed(), true);
            });
            row_->addWidget(control.Link);
            grid->addLayout(row_, row, 1);
        } else if (box.Kind == TVaultBoxKind::Date) {
            auto* row_ = new QHBoxLayout;
            row_->addWidget(control.Edit);
            row_->addStretch(1);
            grid->addLayout(row_, row, 1);
        } else {
            grid->addWidget(control.Edit, row, 1);
        }
        // push_back copies the record, so its Edit, Date and Link have to be set by now.
        FPages[size_t(Page)].push_back(control);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    // The empty row after the last box takes the spare height: with five boxes in rows 0 to 4, row
    // 5 stretches and the boxes stay at the top.
    grid->setRowStretch(row, 1);
    return panel;
}

// ---- The boxes

const TVaultItemForm::TBoxControl* TVaultItemForm::control(int Page, const QString& Column) const
{
    // A page out of range or a column the page lacks gives null, which callers must test.
    if (Page < 0 || Page >= int(FPages.size()))
        return nullptr;
    // The name is matched without case, so "password" finds "Password". The returned pointer goes
    // into FPages and holds because the lists are not changed after building.
    for (const TBoxControl& each : FPages[size_t(Page)])
        if (Column.compare(QLatin1String(each.Box->Column), Qt::CaseInsensitive) == 0)
            return &each;
    return nullptr;
}

QWidget* TVaultItemForm::Box(int Page, const QString& Column) const
{
    const TBoxControl* each = control(Page, Column);
    return each ? each->Edit : nullptr;
}

QToolButton* TVaultItemForm::LinkButton(int Page, const QString& Column) const
{
    const TBoxControl* each = control(Page, Column);
    return each ? each->Link : nullptr;
}

// Gives the text in its stored form, so a line break in a memo counts as two characters. A control
// that is neither a memo nor a line edit gives an empty text.
QString TVaultItemForm::plainText(const TBoxControl& Control) const
{
    if (auto* memo = qobject_cast<QPlainTextEdit*>(Control.Edit))
        return storedMemo(memo->toPlainText());
    if (auto* edit = qobject_cast<QLineEdit*>(Control.Edit))
        return edit->text();
    return QString();
}

void TVaultItemForm::setPlainText(const TBoxControl& Control, const QString& Text)
{
    if (auto* memo = qobject_cast<QPlainTextEdit*>(Control.Edit))
        memo->setPlainText(shownMemo(Text));
    else if (auto* edit = qobject_cast<QLineEdit*>(Control.Edit))
        edit->setText(Text);
}

// A date comes back as its day number without decimals, such as "45000"; a value of 1 or less
// means no date and gives an empty text.
QString TVaultItemForm::BoxText(int Page, const QString& Column) const
{
    const TBoxControl* each = control(Page, Column);
    if (!each)
        return QString();
    if (each->Date)
        return each->Date->Value() > 1 ? QString::number(each->Date->Value(), 'f', 0) : QString();
    return plainText(*each);
}

// The counterpart of BoxText, so a date is expected as a day number; text that is not a number
// becomes 0. Returns false only when the page has no such box.
bool TVaultItemForm::SetBoxText(int Page, const QString& Column, const QString& Text)
{
    const TBoxControl* each = control(Page, Column);
    if (!each)
        return false;
    if (each->Date) {
        each->Date->SetValue(Text.toDouble());
        // The date case reports the change itself, while texts report through textChanged. It
        // passes the table's spelling of the column and not the caller's, because SaveItem looks
        // FTouched up by exact spelling.
        dataChanged(Page, QString::fromLatin1(each->Box->Column));
    } else {
        setPlainText(*each, Text);
    }
    return true;
}

// Each box reports here, whether the user or the program changed it. The link buttons follow in
// both cases, but only changes outside loading count as touched.
void TVaultItemForm::dataChanged(int Page, const QString& Column)
{
    refreshLinkButtons();
    if (FLoading)
        return;
    // Page and column together form the key: a Password typed on page 1 does not count as touched
    // when the item is saved with page 2.
    FTouched.insert({Page, Column});
    FModified = true;
}

void TVaultItemForm::userChanged()
{
    if (!FLoading)
        FModified = true;
}

void TVaultItemForm::refreshLinkButtons()
{
    for (const auto& page : FPages)
        for (const TBoxControl& each : page)
            if (each.Link)
                each.Link->setEnabled(!plainText(each).trimmed().isEmpty());
}

// Works on line edits only. StarPasswords is read when showEvent calls this, so it has to be set
// before the form is shown.
void TVaultItemForm::applyStars()
{
    for (const auto& page : FPages)
        for (const TBoxControl& each : page) {
            const QString column = QString::fromLatin1(each.Box->Column);
            if (column != QLatin1String("Password") && column != QLatin1String("Password2"))
                continue;
            if (auto* edit = qobject_cast<QLineEdit*>(each.Edit)) {
                edit->setEchoMode(StarPasswords ? QLineEdit::Password : QLineEdit::Normal);
                // 42 is the character code of the asterisk, shown in place of the style's usual
                // dot. An empty style sheet takes it away again.
                edit->setStyleSheet(StarPasswords ? QStringLiteral("lineedit-password-character: 42") : QString());
            }
        }
}

// Empties the boxes of all pages, not just the visible one, so no text of an earlier item stays on
// a hidden page. It sets off dataChanged, so call it under FLoading, as LoadItem does.
void TVaultItemForm::clearBoxes()
{
    for (const auto& page : FPages)
        for (const TBoxControl& each : page) {
            if (each.Date)
                each.Date->SetValue(0);
            else
                setPlainText(each, QString());
        }
}

// ---- Header

int TVaultItemForm::Page() const { return VaultItemTypeEditorPage(FTypeCode); }

// A code missing from the table falls back to General, in FTypeCode as well, so Page() and the
// visible page agree. It does not mark the form modified; ChooseType does that for the user's
// choice.
void TVaultItemForm::showType(int Code)
{
    const TVaultItemTypeInfo* type = FindVaultItemType(Code);
    FTypeCode = type ? Code : vitGeneral;
    if (!type)
        type = FindVaultItemType(vitGeneral);
    SpTBXSubmenuItem1->setText(QString::fromLatin1(type->EditorCaption));
    SpTBXSubmenuItem1->setIcon(smallIcon(type->ImageIndex));
    PageStack->setCurrentIndex(type->EditorPage);
}

// An unknown code is ignored here, and choosing the present type again is no change. Nothing is
// carried over between pages: the old page's boxes keep their text, but SaveItem reads only the
// page of the new type.
void TVaultItemForm::ChooseType(int Code)
{
    if (!FindVaultItemType(Code))
        return;
    const bool changed = Code != FTypeCode;
    showType(Code);
    if (changed)
        userChanged();
}

// An id of 0 and a folder whose name is not found both show the prompt to choose one.
void TVaultItemForm::showFolder()
{
    QString name;
    if (dm && FFolderId > 0)
        dm->GetFolderName(FFolderId, name);
    eb_ItemFolder->setText(FFolderId > 0 && !name.isEmpty() ? name : QStringLiteral("Choose a folder"));
}

void TVaultItemForm::ChooseFolderClick()
{
    if (!dm)
        return;
    const int chosen = dm->ChooseFolder(kVaultTopFolderType, -1, kVaultFolderType);
    // A negative answer means that no folder was chosen, and the present one stays.
    if (chosen < 0)
        return;
    const bool changed = chosen != FFolderId;
    FFolderId = chosen;
    showFolder();
    if (changed)
        userChanged();
}

void TVaultItemForm::showFlag()
{
    ShowFlagOnButton(*TBXSubmenuItem31, FFlagId);
}

void TVaultItemForm::fillFlagMenu()
{
    FillFlagMarkerMenu(FlagMenu, false, FFlagId, [this](int Id) { ChooseFlag(Id); },
                       QStringLiteral("Not Flagged"));
}

void TVaultItemForm::ChooseFlag(int FlagId)
{
    // Ids below 0 count as 0, which is "Not Flagged"; going from 0 to -1 is therefore no change.
    const int flag = std::max(0, FlagId);
    const bool changed = flag != FFlagId;
    FFlagId = flag;
    showFlag();
    if (changed)
        userChanged();
}

void TVaultItemForm::EditFlagMarkers()
{
    if (!dm || !dm->FlagMarkers || !dm->FlagMarkers->GetActive() || !dm->actLaunchFlagMarkers)
        return;
    dm->actLaunchFlagMarkers->trigger();
    // The current flag may have been renamed or altered in the editor, so the button is drawn
    // again.
    showFlag();
}

void TVaultItemForm::SelectRecordTab(int Index) { RecordTabs->SetTabIndex(Index); }

// ---- Comments

QString TVaultItemForm::GetCommentsXML() const
{
    QString text;
    if (CommentsEditor)
        CommentsEditor->SaveToXMLString(text);
    return text;
}

// An empty text returns at once and leaves the editor as it is, so a caller changing items must
// empty it first, as LoadItem does. The very first characters decide whether the text is taken as
// XML.
void TVaultItemForm::LoadComments(const QString& Xml)
{
    if (!CommentsEditor || Xml.isEmpty())
        return;
    if (Xml.startsWith(QLatin1String("<?xml")) || Xml.startsWith(QLatin1String("<rvxml"))) {
        CommentsEditor->LoadFromXMLStringClean(Xml.toStdString());
    } else {
        // Plain text from an import.
        CommentsEditor->LoadFromXMLString(Xml.toStdString());
    }
    // Loading must not count as an edit: SaveItem takes a modified editor as new notes, even where
    // the stored ones could not be read.
    CommentsEditor->setIsModified(false);
}

// ---- Loading

bool TVaultItemForm::Modified() const { return FModified || (CommentsEditor && CommentsEditor->IsModified()); }

// False also clears the comments editor's own mark, since Modified() looks at both; true sets only
// the form's mark. FTouched is not cleared here.
void TVaultItemForm::SetModified(bool Value)
{
    FModified = Value;
    if (!Value && CommentsEditor)
        CommentsEditor->setIsModified(false);
}

void TVaultItemForm::InitNew()
{
    FDatabaseIdentity = dm ? dm->OpenDatabaseIdentity() : QString();
    if (dm && dm->DatabaseState.LastPasswordFolderId > 0) {
        FFolderId = dm->DatabaseState.LastPasswordFolderId;
        showFolder();
    }
    FLoading = true;
    const TDateTime today = Today();
    // Each page that has a creation date gets today's, since the user may still switch the type.
    // Under FLoading these defaults do not count as touched.
    for (int page = 0; page < kVaultPageCount; ++page)
        if (const TBoxControl* added = control(page, QStringLiteral("CreationDate")))
            added->Date->SetValue(today);
    FLoading = false;
    refreshLinkButtons();
    SetModified(false);
}

// The id alone is not enough, because another database can have a row with the same id.
bool TVaultItemForm::HoldsRecord(int Id) const
{
    return ItemId == Id && dm && FDatabaseIdentity == dm->OpenDatabaseIdentity();
}

void TVaultItemForm::LoadItem()
{
    // An item not yet stored has no row to load; InitNew prepares it.
    if (ItemId < 0)
        return;
    FDatabaseIdentity = dm ? dm->OpenDatabaseIdentity() : QString();
    TVelmDB* db = dm && dm->Connected() ? dm->Zentv.get() : nullptr;
    // Locate moves the cursor of the table shared through dm, so SaveItem has to find the row
    // again and not rely on this position.
    if (!db || !vaultTableOpen() || !dm->Vault->Locate("id", TVariant::FromInteger(ItemId))) {
        SetModified(false);
        // The close waits for the event loop so that the caller can finish with the form first.
        // The modified mark is cleared before it, so no question about unsaved changes comes up.
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    TVelmDBTable& table = *dm->Vault;
    // Holds until all boxes are filled: each setter below sets off dataChanged or userChanged, and
    // without this a freshly loaded item would look edited.
    FLoading = true;
    FUnreadable.clear();
    FTouched.clear();
    FNotesUnreadable = false;
    clearBoxes();
    FFolderId = table.GetAsInteger("FolderId");
    showFolder();
    edName->setText(table.GetAsWideString("Name"));
    // flag5 holds the colour as a signed integer. The casts here and in SaveItem keep its 32 bits,
    // so a colour with the top bit set survives as a negative number.
    ColorPicker->SetColor(TColor(uint32_t(table.GetAsInteger("flag5"))));
    FFlagId = std::max(0, table.GetAsInteger("flag1"));
    showFlag();
    // Wipes the stored text itself, but the plain text it returns is for the caller to wipe. The
    // bool tells a value that did not open from one that is simply empty.
    const auto decipher = [&](const QString& Column, bool* Unreadable) {
        QString stored = ReadVaultColumn(table, Column.toStdString());
        QString plain = vault::VaultDecipher(*db, stored, Column, Unreadable);
        vault::WipeText(stored);
        return plain;
    };
    QString notes = decipher(QStringLiteral("Notes"), &FNotesUnreadable);
    // LoadComments does nothing for empty notes, so without this the notes of the item loaded
    // before would stay in view.
    if (CommentsEditor)
        CommentsEditor->LoadFromXMLStringClean(std::string());
    LoadComments(notes);
    vault::WipeText(notes);
    // Must come before the loop, because Page() follows the type set here and only that page's
    // boxes are filled.
    showType(table.GetAsInteger("ItemType"));
    for (const TBoxControl& each : FPages[size_t(Page())]) {
        const QString column = QString::fromLatin1(each.Box->Column);
        if (each.Date) {
            const double value = table.GetAsDateTime(each.Box->Column);
            // Values of 1 or less stand for no date, the same rule as in BoxText.
            each.Date->SetValue(value > 1 ? value : 0);
            continue;
        }
        bool unreadable = false;
        QString text = vault::IsVaultSecretColumn(column) ? decipher(column, &unreadable)
                                                          : ReadVaultColumn(table, each.Box->Column);
        // The box stays empty, and the column is remembered so that saving can tell this from a
        // value the user has emptied.
        if (unreadable)
            FUnreadable.insert(column);
        setPlainText(each, text);
        vault::WipeText(text);
    }
    FLoading = false;
    refreshLinkButtons();
    // Lets showEvent warn again, this time for the record just loaded.
    FWarned = false;
    SetModified(false);
}

// Empty when all values opened, which showEvent takes as nothing to report. Only boxes of the
// current page are named, plus the notes.
QString TVaultItemForm::UnreadableWarning() const
{
    QStringList boxes = VaultBoxLabels(Page(), FUnreadable);
    if (FNotesUnreadable)
        boxes << QStringLiteral("Notes and Comments");
    if (boxes.isEmpty())
        return QString();
    return QStringLiteral("These values of the item cannot be read on this computer (they were stored under "
                          "another key, or are damaged): ") +
           boxes.join(QStringLiteral(", ")) +
           QStringLiteral(".\r\n\r\nTheir boxes are empty. The stored values are kept as they are unless you type new "
                          "ones.");
}

// ---- Saving

void TVaultItemForm::OkButtonClick()
{
    // A name of blanks counts as missing, but the trimming serves this test only: SaveItem does
    // not check the name and stores it as typed.
    if (edName->text().trimmed().isEmpty()) {
        DynaMessOK(mkError, QStringLiteral("You must enter a name or description."));
        edName->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (SaveItem())
        close();
}

// Checks and enciphers everything before Append or Edit, so a false from those steps leaves the
// table untouched. A false after that follows either a row that is gone, which also closes the
// form, or a failed write, which is cancelled.
bool TVaultItemForm::SaveItem()
{
    TVelmDB* db = dm && dm->Connected() ? dm->Zentv.get() : nullptr;
    if (!db || !vaultTableOpen())
        return false;
    // Its id and folder belong to the database it came from.
    if (FDatabaseIdentity != dm->OpenDatabaseIdentity()) {
        DynaMessOK(mkError, QStringLiteral("Unable to save this item because the database it came from has been closed."));
        return false;
    }
    const bool isNew = ItemId < 0;
    if (!dm->HasPermission(isNew ? kAddVault : kEditVault)) {
        DynaMessOK(mkError, isNew ? QStringLiteral("You do not have the permission to add items to the Vault.")
                                  : QStringLiteral("You do not have the permission to change items of the Vault."));
        return false;
    }
    const int page = Page();
    for (const TBoxControl& each : FPages[size_t(page)]) {
        // Measured in the stored form: with a limit of 10, nine letters spread over two lines make
        // 11 characters and are refused.
        if (each.Box->MaxLength > 0 && plainText(each).size() > each.Box->MaxLength) {
            DynaMessOK(mkError, QStringLiteral("The box \"%1\" holds more than the %2 characters it takes. Shorten "
                                               "it and save again.")
                                    .arg(QString::fromLatin1(each.Box->Label))
                                    .arg(each.Box->MaxLength));
            return false;
        }
    }
    // The folder.
    int folder = FFolderId;
    if (folder < 1) {
        folder = dm->ChooseFolder(kVaultTopFolderType, -1, kVaultFolderType);
        if (folder < 0)
            return false;
        // Kept at once, so a save that fails further down does not ask for the folder again.
        FFolderId = folder;
        showFolder();
    }
    // Every protected value is made before the row is touched, so a failure
    // writes nothing.
    TVaultPageValues values;
    values.Page = page;
    for (const TBoxControl& each : FPages[size_t(page)]) {
        const QString column = QString::fromLatin1(each.Box->Column);
        if (each.Date)
            values.Dates[column] = each.Date->Value();
        else
            values.Texts[column] = plainText(each);
        // Touched columns of other pages are left out, since only this page is written.
        if (FTouched.count({page, column}))
            values.Touched.insert(column);
    }
    values.Unreadable = FUnreadable;
    std::vector<TVaultColumnWrite> writes = VaultPageWrites(values);
    // Notes that opened are written on each save. Notes that did not open are written only if the
    // user has typed in the editor; otherwise the stored value stays.
    const bool writeNotes = !FNotesUnreadable || (CommentsEditor && CommentsEditor->IsModified());
    QString notes;
    try {
        for (TVaultColumnWrite& write : writes) {
            if (!write.Secret)
                continue;
            QString plain = write.Text;
            // From here on Text holds the protected form, which is what the length check and the
            // write below work with.
            write.Text = vault::VaultEncipher(*db, plain, write.Column);
            vault::WipeText(plain);
        }
        if (writeNotes) {
            QString xml = GetCommentsXML();
            notes = vault::VaultEncipher(*db, xml, QStringLiteral("Notes"));
            vault::WipeText(xml);
        }
    } catch (const vault::TVaultSecretNotStored& failure) {
        DynaMessOK(mkError, QString::fromUtf8(failure.what()));
        return false;
    }
    TVelmDBTable& table = *dm->Vault;
    for (const TVaultColumnWrite& write : writes) {
        if (write.IsDate)
            continue;
        // The protected form may be longer than the text typed, so a value within its box's
        // MaxLength can still fail here. A negative capacity skips the test.
        const int capacity = VaultColumnCapacity(table, write.Column.toStdString());
        if (capacity >= 0 && write.Text.size() > capacity) {
            const TVaultBox* box = FindVaultBox(page, write.Column);
            DynaMessOK(mkError, QStringLiteral("The value of \"%1\" is too long to be stored in this database in its "
                                               "protected form. Shorten it and save again.")
                                    .arg(box ? QString::fromLatin1(box->Label) : write.Column));
            return false;
        }
    }
    if (isNew) {
        table.Append();
        // A new row gets its own identifier and the present time; a CreationDate among the page's
        // writes replaces that time below.
        table.SetAsWideString("EntryID", NewGuidString());
        table.SetAsDateTime("CreationDate", Now());
    } else {
        // The row is looked up again because the shared cursor may have moved, or the row been
        // deleted, since LoadItem.
        if (!table.Locate("id", TVariant::FromInteger(ItemId))) {
            DynaMessOK(mkError, QStringLiteral("Unable to save this record because it no longer exists in the database."));
            SetModified(false);
            QTimer::singleShot(0, this, [this] { close(); });
            return false;
        }
        table.Edit();
    }
    try {
        table.SetAsInteger("FolderId", folder);
        table.SetAsWideString("Name", edName->text());
        table.SetAsInteger("flag5", int32_t(ColorPicker->Color()));
        table.SetAsInteger("flag1", FFlagId > 0 ? FFlagId : 0);
        if (writeNotes)
            WriteVaultColumn(table, "Notes", notes);
        table.SetAsInteger("ItemType", VaultPageTypeCode(page));
        for (const TVaultColumnWrite& write : writes) {
            if (write.IsDate)
                table.SetAsDateTime(write.Column.toStdString(), write.Date);
            else
                WriteVaultColumn(table, write.Column.toStdString(), write.Text);
        }
        // Post reports failure by its result, the setters may throw; turning the first into an
        // exception sends both through the same Cancel.
        if (!table.Post())
            throw std::runtime_error(db->LastError);
    } catch (const std::exception& failure) {
        // Drops the pending Append or Edit, so the shared table is not left in the middle of a
        // change. The form stays open and modified, and the user can try again.
        table.Cancel();
        const QString reason = QString::fromUtf8(failure.what());
        DynaMessOK(mkError, QStringLiteral("The vault item was not saved.") +
                                (reason.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + reason));
        return false;
    }
    if (isNew)
        ItemId = int(table.GetLastAutoIncValue("id"));
    SetModified(false);
    FTouched.clear();
    FUnreadable.clear();
    FNotesUnreadable = false;
    dm->MarkFullTextChange(QStringLiteral("Vault"), Now());
    // The cast gives null when the section window is not there or is of another class, and then
    // there is no list to refresh.
    if (auto* vault = dynamic_cast<TPasswordsForm*>(dm->SectionWindow(11))) {
        vault->ReloadItemList();
        const int row = vault->Model()->RowOfId(ItemId);
        // A negative row means the reloaded list does not show the item, so the selection is left
        // alone.
        if (row >= 0)
            vault->FocusAndSelectRow(row);
    }
    return true;
}

// ---- Showing, closing, placement

void TVaultItemForm::showEvent(QShowEvent* Event)
{
    TWinMagnetForm::showEvent(Event);
    // Taken from the theme at each showing and not in the constructor, so the strip follows the
    // palette in force then.
    const TColor face = ShiftColor(ThemePalette.BtnFace, -32);
    QPalette tabs = PanelRecordTabs->palette();
    tabs.setColor(QPalette::Window, ToQColor(face));
    PanelRecordTabs->setPalette(tabs);
    applyStars();
    RecordTabs->SetTabIndex(0);
    Tabs->setCurrentIndex(0);
    SetModified(false);
    // One warning per loaded record, however often the form is shown. It is deferred so that the
    // message opens after the form has appeared.
    if (!FWarned) {
        FWarned = true;
        const QString warning = UnreadableWarning();
        if (!warning.isEmpty())
            QTimer::singleShot(0, this, [this, warning] { DynaMessOK(mkWarning, warning); });
    }
}

// Asks only when something was changed; a refusal returns before the layout or placement is
// stored. Clearing the mark afterwards keeps a further close from asking again.
bool TVaultItemForm::FormCloseQuery()
{
    if (!MayDropEditorChanges(Modified(),
                              QStringLiteral("This record hasn't been saved. Are you sure you want to cancel changes?")))
        return false;
    KeepCommentsLayout(CommentsEditor, kCommentsLayout, "vault item editor");
    SetModified(false);
    SavePlacement();
    return true;
}

void TVaultItemForm::closeEvent(QCloseEvent* Event)
{
    if (!FormCloseQuery()) {
        // An ignored event keeps the form open, and so keeps it from being deleted. The Cancel
        // button, the window's close button and the close after a save all pass through here.
        Event->ignore();
        return;
    }
    TWinMagnetForm::closeEvent(Event);
}

void TVaultItemForm::LoadPlacement() { LoadEditorPlacement(*this, kSettingsSection); }

void TVaultItemForm::SavePlacement() { SaveEditorPlacement(*this, kSettingsSection); }

// ---- Registration

QList<TVaultItemForm*> OpenVaultItemEditors()
{
    QList<TVaultItemForm*> editors;
    // Editors already closed and deleted show up as null and are left out, so the returned
    // pointers are alive at this moment; do not keep them past a return to the event loop.
    for (const QPointer<TVaultItemForm>& editor : madeEditors())
        if (editor)
            editors << editor.data();
    return editors;
}

// Registers the factory that makes vault editors under this class name. The form is made without
// an owner and ends its own life on closing, so whoever receives it must not delete it as well.
void RegisterVaultItemEditor()
{
    RegisterItemEditor(QStringLiteral("TVaultItemForm"), [] {
        auto* editor = new TVaultItemForm;
        // Removes the entries of closed editors, so the list does not grow with each editor
        // opened.
        madeEditors().removeAll(nullptr);
        madeEditors() << editor;
        return editor;
    });
}
