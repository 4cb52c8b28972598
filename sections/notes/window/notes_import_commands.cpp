// The notes window's imports: files made new notes under the focused node,
// the older product's data files and books as notebooks and notes, and the
// doors to the import wizard (see notes_and_journals_form.h). Reading the
// files is note_file_import.h and older_notes_import.h; this file asks for
// the files, makes the rows and tells the user.
#include "sections/notes/window/notes_and_journals_form.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "crypto/engine/secure_buffer.h"
#include "data/front/velm_db_table.h"
#include "foundation/codepage/codepage.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/dialogs/passwd_form.h"
#include "foundation/ebook/ebook_stream.h"
#include "foundation/settings/fast_ini_file.h"
#include "foundation/winutils/desktop_checks.h"
#include "platform/folders/folders.h"
#include "platform/richtext/document/rich_document.h"
#include "platform/richtext/native/rich_native.h"
#include "sections/notes/window/note_file_import.h"
#include "sections/notes/window/older_notes_import.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>

#include <memory>

namespace {

// Files and records beyond these show a progress window.
constexpr int kProgressRecords = 500;

void writeBlob(TVelmDBTable& Table, const char* Field, const QByteArray& Bytes)
{
    std::unique_ptr<TStream> stream = Table.CreateBlobStream(Field, TBlobStreamMode::bmWrite);
    stream->Seek(0, TSeekOrigin::soBeginning);
    stream->Write(Bytes.constData(), Bytes.size());
    Table.StoreBlobStream(Field, stream.get());
}

// A note's NoteProperties row takes Body in the native or file form.
void storeNoteBody(int Id, const QByteArray& Body)
{
    TVelmDBTable& properties = *dm->NoteProperties;
    if (!properties.Locate("NoteId", TVariant::FromInteger(Id)))
        return;
    properties.Edit();
    writeBlob(properties, "DocumentBody", Body);
    properties.SetAsLargeInt("DocumentSize", Body.size());
    properties.SetAsWideString("Passwd", QString());
    properties.SetAsDateTime("LastIndexTime", 0);
    properties.Post();
}

// The data module's Folders and NoteProperties, in one transaction.
class TModuleOlderNotesStore : public TOlderNotesStore {
public:
    int AddFolder(int ParentId, int FolderType, const QString& Name) override
    {
        return dm->AddFolder(ParentId, FolderType, QString(), 0, 0, -1, Name);
    }
    void SetFolderOrder(int Id, int Order, const TOlderFolderFont* Font) override
    {
        TVelmDBTable& folders = *dm->Folders;
        if (!folders.Locate("id", TVariant::FromInteger(Id)))
            return;
        folders.Edit();
        folders.SetAsInteger("order", Order);
        if (Font) {
            folders.SetAsBoolean("fldrUseCustomColor", false);
            folders.SetAsBoolean("fldrusecustomfont", false);
            folders.SetAsWideString("fldrfontname", Font->Name);
            folders.SetAsInteger("fldrfontcolor", Font->Color);
            folders.SetAsInteger("fldrfontsize", Font->Size);
            folders.SetAsBoolean("fldrfontbold", Font->Bold);
            folders.SetAsBoolean("fldrfontitalic", Font->Italic);
            folders.SetAsBoolean("fldrfontunderline", Font->Underline);
            folders.SetAsBoolean("fldrfontstrikeout", Font->StrikeOut);
        }
        folders.Post();
    }
    void SetNoteBody(int Id, const QByteArray& Body) override { storeNoteBody(Id, Body); }
    void Begin() override { dm->StartTransaction(); }
    void End() override { dm->CommitTransaction(); }
};

}  // namespace

void TNotesAndJournalsForm::makeImportCommands()
{
    actImportOther = windowAction("actImportOther", QStringLiteral("Import from file..."));
    actImportPlennick = windowAction("actImportPlennick", QStringLiteral("Import Plennick/Plennick Pro file..."));
    actImportFromOutllook = windowAction("actImportFromOutllook", QStringLiteral("Import from Outlook..."));
    connect(actImportOther, &QAction::triggered, this, [this] { actImportOtherExecute(); });
    connect(actImportPlennick, &QAction::triggered, this, [this] { actImportPlennickExecute(); });
    connect(actImportFromOutllook, &QAction::triggered, this, [this] { actImportFromOutllookExecute(); });
    if (QMenu* file = tbMainMenu()->findChild<QMenu*>(QStringLiteral("smFile"))) {
        QAction* before = actImportExport;
        for (QAction* action : {actImportOther, actImportPlennick, actImportFromOutllook})
            file->insertAction(before, action);
    }
}

void TNotesAndJournalsForm::reloadFocusedNode()
{
    if (TNavNode* node = vstNJTree->FocusedNode()) {
        node->ResetAndExpand();
        vstNJTree->SetExpanded(node, true);
    }
}

void TNotesAndJournalsForm::actImportOtherExecute()
{
    if (FJournalMode || !dm || !foldersOpen() || !vstNJTree->FocusedNode())
        return;
    TFileDialog& dialog = dm->od;
    dialog.Title = QString::fromLatin1(kImportFileTitle);
    dialog.InitialDir = dm->Options.LastImportTextPath;
    dialog.Filter = NoteImportFilter();
    dialog.FilterIndex = 1;
    dialog.FileName.clear();
    dialog.Files.clear();
    dialog.AllowMultiSelect = true;
    dialog.FileMustExist = true;
    dialog.PathMustExist = true;
    const bool chosen = dialog.Execute();
    dialog.AllowMultiSelect = false;
    if (!chosen)
        return;
    const QStringList files = dialog.Files.isEmpty() ? QStringList{dialog.FileName} : dialog.Files;
    dm->Options.LastImportTextPath = QFileInfo(files.front()).absolutePath();
    if (IsOlderNotesFilter(dialog.FilterIndex)) {
        ImportPlennickFile(files.front());
        reloadFocusedNode();
        return;
    }
    ImportFilesAsNotes(files, dialog.FilterIndex);
}

int TNotesAndJournalsForm::ImportFilesAsNotes(const QStringList& Files, int FilterIndex)
{
    if (FJournalMode || !dm || !foldersOpen() || IsOlderNotesFilter(FilterIndex))
        return 0;
    TNavNode* parent = vstNJTree->FocusedNode();
    if (!parent || !parent->HasData())
        return 0;
    // The open note is written before the selection moves to the new ones.
    if (!SaveCurrentDocument())
        return 0;
    std::unique_ptr<QProgressDialog> progress;
    if (Files.size() > 1) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("Importing files as notes..."),
                                                     QStringLiteral("&Cancel"), 0, int(Files.size()), this);
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(500);
    }
    int made = 0;
    bool cancelled = false;
    QStringList messages;
    for (int i = 0; i < Files.size(); ++i) {
        if (progress) {
            progress->setValue(i);
            if (progress->wasCanceled()) {
                cancelled = true;
                break;
            }
        }
        const QString& file = Files.at(i);
        const QString name = QFileInfo(file).completeBaseName();
        TNavNode* node = nullptr;
        try {
            node = dm->AddSubFolderNode(vstNJTree, parent, QString(), 0, Files.size() == 1, name, 202);
        } catch (const std::exception& error) {
            messages << QString::fromLocal8Bit(error.what());
        }
        if (!node || !node->HasData())
            continue;
        ++made;
        RichDocument work;
        MakeNotesImportSheet(work.style);
        SetBusyCursor(true, false);
        const TNoteFileRead read = ReadNoteFile(file, FilterIndex, work);
        try {
            storeNoteBody(node->Data()->Id, saveRichNative(work));
        } catch (const std::exception& error) {
            messages << QString::fromLocal8Bit(error.what());
        }
        SetBusyCursor(false, false);
        if (!read.Message.isEmpty())
            messages << read.Message;
        // The new note shows what was stored.
        if (vstNJTree->FocusedNode() == node)
            LoadItemDocument(node->Data()->Id, 202);
    }
    if (progress)
        progress->setValue(int(Files.size()));
    if (cancelled)
        messages << QStringLiteral("The import was cancelled; %1 notes were made.").arg(made);
    for (const QString& message : messages)
        DynaMessOK(mkInformation, message);
    UpdateNavigatorActions();
    return made;
}

bool TNotesAndJournalsForm::ImportPlennickFile(const QString& FileName)
{
    if (FJournalMode || !dm || !foldersOpen() || !QFileInfo::exists(FileName))
        return false;
    if (!SaveCurrentDocument())
        return false;
    int root = dm->CurrentFolders[4].Id;
    if (root <= 0)
        root = dm->GetFolderIdByType(200);
    TOlderNotesOptions options;
    {
        TFastIniFile settings(MainSettingsFile());
        options.PasswordKey = zt::ebook::BookPasswordKey(settings);
    }
    options.AskPassword = [](const QString& Caption, const QString& File) -> std::optional<QString> {
        ruv::TSecureBuffer typed;
        if (!AskPassword(typed, Caption, File))
            return std::nullopt;
        const std::string_view ansi(reinterpret_cast<const char*>(typed.data()), typed.size());
        return QString::fromStdU16String(ansiToUtf16(ansi));
    };
    std::unique_ptr<QProgressDialog> progress;
    options.Progress = [this, &progress](int Done, int Total) {
        if (Total < kProgressRecords)
            return true;
        if (!progress) {
            progress = std::make_unique<QProgressDialog>(QStringLiteral("Importing notes..."), QStringLiteral("&Cancel"),
                                                         0, Total, this);
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(500);
        }
        if (Done % 50 == 0 || Done == Total)
            progress->setValue(Done);
        return !progress->wasCanceled();
    };
    TModuleOlderNotesStore store;
    SetBusyCursor(true, false);
    TOlderImportResult result;
    try {
        result = ImportOlderNotesFile(FileName, root, store, options);
    } catch (const std::exception& error) {
        SetBusyCursor(false, false);
        DynaMessOK(mkError, QStringLiteral("The file could not be imported.\n\n%1").arg(QString::fromLocal8Bit(error.what())));
        return false;
    }
    SetBusyCursor(false, false);
    progress.reset();
    if (result.Status == TOlderImportStatus::WrongPassword)
        DynaMessOK(mkError, result.Message);
    else if (!result.Message.isEmpty())
        DynaMessOK(result.Status == TOlderImportStatus::Damaged ? mkWarning : mkInformation, result.Message);
    return result.Status != TOlderImportStatus::NotImported && result.Status != TOlderImportStatus::WrongPassword;
}

void TNotesAndJournalsForm::actImportPlennickExecute()
{
    if (FJournalMode || !dm)
        return;
    dm->ShowImportExport();
    if (!foldersOpen() || !vstNJTree->FocusedNode())
        return;
    TFileDialog& dialog = dm->od;
    dialog.Title = QStringLiteral("Velm Zentavo  - Import Plennick Data");
    dialog.InitialDir = dm->Options.LastImportTextPath;
    dialog.Filter = QStringLiteral("Plennick Data files (*.plx)|*.plx");
    dialog.FilterIndex = 1;
    dialog.FileName.clear();
    dialog.FileMustExist = true;
    dialog.PathMustExist = true;
    if (!dialog.Execute())
        return;
    dm->Options.LastImportTextPath = QFileInfo(dialog.FileName).absolutePath();
    ImportPlennickFile(dialog.FileName);
    reloadFocusedNode();
}

void TNotesAndJournalsForm::actImportFromOutllookExecute()
{
    if (!dm || !dm->Connected() || !dm->HasRight(QStringLiteral("Import")))
        return;
    if (!dm->ShowImportExportAt(15))
        DynaMessOK(mkInformation, QStringLiteral("The import from Outlook is not available on this system."));
}
