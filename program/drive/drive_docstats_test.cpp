// The notes editor's statistics window and "Import CSV as Table..." in the
// running program: a note typed in a new database, its figures and words
// shown and filtered, a CSV file inserted into it as a table and the note
// saved, its stored body read by Python against Python's csv module on the
// same file, the import dialog's place kept over a restart, an empty file
// refused, and screenshots of both windows.
#include "program/drive/drive_test_support.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString docstatsFirstId(const TDriveRun& Run, const QString& Prefix)
{
    const QStringList lines = Run.LinesStartingWith(Prefix);
    return lines.isEmpty() ? QString() : lines.last().mid(Prefix.size());
}

TEST(DriveDocStats, TheNotesStatisticsAndACsvTableReachTheSavedNote)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const QString database = dir.path() + "/words.zt3";
    const QString csv = dir.path() + "/people.csv";
    {
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\xEF\xBB\xBFname,address\r\n\"Smith, John\",\"1 High St, Leeds\"\r\nZo\xC3\xAB,\"two\r\nlines\"\r\n");
    }
    const QString empty = dir.path() + "/empty.csv";
    {
        QFile file(empty);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const TDriveRun run = RunDrive(home,
                                   CreateDatabaseScript(dir.path() + "/words") +
                                       "section 4\nnotes add-notebook Trips\ndocstats\nnotes add-note Oslo\n"
                                       "docstats\ndocstats show\ndocstats close\n"
                                       "notes edit\ntype The cat sat. Casa water banana.\nkey Return\ntype The cat ran.\n"
                                       "docstats\ndocstats show\nscreenshot docstats-window\n"
                                       "docstats filter common on\ndocstats show\ndocstats filter common off\n"
                                       "docstats filter single on\ndocstats show\ndocstats copylines\ndocstats close\n"
                                       "notes edit\nkey Ctrl+End\nkey Return\n"
                                       "csvtable " + csv + "\n"
                                       "csvtable " + empty + "\n"
                                       "csvtable open " + csv + "\ncsvtable move 30 40 600 400\ncsvtable show\n"
                                       "screenshot csvtable-dialog\ncsvtable cancel\n"
                                       "notes save\nnotes text\nquit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    const QString output = run.Lines.join('\n');
    const QString oslo = docstatsFirstId(run, "NOTES added ");
    ASSERT_FALSE(oslo.isEmpty()) << output.toStdString();

    // Not on a notebook; on a note, first an empty one, then the typed text.
    EXPECT_EQ(run.LinesStartingWith("ACTION actDocStats "),
              (QStringList{"ACTION actDocStats disabled", "ACTION actDocStats enabled", "ACTION actDocStats enabled"}));
    // The empty note first: zeros and the zero rules, then the typed text.
    const QStringList words = run.LinesStartingWith("FIGURE Total Word Count=");
    ASSERT_EQ(words.size(), 4) << output.toStdString();
    EXPECT_EQ(words[0], "FIGURE Total Word Count=0");
    EXPECT_EQ(words[1], "FIGURE Total Word Count=9");
    EXPECT_EQ(run.LinesStartingWith("FIGURE Flesch-Kincaid grade level=").value(0), "FIGURE Flesch-Kincaid grade level=-15.59");
    EXPECT_EQ(run.LinesStartingWith("FIGURE Number of Sentences=").value(1), "FIGURE Number of Sentences=3");
    EXPECT_EQ(run.LinesStartingWith("FIGURE Paragraphs=").value(1), "FIGURE Paragraphs=2");
    EXPECT_EQ(run.LinesStartingWith("FIGURE Lexical Density=").value(1), "FIGURE Lexical Density=77.78 %");
    EXPECT_TRUE(run.LinesStartingWith("WORD ").contains("WORD the|2 (22.22 %)|3|1|misspelled=0")) << output.toStdString();
    // The program folder's common words hide "the"; single syllables leave three.
    EXPECT_EQ(run.LinesStartingWith("WORDS "), (QStringList{"WORDS 0", "WORDS 7", "WORDS 6", "WORDS 3"}));
    EXPECT_TRUE(run.LinesStartingWith("FILTER common ").contains("FILTER common enabled"));
    EXPECT_TRUE(run.LinesStartingWith("DOCSTATS caption=").value(1).startsWith("DOCSTATS caption=Contains: "));
    // Copy as lines after the single syllables were hidden: count order.
    EXPECT_EQ(run.LinesStartingWith("CLIPBOARD "), QStringList{"CLIPBOARD casa\\r\\nwater\\r\\nbanana"});

    // The table went in; the empty file was refused with the dialog's warning.
    EXPECT_EQ(run.LinesStartingWith("CSVTABLE "),
              (QStringList{"CSVTABLE inserted rows=3 columns=2", "CSVTABLE not-inserted", "CSVTABLE cancelled"}))
        << output.toStdString();
    EXPECT_TRUE(output.contains("DIALOG: ") && output.contains("Please define which columns data goes to which field"))
        << output.toStdString();
    EXPECT_TRUE(run.LinesStartingWith("FILE: Import CSV file as a Table|").size() == 3);
    EXPECT_EQ(run.LinesStartingWith("CSVPREVIEW ").value(0),
              "CSVPREVIEW columns=2 rows=3 caption=Zentavo - Import CSV as a New Table geometry=30,40,600,400");
    EXPECT_TRUE(run.LinesStartingWith("CSVROW ").contains("CSVROW Smith, John|1 High St, Leeds"));

    // The stored note: its table's cells are the file's records as Python's
    // csv module reads them.
    const std::string body = DriveSql(database, "SELECT DocumentBody FROM NoteProperties WHERE NoteId=" + oslo.toStdString());
    const QString bodyFile = dir.path() + "/body.txt";
    {
        QFile file(bodyFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(body));
    }
    const QString check = QStringLiteral(
        "import csv, re, sys, xml.etree.ElementTree as ET\n"
        "value = open(sys.argv[1], encoding='utf-8').read().split('\\n')[1]\n"
        "escapes = {'r': '\\r', 'n': '\\n', 't': '\\t'}\n"
        "xml = re.sub(r'\\\\(.)', lambda m: escapes.get(m.group(1), m.group(1)), value)\n"
        "root = ET.fromstring(xml.encode('latin-1'))\n"
        "rows = list(csv.reader(open(sys.argv[2], newline='', encoding='utf-8-sig')))\n"
        "tables = list(root.iter('table'))\n"
        "assert len(tables) == 1, len(tables)\n"
        "def text(cell):\n"
        "    return '\\r\\n'.join(''.join(x.get('text', '') for x in p.findall('text')) for p in cell.findall('p'))\n"
        "cells = {(int(c.get('row')), int(c.get('col'))): text(c) for c in tables[0].findall('cell')}\n"
        "for r, row in enumerate(rows):\n"
        "    for c, want in enumerate(row):\n"
        "        assert cells[(r, c)] == want, (r, c, cells[(r, c)], want)\n"
        "print('ok', len(rows), len(cells))\n");
    const ProgramResult python = RunProgram({"/usr/bin/python3", "-c", check.toStdString(), bodyFile.toStdString(),
                                             csv.toStdString()});
    EXPECT_EQ(python.output, "ok 3 6\n") << body;

    // Both windows as a user sees them.
    const QImage statistics(DriveScreenshotFolder() + QStringLiteral("/docstats-window.png"));
    ASSERT_FALSE(statistics.isNull());
    const QImage dialog(DriveScreenshotFolder() + QStringLiteral("/csvtable-dialog.png"));
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(dialog.size(), QSize(600, 400));

    // The next run: the dialog opens where it was left.
    const TDriveRun again = RunDrive(home,
                                     "section 4\nselect " + oslo + "\nnotes edit\ncsvtable open " + csv +
                                         "\ncsvtable show\ncsvtable cancel\nnotes text\nquit\n",
                                     {"-nosplash"});
    ASSERT_EQ(again.ExitCode, 0) << again.Lines.join('\n').toStdString() << again.ErrorOutput.toStdString();
    EXPECT_TRUE(again.LinesStartingWith("CSVPREVIEW ").value(0).endsWith("geometry=30,40,600,400"))
        << again.Lines.join('\n').toStdString();
    EXPECT_TRUE(again.Lines.join('\n').contains("Smith, John")) << again.Lines.join('\n').toStdString();
}

// A large file lets events through as its table goes in: the script's next
// line runs only once the table is in the note, and quitting right after
// ends the program cleanly.
TEST(DriveDocStats, ALargeCsvTableIsWholeBeforeTheNextLineRuns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString csv = dir.path() + "/big.csv";
    constexpr int kRows = 20000;
    {
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int row = 1; row <= kRows; ++row)
            file.write(QString("r%1a,r%1b,r%1c\r\n").arg(row).toUtf8());
    }
    const TDriveRun run = RunDrive(dir.path() + "/home",
                                   CreateDatabaseScript(dir.path() + "/big") +
                                       "section 4\nnotes add-notebook Data\nnotes add-note Rows\nnotes edit\n"
                                       "csvtable " + csv + "\nnotes text\nnotes save\nquit\n",
                                   {"-nosplash"});
    const QString output = run.Lines.join('\n');
    ASSERT_EQ(run.ExitCode, 0) << output.toStdString() << run.ErrorOutput.toStdString();
    const qsizetype inserted = run.Lines.indexOf(QString("CSVTABLE inserted rows=%1 columns=3").arg(kRows));
    ASSERT_GE(inserted, 0) << output.toStdString();
    qsizetype firstText = -1, lastRow = -1;
    for (qsizetype i = 0; i < run.Lines.size(); ++i) {
        if (run.Lines[i].startsWith("TEXT ") && firstText < 0)
            firstText = i;
        if (run.Lines[i].startsWith("TEXT ") && run.Lines[i].contains(QString("r%1c").arg(kRows)))
            lastRow = i;
    }
    EXPECT_GT(firstText, inserted) << output.toStdString();
    EXPECT_GT(lastRow, inserted) << output.toStdString();
    EXPECT_EQ(run.LinesStartingWith("NOTES saved").size(), 1) << output.toStdString();
}

}  // namespace
