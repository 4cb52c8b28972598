// The home page customised through the program, on a copy of the sample
// database: "Customize Home Page..." opens the dialog, the panels are chosen
// and ordered, a missing picture is refused with a message and nothing lost,
// OK rebuilds the home page at once (its cards in the chosen order with the
// sample's items, the header gone, one column: also on the screenshot), and
// the next start shows the same page and the same choices; without a
// database the command says why it cannot work.
#include "program/drive/drive_test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kHomePageSample = QStringLiteral(ZT_BINARY_DIR "/bin/System/Zentavo Sample Database.zt3");

QString homePageCardTitle(const QString& Line)
{
    // "CARD N TITLE": the title without the count before the panel's name.
    return Line.section(QLatin1Char(' '), 2);
}

TEST(DriveHomePage, TheHomePageFollowsTheChoicesAndKeepsThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/sample.zt3";
    ASSERT_TRUE(QFile::copy(kHomePageSample, file)) << "the build writes " << kHomePageSample.toStdString();
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));

    const TDriveRun first = RunDrive(home,
                                     "clock 2027-01-04 09:00\nsection 0\nwait 50\nhome cards\nhomepage look\n"
                                     "homepage open\nhomepage panels\n"
                                     "homepage set TeCheckBox2 0\n"
                                     "homepage check vstFlaggedData Tasks 1\n"
                                     "homepage check vstLastAdded Contacts 1\n"
                                     "homepage panels\n"
                                     "homepage select 3\nhomepage up\nhomepage up\nhomepage panels\n"
                                     "homepage set speDataColumns 1\n"
                                     "homepage set cbTopHeader 0\n"
                                     "homepage set cbShowHomePageImage 1\n"
                                     "homepage set TeSEdit1 " + dir.path() + "/gone.png\n"
                                     "homepage ok\nhomepage panels\n"
                                     "homepage set TeSEdit1\n"
                                     "homepage ok\nwait 100\n"
                                     "home cards\nhomepage look\nscreenshot drive_home_customized\nquit\n",
                                     {file, "-nosplash"});
    const QString all = first.Lines.join('\n');
    ASSERT_EQ(first.ExitCode, 0) << first.ErrorOutput.toStdString() << all.toStdString();
    const QStringList panels = first.LinesStartingWith("HOMEPAGE panels=");
    ASSERT_EQ(panels.size(), 4) << all.toStdString();
    EXPECT_EQ(panels[0], "HOMEPAGE panels=ab Appointments Due|Tasks Due");
    EXPECT_EQ(panels[1], "HOMEPAGE panels=bnc Tasks Due|Flagged Tasks|Last Added Contacts");
    EXPECT_EQ(panels[2], "HOMEPAGE panels=cbn Last Added Contacts|Tasks Due|Flagged Tasks");
    // The refused OK kept every choice.
    EXPECT_EQ(panels[3], panels[2]);
    EXPECT_TRUE(first.LinesStartingWith("DIALOG: ").join('\n').contains(
        "The side logo image \"" + dir.path() + "/gone.png\" cannot be found"))
        << all.toStdString();
    EXPECT_EQ(first.LinesStartingWith("HOMEPAGE ok"), QStringList{"HOMEPAGE ok"});
    EXPECT_EQ(first.LinesStartingWith("HOMEPAGE header="),
              (QStringList{"HOMEPAGE header=1 leftpanel=1", "HOMEPAGE header=0 leftpanel=1"}));

    // Before: the two panels of a new database; after: the chosen three in
    // the chosen order, the sample's contacts listed.
    const QStringList cards = first.LinesStartingWith("CARD ");
    ASSERT_EQ(cards.size(), 5) << all.toStdString();
    EXPECT_TRUE(cards[0].contains("Appointment")) << cards[0].toStdString();
    EXPECT_TRUE(cards[1].endsWith("Tasks Due"));
    EXPECT_TRUE(homePageCardTitle(cards[2]).endsWith("Last Added Contacts")) << cards[2].toStdString();
    EXPECT_TRUE(homePageCardTitle(cards[3]).endsWith("Tasks Due")) << cards[3].toStdString();
    EXPECT_TRUE(homePageCardTitle(cards[4]).contains("Flagged Tasks")) << cards[4].toStdString();
    // The sample's three contacts, newest first, each a link to its contact.
    const qsizetype contacts = first.Lines.lastIndexOf(cards[2]);
    ASSERT_GE(contacts, 0);
    QStringList names;
    for (qsizetype i = contacts + 1; i < first.Lines.size() && first.Lines[i].startsWith("LINE "); ++i)
        if (first.Lines[i].startsWith("LINE 1 ") && first.Lines[i].contains(" | contact://"))
            names << first.Lines[i].section(" | ", 0, 0).mid(7);
    EXPECT_EQ(names.join('|'), "Placeholder, Jordan|Sampleton, Robin|Example, Alex") << all.toStdString();

    // The picture of the home page, read back by OCR: the chosen panels in
    // the chosen order with the sample's contacts, and no header's links.
    const QString shot = first.LinesStartingWith("SCREENSHOT ").value(0).mid(11);
    ASSERT_TRUE(shot.endsWith("drive_home_customized.png")) << all.toStdString();
    const QString words = ReadPictureWords(shot, dir.path());
    const qsizetype contactsAt = words.indexOf("Last Added Contacts");
    const qsizetype tasksAt = words.indexOf("Tasks Due");
    const qsizetype flaggedAt = words.indexOf("Flagged Tasks");
    EXPECT_GE(contactsAt, 0) << words.toStdString();
    EXPECT_GT(tasksAt, contactsAt) << words.toStdString();
    EXPECT_GT(flaggedAt, tasksAt) << words.toStdString();
    EXPECT_TRUE(words.contains("Example, Alex")) << words.toStdString();
    EXPECT_FALSE(words.contains("Appointments Due")) << words.toStdString();
    EXPECT_FALSE(words.contains("Customize")) << words.toStdString();

    // The next start shows the same page and offers the same choices.
    const TDriveRun second = RunDrive(home,
                                      "clock 2027-01-04 09:00\nsection 0\nwait 50\nhome cards\nhomepage look\n"
                                      "homepage open\nhomepage panels\nhomepage cancel\nquit\n",
                                      {file, "-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.ErrorOutput.toStdString() << second.Lines.join('\n').toStdString();
    QStringList again;
    for (const QString& line : second.LinesStartingWith("CARD "))
        again << homePageCardTitle(line);
    QStringList before;
    for (const QString& line : cards.mid(2))
        before << homePageCardTitle(line);
    EXPECT_EQ(again, before) << second.Lines.join('\n').toStdString();
    EXPECT_EQ(second.LinesStartingWith("HOMEPAGE panels="), QStringList{panels[2]});
    EXPECT_EQ(second.LinesStartingWith("HOMEPAGE header="), QStringList{"HOMEPAGE header=0 leftpanel=1"});
    EXPECT_EQ(second.LinesStartingWith("HOMEPAGE cancel"), QStringList{"HOMEPAGE cancel"});
}

TEST(DriveHomePage, WithoutADatabaseTheCommandSaysWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const TDriveRun run = RunDrive(home, "section 0\nwait 50\nhomepage open\nwait 50\nquit\n", {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
    EXPECT_EQ(run.LinesStartingWith("DIALOG: "),
              QStringList{"DIALOG: Velm Zentavo  - Error|Customization of the home page is only available when there's a database "
                          "open and available."})
        << run.Lines.join('\n').toStdString();
    EXPECT_EQ(run.LinesStartingWith("HOMEPAGE "), QStringList{"HOMEPAGE none"});
}

}  // namespace
