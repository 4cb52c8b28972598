// The mail list's views through the program, as a user works them: five
// messages of three senders received, the "This Week" tab chosen on a test
// clock, the list grouped by sender with every group open, the information
// panel and the group headers read back, and the window shot; then the
// grouping undone, the list sorted on "Subject" from the sort menu and a
// sender whitelisted with its mark shown. The shot's header rows carry
// their painting.
#include "program/drive/drive_test_support.h"


#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DriveMailViews, TheWeekGroupedBySenderShowsItsHeadersAndTheFilterPanel)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/office.zt3";
    ASSERT_TRUE(CopyDriveTemplate(file));
    QString script = QStringLiteral("clock 2026-12-23 10:00\nsection 9\nmailbox automark 0\n");
    struct Message {
        const char* From;
        const char* Subject;
        const char* Date;
    };
    const Message messages[] = {
        {"Ann Archer <ann@example.org>", "Budget for the new year", "Mon, 21 Dec 2026 11:00:00 +0000"},
        {"Bob Baker <bob@example.org>", "Re: Office party", "Tue, 22 Dec 2026 12:00:00 +0000"},
        {"Ann Archer <ann@example.org>", "Holiday rota", "Wed, 23 Dec 2026 09:00:00 +0000"},
        {"Cy Cole <cy@example.org>", "Last month's invoice", "Thu, 10 Dec 2026 12:00:00 +0000"},
        {"Bob Baker <bob@example.org>", "Next week", "Mon, 28 Dec 2026 12:00:00 +0000"},
    };
    int n = 0;
    for (const Message& message : messages) {
        const QString eml = dir.path() + QStringLiteral("/m%1.eml").arg(n++);
        ASSERT_TRUE(AddSampleMail(script, eml, message.From, message.Subject, message.Date, "Text"));
    }
    script += QStringLiteral(
        "mailbox show Inbox\n"
        "mailview tab 3\n"
        "mailview info\n"
        "mailview group From Sender\n"
        "action actExpandAllGroups\n"
        "mailview rows\n"
        "mailview groupmenu\n"
        "mailview listwidth 600\n"
        "mailview headerrects\n"
        "screenshot mail-grouped\n"
        "mailview filter 0\n"
        "mailview info\n"
        "mailview group none\n"
        "mailview rows\n"
        "mailview sort Subject\n"
        "mailview rows\n"
        "mail select Holiday rota\n"
        "action actAddToWhitelist\n"
        "action actShowIfKnownWhitelist\n"
        "mailview marks\n"
        "quit\n");
    ASSERT_TRUE(MakeQuietDriveHome(dir.path() + "/home"));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ZENTAVO_SCREENSHOTS"), DriveScreenshotFolder());
    const TDriveRun run = RunDrive(dir.path() + "/home", script, {file, "-nosplash"}, environment);
    const QString all = run.Lines.join('\n');
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << all.toStdString();
    ASSERT_EQ(run.LinesStartingWith("STORED ").size(), 5) << all.toStdString();

    EXPECT_EQ(run.LinesStartingWith("FILTERINFO "),
              (QStringList{"FILTERINFO shown 3 This Week's Messages: 3", "FILTERINFO hidden 0 All Messages: 5"}))
        << all.toStdString();
    EXPECT_EQ(run.LinesStartingWith("FILTERBOUNDS "),
              (QStringList{"FILTERBOUNDS 2026-12-21 00:00:00.000 2026-12-27 23:59:59.999", "FILTERBOUNDS none"}));
    // Grouped: a header per sender of the week, first seen first, each with
    // its rows below (their sender column left empty).
    const QStringList grouped{"GROUP ann@example.org | 2 messages | open",
                              "ROW Budget for the new year |  | shown",
                              "ROW Holiday rota |  | shown",
                              "GROUP bob@example.org | 1 message | open",
                              "ROW Re: Office party |  | shown"};
    QStringList firstListing;
    for (const QString& line : run.Lines)
        if (line.startsWith("GROUP ") || line.startsWith("ROW ")) {
            firstListing << line;
            if (firstListing.size() == grouped.size())
                break;
        }
    EXPECT_EQ(firstListing, grouped) << all.toStdString();
    const QStringList columns = run.LinesStartingWith("COLUMNS ");
    ASSERT_EQ(columns.size(), 3);
    for (const QString& line : columns)
        EXPECT_TRUE(line.startsWith("COLUMNS From Sender, ")) << line.toStdString();
    EXPECT_TRUE(run.Lines.contains("GROUPITEM From Sender 1"));
    EXPECT_TRUE(run.Lines.contains("GROUPITEM Do Not Group 0"));
    // Ungrouped and unfiltered: the five rows, no header; then sorted on
    // "Subject" without its "Re:".
    const QStringList rows = run.LinesStartingWith("ROW ");
    ASSERT_EQ(rows.size(), 3 + 5 + 5) << all.toStdString();
    EXPECT_EQ(rows.mid(8), (QStringList{"ROW Budget for the new year |  | shown", "ROW Holiday rota |  | shown",
                                        "ROW Last month's invoice |  | shown", "ROW Next week |  | shown",
                                        "ROW Re: Office party |  | shown"}));
    // The whitelisted sender's rows carry the whitelist mark, the others none.
    const QStringList marks = run.LinesStartingWith("MARK ");
    EXPECT_TRUE(marks.contains("MARK Holiday rota 246")) << all.toStdString();
    EXPECT_TRUE(marks.contains("MARK Budget for the new year 246")) << all.toStdString();
    EXPECT_TRUE(marks.contains("MARK Next week -1")) << all.toStdString();

    // The shot shows the header rows as painted: the shadow line along the
    // top is darker than the bottom of the header, away from its texts.
    const QStringList shots = run.LinesStartingWith("SCREENSHOT ");
    ASSERT_EQ(shots.size(), 1);
    const QImage shot(shots[0].mid(11));
    ASSERT_FALSE(shot.isNull());
    const QStringList rects = run.LinesStartingWith("HEADERRECT ");
    ASSERT_EQ(rects.size(), 2) << all.toStdString();
    for (const QString& rect : rects) {
        const QStringList v = rect.split(' ');
        const int x = v[1].toInt() + v[3].toInt() - 20, y = v[2].toInt(), h = v[4].toInt();
        ASSERT_TRUE(shot.rect().contains(x, y + h - 1)) << rect.toStdString();
        const QColor top(shot.pixel(x, y)), bottom(shot.pixel(x, y + h - 2));
        EXPECT_LT(top.lightness(), bottom.lightness()) << rect.toStdString();
    }
}

}  // namespace
