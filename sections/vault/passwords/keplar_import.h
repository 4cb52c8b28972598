// The vault's import of Keplar password files: the reader
// (keplar/keplar_file.h) gives the folder sections and entries, this
// rebuilds the folder tree under the vault's top folder and appends one
// Vault row per entry, every secret column through VaultEncipher. Used by
// the window's "Import from Keplar..." (TPasswordsForm::ImportKeplarFile)
// and by vaultprobe; it shows nothing itself: the caller tells the user
// what the result says. Main thread only.
#pragma once

#include "crypto/engine/secure_buffer.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class Tdm;
struct TAppOptions;

inline constexpr char kKeplarPasswordCaption[] = "Enter the Keplar Data File Password";
inline constexpr char kKeplarWrongPassword[] = "The password you entered was incorrect.";
inline constexpr char kKeplarFileRefused[] =
    "The file is not a Keplar password file or is damaged. Nothing was imported.";
inline constexpr char kKeplarFileNotOpened[] = "The file %1 could not be opened. Nothing was imported.";
inline constexpr char kKeplarFileEndsEarly[] =
    "The file ends before all of its items were read; the items read so far are kept.";

// The format's own constants, settings of the program ("KeplarKeyText",
// "KeplarPasswordKey" in section "App").
struct TKeplarKeys {
    QString KeyText;
    std::uint16_t PasswordKey = 0;
};
TKeplarKeys KeplarKeysOf(const TAppOptions& Options);

enum class TKeplarImportResult {
    Imported,       // read to its end
    Refused,        // missing, too short, foreign, or its check failed: nothing changed
    Cancelled,      // the password question was cancelled: nothing changed
    WrongPassword,  // nothing changed
    EndedEarly,     // the file ended inside a section: what was read stays
    NotStored,      // no key for the vault's secrets, or a row was not written: what was written stays
};

struct TKeplarImportReport {
    TKeplarImportResult Result = TKeplarImportResult::Refused;
    // The message to show ("" none).
    QString Message;
    // Each folder made: its depth below the top folder (0 directly under
    // it) and its name.
    struct TFolderMade {
        int Depth = 0;
        QString Name;
    };
    std::vector<TFolderMade> Folders;
    int Items = 0;
};

// Asks for the file's password (FileName without its folder): True with
// Typed := the typed text in Windows-1252, False for Cancel.
using TKeplarPasswordQuestion = std::function<bool(ruv::TSecureBuffer& Typed, const QString& FileName)>;

// Imports FileName into Module's vault (REQUIRES: its top folder exists).
TKeplarImportReport ImportKeplarPasswords(Tdm& Module, const QString& FileName, const TKeplarKeys& Keys,
                                          const TKeplarPasswordQuestion& AskPassword);
