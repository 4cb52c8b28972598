// The Quotes and Phrases window and the Phrase Text dialog; see
// phrases_form.h.
#include "tools/sidedb/phrases/phrases_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/tool_windows.h"
#include "app/navigator/folder_properties_form.h"
#include "foundation/controls/palette.h"
#include "foundation/utils/date_texts.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "tools/home/home_form.h"
#include "app/printing/window_placement.h"
#include "tools/sidedb/foldertree/side_folder_tree.h"
#include "tools/sidedb/phrases/phrases_import.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Phrase rows keep their id under the folder nodes' id role.
constexpr int kIdRole = kSideFolderIdRole;
// Folder nodes carry their type under this role; the commands compare it with kPhrasesFolderType
// to keep the top folder from being renamed, moved or deleted.
constexpr int kTypeRole = kSideFolderTypeRole;
// The window and the text dialog keep their settings in the same file under separate sections, so
// neither overwrites the placement of the other.
const QString kSection = QStringLiteral("CommonPhrasesForm");
const QString kTextSection = QStringLiteral("PhraseTextForm");

// The folder properties dialog's services for a phrase folder: phrase
// folders carry no flag.
class TPhraseFolderPropertiesHost : public TFolderPropertiesHost {
public:
    explicit TPhraseFolderPropertiesHost(Tdm& Module) : FModule(Module) {}
    // With no choices to offer, the remaining flag answers are fixed: one name for whatever id is
    // asked and -1 for no image.
    std::vector<TFlagChoice> PropertiesFlagChoices() override { return {}; }
    QString PropertiesFlagName(int) override { return QStringLiteral("Not Flagged"); }
    int PropertiesFlagImage(int) override { return -1; }
    TVelmPngImageList* PropertiesFlagImages() override { return FModule.ImageListFlagMarkers; }
    TVelmPngImageList* PropertiesSmallImages() override { return FModule.ImageListSmall; }
    void PropertiesEditFlagMarkers() override
    {
        DynaMessOK(mkInformation, QStringLiteral("Phrase folders carry no flag."));
    }
    bool PropertiesChooseColor(int32_t& Color, QWidget* Parent) override
    {
        return FModule.ExecuteColorDialog(Color, Parent);
    }
    void PropertiesHelp(const QString& Topic) override
    {
        // The help outlet may be unset, in which case asking for help does nothing.
        if (FModule.HelpOutlet)
            FModule.HelpOutlet(Topic);
    }
    QString PropertiesBaseFontName() override { return ThemePalette.UIFontName; }

private:
    // Held by reference, so the module has to outlive the host. ShowFolderProperties keeps the
    // host on the stack just for the run of the dialog.
    Tdm& FModule;
};

}  // namespace

// ---- The Phrase Text dialog.

TPhraseTextForm::TPhraseTextForm(const QString& SettingsFile, QWidget* Owner)
    : QDialog(Owner), settingsFile_(SettingsFile)
{
    setObjectName(QStringLiteral("TPhraseTextForm"));
    setWindowTitle(QStringLiteral("Phrase Text"));
    auto* layout = new QVBoxLayout(this);
    auto* authorGroup = new QGroupBox(QStringLiteral(" Reference Name or Author "), this);
    auto* authorLayout = new QVBoxLayout(authorGroup);
    TeSEdit1 = new QLineEdit(authorGroup);
    TeSEdit1->setObjectName(QStringLiteral("TeSEdit1"));
    authorLayout->addWidget(TeSEdit1);
    auto* textGroup = new QGroupBox(QStringLiteral(" Phrase Text "), this);
    auto* textLayout = new QVBoxLayout(textGroup);
    TeMemo1 = new QPlainTextEdit(textGroup);
    TeMemo1->setObjectName(QStringLiteral("TeMemo1"));
    textLayout->addWidget(TeMemo1);
    layout->addWidget(authorGroup);
    layout->addWidget(textGroup, 1);
    auto* buttons = new QHBoxLayout;
    HelpButton = new QPushButton(QStringLiteral("&Help"), this);
    SaveButton = new QPushButton(QStringLiteral("&Save"), this);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    buttons->addWidget(HelpButton);
    buttons->addStretch(1);
    buttons->addWidget(SaveButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    resize(420, 300);
    // Both edits raise the same flag, and reject and closeEvent read it to decide whether to ask.
    // Typing something and deleting it again still counts as a change.
    connect(TeSEdit1, &QLineEdit::textChanged, this, [this] { modified_ = true; });
    connect(TeMemo1, &QPlainTextEdit::textChanged, this, [this] { modified_ = true; });
    // The flag is cleared before accept, so a close that follows does not ask about text that is
    // being kept.
    connect(SaveButton, &QPushButton::clicked, this, [this] {
        modified_ = false;
        saveSettings();
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpButton, &QPushButton::clicked, this, [] {
        if (dm && dm->HelpOutlet)
            dm->HelpOutlet(QStringLiteral("Introduction to Quotes and Phrases"));
    });
    // KeyExists is asked first, so a first run without the section keeps the default size set
    // above.
    TvelmRegistry registry(settingsFile_);
    if (registry.KeyExists(kTextSection) && registry.OpenKey(kTextSection, false))
        ReadWindowPlacement(*this, registry);
}

// Filling the edits fires their textChanged signals and raises the flag, so it has to be cleared
// last. Otherwise cancelling an untouched phrase would ask for confirmation.
void TPhraseTextForm::SetValues(const QString& Text, const QString& Author)
{
    TeMemo1->setPlainText(Text);
    TeSEdit1->setText(Author);
    modified_ = false;
}

void TPhraseTextForm::saveSettings()
{
    TvelmRegistry registry(settingsFile_);
    if (registry.OpenKey(kTextSection, true))
        WriteWindowPlacement(*this, registry);
}

// Cancel, Escape and closing the dialog all end here. Unsaved changes need a yes, and another
// answer leaves the dialog open with its text. The flag is dropped before closing so that the
// question is not put twice.
void TPhraseTextForm::reject()
{
    if (modified_
        && DynaMessCustom2(mkConfirmation, QStringLiteral("Are you sure you want to cancel changes to this phrase?"), {},
                           QStringLiteral("&Cancel Changes"), QStringLiteral("Do &Not Cancel"))
               != mrYesSlot)
        return;
    modified_ = false;
    saveSettings();
    QDialog::reject();
}

// A changed dialog refuses the close event and hands over to reject, which asks and then closes by
// itself. Unchanged, the event takes the normal way through QDialog.
void TPhraseTextForm::closeEvent(QCloseEvent* Event)
{
    if (modified_) {
        Event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(Event);
}

// ---- The window.

TCommonPhrasesForm::TCommonPhrasesForm(Tdm& Module, const QString& SettingsFile, QWidget* Owner)
    : TWinMagnetForm(Owner), dm_(Module), store_(Module), settingsFile_(SettingsFile)
{
    setObjectName(QStringLiteral("TCommonPhrasesForm"));
    setWindowTitle(QStringLiteral("Quotes and Phrases"));
    // Closing just hides the window, so the object can be shown again with its tree and list as
    // they were.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The commands that add or edit a phrase reach the dialog through this member, so another
    // function can stand in for it. Text and Author are written back on acceptance alone; after a
    // cancel the caller still holds its old values.
    EditPhraseText = [this](QString& Text, QString& Author) {
        TPhraseTextForm dialog(settingsFile_, QApplication::activeWindow() ? QApplication::activeWindow() : this);
        dialog.SetValues(Text, Author);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        Text = dialog.TeMemo1->toPlainText();
        Author = dialog.TeSEdit1->text();
        return true;
    };
    // The order matters: the settings need the widgets and the root node that buildWindow makes,
    // and the actions are enabled last, by the folder and phrase that loadSettings selected.
    buildWindow();
    dm_.ApplyLookToForm(this);
    loadSettings();
    updateActions();
}

TCommonPhrasesForm::~TCommonPhrasesForm() = default;

void TCommonPhrasesForm::buildWindow()
{
    resize(760, 520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* menuBar = new QMenuBar(this);
    layout->setMenuBar(menuBar);

    // Each action is added to the window itself, so its shortcut works even if no menu holds it,
    // as with Focus Search. The shortcut context limits the keys to times when the focus is
    // somewhere inside this window.
    auto make = [this](const char* Name, const QString& Caption, const QKeySequence& Key = {}) {
        auto* action = new QAction(Caption, this);
        action->setObjectName(QString::fromLatin1(Name));
        if (!Key.isEmpty()) {
            action->setShortcut(Key);
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        addAction(action);
        return action;
    };
    actAddFolder = make("actAddFolder", QStringLiteral("Add a new Folder"));
    actAddSubFolder = make("actAddSubFolder", QStringLiteral("Add Sub Folder"));
    actRename = make("actRename", QStringLiteral("Rename"));
    actProperties = make("actProperties", QStringLiteral("Properties"));
    actMoveUp = make("actMoveUp", QStringLiteral("Move Up"));
    actMoveDown = make("actMoveDown", QStringLiteral("Move Down"));
    actDelete = make("actDelete", QStringLiteral("Delete"));
    actAddPhrase = make("actAddPhrase", QStringLiteral("Add a New Phrase"), QKeySequence(Qt::CTRL | Qt::Key_N));
    actEditPhrase = make("actEditPhrase", QStringLiteral("Edit Selected Phrase"), QKeySequence(Qt::CTRL | Qt::Key_E));
    actDeletePhrase = make("actDeletePhrase", QStringLiteral("Delete Selected Phrase"));
    actCopyPhrase = make("actCopyPhrase", QStringLiteral("Copy Phrase To Clipboard"));
    actPastePhrase = make("actPastePhrase", QStringLiteral("Paste Text As New Phrase"),
                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    actPhraseUp = make("actPhraseUp", QStringLiteral("Move Phrase Up"), QKeySequence(Qt::ALT | Qt::Key_Up));
    actPhraseDown = make("actPhraseDown", QStringLiteral("Move Phrase Down"), QKeySequence(Qt::ALT | Qt::Key_Down));
    actFocusSearch = make("actFocusSearch", QStringLiteral("Focus Search..."), QKeySequence(Qt::CTRL | Qt::Key_F));
    actFindFirst = make("actFindFirst", QStringLiteral("Find First"));
    actFindNext = make("actFindNext", QStringLiteral("Find Next Match"));
    actHomeFolder = make("actHomeFolder", QStringLiteral("Set as \"Home Page Quotes\" Default Folder"));
    actFromMailFolder = make("actFromMailFolder", QStringLiteral("Set as \"From Mail\" Default Folder"));
    actImport = make("actImport", QStringLiteral("Import from Tarnelle..."));
    actClose = make("actClose", QStringLiteral("Close Quotes and Phrases"));
    actHelp = make("actHelp", QStringLiteral("Help on Quotes and Phrases"));

    QMenu* file = menuBar->addMenu(QStringLiteral("&File"));
    file->addAction(actImport);
    file->addSeparator();
    file->addAction(actClose);
    QMenu* edit = menuBar->addMenu(QStringLiteral("&Edit"));
    for (QAction* action : {actAddPhrase, actEditPhrase, actDeletePhrase, actCopyPhrase, actPastePhrase, actPhraseUp,
                            actPhraseDown})
        edit->addAction(action);
    edit->addSeparator();
    edit->addAction(actHomeFolder);
    edit->addAction(actFromMailFolder);
    QMenu* help = menuBar->addMenu(QStringLiteral("&Help"));
    help->addAction(actHelp);

    ExSplitter1 = new QSplitter(Qt::Horizontal, this);
    ExSplitter1->setObjectName(QStringLiteral("ExSplitter1"));
    layout->addWidget(ExSplitter1, 1);

    auto* panel2 = new QWidget(ExSplitter1);
    panel2->setObjectName(QStringLiteral("Panel2"));
    auto* left = new QVBoxLayout(panel2);
    left->setContentsMargins(2, 2, 2, 2);
    const QList<QAction*> folderCommands{actAddFolder, actAddSubFolder, actRename, actProperties,
                                         actMoveUp,    actMoveDown,     actDelete};
    left->addWidget(MakeSideFolderBar(QString(), panel2, folderCommands));
    // Folders are dragged onto folders, phrase rows onto folders; the drops
    // are handled here (eventFilter), never by the view itself.
    vst = MakeSideFolderTree(panel2, folderCommands, this);
    if (dm_.ImageListFolders)
        vst->setIconSize(QSize(16, 16));
    left->addWidget(vst, 1);

    auto* right = new QWidget(ExSplitter1);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(2, 2, 2, 2);
    auto* phraseBar = new QToolBar(right);
    phraseBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction* action : {actAddPhrase, actEditPhrase, actDeletePhrase, actCopyPhrase, actPastePhrase, actPhraseUp,
                            actPhraseDown})
        phraseBar->addAction(action);
    rightLayout->addWidget(phraseBar);

    auto* searchBar = new QWidget(right);
    searchBar->setObjectName(QStringLiteral("tbQuickSearch"));
    auto* searchLayout = new QHBoxLayout(searchBar);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->addWidget(new QLabel(QStringLiteral("Search in"), searchBar));
    cbSearchField = new QComboBox(searchBar);
    cbSearchField->setObjectName(QStringLiteral("cbSearchField"));
    cbSearchField->addItems({QStringLiteral("Phrase"), QStringLiteral("Author")});
    cbSearchOperator = new QComboBox(searchBar);
    cbSearchOperator->setObjectName(QStringLiteral("cbSearchOperator"));
    cbSearchOperator->addItems({QStringLiteral("Starts with"), QStringLiteral("Contains"), QStringLiteral("Ends with")});
    cbSearchOperator->setCurrentIndex(1);
    cbGridFieldsSearchTerm = new QComboBox(searchBar);
    cbGridFieldsSearchTerm->setObjectName(QStringLiteral("cbGridFieldsSearchTerm"));
    cbGridFieldsSearchTerm->setEditable(true);
    cbGridFieldsSearchTerm->setInsertPolicy(QComboBox::NoInsert);
    cbGridFieldsSearchTerm->setMinimumWidth(140);
    // The filter gives Return and F3 in the search box their search meaning; see eventFilter.
    cbGridFieldsSearchTerm->installEventFilter(this);
    auto* findFirst = new QPushButton(actFindFirst->text(), searchBar);
    auto* findNext = new QPushButton(actFindNext->text(), searchBar);
    // The buttons trigger the actions instead of calling the search directly, so shortcut, button
    // and action share one path.
    connect(findFirst, &QPushButton::clicked, actFindFirst, &QAction::trigger);
    connect(findNext, &QPushButton::clicked, actFindNext, &QAction::trigger);
    searchLayout->addWidget(cbSearchField);
    searchLayout->addWidget(cbSearchOperator);
    searchLayout->addWidget(cbGridFieldsSearchTerm, 1);
    searchLayout->addWidget(findFirst);
    searchLayout->addWidget(findNext);
    rightLayout->addWidget(searchBar);

    ExSplitter2 = new QSplitter(Qt::Vertical, right);
    ExSplitter2->setObjectName(QStringLiteral("ExSplitter2"));
    vstPHRASEsList = new QTreeWidget(ExSplitter2);
    vstPHRASEsList->setObjectName(QStringLiteral("vstPHRASEsList"));
    vstPHRASEsList->setColumnCount(2);
    vstPHRASEsList->setHeaderLabels({QStringLiteral("Phrase"), QStringLiteral("Author/Ref")});
    vstPHRASEsList->setRootIsDecorated(false);
    vstPHRASEsList->setAlternatingRowColors(true);
    vstPHRASEsList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vstPHRASEsList->header()->resizeSection(0, 300);
    vstPHRASEsList->header()->resizeSection(1, 75);
    vstPHRASEsList->header()->setSectionsClickable(true);
    // With this policy the context menu consists of the actions added to the list below, in that
    // order. Focus Search is there but not on the tool bar.
    vstPHRASEsList->setContextMenuPolicy(Qt::ActionsContextMenu);
    vstPHRASEsList->setAcceptDrops(true);
    vstPHRASEsList->setDragEnabled(true);
    vstPHRASEsList->setDragDropMode(QAbstractItemView::DragDrop);
    // Drops arrive at the viewport and key presses at the list itself, so the filter is needed on
    // both.
    vstPHRASEsList->viewport()->installEventFilter(this);
    vstPHRASEsList->installEventFilter(this);
    for (QAction* action : {actAddPhrase, actEditPhrase, actDeletePhrase, actCopyPhrase, actPastePhrase, actPhraseUp,
                            actPhraseDown, actFocusSearch})
        vstPHRASEsList->addAction(action);
    auto* panel5 = new QWidget(ExSplitter2);
    panel5->setObjectName(QStringLiteral("Panel5"));
    auto* panel5Layout = new QVBoxLayout(panel5);
    panel5Layout->setContentsMargins(0, 0, 0, 0);
    rve = new QPlainTextEdit(panel5);
    rve->setObjectName(QStringLiteral("rve"));
    rve->setReadOnly(true);
    panel5Layout->addWidget(rve);
    ExSplitter2->setStretchFactor(0, 3);
    ExSplitter2->setStretchFactor(1, 1);
    rightLayout->addWidget(ExSplitter2, 1);
    ExSplitter1->setStretchFactor(0, 0);
    ExSplitter1->setStretchFactor(1, 1);
    ExSplitter1->setSizes({220, 540});

    ModalControlBarPanel = new QWidget(this);
    ModalControlBarPanel->setObjectName(QStringLiteral("ModalControlBarPanel"));
    auto* bar = new QHBoxLayout(ModalControlBarPanel);
    auto* helpButton = new QPushButton(QStringLiteral("&Help"), ModalControlBarPanel);
    auto* okButton = new QPushButton(QStringLiteral("&OK"), ModalControlBarPanel);
    auto* cancelButton = new QPushButton(QStringLiteral("&Cancel"), ModalControlBarPanel);
    bar->addWidget(helpButton);
    bar->addStretch(1);
    bar->addWidget(okButton);
    bar->addWidget(cancelButton);
    layout->addWidget(ModalControlBarPanel);
    // The bar stays hidden until ShowModalControlBar is called, for a caller that runs the window
    // as a dialog to pick a phrase.
    ModalControlBarPanel->hide();
    // Return typed in the search box may press the dialog's default button. The focus check keeps
    // that from closing the window in the middle of a search.
    connect(okButton, &QPushButton::clicked, this, [this] {
        if (!cbGridFieldsSearchTerm->hasFocus())
            accept();
    });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, actHelp, &QAction::trigger);

    connect(actAddFolder, &QAction::triggered, this, [this] { AddFolder(false); });
    connect(actAddSubFolder, &QAction::triggered, this, [this] { AddFolder(true); });
    // Opens the name for editing in place. The new name is stored by the itemChanged handler
    // further down, not here.
    connect(actRename, &QAction::triggered, this, [this] {
        QTreeWidgetItem* node = vst->currentItem();
        if (node && node->data(0, kTypeRole).toInt() == kPhrasesFolderType)
            vst->editItem(node, 0);
    });
    connect(actProperties, &QAction::triggered, this, [this] { ShowFolderProperties(); });
    connect(actMoveUp, &QAction::triggered, this, [this] { MoveFolder(true); });
    connect(actMoveDown, &QAction::triggered, this, [this] { MoveFolder(false); });
    connect(actDelete, &QAction::triggered, this, [this] { DeleteFolder(); });
    connect(actAddPhrase, &QAction::triggered, this, [this] { AddPhrase(); });
    connect(actEditPhrase, &QAction::triggered, this, [this] { EditPhrase(); });
    connect(actDeletePhrase, &QAction::triggered, this, [this] { DeletePhrases(); });
    connect(actCopyPhrase, &QAction::triggered, this, [this] { CopyPhrase(); });
    connect(actPastePhrase, &QAction::triggered, this, [this] { PasteAsNewPhrase(); });
    connect(actPhraseUp, &QAction::triggered, this, [this] { MovePhrase(true); });
    connect(actPhraseDown, &QAction::triggered, this, [this] { MovePhrase(false); });
    connect(actFocusSearch, &QAction::triggered, this, [this] {
        cbGridFieldsSearchTerm->setFocus();
        if (QLineEdit* line = cbGridFieldsSearchTerm->lineEdit())
            line->selectAll();
    });
    connect(actFindFirst, &QAction::triggered, this, [this] { FindFirst(); });
    connect(actFindNext, &QAction::triggered, this, [this] { FindNext(); });
    connect(actHomeFolder, &QAction::triggered, this, [this] { SetHomePageFolder(); });
    connect(actFromMailFolder, &QAction::triggered, this, [this] { SetFromMailFolder(); });
    // The importer is given the folder that holds the chosen file, not the file. An error text and
    // success are handled separately, so a message does not keep imported folders from being
    // shown.
    connect(actImport, &QAction::triggered, this, [this] {
        if (!vst->currentItem())
            return;
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Import from Tarnelle"), QString(),
                                                          QStringLiteral("Tarnelle files (quotes.qtd) (quotes.qtd Quotes.qtd)"));
        if (file.isEmpty())
            return;
        QString error;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool done = ImportTarnelleFolder(dm_, QFileInfo(file).absolutePath(), error);
        QApplication::restoreOverrideCursor();
        if (!error.isEmpty())
            DynaMessOK(mkError, error);
        if (done) {
            QTreeWidgetItem* node = vst->currentItem();
            // The old child nodes have to go first, because loadChildren does nothing for a node
            // that already has some.
            qDeleteAll(node->takeChildren());
            loadChildren(node);
            node->setExpanded(true);
        }
    });
    // A modal run has to end with a rejected result for its caller, while a plain window is
    // closed. The cast to void gives both branches the same type.
    connect(actClose, &QAction::triggered, this, [this] { isModal() ? reject() : void(close()); });
    connect(actHelp, &QAction::triggered, this, [this] {
        if (dm_.HelpOutlet)
            dm_.HelpOutlet(QStringLiteral("Introduction to Quotes and Phrases"));
    });

    // Folders are loaded level by level: a node gets its children when it is first expanded.
    connect(vst, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* Node) { loadChildren(Node); });
    connect(vst, &QTreeWidget::currentItemChanged, this, [this] { folderChanged(); });
    // Stores a name that was typed in place or set by RenameFolder. The filling_ flag marks
    // changes made by the code itself, which must not be written as renames. The stored folder is
    // read before the attempt, so that a refused name can be replaced by the old one.
    connect(vst, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Node, int Column) {
        if (filling_ || Column != 0)
            return;
        const int id = Node->data(0, kIdRole).toInt();
        const TPhraseFolder folder = store_.Folder(id);
        if (!store_.RenameFolder(id, Node->text(0))) {
            filling_ = true;
            Node->setText(0, folder.name);
            filling_ = false;
        }
    });
    connect(vstPHRASEsList, &QTreeWidget::currentItemChanged, this, [this] { phraseChanged(); });
    connect(vstPHRASEsList, &QTreeWidget::itemDoubleClicked, this, [this] { EditPhrase(); });
    // A second click on the same column turns the order round, and another column starts
    // ascending. Clicking Phrase, Phrase, Author gives ascending, descending, then Author
    // ascending.
    connect(vstPHRASEsList->header(), &QHeaderView::sectionClicked, this, [this](int Column) {
        if (Column == sortColumn_)
            sortDescending_ = !sortDescending_;
        else {
            sortColumn_ = Column;
            sortDescending_ = false;
        }
        showFolderPhrases();
    });

    buildRoot();
}

void TCommonPhrasesForm::ShowModalControlBar()
{
    ModalControlBarPanel->show();
}

// The text is read from the store by id, because the row shows it with its line breaks turned into
// spaces.
QString TCommonPhrasesForm::GetSelectedPhrase() const
{
    QTreeWidgetItem* row = vstPHRASEsList->currentItem();
    return row ? store_.Phrase(row->data(0, kIdRole).toInt()).text : QString();
}

// Shows a folder's name, count, image, colour and font on its node. Text, icon, font and flags
// each raise itemChanged, so filling_ is held throughout; without it, painting would be taken for
// a rename and written to the store.
void TCommonPhrasesForm::paintFolderNode(QTreeWidgetItem* Node, const TPhraseFolder& Folder)
{
    filling_ = true;
    Node->setText(0, Folder.name);
    ShowSideFolderCount(Node, Folder.numOfItems);
    int image = Folder.imageIndex;
    // The two default folders show a mark of their own in place of the folder's image. A folder
    // that is both shows the Home Page one, as it is tested first.
    if (Folder.id == dm_.Options.HomePageQuoteFolderId)
        image = 12;
    else if (Folder.id == dm_.Options.CPFromMailFolderId)
        image = 26;
    if (dm_.ImageListFolders && image >= 0)
        Node->setIcon(0, dm_.ImageListFolders->Icon(image));
    // The stored colour has red in its lowest byte: 0x0000FF gives red 255 and 0xFF0000 gives blue
    // 255. It cannot be passed to QColor as a plain number, which reads the bytes the other way
    // round.
    if (Folder.useCustomColor)
        Node->setForeground(0, QColor(Folder.fontColor & 0xFF, (Folder.fontColor >> 8) & 0xFF, (Folder.fontColor >> 16) & 0xFF));
    if (Folder.useCustomFont) {
        QFont font = Node->font(0);
        if (!Folder.fontName.isEmpty())
            font.setFamily(Folder.fontName);
        // Sizes outside 1 to 99 are ignored and the node keeps the size it has.
        if (Folder.fontSize >= 1 && Folder.fontSize <= 99)
            font.setPointSize(Folder.fontSize);
        font.setBold(Folder.bold);
        font.setItalic(Folder.italic);
        font.setUnderline(Folder.underline);
        font.setStrikeOut(Folder.strikeOut);
        Node->setFont(0, font);
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Nodes of the phrase folder type can be edited in place; the top folder cannot, as its
    // caption stands for the folder type.
    if (Folder.type == kPhrasesFolderType)
        flags |= Qt::ItemIsEditable;
    Node->setFlags(flags);
    filling_ = false;
}

// Builds one node without its children. The expand mark comes from asking whether the folder has
// any, so a closed branch can be opened although nothing below it has been loaded yet.
QTreeWidgetItem* TCommonPhrasesForm::makeFolderNode(const TPhraseFolder& Folder, QTreeWidgetItem* Parent)
{
    auto* node = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(vst);
    SetSideFolderKeys(node, Folder.id, Folder.type);
    paintFolderNode(node, Folder);
    node->setChildIndicatorPolicy(dm_.PhraseFolderHasChildren(Folder.id) ? QTreeWidgetItem::ShowIndicator
                                                                         : QTreeWidgetItem::DontShowIndicator);
    return node;
}

// Starts the tree anew with the top folder, whose caption and image come from the folder type
// where one is given, not from its row. Code that repaints this node later has to put both back.
// Without a top folder the tree stays empty.
void TCommonPhrasesForm::buildRoot()
{
    vst->clear();
    const int top = dm_.GetPhraseFolderIdByType(kTopPhrasesFolderType);
    if (top <= 0)
        return;
    TPhraseFolder folder = store_.Folder(top);
    QString caption;
    dm_.GetFolderTypeCaption(kTopPhrasesFolderType, true, caption);
    if (!caption.isEmpty())
        folder.name = caption;
    folder.imageIndex = dm_.GetFolderTypeImageIndex(kTopPhrasesFolderType);
    QTreeWidgetItem* root = makeFolderNode(folder, nullptr);
    root->setExpanded(true);
    // Expanding may already have loaded the children through itemExpanded; the second call then
    // returns at once.
    loadChildren(root);
}

// Loads the folders directly below a node, once: a node with children is taken as loaded. Whoever
// adds a node by hand therefore has to call this first, or the stored siblings would never appear.
void TCommonPhrasesForm::loadChildren(QTreeWidgetItem* Node)
{
    if (!Node || Node->childCount() > 0)
        return;
    for (const TPhraseFolder& folder : store_.ChildFolders(Node->data(0, kIdRole).toInt()))
        makeFolderNode(folder, Node);
    // The mark is set again from what was found, so a folder that turns out to be empty loses it.
    Node->setChildIndicatorPolicy(Node->childCount() ? QTreeWidgetItem::ShowIndicator
                                                     : QTreeWidgetItem::DontShowIndicator);
}

QTreeWidgetItem* TCommonPhrasesForm::folderNode(int Id) const { return FindSideFolderNode(*vst, Id); }

// Makes the node of a folder exist even where its branch was never opened, and answers it, or null
// for an id that is not in the tree. The folders above it are expanded; the folder itself is
// loaded but left as it was.
QTreeWidgetItem* TCommonPhrasesForm::revealFolder(int Id)
{
    if (Id <= 0)
        return nullptr;
    // The path from the top folder down to Id, its nodes loaded.
    std::vector<int> path;
    // Climbs by the stored parents and puts each one in front: for 9 below 4 below 1 the path
    // grows from 9 to 4, 9 and then 1, 4, 9. The limit of 100 steps ends the climb if the parents
    // form a ring.
    for (int current = Id, steps = 0; current > 0 && steps < 100; ++steps) {
        path.insert(path.begin(), current);
        current = dm_.GetPhraseFolderParent(current);
    }
    // The walk goes from the top down, because the node for a folder appears when its parent is
    // loaded.
    for (int id : path)
        if (QTreeWidgetItem* node = folderNode(id)) {
            loadChildren(node);
            if (id != Id)
                node->setExpanded(true);
        }
    return folderNode(Id);
}

// Making the node current fires folderChanged, which fills the phrase list, so a caller can look
// for a phrase straight afterwards.
bool TCommonPhrasesForm::SelectFolder(int Id)
{
    QTreeWidgetItem* node = revealFolder(Id);
    if (!node)
        return false;
    vst->setCurrentItem(node);
    vst->scrollToItem(node);
    return true;
}

// Searches the rows now in the list, so the phrase's folder has to be shown first. An id that is
// not listed answers False and leaves the selection alone.
bool TCommonPhrasesForm::SelectPhrase(int Id)
{
    for (int i = 0; i < vstPHRASEsList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = vstPHRASEsList->topLevelItem(i);
        if (row->data(0, kIdRole).toInt() == Id) {
            vstPHRASEsList->clearSelection();
            vstPHRASEsList->setCurrentItem(row);
            row->setSelected(true);
            vstPHRASEsList->scrollToItem(row);
            return true;
        }
    }
    return false;
}

// currentFolderId_ is the one place from which the phrase commands take their folder. It is -1
// when no node is current or the node is of another type, and the commands test for a value above
// 0.
void TCommonPhrasesForm::folderChanged()
{
    QTreeWidgetItem* node = vst->currentItem();
    const int type = node ? node->data(0, kTypeRole).toInt() : 0;
    currentFolderId_ = (type == kTopPhrasesFolderType || type == kPhrasesFolderType) ? node->data(0, kIdRole).toInt() : -1;
    showFolderPhrases();
}

// Refills the list from the store in the chosen order, then restores the current phrase by id,
// since the old row objects are gone. After a change of folder that id is usually not found, and
// nothing is selected.
void TCommonPhrasesForm::showFolderPhrases()
{
    const int keep = vstPHRASEsList->currentItem() ? vstPHRASEsList->currentItem()->data(0, kIdRole).toInt() : 0;
    vstPHRASEsList->setUpdatesEnabled(false);
    vstPHRASEsList->clear();
    rve->clear();
    if (currentFolderId_ > 0) {
        std::vector<TPhraseRow> rows = store_.FolderPhrases(currentFolderId_);
        SortPhraseRows(rows, sortColumn_, sortDescending_);
        for (const TPhraseRow& row : rows) {
            auto* item = new QTreeWidgetItem(vstPHRASEsList);
            // Line breaks become spaces so that each phrase stays on one line; the tooltip keeps
            // the text as stored.
            QString shown = row.text;
            shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
            item->setText(0, shown);
            item->setText(1, row.author);
            item->setToolTip(0, row.text);
            item->setData(0, kIdRole, row.id);
        }
        QTreeWidgetItem* node = folderNode(currentFolderId_);
        const TPhraseFolder folder = store_.Folder(currentFolderId_);
        // The count kept with the folder is corrected from the rows just read: with 4 stored and 5
        // found, 5 is written and the node is painted again. A folder that no longer exists reads
        // with id 0 and is skipped.
        if (folder.id && folder.numOfItems != int(rows.size())) {
            dm_.SetPhraseFolderItemCount(currentFolderId_, int(rows.size()));
            if (node) {
                TPhraseFolder counted = folder;
                counted.numOfItems = int(rows.size());
                // The top folder's row does not hold the caption and image shown in the tree, so
                // both are put back before painting.
                if (node->parent() == nullptr) {
                    counted.name = node->text(0);
                    counted.imageIndex = dm_.GetFolderTypeImageIndex(kTopPhrasesFolderType);
                }
                paintFolderNode(node, counted);
            }
        }
    }
    vstPHRASEsList->header()->setSortIndicatorShown(sortColumn_ >= 0);
    if (sortColumn_ >= 0)
        vstPHRASEsList->header()->setSortIndicator(sortColumn_, sortDescending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    vstPHRASEsList->setUpdatesEnabled(true);
    if (keep)
        SelectPhrase(keep);
    updateActions();
}

void TCommonPhrasesForm::phraseChanged()
{
    QTreeWidgetItem* row = vstPHRASEsList->currentItem();
    rve->setPlainText(row ? store_.Phrase(row->data(0, kIdRole).toInt()).text : QString());
    updateActions();
}

// Phrase commands follow the current folder and row, folder commands the current node. Add a new
// Folder makes a sibling, which the top folder cannot have, so there only Add Sub Folder is
// available.
void TCommonPhrasesForm::updateActions()
{
    const bool folder = currentFolderId_ > 0;
    const bool phrase = vstPHRASEsList->currentItem() != nullptr;
    actAddPhrase->setEnabled(folder);
    actPastePhrase->setEnabled(folder);
    for (QAction* action : {actEditPhrase, actDeletePhrase, actCopyPhrase, actPhraseUp, actPhraseDown})
        action->setEnabled(phrase);
    QTreeWidgetItem* node = vst->currentItem();
    const bool sub = node && node->data(0, kTypeRole).toInt() == kPhrasesFolderType;
    actAddFolder->setEnabled(sub);
    actAddSubFolder->setEnabled(node != nullptr);
    for (QAction* action : {actRename, actMoveUp, actMoveDown, actDelete, actHomeFolder, actFromMailFolder})
        action->setEnabled(sub);
    actProperties->setEnabled(node != nullptr);
    actImport->setEnabled(node != nullptr);
}

// Writes the order of the nodes under the same parent as the stored folder order, so it has to run
// after the tree itself was changed. A node without a parent has nothing to number.
void TCommonPhrasesForm::renumberSiblings(QTreeWidgetItem* Node)
{
    if (QTreeWidgetItem* parent = Node->parent())
        store_.RenumberFolders(SideChildFolderIds(parent));
}

// Adds below the current folder or, without Sub, beside it under the same parent.
void TCommonPhrasesForm::AddFolder(bool Sub)
{
    QTreeWidgetItem* node = vst->currentItem();
    if (!node || !store_.IsOpen())
        return;
    QTreeWidgetItem* parent = Sub ? node : node->parent();
    if (!parent)
        return;
    // Has to come before the new folder is stored. Done later, the load would bring the new folder
    // too and it would stand in the tree twice; left out, the new node would block the loading of
    // its siblings.
    loadChildren(parent);
    QString name;
    // The proposed name is numbered by position: under a parent with 3 folders the number passed
    // is 4. A plain name steps in when none is made.
    dm_.MakeNewFolderName(kPhrasesFolderType, parent->childCount() + 1, name);
    if (name.isEmpty())
        name = QStringLiteral("New Folder");
    const int id = store_.AddFolder(parent->data(0, kIdRole).toInt(), name);
    if (id <= 0)
        return;
    QTreeWidgetItem* added = makeFolderNode(store_.Folder(id), parent);
    parent->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    parent->setExpanded(true);
    vst->setCurrentItem(added);
    vst->scrollToItem(added);
    // The name is opened for editing just in a visible window, and only where EditNewFolderNames
    // allows it.
    if (isVisible() && EditNewFolderNames)
        vst->editItem(added, 0);
}

void TCommonPhrasesForm::RenameFolder(const QString& Name)
{
    QTreeWidgetItem* node = vst->currentItem();
    if (!node || node->data(0, kTypeRole).toInt() != kPhrasesFolderType)
        return;
    node->setText(0, Name);  // itemChanged writes it (or puts the old name back)
}

// Passes the folder's row through the properties dialog and writes back what was accepted. Fields
// the dialog does not show stay as they were read, because the same record is changed and written.
void TCommonPhrasesForm::ShowFolderProperties()
{
    QTreeWidgetItem* node = vst->currentItem();
    if (!node || !store_.IsOpen())
        return;
    const int id = node->data(0, kIdRole).toInt();
    TPhraseFolder folder = store_.Folder(id);
    if (!folder.id)
        return;
    TFolderPropertiesValues values;
    values.Name = folder.name;
    values.NameEditable = folder.type == kPhrasesFolderType;
    values.Author = folder.author;
    values.Comments = folder.notes;
    values.CreatedOn = DateTimeToDisplayText(folder.created);
    values.TypeText = folder.type == kTopPhrasesFolderType ? QStringLiteral("Top Phrases Folder")
                                                           : QStringLiteral("Phrases Folder");
    values.FlagId = 0;
    values.UseCustomFont = folder.useCustomFont;
    // An empty font name stands for the theme's font. It is shown under its real name here and
    // turned back to empty after the dialog, so a folder left on the theme's font follows a later
    // change of theme.
    values.FontName = folder.fontName.isEmpty() ? ThemePalette.UIFontName : folder.fontName;
    // Stored sizes of 2 or less count as not set and are shown as 8.
    values.FontSize = folder.fontSize <= 2 ? 8 : folder.fontSize;
    // The theme's text colour is shown when the folder has neither a font name nor a colour of its
    // own.
    values.FontColor = folder.fontName.isEmpty() && !folder.useCustomColor ? int32_t(ThemePalette.WindowText) : folder.fontColor;
    values.Bold = folder.bold;
    values.Italic = folder.italic;
    values.Underline = folder.underline;
    values.StrikeOut = folder.strikeOut;
    TPhraseFolderPropertiesHost host(dm_);
    TFolderPropertiesForm form(host);
    form.SetValues(values);
    // A function set in RunPropertiesDialog takes the place of the modal dialog; it gets the
    // filled form and answers the result code.
    const int result = RunPropertiesDialog ? RunPropertiesDialog(form) : form.exec();
    if (result != QDialog::Accepted)
        return;
    const TFolderPropertiesValues chosen = form.Values();
    // A blank name is dropped and the old one stays, while the other changes are still written.
    if (values.NameEditable && !chosen.Name.trimmed().isEmpty())
        folder.name = chosen.Name;
    folder.author = chosen.Author;
    folder.notes = chosen.Comments;
    // The dialog has a single switch for custom looks, so it sets the colour flag and the font
    // flag together.
    folder.useCustomColor = chosen.UseCustomFont;
    folder.useCustomFont = chosen.UseCustomFont;
    folder.fontName = chosen.FontName == ThemePalette.UIFontName ? QString() : chosen.FontName;
    folder.fontColor = chosen.FontColor;
    folder.fontSize = chosen.FontSize;
    folder.bold = chosen.Bold;
    folder.italic = chosen.Italic;
    folder.underline = chosen.Underline;
    folder.strikeOut = chosen.StrikeOut;
    if (!store_.WriteFolder(folder))
        return;
    // The folder is read again so that the node shows what was really stored.
    TPhraseFolder shown = store_.Folder(id);
    if (!node->parent()) {
        shown.name = node->text(0);
        shown.imageIndex = dm_.GetFolderTypeImageIndex(kTopPhrasesFolderType);
    }
    paintFolderNode(node, shown);
}

// The node is moved in the tree first, and the new order is then stored from the tree. If the node
// could not be moved, nothing is written.
void TCommonPhrasesForm::MoveFolder(bool Up)
{
    QTreeWidgetItem* node = vst->currentItem();
    if (SideFolderType(node) == kPhrasesFolderType && MoveSideFolderNode(*vst, node, Up))
        renumberSiblings(node);
}

void TCommonPhrasesForm::DeleteFolder()
{
    QTreeWidgetItem* node = vst->currentItem();
    if (!node || node->data(0, kTypeRole).toInt() != kPhrasesFolderType)
        return;
    // Not while a name is being edited in place.
    if (SideFolderNameEditing(*vst))
        return;
    const int id = node->data(0, kIdRole).toInt();
    // The folder used by the Home Page is refused before anything is asked, and so is a folder
    // with sub folders further down; a branch has to be emptied from below.
    if (id == dm_.Options.HomePageQuoteFolderId) {
        DynaMessOK(mkError, QStringLiteral("This folder cannot be removed because it is used by the Home Page."));
        return;
    }
    if (dm_.PhraseFolderHasChildren(id)) {
        TellSideFolderHasSubItems();
        return;
    }
    // The order of the conditions counts: the row is deleted after the question was answered, and
    // the node is removed once the row is gone, so a failed deletion leaves the tree as it was.
    if (!AskDeleteSideFolder(node->text(0)) || !store_.DeleteFolder(id))
        return;
    RemoveSideFolderNode(*vst, node);
}

// Handles a folder dropped on another one. Both nodes are revealed first, as either may lie in a
// branch that has not been loaded. The top folder cannot be moved.
void TCommonPhrasesForm::MoveFolderTo(int FolderId, int TargetId)
{
    QTreeWidgetItem* node = revealFolder(FolderId);
    QTreeWidgetItem* target = revealFolder(TargetId);
    if (!node || !target || node == target || node->data(0, kTypeRole).toInt() != kPhrasesFolderType)
        return;
    // Climbs from the target to the top and stops if it meets the moved folder. Putting a folder
    // below one of its own descendants would cut the branch off from the tree.
    for (QTreeWidgetItem* up = target; up; up = up->parent())
        if (up == node)
            return;
    if (!AskMoveSideFolder(node->text(0), target->text(0)) || !dm_.SetPhraseFolderParent(FolderId, TargetId))
        return;
    loadChildren(target);
    // removeChild takes the node out without deleting it, so the same object, with whatever is
    // below it, can be added under the target.
    if (QTreeWidgetItem* parent = node->parent())
        parent->removeChild(node);
    target->addChild(node);
    target->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    target->setExpanded(true);
    vst->setCurrentItem(node);
}

// Moves the selected phrases to a folder and then shows that folder. The list is not refilled
// during the loop, so the selected rows stay valid until all of them were tried.
void TCommonPhrasesForm::MovePhrasesTo(int FolderId)
{
    QTreeWidgetItem* target = revealFolder(FolderId);
    const int type = target ? target->data(0, kTypeRole).toInt() : 0;
    if (type != kTopPhrasesFolderType && type != kPhrasesFolderType)
        return;
    // Kept aside because the last line of this method makes the target the current folder.
    const int source = currentFolderId_;
    int moved = 0;
    for (QTreeWidgetItem* row : vstPHRASEsList->selectedItems())
        if (store_.MovePhrase(row->data(0, kIdRole).toInt(), FolderId))
            ++moved;
    if (!moved)
        return;
    if (QTreeWidgetItem* node = folderNode(source)) {
        // The source is no longer shown, so its count is worked out instead of read from rows: 7
        // stored and 3 moved leave 4, and never less than 0. The target is recounted when its
        // phrases are listed.
        const int left = std::max(0, store_.Folder(source).numOfItems - moved);
        dm_.SetPhraseFolderItemCount(source, left);
        ShowSideFolderCount(node, left);
    }
    // Selecting the target fires folderChanged, which lists its phrases with the new ones among
    // them.
    vst->setCurrentItem(target);
}

void TCommonPhrasesForm::AddPhrase()
{
    if (currentFolderId_ <= 0)
        return;
    QString text, author;
    if (!EditPhraseText(text, author))
        return;
    // The new phrase lands where the current sort puts it, so after the refill it is found again
    // by its id and not by a row number.
    const int id = store_.AddPhrase(currentFolderId_, text, author);
    showFolderPhrases();
    SelectPhrase(id);
}

void TCommonPhrasesForm::EditPhrase()
{
    QTreeWidgetItem* row = vstPHRASEsList->currentItem();
    if (!row)
        return;
    const int id = row->data(0, kIdRole).toInt();
    // Read fresh from the store: the row has the text without line breaks, and editing that would
    // lose them. Id 0 means that the phrase no longer exists.
    const TPhraseRow phrase = store_.Phrase(id);
    if (!phrase.id)
        return;
    QString text = phrase.text, author = phrase.author;
    if (!EditPhraseText(text, author))
        return;
    store_.EditPhrase(id, text, author);
    showFolderPhrases();
    SelectPhrase(id);
}

void TCommonPhrasesForm::DeletePhrases()
{
    if (!vstPHRASEsList->currentItem())
        return;
    const int answer = DynaMessThreeButtons(mkConfirmation,
                                            QStringLiteral("Are you sure you want to delete the selected phrase?"), {},
                                            QStringLiteral("&Delete"), QStringLiteral("Do &Not Delete"),
                                            QStringLiteral("&Cancel"));
    if (answer != mrYesSlot)
        return;
    std::vector<int> ids;
    QList<QTreeWidgetItem*> rows = vstPHRASEsList->selectedItems();
    if (rows.isEmpty())
        rows << vstPHRASEsList->currentItem();
    // The ids are collected before the deletion, because the refill afterwards destroys the row
    // objects.
    for (QTreeWidgetItem* row : rows)
        ids.push_back(row->data(0, kIdRole).toInt());
    store_.DeletePhrases(ids);
    // Without a current row showFolderPhrases has no id to restore, so it does not look for a
    // phrase that was just deleted.
    vstPHRASEsList->setCurrentItem(nullptr);
    showFolderPhrases();
}

void TCommonPhrasesForm::CopyPhrase()
{
    const QString text = GetSelectedPhrase();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

// The way in for text from the clipboard and from drops. Such a phrase gets no author and no
// dialog, and without text or a folder nothing happens.
void TCommonPhrasesForm::AddPhraseText(const QString& Text)
{
    if (Text.isEmpty() || currentFolderId_ <= 0)
        return;
    const int id = store_.AddPhrase(currentFolderId_, Text, QString());
    showFolderPhrases();
    SelectPhrase(id);
}

void TCommonPhrasesForm::PasteAsNewPhrase()
{
    AddPhraseText(QApplication::clipboard()->text());
}

// Stores the order in which the rows now stand, so the list must hold the whole folder in the
// wanted order when this is called.
void TCommonPhrasesForm::renumberPhrases()
{
    std::vector<int> ids;
    for (int i = 0; i < vstPHRASEsList->topLevelItemCount(); ++i)
        ids.push_back(vstPHRASEsList->topLevelItem(i)->data(0, kIdRole).toInt());
    store_.RenumberPhrases(ids);
}

// Moving a row by hand ends sorting by a column, and the order on screen becomes the stored one.
// If a sorted list shows the ids 7, 3, 5 and 3 is moved up, then 3, 7, 5 is written. At either end
// the row stays put, but the shown order is stored all the same.
void TCommonPhrasesForm::MovePhrase(bool Up)
{
    QTreeWidgetItem* row = vstPHRASEsList->currentItem();
    if (!row)
        return;
    sortColumn_ = -1;
    sortDescending_ = false;
    vstPHRASEsList->header()->setSortIndicatorShown(false);
    const int at = vstPHRASEsList->indexOfTopLevelItem(row);
    const int to = Up ? at - 1 : at + 1;
    if (to >= 0 && to < vstPHRASEsList->topLevelItemCount()) {
        // Taking the row out does not delete it. It loses its place as the current row, though,
        // which is why it is selected again below.
        vstPHRASEsList->takeTopLevelItem(at);
        vstPHRASEsList->insertTopLevelItem(to, row);
    }
    vstPHRASEsList->clearSelection();
    vstPHRASEsList->setCurrentItem(row);
    row->setSelected(true);
    renumberPhrases();
}

void TCommonPhrasesForm::SetHomePageFolder()
{
    QTreeWidgetItem* node = vst->currentItem();
    if (!node || node->data(0, kTypeRole).toInt() != kPhrasesFolderType)
        return;
    const int old = dm_.Options.HomePageQuoteFolderId;
    // The option is set before painting, since paintFolderNode compares ids with it: the old
    // folder gets its own image back and the new one gets the mark. A folder whose node is not
    // loaded is marked when its node is made.
    dm_.Options.HomePageQuoteFolderId = node->data(0, kIdRole).toInt();
    for (int id : {old, dm_.Options.HomePageQuoteFolderId})
        if (QTreeWidgetItem* changed = folderNode(id))
            paintFolderNode(changed, store_.Folder(id));
}

void TCommonPhrasesForm::SetFromMailFolder()
{
    QTreeWidgetItem* node = vst->currentItem();
    if (!node || node->data(0, kTypeRole).toInt() != kPhrasesFolderType)
        return;
    const int old = dm_.Options.CPFromMailFolderId;
    // Works like the Home Page folder: the new id has to be in place before the old and the new
    // node are painted.
    dm_.Options.CPFromMailFolderId = node->data(0, kIdRole).toInt();
    for (int id : {old, dm_.Options.CPFromMailFolderId})
        if (QTreeWidgetItem* changed = folderNode(id))
            paintFolderNode(changed, store_.Folder(id));
}

// Answers the folder that follows in reading order: the first child, else the next sibling, else
// the next sibling of the nearest ancestor that has one. With A holding B, and C after A, the
// order is A, B, C. Children are loaded on the way, so branches never opened are visited too. Null
// means the end of the tree.
QTreeWidgetItem* TCommonPhrasesForm::nextNodeInTreeOrder(QTreeWidgetItem* Node)
{
    loadChildren(Node);
    if (Node->childCount() > 0)
        return Node->child(0);
    for (QTreeWidgetItem* up = Node; up; up = up->parent()) {
        QTreeWidgetItem* parent = up->parent();
        if (!parent)
            return nullptr;
        const int at = parent->indexOfChild(up);
        if (at + 1 < parent->childCount())
            return parent->child(at + 1);
    }
    return nullptr;
}

// Looks through the current folder's rows and then through the folders after it, selecting each
// folder as it goes. Folders before the current one are not visited, even by Find First, and the
// search does not wrap round.
void TCommonPhrasesForm::search(bool FromStart)
{
    const QString term = cbGridFieldsSearchTerm->currentText();
    if (term.isEmpty())
        return;
    // Terms not used before go to the top of the drop-down list. The box does not add them itself,
    // because its insert policy is NoInsert.
    if (cbGridFieldsSearchTerm->findText(term) < 0)
        cbGridFieldsSearchTerm->insertItem(0, term);
    // The positions in the two boxes are cast straight to the enumerations, so the entries added
    // in buildWindow have to stay in the order of the enumeration values.
    const auto field = TPhraseSearchField(cbSearchField->currentIndex());
    const auto op = TPhraseSearchOperator(cbSearchOperator->currentIndex());
    int start = 0;
    // Find Next begins behind the current row: with row 2 current it starts at 3. Without a
    // current row it begins at the first, like Find First.
    if (!FromStart && vstPHRASEsList->currentItem())
        start = vstPHRASEsList->indexOfTopLevelItem(vstPHRASEsList->currentItem()) + 1;
    // At most one pass over the whole tree.
    for (int guard = 0; guard < 100000; ++guard) {
        for (int i = start; i < vstPHRASEsList->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = vstPHRASEsList->topLevelItem(i);
            // The comparison uses the stored text with its line breaks, not the flattened text of
            // the row.
            const TPhraseRow phrase = store_.Phrase(row->data(0, kIdRole).toInt());
            if (PhraseMatches(field == TPhraseSearchField::Phrase ? phrase.text : phrase.author, term, op)) {
                SelectPhrase(phrase.id);
                return;
            }
        }
        QTreeWidgetItem* node = vst->currentItem();
        QTreeWidgetItem* next = node ? nextNodeInTreeOrder(node) : nullptr;
        if (!next)
            break;
        if (next->parent())
            next->parent()->setExpanded(true);
        // Making the folder current refills the list through folderChanged, so the next round
        // reads the new rows from 0.
        vst->setCurrentItem(next);
        start = 0;
    }
    // Reached after the last folder, which is then the current one; the search does not go back to
    // where it began.
    DynaMessOK(mkInformation, QStringLiteral("No matching result was found."));
}

void TCommonPhrasesForm::FindFirst()
{
    search(true);
}

void TCommonPhrasesForm::FindNext()
{
    search(false);
}

bool TCommonPhrasesForm::eventFilter(QObject* Watched, QEvent* Event)
{
    // Events reach the filter while the window is still being built.
    if (!vst || !vstPHRASEsList || !cbGridFieldsSearchTerm)
        return TWinMagnetForm::eventFilter(Watched, Event);
    // An editable combo box takes the focus on behalf of its line edit, so the keys arrive here.
    // Answering True uses up Return, which therefore does not reach the dialog's buttons.
    if (Watched == cbGridFieldsSearchTerm && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            FindFirst();
            return true;
        }
        if (key == Qt::Key_F3) {
            FindNext();
            return true;
        }
    }
    if (Watched == vstPHRASEsList && Event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Delete) {
        DeletePhrases();
        return true;
    }
    // The enter and move events derive from QDropEvent, so the one cast below serves all three
    // kinds.
    if (Watched == vst->viewport()
        && (Event->type() == QEvent::DragEnter || Event->type() == QEvent::DragMove || Event->type() == QEvent::Drop)) {
        auto* drop = static_cast<QDropEvent*>(Event);
        QTreeWidgetItem* target = vst->itemAt(drop->position().toPoint());
        const bool fromTree = drop->source() == vst;
        const bool fromList = drop->source() == vstPHRASEsList;
        // Text or files from elsewhere are refused on the folder tree; it takes its own folders
        // and rows of the phrase list.
        if (!fromTree && !fromList) {
            drop->ignore();
            return true;
        }
        if (Event->type() != QEvent::Drop) {
            // A copy is offered while dragging, because Qt's item views remove the dragged rows
            // themselves when a drag ends as a move.
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            return true;
        }
        // The view itself never moves anything.
        drop->setDropAction(Qt::IgnoreAction);
        drop->accept();
        if (!target)
            return true;
        const int targetId = target->data(0, kIdRole).toInt();
        if (fromTree) {
            // The drag data is not read: the current node is taken as the dragged folder, and for
            // phrases the selected rows are.
            if (QTreeWidgetItem* dragged = vst->currentItem())
                MoveFolderTo(dragged->data(0, kIdRole).toInt(), targetId);
        } else {
            MovePhrasesTo(targetId);
        }
        return true;
    }
    if (Watched == vstPHRASEsList->viewport()) {
        if (Event->type() == QEvent::DragEnter || Event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDropEvent*>(Event);
            // No source object means the drag comes from another program. Text is welcome from
            // there while a folder is shown; other drags go on to the base class.
            if (drag->source() == nullptr && drag->mimeData()->hasText() && currentFolderId_ > 0) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (Event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(Event);
            if (drop->source() == nullptr && drop->mimeData()->hasText()) {
                AddPhraseText(drop->mimeData()->text());
                drop->acceptProposedAction();
                return true;
            }
        }
    }
    return TWinMagnetForm::eventFilter(Watched, Event);
}

// Restores the layout and the sort before a folder is selected, so the first listing already comes
// in the saved order. Widths, heights and positions are limited on reading, which keeps a damaged
// value from hiding a pane or naming a column that does not exist.
void TCommonPhrasesForm::loadSettings()
{
    TvelmRegistry registry(settingsFile_);
    int lastFolder = 0;
    if (registry.KeyExists(kSection) && registry.OpenKey(kSection, false)) {
        ReadWindowPlacement(*this, registry);
        ReadSideFolderPane(registry, *ExSplitter1, width(), 80);
        if (registry.ValueExists("Panel5.height")) {
            const int height = std::max(30, registry.ReadInteger("Panel5.height"));
            // The lower pane gets at least 30 and the list at least 60. In a window 520 high, a
            // stored 120 gives 400 and 120.
            ExSplitter2->setSizes({std::max(60, this->height() - height), height});
        }
        // Comes after the height, because a pane that was folded away has to win over the height
        // remembered from before.
        if (registry.ValueExists("ExSplitter2.shrunken") && registry.ReadBool("ExSplitter2.shrunken"))
            ExSplitter2->setSizes({this->height(), 0});
        if (registry.ValueExists("vstPHRASEsList.Header.SortColumn")) {
            // -1 stands for the stored manual order, 0 and 1 for the two columns.
            sortColumn_ = std::clamp(registry.ReadInteger("vstPHRASEsList.Header.SortColumn"), -1, 1);
            sortDescending_ = registry.ReadInteger("vstPHRASEsList.Header.SortDirection") == 1;
        }
        QHeaderView* header = vstPHRASEsList->header();
        for (int column = 0; column < 2; ++column) {
            const QString n = QString::number(column);
            if (registry.ValueExists("vstPHRASEsList.ListViewColWid." + n))
                header->resizeSection(column, std::max(20, registry.ReadInteger("vstPHRASEsList.ListViewColWid." + n)));
            // Moves are made one after the other, each from where the column now stands. For
            // swapped columns the first move puts column 0 at 1, which already leaves column 1 at
            // 0.
            if (registry.ValueExists("vstPHRASEsList.ListViewColPos." + n))
                header->moveSection(header->visualIndex(column),
                                    std::clamp(registry.ReadInteger("vstPHRASEsList.ListViewColPos." + n), 0, 1));
            if (registry.ValueExists("vstPHRASEsList.ListViewColVis." + n))
                header->setSectionHidden(column, !registry.ReadBool("vstPHRASEsList.ListViewColVis." + n));
        }
        lastFolder = registry.ReadInteger("LastPhraseFolderId");
        // The path restores the nodes above the folder; a folder moved since
        // is still found through its own parents.
        const QStringList path = registry.ReadString("LastPhraseFolderPathId").split(QLatin1Char('\\'), Qt::SkipEmptyParts);
        // The path runs from the top folder down, so each expansion loads the nodes in which the
        // next id is looked up.
        for (const QString& id : path)
            if (QTreeWidgetItem* node = folderNode(id.toInt()))
                node->setExpanded(true);
    }
    // If the remembered folder is gone, or nothing was saved, the top folder is selected.
    if (!SelectFolder(lastFolder) && vst->topLevelItemCount() > 0)
        vst->setCurrentItem(vst->topLevelItem(0));
    if (QTreeWidgetItem* node = vst->currentItem())
        node->setExpanded(true);
}

void TCommonPhrasesForm::saveSettings()
{
    TvelmRegistry registry(settingsFile_);
    if (!registry.OpenKey(kSection, true))
        return;
    WriteWindowPlacement(*this, registry);
    QTreeWidgetItem* node = vst->currentItem();
    QString path;
    // Built from the current node upwards by putting each parent in front: 9, then 4\9, then
    // 1\4\9. loadSettings depends on this order.
    for (QTreeWidgetItem* up = node; up; up = up->parent())
        path = up->data(0, kIdRole).toString() + (path.isEmpty() ? QString() : QStringLiteral("\\") + path);
    registry.WriteString("LastPhraseFolderPathId", path);
    registry.WriteInteger("LastPhraseFolderId", node ? node->data(0, kIdRole).toInt() : 0);
    WriteSideFolderPane(registry, *ExSplitter1);
    const QList<int> sizes2 = ExSplitter2->sizes();
    const bool shrunken2 = sizes2.value(1) == 0;
    // The height of a folded pane would be 0, so the last real height is left in the settings for
    // when it is opened again.
    if (!shrunken2)
        registry.WriteInteger("Panel5.height", sizes2.value(1));
    registry.WriteBool("ExSplitter2.shrunken", shrunken2);
    registry.WriteInteger("vstPHRASEsList.Header.SortColumn", sortColumn_);
    registry.WriteInteger("vstPHRASEsList.Header.SortDirection", sortDescending_ ? 1 : 0);
    QHeaderView* header = vstPHRASEsList->header();
    for (int column = 0; column < 2; ++column) {
        const QString n = QString::number(column);
        registry.WriteInteger("vstPHRASEsList.ListViewColWid." + n, header->sectionSize(column));
        registry.WriteInteger("vstPHRASEsList.ListViewColPos." + n, header->visualIndex(column));
        registry.WriteBool("vstPHRASEsList.ListViewColVis." + n, !header->isSectionHidden(column));
    }
}

void TCommonPhrasesForm::closeEvent(QCloseEvent* Event)
{
    saveSettings();
    TWinMagnetForm::closeEvent(Event);
}

// Accept and reject end a dialog through done without a need for a close event, so the settings
// are saved here as well.
void TCommonPhrasesForm::done(int Result)
{
    saveSettings();
    TWinMagnetForm::done(Result);
}

void RegisterPhrasesWindow()
{
    // The window is made on demand. The factory looks at dm when it is called, not at
    // registration, and answers null while there is none.
    RegisterToolWindow(QStringLiteral("TCommonPhrasesForm"), [] {
        return dm ? new TCommonPhrasesForm(*dm, MainSettingsFile()) : nullptr;
    });
    // The home page's quote of the day comes from the home page folder.
    THomeForm::RandomQuotation() = [] {
        QString text;
        if (dm)
            dm->GetRandomQuotation(false, text);
        return text == QStringLiteral("??") ? QString() : text;
    };
}
