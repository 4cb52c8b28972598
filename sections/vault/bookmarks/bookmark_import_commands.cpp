// The bookmarks window's File > Import (see bookmarks_form.h): a CSV file
// through the shared dialog, a folder of Internet shortcut files, a
// browser's bookmark HTML file and an Opera hotlist through the
// tab-indented list, and a Tidelo bookmark file. The reading and writing
// is bookmark_imports.h; this asks, shows and ends.
#include "sections/vault/bookmarks/bookmarks_form.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db_table.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/dialogs/passwd_form.h"
#include "sections/vault/bookmarks/bookmark_imports.h"
#include "sections/vault/bookmarks/bookmark_records.h"
#include "sections/vault/bookmarks/imports/browser_bookmarks.h"
#include "app/csv/csv_import_kinds.h"
#include "app/csv/csv_row_writer.h"
#include "app/csv/import_file_choice.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

namespace {

// Runs the bookmarks window's imports and shows their outcome in the folder tree. Each command
// asks MayImportBookmarks first and then for a file or folder. The browser commands turn the
// choice into a tab-indented list in a temporary file, which ImportTabbedList takes up and stores,
// while a Tidelo file and a CSV file go straight to their own importers. All but the CSV command
// leave a report in *FLastImport and end in importEnding, which rebuilds the tree. The focused
// node's path must therefore be read before the import, as text that outlives the old nodes.
constexpr int kImportRight = 13;

// The tests compare these titles literally, including the two spaces before the hyphen.
constexpr char kCsvTitle[] = "Velm Zentavo  - Import Bookmarks from CSV";
constexpr char kMozillaTitle[] = "Velm Zentavo  - Import Mozilla Compatible Bookmarks";
constexpr char kOperaTitle[] = "Velm Zentavo  - Import Opera Bookmarks";
constexpr char kTideloTitle[] = "Velm Zentavo  - Import Velm Tidelo Bookmarks";
constexpr char kFavoritesTitle[] = "Velm Zentavo  - Choose the Folder of Internet Shortcuts";
constexpr char kFavoritesQuestion[] = "Are you sure you want to import bookmark favorites from Internet Explorer?";

// The CSV dialog's target fields for bookmarks, in menu order.
const std::vector<TCsvImportField>& csvFields()
{
    // Built on the first call and shared afterwards. A field with an empty second text appears in
    // the dialog under its own name, so URL is offered as URL, while flag2 is offered as Rating.
    static const std::vector<TCsvImportField> fields = {
        {"Title", "", 0},         {"URL", "", 0},           {"Email", "Mail", 0},       {"ContactName", "", 0},
        {"Username", "", 0},      {"Username2", "", 0},     {"Password", "", 0},        {"SubmitDate", "", 1},
        {"LastVisit", "", 1},     {"LastCheck", "", 1},     {"ExpiryDate", "", 1},      {"flag2", "Rating", 2},
        {"flag3", "Num of Visits", 2}, {"Status", "", 2},   {"Comments", "", 4}};
    return fields;
}

// A file of the dialog's filter chosen; the filter index remembered too.
bool chooseFile(const char* Title, const QString& Filter)
{
    // A stored index of 0 or less means none was remembered, and the first filter is used. The
    // stored index changes only after a file was chosen, so a cancelled dialog leaves it alone.
    // The chosen name stays in dm->od.FileName, where the callers pick it up.
    const int index = dm->Options.LastImportFilterIndex > 0 ? dm->Options.LastImportFilterIndex : 1;
    if (!ChooseImportFile(*dm, QString::fromLatin1(Title), Filter, index))
        return false;
    dm->Options.LastImportFilterIndex = dm->od.FilterIndex;
    return true;
}

// Read tells a file that could not be opened from an empty one, as both give empty bytes.
QByteArray readWhole(const QString& FileName, bool& Read)
{
    QFile file(FileName);
    Read = file.open(QIODevice::ReadOnly);
    return Read ? file.readAll() : QByteArray();
}

}  // namespace

// Ties the Password column of the Bookmarks table to its cipher, so that the CSV import stores
// enciphered text instead of what the file holds. It has to run before RunCsvImport;
// ImportBookmarksFromCSV calls it each time.
void RegisterBookmarkCsvProtector()
{
    RegisterCsvSecretProtector(QStringLiteral("Bookmarks"), QStringLiteral("Password"),
                               [](Tdm& Module, const QString& Plain) { return EncipherBookmarkPassword(*Module.Zentv, Plain); });
}

// Needs smExport to exist already, because the Import menu is inserted in front of it.
void TBookmarksForm::buildImportCommands(QMenu* File)
{
    smImport = new QMenu(QStringLiteral("Import"), this);
    smImport->setObjectName(QStringLiteral("smImport"));
    const auto add = [this](const char* Name, const char* Caption, void (TBookmarksForm::*Run)()) {
        QAction* action = smImport->addAction(QString::fromLatin1(Caption));
        action->setObjectName(QString::fromLatin1(Name));
        // The lambda drops the checked flag that triggered carries, since the commands take no
        // argument.
        connect(action, &QAction::triggered, this, [this, Run] { (this->*Run)(); });
        return action;
    };
    actImportBookmarksCSV = add("actImportBookmarksCSV", "Import Bookmarks from file...",
                                &TBookmarksForm::ImportBookmarksFromCSV);
    smImport->addSeparator();
    actImportIEFavorites = add("actImportIEFavorites", "Microsoft Internet Explorer...",
                               &TBookmarksForm::ImportIEFavoritesClick);
    actImportMozilla = add("actImportMozilla", "FireFox, Netscape or Mozilla...", &TBookmarksForm::ImportMozillaClick);
    actImportOpera = add("actImportOpera", "Opera...", &TBookmarksForm::ImportOperaClick);
    smImport->addSeparator();
    actImportTidelo = add("actImportTidelo", "Tidelo...", &TBookmarksForm::ImportTideloClick);
    File->insertMenu(smExport->menuAction(), smImport);
    // The rights or the open tables may have changed since the menu was last shown, so the actions
    // are brought up to date on each opening.
    connect(smImport, &QMenu::aboutToShow, this, [this] { UpdateFrameActions(); });
}

void TBookmarksForm::updateImportCommands()
{
    // The null test lets this run before buildImportCommands has made the actions.
    for (QAction* action : {actImportBookmarksCSV, actImportIEFavorites, actImportMozilla, actImportOpera, actImportTidelo})
        if (action)
            action->setEnabled(MayImportBookmarks());
}

// The tests run from left to right, so dm and the table pointers are checked before they are used.
// Both tables must be open because an import can add folders as well as bookmarks, and both rights
// are needed. The commands ask again themselves, as they can be called without going through a
// disabled menu action.
bool TBookmarksForm::MayImportBookmarks() const
{
    return dm && dm->Connected() && dm->Bookmarks && dm->Bookmarks->GetActive() && dm->Folders &&
           dm->Folders->GetActive() && dm->HasPermission(kAddBookmarks) && dm->HasPermission(kImportRight);
}

// ---- The common ending

void TBookmarksForm::importEnding(const QString& Path)
{
    TImportBusyCursor busy;
    // The order matters: the tree is built anew, the bookmarks' top folder shown, and only then
    // can Path and the current folder's id be looked up among the new nodes.
    InitNavigatorTree();
    ShowTopFolderNode(QString::fromLatin1(kBookmarkTopFolderName), kBookmarkTopFolderImage);
    dm->RestoreNodePath(NavTree, Path);
    dm->SelectNodeById(NavTree, dm->CurrentBookmarkFolderId);
    // With no node focused, the first root is opened so that the top-level folders can still be
    // seen.
    if (!NavTree->FocusedNode())
        if (TNavNode* first = NavTree->Model()->FirstRoot())
            NavTree->SetExpanded(first, true);
    if (TNavNode* focused = NavTree->FocusedNode())
        NavTree->SetExpanded(focused, true);
}

// ---- The tab-indented list

bool TBookmarksForm::writeIntermediate(const std::optional<QByteArray>& List, const char* Name)
{
    if (!List)
        return false;
    // Made at the first use and kept for later imports; ImportTabbedList refuses to run while it
    // is missing.
    if (!FIntermediate)
        FIntermediate = std::make_unique<TIntermediateList>();
    FIntermediateFile = FIntermediate->Write(*List, QString::fromLatin1(Name));
    // An empty name is how a failed write is reported. The busy cursor is lifted while the message
    // waits for its answer.
    if (FIntermediateFile.isEmpty()) {
        TImportBusyCursor::Lifted(
            [] { return DynaMessOK(mkError, QStringLiteral("The bookmarks could not be written to a temporary file.")); });
        return false;
    }
    return true;
}

int TBookmarksForm::AddImportedBookmark(int FolderId, const QString& Title, const QString& URL)
{
    // The leading :: picks the free function, which this method of the same name would otherwise
    // hide. A refused call gives -1.
    return dm && MayImportBookmarks() ? ::AddImportedBookmark(*dm, FolderId, Title, URL) : -1;
}

bool TBookmarksForm::ImportTabbedList(const QString& FileName)
{
    if (!FIntermediate || !MayImportBookmarks())
        return false;
    // FileName may be IntermediateListFile() itself, which is cleared here.
    const std::optional<QByteArray> list = FIntermediate->Take(QString(FileName));
    // The list is taken once, so the remembered name is dropped even if taking it failed. Another
    // import needs a new conversion first.
    FIntermediateFile.clear();
    if (!list)
        return false;
    *FLastImport = ImportTabbedListText(*dm, *list);
    if (!FLastImport->Message.isEmpty())
        TImportBusyCursor::Lifted([this] { return DynaMessOK(mkError, FLastImport->Message); });
    // False can also follow a partial import, which is why the callers look at the report's folder
    // count as well.
    return FLastImport->Result == TBookmarkImportResult::Imported;
}

bool TBookmarksForm::ConvertNetscapeBookmarks(const QString& FileName)
{
    bool read = false;
    const QByteArray bytes = readWhole(FileName, read);
    // A file that cannot be opened and one of another kind both end in the same message.
    const std::optional<QByteArray> list = read ? ConvertNetscapeBookmarkText(bytes) : std::nullopt;
    if (!list) {
        TImportBusyCursor::Lifted([] { return DynaMessOK(mkError, QString::fromLatin1(kNetscapeNotValid)); });
        return false;
    }
    return writeIntermediate(list, "netscape_bookmarks.txt");
}

bool TBookmarksForm::ConvertOperaHotlist(const QString& FileName)
{
    bool read = false;
    const QByteArray bytes = readWhole(FileName, read);
    // Goes the way of ConvertNetscapeBookmarks, except that the refusal is shown as information
    // and not as an error.
    const std::optional<QByteArray> list = read ? ConvertOperaHotlistText(bytes) : std::nullopt;
    if (!list) {
        TImportBusyCursor::Lifted([] { return DynaMessOK(mkInformation, QString::fromLatin1(kOperaNotValid)); });
        return false;
    }
    return writeIntermediate(list, "opera_bookmarks.txt");
}

bool TBookmarksForm::ReadIEFavorites(const QString& Folder)
{
    const std::optional<QByteArray> list = ReadUrlFavoritesFolder(Folder);
    if (!list) {
        TImportBusyCursor::Lifted(
            [] { return DynaMessOK(mkError, QStringLiteral("The folder of Internet shortcuts cannot be read.")); });
        return false;
    }
    return writeIntermediate(list, "ie_bookmarks.txt");
}

// ---- The menu's commands

void TBookmarksForm::ImportBookmarksFromCSV()
{
    if (!MayImportBookmarks() || !chooseFile(kCsvTitle, QStringLiteral("Comma Separated Values|*.csv")))
        return;
    // Paints the window at once, before the work that follows keeps the event loop from doing so.
    repaint();
    RegisterBookmarkCsvProtector();
    TCsvImportRequest request;
    request.Kind = TCsvImportKind::Bookmarks;
    request.FileName = dm->od.FileName;
    request.FolderId = dm->CurrentBookmarkFolderId;
    request.Fields = csvFields();
    // The rows go into the current folder and no folders are added, so activating the focused node
    // again to reload its list is enough and the tree is not rebuilt.
    if (RunCsvImport(*dm, request, this) == 1 && NavTree->FocusedNode())
        dm->ActivateNavigatorNode(NavTree, NavTree->FocusedNode());
}

void TBookmarksForm::ImportIEFavoritesClick()
{
    if (!MayImportBookmarks())
        return;
    // 6 is the answer of the Import button; any other answer ends the command before a folder is
    // asked for.
    if (DynaMessCustom2(mkWarning, QString::fromLatin1(kFavoritesQuestion), QString(), QStringLiteral("&Import"),
                        QStringLiteral("&Cancel")) != 6)
        return;
    // No browser of this system keeps its favourites as shortcut files in a
    // known place: the user shows the folder that holds them.
    TFileDialog dialog(TFileDialog::TKind::Open);
    dialog.Title = QString::fromLatin1(kFavoritesTitle);
    dialog.InitialDir = dm->Options.LastImportTextPath;
    dialog.ChooseFolder = true;
    dialog.PathMustExist = true;
    if (!dialog.Execute())
        return;
    dm->Options.LastImportTextPath = QFileInfo(dialog.FileName).absoluteFilePath();
    QString path;
    dm->GetNodePath(NavTree, NavTree->FocusedNode(), path);
    bool imported = false;
    {
        // The block ends the busy cursor before importEnding sets its own. The report is cleared
        // first, so that a failed conversion does not leave an earlier import's folder count to be
        // taken for this one's.
        TImportBusyCursor busy;
        *FLastImport = {};
        imported = ReadIEFavorites(dialog.FileName) && ImportTabbedList(FIntermediateFile);
    }
    // Folders made before an import broke off are in the database, so the tree has to show them
    // too.
    if (imported || FLastImport->Folders > 0)
        importEnding(path);
}

void TBookmarksForm::importBrowserFile(const char* Title, const QString& Filter,
                                       bool (TBookmarksForm::*Convert)(const QString&))
{
    if (!MayImportBookmarks() || !chooseFile(Title, Filter))
        return;
    repaint();
    QString path;
    dm->GetNodePath(NavTree, NavTree->FocusedNode(), path);
    bool imported = false;
    {
        TImportBusyCursor busy;
        *FLastImport = {};
        // The conversion sets FIntermediateFile, and && makes sure it has finished and succeeded
        // before that name is used.
        imported = (this->*Convert)(dm->od.FileName) && ImportTabbedList(FIntermediateFile);
    }
    if (imported || FLastImport->Folders > 0)
        importEnding(path);
}

void TBookmarksForm::ImportMozillaClick()
{
    importBrowserFile(kMozillaTitle, QStringLiteral("Mozilla Compatible bookmarks file|*.htm;*.html"),
                      &TBookmarksForm::ConvertNetscapeBookmarks);
}

void TBookmarksForm::ImportOperaClick()
{
    importBrowserFile(kOperaTitle, QStringLiteral("Opera bookmarks|*.adr"), &TBookmarksForm::ConvertOperaHotlist);
}

void TBookmarksForm::ImportTideloClick()
{
    if (!MayImportBookmarks() || !chooseFile(kTideloTitle, QStringLiteral("Tidelo bookmarks|*.tdb")))
        return;
    repaint();
    QString path;
    dm->GetNodePath(NavTree, NavTree->FocusedNode(), path);
    bool added = false;
    {
        TImportBusyCursor busy;
        added = ImportTideloFile(dm->od.FileName);
    }
    if (added)
        importEnding(path);
}

bool TBookmarksForm::ImportTideloFile(const QString& FileName)
{
    *FLastImport = {};
    if (!MayImportBookmarks())
        return false;
    *FLastImport = ImportTideloBookmarks(
        *dm, FileName, TideloPasswordKeyOf(dm->Options), [](ruv::TSecureBuffer& Typed, const QString& Name) {
            // Lifted passes on what AskPassword returns, so the importer learns whether a password
            // was given. Name is shown in the prompt to tell which file is meant.
            return TImportBusyCursor::Lifted(
                [&] { return AskPassword(Typed, QString::fromLatin1(kTideloPasswordCaption), Name); });
        });
    if (!FLastImport->Message.isEmpty())
        TImportBusyCursor::Lifted([this] { return DynaMessOK(mkError, FLastImport->Message); });
    // Counts what was added instead of asking for a complete success, so the tree is also rebuilt
    // after an import that ended with a message.
    return FLastImport->Folders > 0 || FLastImport->Bookmarks > 0;
}
