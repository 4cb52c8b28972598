// The older note product's files into the database (see
// older_notes_database.h).
#include "sections/notes/window/older_notes_database.h"

#include "app/datamodule/dm.h"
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
    explicit TModuleOlderNotesStore(Tdm& Module) : FModule(Module) {}
    int AddFolder(int ParentId, int FolderType, const QString& Name) override
    {
        return FModule.AddFolder(ParentId, FolderType, QString(), 0, 0, -1, Name);
    }
    void SetFolderOrder(int Id, int Order, const TOlderFolderFont* Font) override
    {
        TVelmDBTable& folders = *FModule.Folders;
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
    void SetNoteBody(int Id, const QByteArray& Body) override { StoreNoteBody(FModule, Id, Body); }
    void Begin() override { FModule.StartTransaction(); }
    void End() override { FModule.CommitTransaction(); }

private:
    Tdm& FModule;
};

}  // namespace

void StoreNoteBody(Tdm& Module, int Id, const QByteArray& Body)
{
    TVelmDBTable& properties = *Module.NoteProperties;
    if (!properties.Locate("NoteId", TVariant::FromInteger(Id)))
        return;
    properties.Edit();
    writeBlob(properties, "DocumentBody", Body);
    properties.SetAsLargeInt("DocumentSize", Body.size());
    properties.SetAsWideString("Passwd", QString());
    properties.SetAsDateTime("LastIndexTime", 0);
    properties.Post();
}

TOlderImportResult ImportOlderNotesIntoDatabase(Tdm& Module, const QString& FileName, int RootId, QWidget* Owner)
{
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
    options.Progress = [Owner, &progress](int Done, int Total) {
        if (Total < kProgressRecords)
            return true;
        if (!progress) {
            progress = std::make_unique<QProgressDialog>(QStringLiteral("Importing notes..."), QStringLiteral("&Cancel"),
                                                         0, Total, Owner);
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(500);
        }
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
        SetBusyCursor(false, false);
        DynaMessOK(mkError, QStringLiteral("The file could not be imported.\n\n%1").arg(QString::fromLocal8Bit(error.what())));
        result = TOlderImportResult{};
        return result;
    }
    SetBusyCursor(false, false);
    progress.reset();
    if (result.Status == TOlderImportStatus::WrongPassword)
        DynaMessOK(mkError, result.Message);
    else if (!result.Message.isEmpty())
        DynaMessOK(result.Status == TOlderImportStatus::Damaged ? mkWarning : mkInformation, result.Message);
    return result;
}
