// The quotes-and-phrases side database ("CommonStuff"): "Quotes and
// Phrases.ds3" in the data files folder, always on the local engine whatever
// the main database is, made with its two tables and the default folders
// when missing, and the phrase folder services the phrases window and the
// insert-phrase menus build on.
#include "app/datamodule/dm.h"

#include "app/datamodule/phrase_chooser.h"
#include "app/datamodule/phrase_text.h"
#include "app/datamodule/tool_windows.h"
#include "app/settings/app_settings.h"
#include "data/front/velm_db_query.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "engine/base/data_types.h"
#include "base/errors/errors.h"
#include "engine/components/component_defs.h"
#include "engine/components/database.h"
#include "engine/components/table.h"
#include "base/codepage/codepage.h"
#include "base/datetime/datetime.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include <algorithm>

namespace {

// Passed to UseLocalEngine, which OpenPhrasesDatabase calls only while CommonStuff is not yet of
// kind dbkLocal.
const char* const kPhrasesEngineName = "CommonStuff";

// One column of a table to create. In the two lists below only WideVarchar columns carry a size;
// the others leave it 0.
struct TColumn {
    const char* name;
    ruv::TRUVAdvancedFieldType type;
    int32_t size;
};

namespace T = ruv::AdvancedType;

// The columns are created in this order, so it is also the column order of SELECT *. The folder
// services address them by these names as plain strings. The list is read only when the table is
// missing: a column added here does not reach a file that already has PhraseFolders.
const TColumn kFolderColumns[] = {
    {"id", T::AutoInc, 0},           {"order", T::Integer, 0},         {"ParentId", T::Integer, 0},
    {"FolderType", T::Integer, 0},   {"Expanded", T::Boolean, 0},      {"Level", T::Integer, 0},
    {"Name", T::WideVarchar, 160},   {"Author", T::WideVarchar, 160},  {"Notes", T::BLOB, 0},
    {"CreationDate", T::DateTime, 0}, {"ModifiedDate", T::DateTime, 0}, {"ImageIndex", T::Integer, 0},
    {"FlagImageIndex", T::Integer, 0}, {"NumOfItems", T::Integer, 0},  {"flag1", T::Integer, 0},
    {"flag2", T::Integer, 0},        {"flag3", T::Integer, 0},         {"flag4", T::Integer, 0},
    {"flag5", T::Integer, 0},        {"fldrUseCustomColor", T::Boolean, 0}, {"fldrusecustomfont", T::Boolean, 0},
    {"fldrfontname", T::WideVarchar, 128}, {"fldrfontcolor", T::Integer, 0}, {"fldrfontsize", T::Integer, 0},
    {"fldrfontbold", T::Boolean, 0}, {"fldrfontitalic", T::Boolean, 0}, {"fldrfontunderline", T::Boolean, 0},
    {"fldrfontstrikeout", T::Boolean, 0}, {"fldrfontCharSet", T::Integer, 0}, {"customfoldericon", T::BLOB, 0},
};

// FolderId holds the id of a PhraseFolders row, Position orders the phrases within the insert
// menu, and DocumentBody holds the text as bytes that PhraseBodyText decodes.
const TColumn kPhraseColumns[] = {
    {"id", T::AutoInc, 0},         {"FolderId", T::Integer, 0},     {"PhraseId", T::Integer, 0},
    {"Position", T::Integer, 0},   {"Author", T::WideVarchar, 100}, {"DocumentType", T::Integer, 0},
    {"DocumentSize", T::Integer, 0}, {"DocumentBody", T::BLOB, 0},  {"CreationDate", T::DateTime, 0},
    {"ModifiedDate", T::DateTime, 0},
};

// One index over a single field; primary marks the one that createTable makes with ixPrimary.
struct TIndex {
    const char* name;
    const char* field;
    bool primary;
};

// ParentId is what PhraseFolderHasChildren and the submenu query search on.
const TIndex kFolderIndexes[] = {
    {"PrimaryKey", "id", true}, {"ByParentId", "ParentId", false}, {"Byflag1", "flag1", false},
    {"ByCreationDate", "CreationDate", false}};
const TIndex kPhraseIndexes[] = {
    {"PrimaryKey", "id", true}, {"ByPhraseId", "PhraseId", false}, {"ByFolderId", "FolderId", false},
    {"ByPosition", "Position", false}};

// Takes both lists as array references so that their lengths are deduced and the loops need no
// separate counts.
template <size_t C, size_t I>
void createTable(ruv::TRUVTable& Table, const TColumn (&Columns)[C], const TIndex (&Indexes)[I])
{
    // Definitions already held by the table object would be added to, so all three lists are
    // emptied before they are filled.
    Table.FieldDefs().Clear();
    Table.AdvFieldDefs().Clear();
    Table.IndexDefs().Clear();
    for (const TColumn& column : Columns) {
        ruv::TRUVAdvFieldDef& def = *Table.AdvFieldDefs().Add();
        def.Name = column.name;
        def.DataType = column.type;
        def.Size = column.size;
        // Ids stop at 2147483647, the largest 32-bit signed value, which still fits the int the
        // folder services return. Cycling is off, so numbering does not start over and reuse ids.
        if (column.type == T::AutoInc) {
            def.AutoincIncrement = 1;
            // The first row gets id 1.
            def.AutoincInitialValue = 0;
            def.AutoincMinValue = 0;
            def.AutoincMaxValue = 2147483647;
            def.AutoincCycled = false;
        }
    }
    for (const TIndex& index : Indexes)
        Table.IndexDefs().Add(index.name, index.field, index.primary ? TIndexOptions(ixPrimary) : TIndexOptions(0));
    Table.CreateTable();
}

// Binds the table object to the local engine; false when its engine table
// does not exist yet.
bool bindTable(TVelmDB& Db, TVelmDBTable& Table)
{
    // Runs whichever answer follows, so a caller that gets false can go on to createTable with the
    // same object.
    Table.CreateLocalTable();
    return Db.TableExists(Table.GetTableName());
}

// The phrases window as a chooser: the focused phrase on OK, else empty.
QString choosePhraseFromLibrary()
{
    // The pointer owns the window for the length of this function, and both casts only look at it.
    // A null window makes both casts null as well, so that case also ends in the empty string.
    std::unique_ptr<QWidget> window(MakeToolWindow(QStringLiteral("TCommonPhrasesForm")));
    auto* chooser = dynamic_cast<TPhraseChooser*>(window.get());
    auto* dialog = dynamic_cast<QDialog*>(window.get());
    if (!chooser || !dialog)
        return {};
    // Has to come before exec(), which does not return until the dialog is closed.
    chooser->ShowModalControlBar();
    return dialog->exec() == QDialog::Accepted ? chooser->GetSelectedPhrase() : QString();
}

}  // namespace

QString Tdm::PhrasesDatabaseFileName()
{
    // Only joins folder and name; it neither checks for the file nor creates it.
    return QDir(DataFilesFolder()).filePath(QStringLiteral("Quotes and Phrases.ds3"));
}

// Returns true at once when already open; otherwise it binds CommonStuff to the file, creates what
// is missing and activates both tables. On an engine error it returns false with the reason in
// PhrasesOpenError.
bool Tdm::OpenPhrasesDatabase()
{
    if (CommonStuff->Kind() == dbkLocal && CommonStuff->GetConnected() && PhraseFolders->GetActive())
        return true;
    // Drops the message of an earlier failed attempt, so that text found here after the call
    // belongs to this one.
    PhrasesOpenError.clear();
    const QString fileName = PhrasesDatabaseFileName();
    try {
        if (CommonStuff->Kind() != dbkLocal)
            CommonStuff->UseLocalEngine(kPhrasesEngineName);
        CommonStuff->SetDatabaseFileName(QFileInfo(fileName).absoluteFilePath().toStdString());
        // CreateDatabase runs only when no file exists. A file that is present but unreadable is
        // therefore not overwritten and fails further down instead.
        if (!QFileInfo::exists(fileName)) {
            QDir().mkpath(QFileInfo(fileName).absolutePath());
            CommonStuff->EngineDatabase()->CreateDatabase();
        }
        CommonStuff->SetConnected(true);

        // The default folders depend on the table being absent, not on it being empty: a user who
        // deleted every folder does not get them back at the next open.
        if (!bindTable(*CommonStuff, *PhraseFolders)) {
            createTable(*PhraseFolders->EngineTable(), kFolderColumns, kFolderIndexes);
            // The table must be active before the first folder is added, because
            // CreatePhraseFolder returns -1 on an inactive one.
            PhraseFolders->SetActive(true);
            const int top = CreatePhraseFolder(0, 900, QStringLiteral("Quotes and Phrases"), 0, 18);
            // Made before the other folders of type 901, so in a new file it gets id 2 and is the
            // one a lookup by that type finds. Swapping these calls would change both.
            Options.HomePageQuoteFolderId = CreatePhraseFolder(top, 901, QStringLiteral("Home Page Quotations"), 0, 18);
            const int quotations = CreatePhraseFolder(top, 901, QStringLiteral("Quotations"), 0, 18);
            CreatePhraseFolder(quotations, 901, QStringLiteral("Inspirational"), 0, 18);
            CreatePhraseFolder(quotations, 901, QStringLiteral("Motivational"), 0, 18);
            CreatePhraseFolder(top, 901, QStringLiteral("Writing"), 0, 18);
        }
        if (!bindTable(*CommonStuff, *PhraseProperties))
            createTable(*PhraseProperties->EngineTable(), kPhraseColumns, kPhraseIndexes);
        // For a file that already had its tables this is the first activation; after the branch
        // above the folder table is active already.
        PhraseFolders->SetActive(true);
        PhraseProperties->SetActive(true);
    } catch (const ruv::ERUVException& error) {
        // A damaged or locked file stays as it is; the caller tells the user.
        PhrasesOpenError = QStringLiteral("The quotes and phrases database \"%1\" could not be opened.\n\n%2")
                               .arg(QDir::toNativeSeparators(fileName), QString::fromStdString(error.what()));
        // Undoes a half-finished open, tables before connection. A second error during this is
        // swallowed so that the message of the first one stays in PhrasesOpenError.
        try {
            PhraseProperties->SetActive(false);
            PhraseFolders->SetActive(false);
            CommonStuff->SetConnected(false);
        } catch (const ruv::ERUVException&) {
        }
        return false;
    }
    return PhraseFolders->GetActive();
}

void Tdm::ClosePhrasesDatabase()
{
    // Until OpenPhrasesDatabase has switched CommonStuff to the local engine there is nothing of
    // this database to close.
    if (CommonStuff->Kind() != dbkLocal)
        return;
    PhraseProperties->SetActive(false);
    PhraseFolders->SetActive(false);
    CommonStuff->SetConnected(false);
}

// Appends one folder row and returns its id, or -1 when the table is not active. ParentId 0 makes
// a top-level folder. The table's cursor is left on the new row.
int Tdm::CreatePhraseFolder(int ParentId, int FolderType, const QString& Name, int Order, int ImageIndex)
{
    if (!PhraseFolders->GetActive())
        return -1;
    PhraseFolders->Append();
    PhraseFolders->SetAsInteger("ParentId", ParentId);
    PhraseFolders->SetAsInteger("FolderType", FolderType);
    PhraseFolders->SetAsWideString("Name", Name);
    PhraseFolders->SetAsInteger("order", Order);
    PhraseFolders->SetAsInteger("ImageIndex", ImageIndex);
    PhraseFolders->SetAsDateTime("CreationDate", Now());
    PhraseFolders->SetAsDateTime("ModifiedDate", 0);
    PhraseFolders->SetAsInteger("NumOfItems", 0);
    PhraseFolders->SetAsInteger("flag1", 0);
    PhraseFolders->SetAsBoolean("fldrUseCustomColor", false);
    PhraseFolders->SetAsBoolean("fldrusecustomfont", false);
    PhraseFolders->Post();
    // The id is an auto-increment field that is not set above, so it is read after Post, while the
    // cursor is still on the new row.
    return PhraseFolders->GetAsInteger("id");
}

// Returns 0 for a top-level folder, and also for an unknown id or an inactive table, so 0 alone
// does not tell these apart. Like the other lookups here, it moves the shared cursor of
// PhraseFolders.
int Tdm::GetPhraseFolderParent(int Id)
{
    if (!PhraseFolders->GetActive() || !PhraseFolders->Locate("id", TVariant::FromInteger(Id)))
        return 0;
    return PhraseFolders->GetAsInteger("ParentId");
}

// Counts the folders on the way up to the top, the starting one included. In a new file
// Inspirational goes 4, 3, 1 and then parent 0, which gives 3.
int Tdm::GetPhraseFolderDepth(int Id)
{
    if (!PhraseFolders->GetActive())
        return 0;
    int depth = 0;
    int current = Id;
    // The limit ends the walk if parent links ever form a ring; the result is then 100.
    while (depth < 100 && current > 0) {
        // An unknown starting id gives 0. If a parent further up is missing, the levels counted so
        // far are returned.
        if (!PhraseFolders->Locate("id", TVariant::FromInteger(current)))
            return depth == 0 ? 0 : depth;
        ++depth;
        current = PhraseFolders->GetAsInteger("ParentId");
    }
    return depth;
}

// Moves a folder, and with it the whole branch below, since children refer to it by id. A folder
// cannot become its own parent; that, an unknown id and an inactive table give false.
bool Tdm::SetPhraseFolderParent(int Id, int ParentId)
{
    if (!PhraseFolders->GetActive() || Id == ParentId || !PhraseFolders->Locate("id", TVariant::FromInteger(Id)))
        return false;
    PhraseFolders->Edit();
    PhraseFolders->SetAsInteger("ParentId", ParentId);
    return PhraseFolders->Post();
}

// Stores the number given by the caller without counting any phrases. An unknown id is ignored.
void Tdm::SetPhraseFolderItemCount(int Id, int Count)
{
    if (!PhraseFolders->GetActive() || !PhraseFolders->Locate("id", TVariant::FromInteger(Id)))
        return;
    PhraseFolders->Edit();
    PhraseFolders->SetAsInteger("NumOfItems", Count);
    PhraseFolders->Post();
}

// True once a single row names Id as its parent; the cursor then stands on that child.
bool Tdm::PhraseFolderHasChildren(int Id)
{
    return PhraseFolders->GetActive() && PhraseFolders->Locate("ParentId", TVariant::FromInteger(Id));
}

// Gives one matching folder even when several share the type, as five default folders share 901.
// Returns 0 when there is none.
int Tdm::GetPhraseFolderIdByType(int FolderType)
{
    if (!PhraseFolders->GetActive() || !PhraseFolders->Locate("FolderType", TVariant::FromInteger(FolderType)))
        return 0;
    return PhraseFolders->GetAsInteger("id");
}

// Reads the whole stream without taking ownership of it; a null stream gives an empty string.
QString PhraseBodyText(TStream* Stream)
{
    if (!Stream)
        return {};
    const std::vector<uint8_t> bytes = Stream->ReadAll();
    return PhraseTextFromBytes(std::string(bytes.begin(), bytes.end()));
}

// Keeps only what precedes the first zero byte, then decodes it as UTF-8 or ANSI. The bytes of
// "Dear", a zero and "xyz" give "Dear".
QString PhraseTextFromBytes(const std::string& Bytes)
{
    std::string text = Bytes;
    const size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    const std::u16string wide = decodeUtf8OrAnsi(text);
    return QString::fromUtf16(wide.data(), qsizetype(wide.size()));
}

// Fills one menu level from the folder whose id is in the menu's "tag" property. It serves the
// root menu and, through aboutToShow, each submenu it adds.
void Tdm::sbmInsCommonPhrasePopup(QMenu* Menu)
{
    if (!Menu)
        return;
    const QString caption = Menu->title();
    // The menu is rebuilt on every call; without this, entries would pile up each time it opens.
    Menu->clear();
    if (!PhraseProperties->GetActive())
        OpenPhrasesDatabase();
    // A failed open leaves the menu empty rather than showing an error here.
    if (!PhraseProperties->GetActive() || !CommonStuff->GetConnected())
        return;
    // A menu without the property yields 0, which stands for the root and is resolved through
    // folder type 900.
    int folder = Menu->property("tag").toInt();
    QString heading = caption;
    if (folder == 0) {
        folder = GetPhraseFolderIdByType(900);
        heading = QStringLiteral("Here");
    }
    if (folder <= 0)
        return;
    auto addCancel = [Menu] { Menu->addAction(QStringLiteral("Cancel")); };
    if (!IsEditControlFocused()) {
        addCancel();
        return;
    }
    QAction* choose = Menu->addAction(QStringLiteral("Choose From Library..."));
    connect(choose, &QAction::triggered, this, [this] {
        // Focus is tested again because it may have moved between building the menu and choosing
        // the entry.
        if (!IsEditControlFocused())
            return;
        const QString text = choosePhraseFromLibrary();
        if (!text.isEmpty())
            PasteTextToFocusedControl(text);
    });
    Menu->addSeparator();

    struct TEntry {
        int id;
        int position;
        QString author, text;
    };
    // Rows are copied out first, so the query is gone before the menu is built.
    std::vector<TEntry> phrases;
    {
        TVelmDBQuery query(CommonStuff.get());
        query.GetSQL()->SetText("SELECT * FROM PhraseProperties WHERE FolderId = :FolderId");
        query.ParamByName("FolderId").SetAsInteger(folder);
        query.Open();
        for (query.First(); !query.GetEof(); query.Next()) {
            phrases.push_back({query.GetAsInteger("id"), query.GetAsInteger("Position"),
                               query.GetAsWideString("Author"),
                               PhraseBodyText(query.CreateBlobStream("DocumentBody", TBlobStreamMode::bmRead).get())});
        }
    }
    // Phrases with equal positions keep the order the query returned them in.
    std::stable_sort(phrases.begin(), phrases.end(),
                     [](const TEntry& a, const TEntry& b) { return a.position < b.position; });
    if (!phrases.empty()) {
        QAction* label = Menu->addAction(heading);
        QFont font = label->font();
        font.setBold(true);
        font.setUnderline(true);
        label->setFont(font);
        label->setEnabled(false);
        for (const TEntry& phrase : phrases) {
            // The caption is the author, or the text when there is none, on one line and cut at 50
            // characters. A text of 60 characters shows 50 plus "..."; the tooltip keeps it whole.
            QString shown = phrase.author.isEmpty() ? phrase.text : phrase.author;
            shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
            if (shown.size() > 50)
                shown = shown.left(50) + QStringLiteral("...");
            QAction* item = Menu->addAction(shown);
            item->setToolTip(phrase.text);
            item->setStatusTip(phrase.text);
            item->setData(phrase.id);
            if (ImageListFolders)
                item->setIcon(ImageListFolders->Icon(19));
            // The action outlives the phrases vector, so the lambda captures its own copy of the
            // text.
            const QString text = phrase.text;
            connect(item, &QAction::triggered, this, [this, text] {
                if (IsEditControlFocused() && !text.isEmpty())
                    PasteTextToFocusedControl(text);
            });
        }
        // QMenu does not show the tooltips of its actions unless told to.
        Menu->setToolTipsVisible(true);
    }
    Menu->addSeparator();
    {
        struct TChild {
            int id;
            QString name;
        };
        std::vector<TChild> children;
        TVelmDBQuery query(CommonStuff.get());
        query.GetSQL()->SetText("SELECT id, Name FROM PhraseFolders WHERE ParentId = :ParentId");
        query.ParamByName("ParentId").SetAsInteger(folder);
        query.Open();
        for (query.First(); !query.GetEof(); query.Next())
            children.push_back({query.GetAsInteger("id"), query.GetAsWideString("Name")});
        // Children are sorted by name without regard to case; the "order" column plays no part
        // here.
        std::stable_sort(children.begin(), children.end(), [](const TChild& a, const TChild& b) {
            return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
        });
        for (const TChild& child : children) {
            QMenu* sub = Menu->addMenu(child.name);
            sub->setProperty("tag", child.id);
            if (ImageListFolders)
                sub->setIcon(ImageListFolders->Icon(18));
            // A submenu is filled only when it is about to open, so each level costs its queries
            // only if the user goes there.
            connect(sub, &QMenu::aboutToShow, this, [this, sub] { sbmInsCommonPhrasePopup(sub); });
        }
    }
    Menu->addSeparator();
    addCancel();
}
