// vaultprobe: the vault's secrets at rest from the command line, for tests.
//   vaultprobe encipher COLUMN [FILE]   plain value on stdin, stored form on stdout
//   vaultprobe decipher COLUMN [FILE]   stored form on stdin, plain value on stdout
//   vaultprobe setpassword [FILE]       the new lock password on stdin ("" removes it)
//   vaultprobe unlock [FILE]            the lock password on stdin; exit 1 when wrong
//   vaultprobe import-keplar KPF FILE   imports a Keplar password file (its password,
//                                       when it has one, on stdin) as the vault window
//                                       does; prints "FOLDER depth name" per folder
//                                       made, then "ITEMS n"; exit 1 with the message
//                                       when the file is refused or not read to its end
// FILE is the database (a local file); without it $ZENTAVO_DATABASE. The
// key is the database's own, opened through the keyring; unlock checks the
// password (and wraps the key for this keyring when it opens). Exit status
// 2 when a value does not open, 3 when no keyring answers, 64 on wrong use.
#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "engine/components/session.h"
#include "foundation/controls/program_resources.h"
#include "program/startup/program/zentavo_artwork.h"
#include "sections/vault/passwords/keplar_import.h"
#include "sections/vault/passwords/passwords_form.h"
#include "sections/vault/passwords/vault_lock_password.h"
#include "sections/vault/passwords/vault_secrets.h"

#include <QApplication>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

namespace {

QString readStdin()
{
    std::string buffer((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    QString text = QString::fromUtf8(buffer.data(), qsizetype(buffer.size()));
    ruv::SecureZero(buffer.data(), buffer.size());
    return text;
}

void write(const QString& Text)
{
    const QByteArray bytes = Text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// Imports Kpf into the database File through the data module, as the
// vault window does.
int importKeplar(const QString& Kpf, const QString& File)
{
    Tdm module;
    module.LoadSettings();
    TVelmDB& db = *module.Zentv;
    db.UseLocalEngine("Zentv");
    db.SetDatabaseFileName(QFileInfo(File).absoluteFilePath().toStdString());
    db.SetConnected(true);
    if (!module.OpenTables()) {
        std::cerr << "vaultprobe: the database does not open\n";
        return 1;
    }
    module.StartAdministratorSession();
    int status = 1;
    if (MakeVaultFolders(module) <= 0) {
        std::cerr << "vaultprobe: the vault's folders cannot be made\n";
    } else {
        const TKeplarImportReport report = ImportKeplarPasswords(
            module, Kpf, KeplarKeysOf(module.Options), [](ruv::TSecureBuffer& Typed, const QString&) {
                std::string typed((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
                while (!typed.empty() && (typed.back() == '\n' || typed.back() == '\r'))
                    typed.pop_back();
                Typed = ruv::TSecureBuffer(typed.data(), typed.size());
                ruv::SecureZero(typed.data(), typed.size());
                return !Typed.empty();
            });
        for (const TKeplarImportReport::TFolderMade& folder : report.Folders)
            write(QStringLiteral("FOLDER %1 %2\n").arg(folder.Depth).arg(folder.Name));
        if (report.Result != TKeplarImportResult::Refused && report.Result != TKeplarImportResult::Cancelled &&
            report.Result != TKeplarImportResult::WrongPassword)
            write(QStringLiteral("ITEMS %1\n").arg(report.Items));
        if (report.Result == TKeplarImportResult::Imported)
            status = 0;
        else if (!report.Message.isEmpty())
            std::cerr << report.Message.toStdString() << "\n";
        else if (report.Result == TKeplarImportResult::Refused)
            std::cerr << "The file is not a Keplar password file, or it is damaged.\n";
        else
            std::cerr << "The import was cancelled.\n";
    }
    vault::ForgetVaultKeys();
    module.CloseDatabase();
    return status;
}

int run(TVelmDB& Db, const std::string& Command, const QString& Column)
{
    vault::TVaultKeyChain& keys = vault::VaultKeysFor(Db);
    if (Command == "encipher") {
        const QString plain = readStdin();
        try {
            write(vault::VaultEncipher(Db, plain, Column));
            return 0;
        } catch (const vault::TVaultSecretNotStored& e) {
            std::cerr << e.what() << "\n";
            return keys.OpenWithKeyring() == vault::TKeyOpen::NotOpened ? 2 : 3;
        }
    }
    if (Command == "decipher") {
        const QString stored = readStdin().trimmed();
        const vault::TKeyOpen opened = keys.OpenWithKeyring();
        bool unreadable = false;
        const QString plain = vault::VaultDecipher(Db, stored, Column, &unreadable);
        if (unreadable) {
            std::cerr << "The stored value cannot be read.\n";
            return opened == vault::TKeyOpen::NoKeyring ? 3 : 2;
        }
        write(plain);
        return 0;
    }
    if (Command == "setpassword") {
        QString refusal;
        if (vault::SetVaultPassword(Db, readStdin(), &refusal))
            return 0;
        std::cerr << (refusal.isEmpty() ? std::string("The vault password could not be stored.") : refusal.toStdString())
                  << "\n";
        return 1;
    }
    if (Command == "unlock")
        return vault::VerifyVaultPassword(Db, readStdin()) ? 0 : 1;
    std::cerr << "vaultprobe: unknown command " << Command << "\n";
    return 64;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc >= 2 ? argv[1] : "";
    if (command == "import-keplar") {
        // The data module's windows need a platform; none is shown.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication application(argc, argv);
        if (argc != 4)
            return 64;
        UseProgramResources(ZentavoArtwork());
        ruv::StartDatabaseEngine();
        int status = 1;
        try {
            status = importKeplar(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        } catch (const std::exception& error) {
            std::cerr << "vaultprobe: " << error.what() << "\n";
        }
        ruv::StopDatabaseEngine();
        return status;
    }
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::cerr << "usage: vaultprobe encipher|decipher COLUMN [FILE] | setpassword|unlock [FILE] | "
                     "import-keplar KPF FILE\n";
        return 64;
    }
    const bool withColumn = command == "encipher" || command == "decipher";
    if (withColumn && argc < 3)
        return 64;
    const QString column = withColumn ? QString::fromUtf8(argv[2]) : QString();
    const int fileArgument = withColumn ? 3 : 2;
    const char* file = argc > fileArgument ? argv[fileArgument] : std::getenv("ZENTAVO_DATABASE");
    if (!file || !*file) {
        std::cerr << "vaultprobe: no database given\n";
        return 64;
    }
    ruv::StartDatabaseEngine();
    int status = 1;
    try {
        TVelmDB db("Zentv");
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(file);
        db.SetConnected(true);
        status = run(db, command, column);
        vault::ForgetVaultKeys();
        db.SetConnected(false);
    } catch (const std::exception& error) {
        std::cerr << "vaultprobe: " << error.what() << "\n";
        status = 1;
    }
    ruv::StopDatabaseEngine();
    return status;
}
