// The recent banks list (see recent_banks.h).
#include "sections/finance/transactions/recent_banks.h"

#include "app/settings/list_files.h"

#include <QDir>
#include <QFileInfo>

// Turns chosen banks into entries of a list file and back into a short menu. AddRecentBank appends
// an entry and rewrites the whole file; ReadRecentBanks brings the entries back, and RecentBanksOf
// walks them newest first, taking only the id from each. The name inside an entry is not used for
// the menu: it comes afresh from the caller's lookup.
QString RecentBanksFilePath(const QString& DefaultsFolder)
{
    return QDir(DefaultsFolder).filePath(QStringLiteral("BankNames.txt"));
}

QString RecentBankEntry(const QString& FileAs, int ContactId)
{
    return FileAs + QLatin1Char('=') + QString::number(ContactId);
}

int RecentBankId(const QString& Entry)
{
    QString text = Entry;
    text.remove(QLatin1Char('%'));
    const qsizetype equals = text.lastIndexOf(QLatin1Char('='));
    if (equals < 0)
        return 0;
    bool ok = false;
    // "A=B=12%" gives 12; "A=99999999999" is cut to 9999999999, which does not fit an int and
    // gives 0.
    const int id = text.mid(equals + 1, 10).toInt(&ok);
    return ok && id > 0 ? id : 0;
}

std::vector<TRecentBank> RecentBanksOf(const QStringList& Entries,
                                       const std::function<std::optional<QString>(int ContactId)>& FileAsOf, int Max)
{
    std::vector<TRecentBank> banks;
    for (qsizetype n = Entries.size() - 1; n >= 0 && int(banks.size()) < Max; --n) {
        if (Entries[n].isEmpty())
            continue;
        const int id = RecentBankId(Entries[n]);
        if (id <= 0)
            continue;
        // Repeats are not filtered: a bank listed twice takes two of the Max places.
        const std::optional<QString> name = FileAsOf ? FileAsOf(id) : std::nullopt;
        if (!name)
            continue;
        banks.push_back({id, *name});
    }
    return banks;
}

QStringList ReadRecentBanks(const QString& Path)
{
    QStringList entries;
    if (!ReadListFile(Path, entries))
        entries.clear();
    return entries;
}

bool AddRecentBank(const QString& Path, QStringList& Entries, const QString& FileAs, int ContactId, QString& Error)
{
    // The entry stays in Entries even when the write fails, so the next successful call stores it
    // too.
    Entries << RecentBankEntry(FileAs, ContactId);
    QDir().mkpath(QFileInfo(Path).absolutePath());
    return WriteListFile(Path, Entries, Error);
}
