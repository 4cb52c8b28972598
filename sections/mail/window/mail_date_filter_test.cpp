// The date filter's tabs: the bounds of every tab on a Wednesday, a Monday,
// a Sunday, the first and last day of a month and a leap day, against the
// same days worked out with QDate; the loader's rows at each bound on the
// local engine (the MariaDB run is in mail_views_mysql_tests.cpp); and the
// local loader's order, put together in code, against the engine's sort.
#include "sections/mail/window/mail_date_filter.h"

#include "engine/components/session.h"
#include "sections/mail/window/mail_views_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace mailviews;

TEST(MailDateFilter, EveryTabOnEveryTestDayHasTheDaysOfItsTable)
{
    for (const QDate& day : TestDays())
        for (int tab = 1; tab < mail::kDateFilterCount; ++tab) {
            SCOPED_TRACE(day.toString(Qt::ISODate).toStdString() + " tab " + std::to_string(tab));
            mail::TDateBounds bounds;
            // The time of day does not move the bounds.
            ASSERT_TRUE(mail::MailDateBounds(tab, At(day, 17, 45, 3, 250), bounds));
            const auto [first, last] = ExpectedDays(tab, day);
            EXPECT_EQ(bounds.From, At(first, 0, 0, 0, 0));
            EXPECT_EQ(bounds.To, At(last, 23, 59, 59, 999));
            const DateParts from = DecodeDate(bounds.From), to = DecodeDate(bounds.To);
            EXPECT_EQ(QDate(from.year, from.month, from.day), first);
            EXPECT_EQ(QDate(to.year, to.month, to.day), last);
        }
}

TEST(MailDateFilter, ThisWeekRunsFromMondayToSundayAndTheMonthToItsLastDay)
{
    mail::TDateBounds bounds;
    ASSERT_TRUE(mail::MailDateBounds(3, At(QDate(2026, 12, 27), 8, 0, 0, 0), bounds));  // a Sunday
    EXPECT_EQ(bounds.From, At(QDate(2026, 12, 21), 0, 0, 0, 0));
    ASSERT_TRUE(mail::MailDateBounds(4, At(QDate(2028, 2, 29), 8, 0, 0, 0), bounds));
    EXPECT_EQ(bounds.From, At(QDate(2028, 2, 1), 0, 0, 0, 0));
    EXPECT_EQ(bounds.To, At(QDate(2028, 2, 29), 23, 59, 59, 999));
}

TEST(MailDateFilter, AllAndIndexesOutOfRangeHaveNoBounds)
{
    mail::TDateBounds bounds;
    EXPECT_FALSE(mail::MailDateBounds(0, At(QDate(2026, 12, 23), 0, 0, 0, 0), bounds));
    EXPECT_FALSE(mail::MailDateBounds(8, At(QDate(2026, 12, 23), 0, 0, 0, 0), bounds));
    EXPECT_FALSE(mail::MailDateBounds(-1, At(QDate(2026, 12, 23), 0, 0, 0, 0), bounds));
}

TEST(MailDateFilter, TabsLabelsAndMenuItemsCarryTheirTexts)
{
    EXPECT_EQ(mail::DateFilterTabCaption(0), "ALL");
    EXPECT_EQ(mail::DateFilterTabCaption(3), "This Week");
    EXPECT_EQ(mail::DateFilterTabCaption(7), "120 days");
    EXPECT_EQ(mail::DateFilterLabel(5), "Last 60 days Messages");
    EXPECT_EQ(mail::DateFilterMenuCaption(0), "All Messages - Not Filtered");
    EXPECT_EQ(mail::DateFilterMenuCaption(1), "Show Today's Messages");
    EXPECT_EQ(mail::DateFilterMenuCaption(7), "Show Last 120 days Messages");
    EXPECT_TRUE(mail::DateFilterTabCaption(8).isEmpty());
}

TEST(MailDateFilter, TheLoaderKeepsExactlyTheRowsInsideEachTabOnTheLocalEngine)
{
    ruv::StartDatabaseEngine();
    const QStringList lines = OnLocalEngine(&DateTabScenario);
    ruv::StopDatabaseEngine();
    ASSERT_EQ(lines.size(), int(TestDays().size()) * 7 * 2);
    for (const QString& line : lines)
        EXPECT_TRUE(line.endsWith(QLatin1String(" ok"))) << line.toStdString();
}

// The local engine's rows come unsorted and are put in sent-date order in
// code: the order of the engine's ORDER BY EmailSentDate, id (no date
// first, equal dates by id), for dates out of order, equal dates and none.
TEST(MailDateFilter, TheLocalLoaderGivesTheEnginesSentDateOrder)
{
    ruv::StartDatabaseEngine();
    const QStringList lines = OnLocalEngine([](Tdm& Module) {
        mail::RegisterMailEngine();
        Module.StartAdministratorSession();
        mail::MailOf(Module)->EnsureDefaultMailFolders();
        const int inbox = mail::SpecialMailFolderId(Module, mail::kMailInbox);
        const int other = mail::SpecialMailFolderId(Module, mail::kMailSent);
        for (int n = 0; n < 300; ++n)
            PutMessage(Module, n % 7 == 0 ? other : inbox, QStringLiteral("m%1").arg(n),
                       At(QDate(2026, 1, 1).addDays((n * 37) % 11), 8, n % 3, 0, 0));
        ExecSql(Module, "UPDATE EmailList SET EmailSentDate = NULL WHERE Subject IN ('m5', 'm50', 'm99')");
        const auto ids = [&](const std::vector<mail::TMailNodeData>& Rows) {
            QStringList text;
            for (const mail::TMailNodeData& row : Rows)
                text << QString::number(row.Id);
            return text.join(QLatin1Char(','));
        };
        mail::TMailListQuery query;
        query.FolderType = mail::kMailInbox;
        query.FolderIds = {inbox};
        TVelmDBQuery sorted(Module.Zentv.get());
        sorted.GetSQL()->SetText("SELECT id FROM EmailList WHERE FolderId = :F ORDER BY EmailSentDate, id");
        sorted.ParamByName("F").SetAsInteger(inbox);
        sorted.Open();
        QStringList expected;
        for (sorted.First(); !sorted.GetEof(); sorted.Next())
            expected << QString::number(sorted.GetAsInteger("id"));
        const std::vector<mail::TMailNodeData> rows = mail::LoadMailRows(Module, query);
        const bool undatedFirst = rows.size() > 3 && rows[0].SentDate == 0 && rows[2].SentDate == 0;
        // Two folders read at once, in place, give the engine's order too.
        query.FolderIds = {other, inbox};
        TVelmDBQuery both(Module.Zentv.get());
        both.GetSQL()->SetText(
            "SELECT id FROM EmailList WHERE FolderId IN (:F, :G) ORDER BY EmailSentDate, id");
        both.ParamByName("F").SetAsInteger(inbox);
        both.ParamByName("G").SetAsInteger(other);
        both.Open();
        QStringList expectedBoth;
        for (both.First(); !both.GetEof(); both.Next())
            expectedBoth << QString::number(both.GetAsInteger("id"));
        return QStringList{QString::number(rows.size()), ids(rows), expected.join(QLatin1Char(',')),
                           undatedFirst ? QStringLiteral("undated first") : QStringLiteral("undated elsewhere"),
                           ids(mail::LoadMailRows(Module, query)), expectedBoth.join(QLatin1Char(','))};
    });
    ruv::StopDatabaseEngine();
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("257"));
    EXPECT_EQ(lines[1], lines[2]);
    EXPECT_EQ(lines[3], QStringLiteral("undated first"));
    EXPECT_EQ(lines[4].count(QLatin1Char(',')), 299);
    EXPECT_EQ(lines[4], lines[5]);
}

}  // namespace
