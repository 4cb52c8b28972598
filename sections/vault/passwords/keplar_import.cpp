// The Keplar import into the vault (see keplar_import.h).
#include "sections/vault/passwords/keplar_import.h"

#include "app/datamodule/dm.h"
#include "app/folders/imported_levels.h"
#include "app/settings/app_options.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "base/codepage/codepage.h"
#include "base/datetime/datetime.h"
#include "foundation/utils/text_utils.h"
#include "sections/vault/passwords/keplar/keplar_file.h"
#include "sections/vault/passwords/vault_item_pages.h"
#include "sections/vault/passwords/vault_item_types.h"
#include "sections/vault/passwords/vault_secrets.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

using keplar::TKeplarEntry;
using keplar::TKeplarStep;

// The last day a date of the program can show (31 December 9999).
constexpr double kLastDate = 2958465.0;

// The characters of an 8-bit text of the system code page, converted one by
// one so no copy of the plain bytes is left behind.
QString plainOf(const ruv::TSecretText& Text)
{
    // The length is known beforehand, so the string is made once at full size and each character
    // is set in place; growing it could leave earlier buffers with plain text behind.
    QString text(qsizetype(Text.size()), Qt::Uninitialized);
    for (size_t i = 0; i < Text.size(); ++i)
        text[qsizetype(i)] = QChar(ansiCharToUnicode(Text.data()[i]));
    return text;
}

// A date of the file: kept when it is one (above 1), else 0 for no date.
double fileDate(double Value) { return std::isfinite(Value) && Value > 1 && Value <= kLastDate ? Value : 0; }

// Turns one entry read from the file into one row of the vault table. It keeps references only, so
// the database and the table must exist and outlive it; the import checks both before making one.
class TEntryWriter {
public:
    explicit TEntryWriter(Tdm& Module) : FDb(*Module.Zentv), FTable(*Module.Vault) {}

    // Appends and posts the row of Entry in Folder. Throws
    // TVaultSecretNotStored, or std::runtime_error when the row was not
    // written (nothing of it stays).
    void Write(int Folder, const TKeplarEntry& Entry)
    {
        // Ties a column to its text. Written is false for notes or comments whose length in the
        // file is not above zero; the other columns depend only on whether their text is empty.
        struct TSecret {
            const char* Column;
            const ruv::TSecretText* Text;
            bool Written;
        };
        const TSecret secrets[] = {
            {"UserName", &Entry.UserName, true},   {"Password", &Entry.Password, true},
            {"Password2", &Entry.Password2, true}, {"Field01", &Entry.Fields[0], true},
            {"Field02", &Entry.Fields[1], true},   {"Field03", &Entry.Fields[2], true},
            {"Field04", &Entry.Fields[3], true},   {"Field05", &Entry.Fields[4], true},
            {"Notes", &Entry.Notes, Entry.NotesLength > 0},
            {"Comments", &Entry.Comments, Entry.CommentsLength > 0},
        };
        // Everything that can fail on a value, the enciphering and the length check, is done
        // before Append. An entry refused here has not touched the table.
        std::vector<std::pair<const char*, QString>> stored;
        for (const TSecret& secret : secrets) {
            // Notes too long to be read have a length above zero but no text, so the second test
            // is needed to leave their column out as well.
            if (!secret.Written || secret.Text->empty())
                continue;
            QString plain = plainOf(*secret.Text);
            QString protectedText = vault::VaultEncipher(FDb, plain, QString::fromLatin1(secret.Column));
            vault::WipeText(plain);
            const int capacity = VaultColumnCapacity(FTable, secret.Column);
            // A protected text cut short could not be deciphered again, so a value that doesn't
            // fit stops the entry. A negative capacity is taken as no limit.
            if (capacity >= 0 && protectedText.size() > capacity)
                throw std::runtime_error(std::string("The value of ") + secret.Column +
                                         " is too long to be stored in this database in its protected form.");
            stored.emplace_back(secret.Column, std::move(protectedText));
        }
        QString name = plainOf(Entry.Name);
        const int nameCapacity = VaultColumnCapacity(FTable, "Name");
        // The name is stored plain, so unlike the secrets it can be shortened and still be
        // readable.
        if (nameCapacity >= 0 && name.size() > nameCapacity)
            name.truncate(nameCapacity);
        FTable.Append();
        try {
            FTable.SetAsInteger("FolderId", Folder);
            FTable.SetAsWideString("EntryID", NewGuidString());
            FTable.SetAsInteger("ItemType", Entry.ItemType);
            FTable.SetAsWideString("Name", name);
            FTable.SetAsDateTime("CreationDate", fileDate(Entry.CreationDate));
            FTable.SetAsDateTime("ExpiryDate", fileDate(Entry.ExpiryDate));
            // One column for each of the five flags, in the order of the file; the loop takes its
            // count from the entry, so both must stay the same length.
            static const char* const flags[] = {"flag1", "flag2", "flag3", "flag4", "flag5"};
            for (size_t i = 0; i < Entry.Flags.size(); ++i)
                FTable.SetAsInteger(flags[i], Entry.Flags[i]);
            for (const auto& [column, text] : stored)
                WriteVaultColumn(FTable, column, text);
            // A failed Post is turned into an exception so that it goes through the same Cancel as
            // any other failure.
            if (!FTable.Post())
                throw std::runtime_error(FDb.LastError);
        } catch (...) {
            // Takes the unfinished row back before the error goes on to the import, which still
            // commits the rows written before it.
            FTable.Cancel();
            throw;
        }
    }

private:
    TVelmDB& FDb;
    TVelmDBTable& FTable;
};

// The vault's key for the secrets, had before anything is written.
bool haveVaultKey(TVelmDB& Db)
{
    // A new key is made only when there is none at all. With any other outcome that leaves the
    // vault without its key the answer is false, and nothing is created beside a key that may
    // already protect other rows.
    vault::TVaultKeyChain& keys = vault::VaultKeysFor(Db);
    if (keys.OpenWithKeyring() == vault::TKeyOpen::NoKey)
        keys.CreateForKeyring();
    return keys.HasKey();
}

}  // namespace

// Clamping keeps a setting outside 16 bits at the nearest end of the range: -1 becomes 0 and 70000
// becomes 65535. The plain cast would have made 4464 of the latter.
TKeplarKeys KeplarKeysOf(const TAppOptions& Options)
{
    TKeplarKeys keys;
    keys.KeyText = Options.KeplarKeyText;
    keys.PasswordKey = std::uint16_t(std::clamp(Options.KeplarPasswordKey, 0, 0xFFFF));
    return keys;
}

TKeplarImportReport ImportKeplarPasswords(Tdm& Module, const QString& FileName, const TKeplarKeys& Keys,
                                          const TKeplarPasswordQuestion& AskPassword)
{
    // The report starts as Refused with no message, so an early return needs to set only what
    // differs from that.
    TKeplarImportReport report;
    if (!Module.Zentv || !Module.Connected() || !Module.Vault || !Module.Vault->GetActive() || !Module.Folders ||
        !Module.Folders->GetActive())
        return report;
    QFile file(FileName);
    // A refused file says so: a silent refusal looks like a command that
    // does nothing.
    if (!QFileInfo(FileName).isFile() || !file.open(QIODevice::ReadOnly)) {
        report.Message = QString::fromLatin1(kKeplarFileNotOpened).arg(QFileInfo(FileName).fileName());
        return report;
    }
    // The file is mapped, not copied: what it holds is enciphered anyway.
    const qint64 size = file.size();
    QByteArray read;
    // An empty file can't be mapped, and mapping can fail for others too; both then go through
    // readAll. The reader works on these bytes in place, so file and read must live as long as it
    // does.
    const uchar* bytes = size > 0 ? file.map(0, size) : nullptr;
    size_t length = size_t(std::max<qint64>(size, 0));
    if (!bytes) {
        read = file.readAll();
        bytes = reinterpret_cast<const uchar*>(read.constData());
        length = size_t(read.size());
    }
    keplar::TKeplarFileReader reader(bytes, length);
    // The plain part of the file is checked before the user is asked for anything, so a foreign
    // file never brings up the password question.
    if (reader.Open() != keplar::TKeplarRefusal::None) {
        report.Message = QString::fromLatin1(kKeplarFileRefused);
        return report;
    }
    if (reader.HasPassword()) {
        ruv::TSecureBuffer typed;
        // Without a question function a protected file counts as cancelled, not as a wrong
        // password.
        if (!AskPassword || !AskPassword(typed, QFileInfo(FileName).fileName())) {
            report.Result = TKeplarImportResult::Cancelled;
            return report;
        }
        // The typed password is cleared as soon as it is copied, and both the copy and its
        // scrambled form are overwritten before the result is looked at, so that each way out
        // leaves them wiped.
        QByteArray plain(reinterpret_cast<const char*>(typed.data()), qsizetype(typed.size()));
        typed.Clear();
        QByteArray scrambled = ScrambleString(plain, Keys.PasswordKey);
        const bool matches =
            reader.PasswordMatches(reinterpret_cast<const std::uint8_t*>(scrambled.constData()), size_t(scrambled.size()));
        plain.fill('\0');
        scrambled.fill('\0');
        if (!matches) {
            report.Result = TKeplarImportResult::WrongPassword;
            report.Message = QString::fromLatin1(kKeplarWrongPassword);
            return report;
        }
    }
    const std::string keyText = utf16ToAnsi(Keys.KeyText.toStdU16String());
    // A key text that doesn't fit the file fails here as well, and is reported with the same
    // message as a damaged file.
    if (reader.StartDeciphering(keyText) != keplar::TKeplarRefusal::None) {
        report.Message = QString::fromLatin1(kKeplarFileRefused);
        return report;
    }
    const int top = Module.GetFolderIdByType(kVaultTopFolderType);
    if (top <= 0)
        return report;
    // Comes after the file has been accepted and before the first folder is made: a refused file
    // creates no vault key, and a vault without a key gets no empty folders.
    if (!haveVaultKey(*Module.Zentv)) {
        report.Result = TKeplarImportResult::NotStored;
        report.Message = QString::fromLatin1(vault::kVaultNotStoredMessage);
        return report;
    }

    TEntryWriter writer(Module);
    int current = top;
    // Set before the loop and lowered inside it when the file ends early or a row fails; an
    // ordinary end leaves it as it is.
    report.Result = TKeplarImportResult::Imported;
    keplar::TKeplarFolder folder;
    TKeplarEntry entry;
    for (bool more = true; more;) {
        const TKeplarStep step = reader.NextFolder(folder);
        if (step != TKeplarStep::Read) {
            if (step == TKeplarStep::Truncated) {
                report.Result = TKeplarImportResult::EndedEarly;
                report.Message = QString::fromLatin1(kKeplarFileEndsEarly);
            }
            break;
        }
        // Without a parent for the level no folder is made and current stays where it was, so the
        // entries of that section go into the folder before it. A level 2 straight after a level 0
        // ends that way.
        if (const int parent = ParentForImportedLevel(*Module.Folders, top, current, folder.Level); parent > 0) {
            const QString name = plainOf(folder.Name);
            current = Module.AddFolder(parent, kVaultFolderType, QString(), Module.GetFolderDepth(parent), 0,
                                       kVaultFolderImage, name);
            // The depth below the top folder starts at 1 for its direct children, while the report
            // counts those as 0, hence the subtraction.
            if (current > 0)
                report.Folders.push_back({FolderDepthBelowTop(*Module.Folders, current) - 1, name});
        }
        // The folder could not be made, so its entries are not read, and the loop asks for the
        // next folder.
        if (current < 1)
            continue;
        int added = 0;
        // One transaction for each section. Whatever ends the inner loop, the commit below is
        // reached, so entries written before a failure or a cut stay in the vault.
        Module.StartTransaction();
        try {
            for (;;) {
                const TKeplarStep found = reader.NextEntry(entry);
                if (found == TKeplarStep::End)
                    break;
                if (found == TKeplarStep::Truncated) {
                    report.Result = TKeplarImportResult::EndedEarly;
                    report.Message = QString::fromLatin1(kKeplarFileEndsEarly);
                    more = false;
                    break;
                }
                writer.Write(current, entry);
                // Wipes the secrets of this entry as soon as they are stored; the handler below
                // does the same when Write throws.
                entry.Clear();
                ++added;
            }
        } catch (const std::exception& failure) {
            entry.Clear();
            report.Result = TKeplarImportResult::NotStored;
            report.Message = QString::fromUtf8(failure.what());
            more = false;
        }
        Module.CommitTransaction();
        report.Items += added;
        // The count is what the folder holds, also when it had items before.
        if (added > 0)
            Module.SetFolderItemCount(current, Module.CountFolderItems(QStringLiteral("Vault"), current));
    }
    // The normal end, a cut file and a failed row all leave the loop through here, so the key is
    // wiped in each of these cases.
    reader.WipeKey();
    // Without a new item there is nothing for the full text search to take up, even if folders
    // were made.
    if (report.Items > 0)
        Module.MarkFullTextChange(QStringLiteral("Vault"), Now());
    return report;
}
