// What the tests of the list's views share: the table of date filter cases
// run through the list loader with messages put into EmailList by SQL at
// each bound (and one millisecond outside it), and the collation order of a
// few names read back through the loader and the list's sort. Each scenario
// gives lines the local-engine test checks and the MariaDB test compares
// between the two engines.
#pragma once

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/schema/schema_engine.h"
#include "testing/support/scoped_environment.h"
#include "base/datetime/datetime.h"
#include "program/startup/program/zentavo_artwork.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/window/mail_date_filter.h"
#include "sections/mail/window/mail_grouping.h"
#include "sections/mail/window/mail_rows.h"

#include <QDate>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

#include <algorithm>
#include <set>

namespace mailviews {

// The test days: a Wednesday, a Monday, a Sunday, the first and the last day
// of a month, and a leap day.
inline const std::vector<QDate>& TestDays()
{
    static const std::vector<QDate> days{QDate(2026, 12, 23), QDate(2026, 12, 21), QDate(2026, 12, 27),
                                         QDate(2026, 12, 1),  QDate(2026, 12, 31), QDate(2028, 2, 29)};
    return days;
}

// The first and last day of tab Tab on Day, worked out with QDate alone
// (weeks from Monday), apart from the code under test.
inline std::pair<QDate, QDate> ExpectedDays(int Tab, const QDate& Day)
{
    switch (Tab) {
    case 1: return {Day, Day};
    case 2: return {Day.addDays(-1), Day.addDays(-1)};
    case 3: {
        const QDate monday = Day.addDays(1 - Day.dayOfWeek());
        return {monday, monday.addDays(6)};
    }
    case 4: return {QDate(Day.year(), Day.month(), 1), QDate(Day.year(), Day.month(), Day.daysInMonth())};
    case 5: return {Day.addDays(-60), Day};
    case 6: return {Day.addDays(-90), Day};
    default: return {Day.addDays(-120), Day};
    }
}

inline TDateTime At(const QDate& Day, int Hour, int Minute, int Second, int Ms)
{
    return EncodeDate(Day.year(), Day.month(), Day.day()) + EncodeTime(Hour, Minute, Second, Ms);
}

inline void ExecSql(Tdm& Module, const std::string& Sql)
{
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText(Sql);
    query.ExecSQL();
}

// One EmailList row by SQL; its id.
inline int PutMessage(Tdm& Module, int FolderId, const QString& Subject, TDateTime Sent, const QString& From = {})
{
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText(
        "INSERT INTO EmailList (FolderId, EntryID, Subject, SentFrom, RawSentFrom, EmailSentDate, EmailRecdDate, "
        "HasReadMU, EmailSize, MailType, Priority, FlagId, SpamIndex, BodyId) "
        "VALUES (:Folder, :Entry, :Subject, :From, :Raw, :Sent, :Sent2, 0, 100, 0, 2, 0, 0, 0)");
    query.ParamByName("Folder").SetAsInteger(FolderId);
    query.ParamByName("Entry").SetAsWideString(Subject.toStdU16String());
    query.ParamByName("Subject").SetAsWideString(Subject.toStdU16String());
    query.ParamByName("From").SetAsWideString(From.toStdU16String());
    query.ParamByName("Raw").SetAsWideString(From.toStdU16String());
    query.ParamByName("Sent").SetAsDateTime(Sent);
    query.ParamByName("Sent2").SetAsDateTime(Sent);
    query.ExecSQL();
    TVelmDBQuery last(Module.Zentv.get());
    last.GetSQL()->SetText("SELECT MAX(id) AS Newest FROM EmailList");
    last.Open();
    return last.GetAsInteger("Newest");
}

inline QString IdsText(std::vector<int> Ids)
{
    std::sort(Ids.begin(), Ids.end());
    QStringList parts;
    for (int id : Ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

// The date tab table: for every test day and tabs 1 to 7, messages at the
// bounds and one millisecond outside them, in the Inbox, in Deleted and in
// Spam; the loader's rows for the top folder (Deleted and Spam left out) and
// for the Inbox alone. One line per case: "<day> tab <n> <scope> ok" or the
// ids that differ. Ids are renumbered per case so both engines give the same
// lines.
inline QStringList DateTabScenario(Tdm& Module)
{
    mail::RegisterMailEngine();
    Module.StartAdministratorSession();
    mail::MailOf(Module)->EnsureDefaultMailFolders();
    const int inbox = mail::SpecialMailFolderId(Module, mail::kMailInbox);
    const int deleted = mail::SpecialMailFolderId(Module, mail::kMailDeleted);
    const int spam = mail::SpecialMailFolderId(Module, mail::kMailSpam);
    QStringList lines;
    for (const QDate& day : TestDays()) {
        for (int tab = 1; tab < mail::kDateFilterCount; ++tab) {
            ExecSql(Module, "DELETE FROM EmailList");
            const auto [first, last] = ExpectedDays(tab, day);
            std::vector<int> inside;
            const int before = PutMessage(Module, inbox, "before", At(first.addDays(-1), 23, 59, 59, 999));
            inside.push_back(PutMessage(Module, inbox, "first", At(first, 0, 0, 0, 0)));
            inside.push_back(PutMessage(Module, inbox, "last", At(last, 23, 59, 59, 999)));
            const int after = PutMessage(Module, inbox, "after", At(last.addDays(1), 0, 0, 0, 0));
            PutMessage(Module, deleted, "deleted", At(first, 12, 0, 0, 0));
            PutMessage(Module, spam, "spam", At(last, 12, 0, 0, 0));
            (void)before;
            (void)after;

            SetTestClock(At(day, 9, 30, 0, 0));
            mail::TDateBounds bounds;
            const bool filtered = mail::MailDateBounds(tab, Today(), bounds);
            ClearTestClock();
            for (int scope = 0; scope < 2; ++scope) {
                mail::TMailListQuery query;
                query.FolderType = scope == 0 ? mail::kMailTopFolder : mail::kMailInbox;
                if (scope == 1)
                    query.FolderIds = {inbox};
                query.DeletedId = deleted;
                query.SpamId = spam;
                query.DateFiltered = filtered;
                query.DateFrom = bounds.From;
                query.DateTo = bounds.To;
                std::vector<int> got;
                for (const mail::TMailNodeData& row : mail::LoadMailRows(Module, query))
                    got.push_back(row.Id);
                const QString name = QStringLiteral("%1 tab %2 %3")
                                         .arg(day.toString(Qt::ISODate))
                                         .arg(tab)
                                         .arg(scope == 0 ? "top" : "inbox");
                lines << (IdsText(got) == IdsText(inside)
                              ? name + QStringLiteral(" ok")
                              : name + QStringLiteral(" got ") + IdsText(got) + QStringLiteral(" want ") +
                                    IdsText(inside));
            }
        }
    }
    return lines;
}

// The names the collation orders: put into the Inbox in another order, read
// through the loader, sorted on "From Sender" and on "Subject" both ways.
inline QStringList CollationScenario(Tdm& Module)
{
    mail::RegisterMailEngine();
    Module.StartAdministratorSession();
    mail::MailOf(Module)->EnsureDefaultMailFolders();
    const int inbox = mail::SpecialMailFolderId(Module, mail::kMailInbox);
    const QStringList names{QStringLiteral("Zoë"), QStringLiteral("emma"), QStringLiteral("Ångström"),
                            QStringLiteral("Émile"), QStringLiteral("zack"), QStringLiteral("Adam")};
    int n = 0;
    for (const QString& name : names)
        PutMessage(Module, inbox, name, EncodeDate(2026, 12, 1) + n++, name.toLower() + QStringLiteral("@example.org"));
    mail::TMailListQuery query;
    query.FolderType = mail::kMailInbox;
    query.FolderIds = {inbox};
    std::vector<mail::TMailNodeData> rows = mail::LoadMailRows(Module, query);
    QStringList lines;
    const mail::TMailTextContext context;
    for (int column : {int(mail::mcSubject), int(mail::mcFrom)})
        for (bool ascending : {true, false}) {
            mail::ArrangeMailRows(rows, -1, column, ascending, context);
            QStringList order;
            for (const mail::TMailNodeData& row : rows)
                order << row.Subject;
            lines << QStringLiteral("%1 %2: %3").arg(column).arg(ascending ? "up" : "down", order.join(", "));
        }
    return lines;
}

// Scenario on a data module over a fresh local database, its settings in a
// private folder.
inline QStringList OnLocalEngine(const std::function<QStringList(Tdm&)>& Scenario)
{
    UseProgramResources(ZentavoArtwork());
    QTemporaryDir dir;
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    const std::string file = (dir.path() + "/views.zt3").toStdString();
    schema::WriteTemplate(file);
    Tdm module;
    module.Zentv->UseLocalEngine("Zentv");
    module.Zentv->SetDatabaseFileName(file);
    module.Zentv->SetConnected(true);
    if (!module.OpenTables())
        return {QStringLiteral("tables not open")};
    return Scenario(module);
}

// What the collation service gives for the names of CollationScenario:
// Subject and From Sender alike, ascending and descending.
inline QStringList ExpectedCollationLines()
{
    const QString up = QStringLiteral("Adam, Ångström, Émile, emma, zack, Zoë");
    const QString down = QStringLiteral("Zoë, zack, emma, Émile, Ångström, Adam");
    QStringList lines;
    for (int column : {int(mail::mcSubject), int(mail::mcFrom)})
        lines << QStringLiteral("%1 up: %2").arg(column).arg(up) << QStringLiteral("%1 down: %2").arg(column).arg(down);
    return lines;
}

}  // namespace mailviews
