// The item-section windows' shared parts (see item_section_parts.h).
#include "sections/finance/frame/item_section_parts.h"

#include "app/datamodule/dm.h"
#include "app/folders/folder_types.h"
#include "app/folders/nav_node_data.h"
#include "app/navigator/navigator_tree.h"
#include "app/settings/database_state.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "platform/cardgrid/contact_grid.h"
#include "sections/finance/frame/item_list_statement.h"
#include "sections/finance/frame/preview_card.h"
#include "sections/finance/frame/rating_bands.h"
#include "sections/finance/frame/rating_bar_delegate.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QPixmap>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

// Builds the common pieces of an item-section window as free functions that take their state from
// the window, its instance table and the global dm. On the first show, ShowSectionFolders makes
// missing folders and then selects the current one in the tree. A listing runs through
// ReadItemRows, which empties the window and hands over row by row, and then FinishItemList with
// the count it returned; nullopt means there is no listing to finish. The import questions share
// one dialog owned by dm, so its fields are filled anew for each question.
TItemSectionInstance NamedItemSectionInstance(int SectionCode, const QString& Word, const QString& ItemWord)
{
    TItemSectionInstance i;
    i.SectionCode = SectionCode;
    i.Caption = QStringLiteral("Velm Zentavo  - ") + Word;
    i.Word = Word;
    i.ItemWord = ItemWord;
    TItemSectionSettingsNames& names = i.Settings;
    names.Section = Word;
    // Word goes into the list's name and ItemWord into the links' name: "Passwords" and "Password"
    // give "vstPasswordsList" and "vstPasswordLinks". The prefixes are also stored settings keys,
    // so a changed format leaves the layouts saved so far unread.
    names.ListPrefix = i.ListName = QStringLiteral("vst%1List").arg(Word);
    names.LinksPrefix = i.LinksName = QStringLiteral("vst%1Links").arg(ItemWord);
    names.NavSplitter = QStringLiteral("Splitter") + Word;
    names.DetSplitter = names.NavSplitter + QStringLiteral("Det");
    names.NavPanel = QStringLiteral("Panel%1Nav").arg(Word);
    names.DetPanel = QStringLiteral("Panel%1Det").arg(Word);
    names.GridPrefix = QStringLiteral("CardView");
    i.TreeName = QStringLiteral("vst%1Tree").arg(Word);
    i.JumpBarName = ItemWord + QStringLiteral("JumpBar");
    return i;
}

// The index into Columns is the header's logical column, so the list must have its model before
// this runs: without one the header has no sections to size or hide.
void LayOutItemColumns(QTreeView& List, const std::vector<TItemColumnLayout>& Columns, int RatingColumn,
                       std::function<int(int Row)> RatingOf)
{
    // A view does not own its delegate, so List is made the parent that frees it. The colour
    // function looks at dm and its options on each call, so changed bands need no new delegate,
    // and gray stands in without dm.
    List.setItemDelegate(new TRatingBarDelegate(&List, RatingColumn, std::move(RatingOf), [](int Rating) {
        return dm ? ToQColor(RatingBandColor(dm->Options, Rating)) : QColor(Qt::gray);
    }));
    for (int column = 0; column < int(Columns.size()); ++column) {
        List.header()->resizeSection(column, Columns[size_t(column)].Width);
        List.setColumnHidden(column, !Columns[size_t(column)].Visible);
    }
    List.header()->setSectionResizeMode(RatingColumn, QHeaderView::Interactive);
}

QString ItemFlagName(int FlagId)
{
    QString name;
    if (dm && FlagId > 0)
        dm->GetFlagName(FlagId, false, name);
    return name;
}

// ShowSectionFolders relies on the -1: it tests for a negative index before it asks the image list
// for an icon.
int ItemFlagImage(int FlagId) { return dm && FlagId > 0 ? dm->GetFlagImageIndex(FlagId) : -1; }

TPreviewCardDocument* InstallPreviewDocument(QTextBrowser& DetailsView, const QString& ImageSource)
{
    // The view is the document's parent and frees it; the pointer returned is only borrowed.
    auto* document = new TPreviewCardDocument(ImageSource, &DetailsView);
    DetailsView.setDocument(document);
    DetailsView.setOpenExternalLinks(false);
    // The view is also the connection's context, so the handler goes with it. dm is tested at the
    // click, not when the handler is installed.
    QObject::connect(&DetailsView, &QTextBrowser::anchorClicked, &DetailsView, [](const QUrl& Link) {
        if (dm)
            dm->OpenLink(Link.toString(), false);
    });
    return document;
}

// Only the top folder's type is looked up. A database that has the top folder is left alone,
// whatever lies below it.
void EnsureSectionFolders(const TItemSectionInstance& Instance, const TSectionFolders& Folders)
{
    if (!dm || !dm->Folders || !dm->Folders->GetActive() ||
        dm->GetFolderIdByType(TFolderType(Instance.TopFolderType)) != 0)
        return;
    const int top = dm->AddFolder(0, TFolderType(Instance.TopFolderType), QString(), 0, 0, Folders.TopImage,
                                  Folders.TopName);
    // The new id becomes the parent of "General". Going on with 0 would put that folder at the
    // level where the top folder itself was made.
    if (top <= 0)
        return;
    const int general = dm->AddFolder(top, TFolderType(Instance.FolderType), QString(), 1, 0, Folders.FolderImage,
                                      QStringLiteral("General"));
    // CurrentFolder points to a member of the database state and may be null. Setting it here
    // spares ShowSectionFolders its lookup by type.
    if (general > 0 && Instance.CurrentFolder)
        dm->DatabaseState.*Instance.CurrentFolder = general;
}

void ShowSectionFolders(TItemSectionForm& Window, const TSectionFolders& Folders)
{
    const TItemSectionInstance& instance = Window.Instance();
    EnsureSectionFolders(instance, Folders);
    // The top node is shown even without dm; everything after the next test needs it.
    Window.ShowTopFolderNode(Folders.TopName, Folders.TopImage);
    if (!dm)
        return;
    dm->LoadTreeExpandedNodes(instance.ExpandedNodesKey, Window.NavTree);
    if (instance.CurrentFolder) {
        // A reference, so a folder found by type is also written back to the database state and
        // not just selected. Zero or less counts as no current folder.
        int& current = dm->DatabaseState.*instance.CurrentFolder;
        if (current <= 0)
            current = dm->GetFolderIdByType(TFolderType(instance.FolderType));
        dm->SelectNodeById(Window.NavTree, current);
    }
    const int image = ItemFlagImage(Window.FlagMarkerTag);
    if (Window.TBXSubmenuItem31 && image >= 0 && image < dm->ImageListFlagMarkers->Count())
        Window.TBXSubmenuItem31->setIcon(dm->ImageListFlagMarkers->Icon(image));
}

// An empty folder gives 0, not nullopt: 0 is a completed listing and lets FinishItemList correct
// the stored count to 0. The caller keeps Query between calls; it is made at the first need and
// reused.
std::optional<int> ReadItemRows(TItemSectionForm& Window, const TNavNodeData& Node, const TItemListShape& Shape,
                                std::unique_ptr<TVelmDBQuery>& Query, const std::function<void()>& ClearList,
                                const std::function<void(const TVelmDBQuery& Row)>& AddRow)
{
    const TItemSectionInstance& instance = Window.Instance();
    TVelmDB* db = dm && dm->Zentv && dm->Connected() ? dm->Zentv.get() : nullptr;
    // table is null whenever db is, so the single test of table below also covers dm and the
    // connection.
    TVelmDBTable* table = db && instance.ItemTableObject ? (dm->*instance.ItemTableObject).get() : nullptr;
    const bool top = Node.FolderType == instance.TopFolderType;
    if (!table || !table->GetActive() || (!top && Node.FolderType != instance.FolderType))
        return std::nullopt;
    ClearList();
    Window.Grid->ClearCells();
    // A RootRight of 0 or less asks for no right. No FinishItemList is due after nullopt, so the
    // emptied grid is redrawn here.
    if (top && instance.RootRight > 0 && !dm->HasPermission(instance.RootRight)) {
        Window.Grid->Refresh();
        return std::nullopt;
    }
    const TItemListStatement statement = BuildItemListStatement(
        Shape, top, top ? std::vector<int>{} : Window.ListFolderIds(Node), Window.JumpBarIndex());
    int rows = 0;
    try {
        if (!Query)
            Query = std::make_unique<TVelmDBQuery>(db);
        PrepareItemListQuery(*Query, statement);
        Query->Open();
        // AddRow runs inside the try, so an exception from it ends in the same cleanup as a
        // database error. rows counts the rows handed over, whatever AddRow does with them.
        for (Query->First(); !Query->GetEof(); Query->Next(), ++rows)
            AddRow(*Query);
        Query->Close();
    } catch (const std::exception& e) {
        // Rows added before the failure are taken out again, so no partial listing stays. The
        // cleanup and the new query come before the message, so code running while it is up finds
        // an empty list and a usable query.
        ClearList();
        Window.Grid->ClearCells();
        Window.Grid->Refresh();
        // The query may be left in any state: the next list gets a new one.
        Query = std::make_unique<TVelmDBQuery>(db);
        DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
        return std::nullopt;
    }
    return rows;
}

void FinishItemList(TItemSectionForm& Window, const TNavNodeData& Node, int Loaded)
{
    Window.Grid->ArrangeCells(true);
    Window.Grid->Refresh();
    // Only a whole folder's listing says how many items it holds.
    if (Node.FolderType == Window.Instance().FolderType && Window.JumpBarIndex() == 0)
        Window.CorrectFolderCount(Node, Loaded);
}

void ColourQuickSearchChoosers(TItemSectionForm& Window)
{
    if (!Window.cbQuickSearchField)
        return;
    // The operator chooser receives the field chooser's whole palette, not just the link colour,
    // and is taken to exist whenever the field chooser does.
    QPalette palette = Window.cbQuickSearchField->palette();
    palette.setColor(QPalette::ButtonText, ToQColor(ThemePalette.Hyperlink));
    Window.cbQuickSearchField->setPalette(palette);
    Window.smiQuickSearchOperator->setPalette(palette);
}

// The menu is emptied first, so it can be filled again when the band colours change.
void FillRatingMenu(QMenu* Menu, const std::function<void(int Value)>& Choose)
{
    Menu->clear();
    for (int value = 0; value <= 100; value += 10) {
        QAction* item = Menu->addAction(QStringLiteral("%1%").arg(value));
        item->setProperty("Tag", value);
        if (dm) {
            QPixmap swatch(16, 16);
            swatch.fill(ToQColor(RatingItemColor(dm->Options, value)));
            item->setIcon(QIcon(swatch));
        }
        // Choose and value are captured by copy, because the caller's function may be gone by the
        // time an entry is clicked.
        QObject::connect(item, &QAction::triggered, Menu, [Choose, value] { Choose(value); });
    }
    Menu->addSeparator();
    // No handler is connected: the entry only closes the menu, and Choose does not run.
    Menu->addAction(QStringLiteral("Cancel"));
}

QMenu* MakeAddOtherLinkedItemMenu(QWidget* Owner)
{
    auto* menu = new QMenu(QStringLiteral("Add Other Linked Item"), Owner);
    menu->setObjectName(QStringLiteral("smAddOtherLinkedItem"));
    const struct {
        const char* Action;
        const char* Caption;
    } linked[] = {
        {"actAddLinkedNote", "Add Linked Note"},
        {"actAddLinkedContact", "Add Linked Contact"},
        {"actAddLinkedAppointment", "Add Linked Appointment"},
        {"actAddLinkedTask", "Add Linked Task"},
        {"actAddLinkedMail", "Add Linked Mail Message"},
        {"actAddLinkedBookmark", "Add Linked Bookmark"},
        {"actAddLinkedPassword", "Add Linked Vault Item"},
        {"actAddLinkedJournal", "Add Linked Journal"},
        {"actAddLinkedMindscape", "Add Linked Zurezuvid"},
        {"actAddLinkedResource", "Add Linked Resource"},
        {"actAddLinkedTransaction", "Add Linked Transaction"},
        {"actAddLinkedFile", "Add Link to File..."},
        {"actAddLinkedLocalFolder", "Add Link to Disk Folder..."},
    };
    for (const auto& each : linked) {
        // The data module's own action is put in the menu, so its text, state and handler apply;
        // the menu does not own it. The table's caption serves only the placeholder.
        if (QAction* module = dm ? dm->Action(QString::fromLatin1(each.Action)) : nullptr) {
            menu->addAction(module);
            continue;
        }
        QAction* missing = menu->addAction(QString::fromLatin1(each.Caption));
        // The placeholder takes the object name of the command it stands for, so a search by name
        // finds it under the same key.
        missing->setObjectName(QString::fromLatin1(each.Action));
        QObject::connect(missing, &QAction::triggered, menu, [caption = QString::fromLatin1(each.Caption)] {
            DynaMessOK(mkInformation, QStringLiteral("\"%1\" is not available yet.").arg(caption));
        });
    }
    return menu;
}

bool AskImportFile(const QString& Title, const QString& Filter, int FilterIndex, QString& FileName)
{
    if (!dm)
        return false;
    // The dialog is shared, so title, filter and file name are all set here; otherwise those of
    // the previous question would show.
    TFileDialog& dialog = dm->od;
    dialog.Title = Title;
    dialog.InitialDir = dm->Options.LastImportTextPath;
    dialog.Filter = Filter;
    // Filter indexes count from 1, so an unset 0 becomes the first filter.
    dialog.FilterIndex = FilterIndex > 0 ? FilterIndex : 1;
    dialog.FileName.clear();
    dialog.FileMustExist = true;
    dialog.PathMustExist = true;
    if (!dialog.Execute())
        return false;
    // Reached only after a confirmed choice, so a cancelled dialog changes neither the remembered
    // folder nor the caller's FileName.
    dm->Options.LastImportTextPath = QFileInfo(dialog.FileName).absolutePath();
    dialog.InitialDir = dm->Options.LastImportTextPath;
    FileName = dialog.FileName;
    return true;
}

bool AskCsvImportFile(const QString& Title, QString& FileName)
{
    if (!dm || !AskImportFile(Title, QStringLiteral("Comma Separated Values|*.csv"), dm->Options.LastImportFilterIndex,
                              FileName))
        return false;
    // The shared dialog still holds the filter the user ended on; read it before another question
    // overwrites it. AskImportFile itself does not remember the index.
    dm->Options.LastImportFilterIndex = dm->od.FilterIndex;
    return true;
}
