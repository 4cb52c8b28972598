// The recent banks of the bank editor: "BankNames.txt" in the Defaults
// folder holds one entry per bank the user chose through the contact
// chooser, its FileAs, "=" and the contact id, oldest first. Entries are
// never removed and a bank chosen twice is listed twice; the file is read
// and written through the program's list files (app/settings/list_files.h,
// UTF-8). The menu offers the newest usable entries, naming each contact as
// it is called now. Nothing here shows anything.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

inline constexpr int kRecentBanksShown = 5;

// "BankNames.txt" in DefaultsFolder.
QString RecentBanksFilePath(const QString& DefaultsFolder);
// The entry of a chosen bank: FileAs, "=" and the id in decimal.
QString RecentBankEntry(const QString& FileAs, int ContactId);

// The contact id an entry names: every "%" removed, the text of at most ten
// characters after the last "=" as a whole number above 0 (a FileAs may
// hold "=" itself); 0 for an entry without one.
int RecentBankId(const QString& Entry);

struct TRecentBank {
    int ContactId = 0;
    QString FileAs;  // the contact's name now
};
// The menu's banks: Entries walked from the last towards the first, each
// naming a contact that FileAsOf still finds (its FileAs now), at most Max.
std::vector<TRecentBank> RecentBanksOf(const QStringList& Entries,
                                       const std::function<std::optional<QString>(int ContactId)>& FileAsOf,
                                       int Max = kRecentBanksShown);

// The entries of the file at Path; none when it is missing or unreadable.
QStringList ReadRecentBanks(const QString& Path);
// Appends the entry of the bank to Entries and writes them all to Path.
// False with Error when the file could not be written (Entries keep it).
bool AddRecentBank(const QString& Path, QStringList& Entries, const QString& FileAs, int ContactId, QString& Error);
