// The older note product's files into the database (see
// older_notes_database.h).
#include "sections/notes/window/older_notes_database.h"

#include "app/datamodule/dm.h"
#include "app/folders/folder_rows.h"
#include "base/datetime/datetime.h"
#include "crypto/engine/secure_buffer.h"
#include "data/front/velm_db_table.h"
#include "base/codepage/codepage.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/passwd_form.h"
#include "foundation/ebook/ebook_stream.h"
#include "foundation/settings/fast_ini_file.h"
#include "foundation/winutils/desktop_checks.h"
#include "foundation/folders/folders.h"

#include <QProgressDialog>

#include <memory>

namespace {

// Files of more records than this show a progress window.
constexpr int kProgressRecords = 500;

// The stream is only a buffer between Bytes and the field: StoreBlobStream hands it back to the
// table once it is filled. StoreNoteBody calls this between Edit and Post, so the body reaches the
// row together with the other fields.
void writeBlob(TVelmDBTable& Table, const char* Field, const QByteArray& Bytes)
{
    std::unique_ptr<TStream> stream = Table.CreateBlobStream(Field, TBlobStreamMode::bmWrite);
    stream->Seek(0, TSeekOrigin::soBeginning);
    stream->Write(Bytes.constData(), Bytes.size());
    Table.StoreBlobStream(Field, stream.get());
}

// The data module's Folders and NoteProperties, in one transaction.
class TModuleOlderNotesStore : public TOlderNotesStore {
public:
    // The module is held by reference, so it must outlive the store. ImportOlderNotesIntoDatabase
    // keeps the store on its stack for one import.
    explicit TModuleOlderNotesStore(Tdm& Module) : FModule(Module) {}
    // The order and the font go into the row as it is made: no second
    // write of it.
    int AddFolder(int ParentId, int FolderType, const QString& Name, int Order, const TOlderFolderFont* Font) override
    {
        return addFolder(TNewFolder{ParentId, FolderType, QString(), 0, 0, -1, Name, std::nullopt}, Order, Font);
    }
    // The note's properties row is made with its body.
    int AddNote(int ParentId, const QString& Name, int Order, const TOlderFolderFont* Font,
                const QByteArray& Body) override
    {
        return addFolder(TNewFolder{ParentId, 202, QString(), 0, 0, -1, Name, Body}, Order, Font);
    }
    // The importer's notes do not pass through here, because AddNote above writes the row and the
    // body together. The base class's AddNote would call AddFolder and then this.
    void SetNoteBody(int Id, const QByteArray& Body) override { StoreNoteBody(FModule, Id, Body); }
    void Begin() override { FModule.StartTransaction(); }
    // ImportOlderNotesFile calls End after an exception in its record loop too, so the rows made
    // before a failure are committed and not rolled back.
    void End() override { FModule.CommitTransaction(); }

private:
    int addFolder(const TNewFolder& folder, int Order, const TOlderFolderFont* Font)
    {
        // The style of the folder's type is the starting point. A null Font leaves it as it is.
        TFolderStyle style = FModule.GetTypeStyle(folder.FolderType);
        if (Font) {
            style.UseCustomColor = false;
            style.UseCustomFont = false;
            style.FontName = Font->Name;
            style.FontColor = Font->Color;
            style.FontSize = Font->Size;
            style.Bold = Font->Bold;
            style.Italic = Font->Italic;
            style.Underline = Font->Underline;
            style.StrikeOut = Font->StrikeOut;
        }
        return AddFolderRow(FModule.FolderTables(), folder, style, TPlannerDefaults(), Now(), Order);
    }

    Tdm& FModule;
};

}  // namespace

void StoreNoteBody(Tdm& Module, int Id, const QByteArray& Body)
{
    TVelmDBTable& properties = *Module.NoteProperties;
    // A note just made leaves its row current.
    const bool current = properties.GetActive() && properties.GetAsInteger("NoteId") == Id;
    // GetActive is tested before the field is read, so a closed table goes straight to Locate.
    // Locate moves the table's current row, which is why it is skipped when the row is already the
    // right one.
    if (!current && !properties.Locate("NoteId", TVariant::FromInteger(Id)))
        return;
    properties.Edit();
    writeBlob(properties, "DocumentBody", Body);
    // The size is taken from the same bytes and posted with them, so DocumentSize and DocumentBody
    // cannot disagree.
    properties.SetAsLargeInt("DocumentSize", Body.size());
    properties.SetAsWideString("Passwd", QString());
    properties.SetAsDateTime("LastIndexTime", 0);
    properties.Post();
}

TOlderImportResult ImportOlderNotesIntoDatabase(Tdm& Module, const QString& FileName, int RootId, QWidget* Owner)
{
    TOlderNotesOptions options;
    {
        // The key is needed before the import starts, as the loader compares the typed password
        // under it. The settings object lives only for this block.
        TFastIniFile settings(MainSettingsFile());
        options.PasswordKey = zt::ebook::BookPasswordKey(settings);
    }
    options.AskPassword = [](const QString& Caption, const QString& File) -> std::optional<QString> {
        ruv::TSecureBuffer typed;
        if (!AskPassword(typed, Caption, File))
            return std::nullopt;
        // The dialog gives bytes in the ANSI code page, while the importer compares text, so they
        // are widened to UTF-16 here. An empty optional above means Cancel, which differs from an
        // empty password.
        const std::string_view ansi(reinterpret_cast<const char*>(typed.data()), typed.size());
        return QString::fromStdU16String(ansiToUtf16(ansi));
    };
    std::unique_ptr<QProgressDialog> progress;
    options.Progress = [Owner, &progress](int Done, int Total) {
        // With 499 records the window is not made and the import cannot be cancelled; with 500 it
        // is made at the first record.
        if (Total < kProgressRecords)
            return true;
        if (!progress) {
            progress = std::make_unique<QProgressDialog>(QStringLiteral("Importing notes..."), QStringLiteral("&Cancel"),
                                                         0, Total, Owner);
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(500);
        }
        // With 730 records the bar moves at 50, 100 and so on to 700, and then at 730. A
        // window-modal QProgressDialog handles events inside setValue, so a click on Cancel is
        // noticed at these steps and not between them.
        if (Done % 50 == 0 || Done == Total)
            progress->setValue(Done);
        return !progress->wasCanceled();
    };
    TModuleOlderNotesStore store(Module);
    SetBusyCursor(true, false);
    TOlderImportResult result;
    try {
        result = ImportOlderNotesFile(FileName, RootId, store, options);
    } catch (const std::exception& error) {
        // The normal cursor comes back before the message box, on this path as on the one below.
        SetBusyCursor(false, false);
        DynaMessOK(mkError, QStringLiteral("The file could not be imported.\n\n%1").arg(QString::fromLocal8Bit(error.what())));
        result = TOlderImportResult{};
        return result;
    }
    SetBusyCursor(false, false);
    // The progress window goes before the end message, so the two are not on screen together.
    progress.reset();
    // A wrong password is an error and imported nothing. The other outcomes speak only when there
    // is text: a clean import says nothing, a damaged file warns, and a cancelled one informs.
    if (result.Status == TOlderImportStatus::WrongPassword)
        DynaMessOK(mkError, result.Message);
    else if (!result.Message.isEmpty())
        DynaMessOK(result.Status == TOlderImportStatus::Damaged ? mkWarning : mkInformation, result.Message);
    return result;
}
