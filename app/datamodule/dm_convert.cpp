// Converting a version-1 database into a new file beside it, in the two-bar
// progress window that ends with the report (see dm.h).
#include "app/datamodule/dm.h"

#include "app/datamodule/conversion_window.h"
#include "app/database/new_database_names.h"
#include "app/database/old_database_conversion.h"
#include "app/database/whole_file_writes.h"
#include "crypto/engine/crypto_front.h"
#include "engine/components/database.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/passwd_form.h"
#include "foundation/dialogs/progress_forms.h"
#include "legacy/dataset/database.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <exception>
#include <string>

namespace {

std::string secretText(const ruv::TSecureBuffer& secret)
{
    return std::string(reinterpret_cast<const char*>(secret.data()), secret.size());
}

} // namespace

void Tdm::ConvertOldDatabase(const QString& FileName)
{
    if (!QFileInfo::exists(FileName)) {
        DynaMessOK(mkError, QStringLiteral("Unable to open and convert this database file because it doesn't exist."));
        return;
    }
    // The old file is read as it stands: not a byte of it changes.
    ruv::legacy::TvelmDatabase old;
    old.SetDatabaseName("eDB");
    old.SetInMemory(false);
    old.SetDatabaseFileName(QFile::encodeName(FileName).toStdString());
    old.SetReadOnly(true);
    ruv::TSecureBuffer password;
    bool encrypted = false;
    try {
        encrypted = old.Encrypted();
    } catch (const std::exception&) {
    }
    if (encrypted) {
        if (!AskPassword(password, QStringLiteral("Zentavo - Enter Database Password"), QFileInfo(FileName).fileName()))
            return;
        std::string text = secretText(password);
        old.SetPassword(text);
        ruv::SecureZero(text.data(), text.size());
    }
    try {
        old.SetConnected(true);
    } catch (const std::exception&) {
        DynaMessOK(mkError, encrypted ? QStringLiteral("The password you have entered is incorrect.")
                                      : QStringLiteral("Unable to open and convert this database file."));
        old.SetPassword({});
        return;
    }

    const QString newName = ConvertedDatabaseFileName(FileName);
    ruv::TRUVDatabase converted;
    converted.SetDatabaseName("aDB");
    // Written under a hidden name beside the new file and renamed when whole,
    // so a killed conversion leaves no database that looks converted.
    QString error;
    const QString partial = MakePartialFileBeside(newName, error);
    if (partial.isEmpty()) {
        DynaMessOK(mkError, QStringLiteral("Unable to create a new database file.\n\n") + error);
        return;
    }
    converted.SetDatabaseFileName(QFile::encodeName(partial).toStdString());
    converted.Exclusive = true;
    converted.Options.SetMaxSessionCount(5);
    converted.Options.SetPageSize(30000);
    converted.Options.SetExtentPageCount(8);
    converted.Options.SetRandomSearchRetryCount(10);
    converted.LockParams.SetDelay(100);
    converted.LockParams.SetRetryCount(20);
    // An enciphered old file gives an enciphered new one, under the same password.
    if (encrypted) {
        converted.CryptoParams.SetCryptoAlgorithm(ruv::craRijndael_128);
        std::string text = secretText(password);
        converted.CryptoParams.SetPassword(text);
        ruv::SecureZero(text.data(), text.size());
    }
    try {
        converted.CreateDatabase();
    } catch (const std::exception&) {
        DiscardPartialFile(partial);
        DynaMessOK(mkError, QStringLiteral("Unable to create a new database file."));
        return;
    }
    try {
        converted.Open();
    } catch (const std::exception&) {
        DiscardPartialFile(partial);
        DynaMessOK(mkError, QStringLiteral("Unable to convert this database file."));
        return;
    }

    auto* form = FormProgress ? FormProgress : new TFormProgress();
    form->setWindowTitle(QStringLiteral("Zentavo Database Conversion"));
    form->Indicator->setValue(0);
    form->Indicator2->setValue(0);
    form->CancelRequested = false;
    form->show();
    TConversionWindow window(*form);
    QString errors = ConvertTables(old, converted, window);
    window.Step(QStringLiteral("Finalizing Conversion"));
    errors += FinaliseConversion(converted);
    if (errors.isEmpty()) {
        // What the first open does anyway, done now, so that a file the
        // program could not open is never reported as complete.
        converted.Close();
        std::string text = secretText(password);
        errors += PrepareConvertedTables(converted.DatabaseFileName(), text);
        ruv::SecureZero(text.data(), text.size());
    }
    password.Clear();
    if (!errors.isEmpty()) {
        window.Step(QStringLiteral("Checking Conversion"));
        window.TablePercent(0);
        converted.Close();
        std::string log;
        try {
            converted.RepairDatabase(log, false);
        } catch (const std::exception&) {
        }
    }
    try {
        converted.Close();
    } catch (const std::exception& e) {
        errors += QString::fromLocal8Bit(e.what());
    }
    // A conversion with errors keeps its repaired file for the user to look
    // at (the report names it); only a cancelled one leaves nothing.
    if (errors.contains(QStringLiteral("Conversion aborted."))) {
        DiscardPartialFile(partial);
    } else if (!CommitPartialFile(partial, newName, error)) {
        errors += QStringLiteral("\n") + error;
    }
    const QString cipherNote = encrypted ? QStringLiteral(" The new database is encrypted with the password of the "
                                                          "old one.")
                                         : QString();
    QPointer<TFormProgress> shown(form);
    if (shown) {
        const QString report =
            errors.isEmpty()
                ? QStringLiteral("The conversion is complete. A new database has been created in the same folder. "
                                 "Your original database is left intact and has not changed.") +
                      cipherNote + QStringLiteral(" Please use the File menu to Open your new database.")
                : QStringLiteral("Errors while converting:\n") + errors +
                      QStringLiteral("\nYour original database is left intact and has not changed.") + cipherNote;
        ShowCopyReport(*shown, report, !errors.isEmpty(), newName);
    }
    if (errors.isEmpty())
        Options.mruDatabases.Add(newName);
    converted.Close();
    old.SetDatabaseFileName({});
    old.Close();
}
