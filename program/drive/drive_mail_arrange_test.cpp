// The mail window's quick search, card view and arrangements through the
// program, as a user works them: searching by column with "Ends With", in
// message bodies with the word selected in the preview, a Cyrillic term kept
// in the history, the cards with excerpts following the list's selection and
// the list following the cards', both layouts and the message alone and
// back; after the program closes, Python's configparser reads the choices
// from the settings file.
#include "program/drive/drive_test_support.h"


#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One script drives a single run of the program, and the checks then read its printed lines
// grouped by their leading word, not in script order. Python starts only after RunDrive has
// returned, so it sees the settings as they stand once the program is done.
TEST(DriveMailArrange, QuickSearchCardsAndLayoutsThroughTheProgram)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/office.zt3";
    ASSERT_TRUE(CopyDriveTemplate(file));
    QString script = QStringLiteral("section 9\nmailbox automark 0\n");
    // Each search has a planned hit: one subject ends in "report", "kiwi" stands only in Gamma's
    // body, and "ann" matches the sender all five share.
    const struct {
        const char* Subject;
        const char* Body;
    } messages[] = {{"Alpha", "Plain words"}, {"Report on the report", "Figures"}, {"Gamma", "A ripe kiwi inside"},
                    {"Delta", "Nothing here"}, {"Epsilon", "More text"}};
    int n = 0;
    for (const auto& m : messages) {
        // The number is taken before the ++n below, so the files run from m0.eml to m4.eml while
        // the dates run from 1 to 5.
        const QString eml = dir.path() + QStringLiteral("/m%1.eml").arg(n);
        ASSERT_TRUE(AddSampleMail(script, eml, "Ann <ann@example.org>", m.Subject, SampleMailDate(++n), m.Body));
    }
    // The order matters. "Regexpr" is asked for after the field became "message", which shows that
    // it is not taken up, and "answer 2" is queued right before the one search that finds nothing.
    script += QString::fromUtf8(
        "mailbox show Inbox\n"
        "mailsearch field Subject\n"
        "mailsearch match ends\n"
        "mailsearch find REPORT\n"
        "mailsearch field message\n"
        "mailsearch match regexpr\n"
        "mailsearch find kiwi\n"
        "mailsearch selection\n"
        "mailsearch field any\n"
        "mailsearch match contains\n"
        "answer 2\n"
        "mailsearch find Пример\n"
        "mailsearch find ann\n"
        "mailsearch next\n"
        "mailsearch history\n"
        "mailcards view card\n"
        "mailcards showpart on\n"
        "mailcards list\n"
        "mailcards rows Alpha|Gamma|Epsilon\n"
        "mailcards select Report on the report|Delta\n"
        "maillayout vertical\n"
        "maillayout full\n"
        "maillayout full\n"
        "maillayout horizontal\n"
        "maillayout full\n"
        "maillayout full\n"
        "quit\n");
    ASSERT_TRUE(MakeQuietDriveHome(dir.path() + "/home"));
    const TDriveRun run = RunDrive(dir.path() + "/home", script, {file, "-nosplash"});
    const QString all = run.Lines.join('\n');
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << all.toStdString();
    // Four finds and one "next" make five lines: "next" goes on from Alpha to the second message
    // from Ann.
    EXPECT_EQ(run.LinesStartingWith("FOUND "),
              (QStringList{"FOUND Report on the report", "FOUND Gamma", "FOUND none", "FOUND Alpha",
                           "FOUND Report on the report"}))
        << all.toStdString();
    // "Message" forces "Contains" and keeps the match chooser disabled.
    EXPECT_TRUE(run.Lines.contains("MATCH Contains disabled")) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains("PREVIEWSELECTION kiwi")) << all.toStdString();
    // The second test accepts the text in a dialog line of another title or form.
    EXPECT_TRUE(run.Lines.contains("DIALOG: Zentavo - Information|No matching result was found.") ||
                !run.LinesStartingWith("DIALOG: ").filter("No matching result was found.").isEmpty())
        << all.toStdString();
    // Newest first, and "next" adds no entry of its own: four finds, four entries.
    EXPECT_EQ(run.LinesStartingWith("ENTRY "),
              (QStringList{"ENTRY ann", QString::fromUtf8("ENTRY Пример"), "ENTRY kiwi", "ENTRY REPORT"}))
        << all.toStdString();
    EXPECT_TRUE(run.Lines.contains("VIEW cards")) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains("CARDS 5")) << all.toStdString();
    EXPECT_FALSE(run.LinesStartingWith("CARD Gamma|A ripe kiwi inside|").isEmpty()) << all.toStdString();
    // This line shows the cards taking the list's selection, the next one the list taking the
    // cards'.
    EXPECT_TRUE(run.Lines.contains("CARDSELECTED Alpha|Gamma|Epsilon")) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains("ROWS Report on the report|Delta")) << all.toStdString();
    // Each layout's sizes come back after the message was shown alone.
    const QStringList panels = run.LinesStartingWith("PANELS ");
    ASSERT_EQ(panels.size(), 6) << all.toStdString();
    EXPECT_TRUE(panels[0].startsWith("PANELS layout=1 ")) << panels[0].toStdString();
    EXPECT_TRUE(panels[1].contains(" list=0 ") && panels[1].endsWith("full=1")) << panels[1].toStdString();
    EXPECT_EQ(panels[2], panels[0]);
    EXPECT_TRUE(panels[3].startsWith("PANELS layout=0 ")) << panels[3].toStdString();
    EXPECT_TRUE(panels[4].endsWith("full=1"));
    EXPECT_EQ(panels[5], panels[3]);

    QProcess python;
    // With "-c" the path arrives as sys.argv[1]. Interpolation is off because a percent sign in a
    // value would otherwise be read as a reference.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import configparser,sys\n"
                                 "c=configparser.ConfigParser(interpolation=None)\n"
                                 "c.read(sys.argv[1],encoding='utf-8')\n"
                                 "m=c['Mails']\n"
                                 "print(m['PanelLayoutStyle'],m['CardViewShowMessage'],m['MRUQuickSearchs.Count'],"
                                 "m['MRUQuickSearch1'],m['GridSearchField'],c['App']['CurrentMailListViewMode'])\n"),
                  dir.path() + "/home/ZentavoSettings.ini"});
    ASSERT_TRUE(python.waitForFinished(30000));
    // A missing section or key raises KeyError in Python, which ends it with a non-zero code and a
    // traceback on the error output.
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // In order: the horizontal layout chosen last, excerpts on, four history entries, entry 1, the
    // field "any" as -1, and the view mode. The history counts from 0, so "ann" is entry 0 and the
    // Cyrillic term entry 1.
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), QString::fromUtf8("0 1 4 Пример -1 0"));
}

}  // namespace
