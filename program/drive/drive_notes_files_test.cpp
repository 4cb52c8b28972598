// The notes window's own commands as a user runs them in the program: the
// quick search with its messages, export and print of a note, three RTF
// files imported under a notebook and an older product's data file under
// the current notes folder, a screenshot of the window (the Greek search is
// the quick search's own test: the driver types ASCII); the rows read back
// with ztsql, the exported file with unrtf and the PDF with pdfinfo. Files
// that cannot be read under their filter make no note and say so. An RTF
// file LibreOffice wrote of a 3x3 table holding a 1x2 table keeps its grid.
#include "program/drive/drive_test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE leaves only this helper, not the test that called it, so a file that can't be opened
// marks the test failed while the caller runs on. The file is flushed and closed as the function
// returns, before a program run reads it.
void writeFile(const QString& Path, const QByteArray& Bytes)
{
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
}

// Two program runs share one home and one database. The first makes the notebook and note, then
// searches, exports and prints; the second selects the notebook by the id the first run printed
// and imports under it. The printed lines are checked first, then the rows and files left on disk.
TEST(DriveNotesFiles, SearchExportPrintAndImportsInTheRunningProgram)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString file = dir.path() + "/notes.zt3";
    for (const char* town : {"Alesund", "Bodo", "Narvik"})
        writeFile(dir.path() + "/" + town + ".rtf",
                  QByteArray("{\\rtf1\\ansi Town of ") + town + QByteArray(".\\par}"));
    // The levels go 0, 1, 3: "Deep" skips level 2, so the import has to find it a parent. The
    // checks below expect one message about it and "Rome" as that parent.
    const QJsonArray notes{
        QJsonObject{{"level", 0}, {"kind", 0}, {"title", "Old trips"}, {"id", 1}},
        QJsonObject{{"level", 1}, {"kind", 2}, {"title", "Rome"}, {"id", 2}, {"content_kind", 35},
                    {"content_text", "{\\rtf1\\ansi Roman forum.}"}},
        QJsonObject{{"level", 3}, {"kind", 2}, {"title", "Deep"}, {"id", 3}, {"content_text", "-8"}}};
    writeFile(dir.path() + "/old.json",
              QJsonDocument(QJsonObject{{"version", "4.0"}, {"file_password", "Roma"}, {"notes", notes}}).toJson());
    // The JSON layout becomes old.plx here, locked with the password "Roma" that the second
    // import-older must give.
    ASSERT_EQ(RunProgram({"/usr/bin/python3", ZT_SOURCE_DIR "/reader/testdata/makebook.py", "book",
                          (dir.path() + "/old.plx").toStdString(), "--layout", (dir.path() + "/old.json").toStdString()})
                  .exitCode,
              0);
    const QString pdf = dir.path() + "/note.pdf";
    const QString shots = dir.path() + "/shots";
    // The note holds "abc and a.c in the harbour" and "Bergen harbour". The dot in regex:a.c
    // matches any character, so "first" finds abc, the first "next" finds a.c and the other two
    // run out. The lone [ is a broken expression, BERGEN differs from the text only in case, and
    // Oslo is absent. printto stands before the print command because it answers that command's
    // question.
    const QString first = CreateDatabaseScript(dir.path() + "/notes") +
                          "section 4\n"
                          "notes add-notebook Trips\nnotes add-note Harbour\n"
                          "notes edit\ntype abc and a.c in the harbour\nkey Return\ntype Bergen harbour\n"
                          "notes find first regex:a.c\nnotes find next\nnotes find next\nnotes find next\n"
                          "notes find first regex:[\nnotes find first BERGEN\nnotes find first Oslo\n"
                          "notes export " + dir.path() + "/harbour rtf\n"
                          "printto " + pdf + "\nnotes print print\n"
                          "quit\n";
    const TDriveRun run = RunDrive(home, first, {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    const QStringList added = run.LinesStartingWith("NOTES added ");
    ASSERT_EQ(added.size(), 2);
    // "NOTES added " is 12 characters long, so the rest of the line is the new id. The notebook
    // was added before the note and is therefore the first line.
    const QString trips = added[0].mid(12);
    // The driver prints the editor's selected text and not the search term, so the search for
    // BERGEN reports Bergen as it stands in the note.
    EXPECT_EQ(run.LinesStartingWith("FOUND "), (QStringList{"FOUND abc", "FOUND a.c", "FOUND Bergen"}));
    QStringList dialogs = run.LinesStartingWith("DIALOG: ");
    EXPECT_EQ(dialogs.filter("No more results found.").size(), 2) << dialogs.join('\n').toStdString();
    EXPECT_EQ(dialogs.filter("There is an error in the regular expression search syntax.").size(), 1);
    EXPECT_EQ(dialogs.filter("No results were found in this current document.").size(), 1);
    // The driver echoes the path it was given, without an extension; the file itself is read below
    // as harbour.rtf.
    EXPECT_EQ(run.LinesStartingWith("NOTES exported "), QStringList{"NOTES exported " + dir.path() + "/harbour"});
    EXPECT_EQ(run.LinesStartingWith("NOTES printed"), QStringList{"NOTES printed"});
    const ProgramResult rtf = RunProgram({"unrtf", "--text", (dir.path() + "/harbour.rtf").toStdString()});
    EXPECT_NE(rtf.output.find("a.c in the harbour"), std::string::npos) << rtf.output;
    const std::string info = RunProgram({"pdfinfo", pdf.toStdString()}).output;
    // stoi skips the blanks after the six characters of "Pages:" and stops at the line's end, so
    // "Pages:   1" gives 1.
    const size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    EXPECT_EQ(std::stoi(info.substr(pages + 6)), 1) << info;

    // A second run imports under the notebook.
    const QString second = "section 4\nselect " + trips + "\n"
                           "notes import rtf " + dir.path() + "/Alesund.rtf " + dir.path() + "/Bodo.rtf " +
                           dir.path() + "/Narvik.rtf\n"
                           "select " + trips + "\n"
                           "notes import-older " + dir.path() + "/old.plx wrong\n"
                           "notes import-older " + dir.path() + "/old.plx Roma\n"
                           "screenshot notes-window-commands\n"
                           "quit\n";
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ZENTAVO_SCREENSHOTS"), shots);
    const TDriveRun imports = RunDrive(home, second, {"-nosplash"}, environment);
    ASSERT_EQ(imports.ExitCode, 0) << imports.Lines.join('\n').toStdString() << imports.ErrorOutput.toStdString();
    // From here on the list holds the second run's dialogs only, so the first run's messages can't
    // add to the counts.
    dialogs = imports.LinesStartingWith("DIALOG: ");
    const QStringList imported = imports.LinesStartingWith("NOTES imported ");
    ASSERT_EQ(imported.size(), 1);
    // The 3 is the growth in the notebook's child count across the import. The focused id that
    // follows isn't known beforehand, so only the start of the line is compared.
    EXPECT_TRUE(imported[0].startsWith("NOTES imported 3 focused=")) << imported[0].toStdString();
    EXPECT_EQ(dialogs.filter("The password you entered was incorrect.").size(), 1);
    // Each import-older queues one password and asks once: "wrong" ends its import with "nothing"
    // instead of asking again, and "Roma" opens the file.
    EXPECT_EQ(imports.LinesStartingWith("PASSWORD: "),
              (QStringList{"PASSWORD: Enter the Plennick Pro Data File Password|old.plx",
                           "PASSWORD: Enter the Plennick Pro Data File Password|old.plx"}));
    EXPECT_EQ(dialogs.filter("1 notes stood at a level").size(), 1) << dialogs.join('\n').toStdString();
    // Both lines show Trips focused. The failed import must leave the focus there, as the script
    // doesn't select the notebook again before the second try.
    EXPECT_EQ(imports.LinesStartingWith("NOTES import-older "),
              (QStringList{"NOTES import-older nothing focused=" + trips, "NOTES import-older ok focused=" + trips}));

    // Type 202 is a note and 201 a notebook, so neither "Trips" nor "Old trips" can appear in this
    // list.
    const std::string towns = DriveSql(file, "SELECT Name FROM Folders WHERE FolderType=202 ORDER BY Name");
    for (const char* name : {"Alesund", "Bodo", "Narvik", "Rome", "Deep", "Harbour"})
        EXPECT_NE(towns.find(name), std::string::npos) << name << "\n" << towns;
    // The join sets each row beside its parent's name, and ztsql puts a tab between columns, so
    // "Deep\tRome" proves the pair and not just that both names exist.
    const std::string parents = DriveSql(
        file, "SELECT f.Name, p.Name AS Parent FROM Folders f, Folders p WHERE f.ParentId = p.id AND f.Name IN "
              "('Alesund', 'Old trips', 'Deep') ORDER BY f.Name");
    EXPECT_NE(parents.find("Alesund\tTrips"), std::string::npos) << parents;
    EXPECT_NE(parents.find("Deep\tRome"), std::string::npos) << parents;
    EXPECT_NE(parents.find("Old trips\tTrips"), std::string::npos) << parents;

    // A missing or unreadable picture loads as a null image, which the next line catches before
    // the width is looked at.
    const QImage shot(shots + "/notes-window-commands.png");
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(shot.width(), 400);
}

// Three imports in one run: an RTF file under the ztn filter, noise under the rtf filter, then
// noise between two good files, to show that a bad file doesn't stop those after it.
TEST(DriveNotesFiles, AFileThatCannotBeReadMakesNoNote)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString file = dir.path() + "/notes.zt3";
    writeFile(dir.path() + "/report.rtf", "{\\rtf1\\ansi A report.\\par}");
    writeFile(dir.path() + "/Second.rtf", "{\\rtf1\\ansi A second.\\par}");
    // The formula gives the same bytes on every run, starting 13, 151, so the file never opens
    // with the {\rtf mark of a real one.
    QByteArray noise(3000, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    writeFile(dir.path() + "/noise.rtf", noise);
    const QString d = dir.path();
    const TDriveRun run = RunDrive(home,
                                   CreateDatabaseScript(d + "/notes") + "section 4\nnotes add-notebook Trips\n"
                                   "notes import ztn " + d + "/report.rtf\n"
                                   "notes import rtf " + d + "/noise.rtf\n"
                                   "notes import rtf " + d + "/report.rtf " + d + "/noise.rtf " + d + "/Second.rtf\n"
                                   "quit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    // Keeps the first three words and drops the focused id: "NOTES imported 2 focused=17" becomes
    // "NOTES imported 2".
    QStringList imported;
    for (const QString& line : run.LinesStartingWith("NOTES imported "))
        imported << line.section(' ', 0, 2);
    EXPECT_EQ(imported, QStringList({"NOTES imported 0", "NOTES imported 0", "NOTES imported 2"}));
    const QStringList dialogs = run.LinesStartingWith("DIALOG: ");
    // One message for each refused file: report.rtf in the first import, and noise.rtf in the
    // second and again in the third.
    EXPECT_EQ(dialogs.filter("No note was made for it.").size(), 3) << dialogs.join('\n').toStdString();
    const std::string names = DriveSql(file, "SELECT Name FROM Folders WHERE FolderType=202 ORDER BY Name");
    EXPECT_EQ(names.find("noise"), std::string::npos) << names;
    EXPECT_NE(names.find("report"), std::string::npos) << names;
    EXPECT_NE(names.find("Second"), std::string::npos) << names;
    // Only the third import made "report": the first made no note.
    EXPECT_EQ(names.find("report"), names.rfind("report")) << names;
}

// The script dumps right after the import without selecting anything, so the test also depends on
// the imported note being the one open in the editor.
TEST(DriveNotesFiles, ATableLibreOfficeWroteKeepsItsColumns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    // LibreOffice's RTF of a 3x3 table whose second row merges A and B and
    // whose B3 holds a 1x2 table and a line.
    const QString rtf = dir.path() + "/Grid.rtf";
    ASSERT_TRUE(QFile::copy(ZT_SOURCE_DIR "/platform/richtext/rtf/testdata/libreoffice-nested-under-merged.rtf", rtf));
    const TDriveRun run = RunDrive(home,
                                   CreateDatabaseScript(dir.path() + "/notes") + "section 4\nnotes add-notebook Trips\n"
                                   "notes import rtf " + rtf + "\nnotes dump\nscreenshot notes-libreoffice-table\nquit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    // The pattern allows any number of spaces after DUMP, so a table matches whatever its indent.
    // The outer table comes first and the one nested in its cell second.
    const QStringList tables = run.LinesStartingWith("DUMP ").filter(QRegularExpression("^DUMP *table "));
    ASSERT_EQ(tables.size(), 2) << run.Lines.join('\n').toStdString();
    EXPECT_TRUE(tables[0].contains(" rows=3 cols=3 ")) << tables[0].toStdString();
    EXPECT_TRUE(tables[1].contains(" rows=1 cols=2 ")) << tables[1].toStdString();
    // Rows and columns count from 0, so 1,0 is the first cell of the second row, where A and B are
    // merged: one row high, two columns wide. The nested table has a single row and can't supply a
    // match.
    const QStringList cells = run.LinesStartingWith("DUMP ").filter(QRegularExpression("^DUMP *cell 1,0 "));
    ASSERT_FALSE(cells.isEmpty());
    EXPECT_TRUE(cells[0].contains("span=1x2")) << cells[0].toStdString();
}

}  // namespace
