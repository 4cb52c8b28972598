// The bookmarks' imports end to end through bookmarkprobe on new database
// files, each against a reference this program did not write: a browser's
// bookmark HTML file against the tree Python's html.parser reads from it,
// an Opera hotlist, a folder of shortcut files written by configparser, and
// Tidelo files written by a struct script (with and without a password, a
// thumbnail, comments of 29,999 and 30,000 bytes, a file cut short). The
// rows are read back with ztsql.
#include "sections/vault/bookmarks/bookmark_imports_test_support.h"

#include "data/schema/schema_engine.h"
#include "engine/components/session.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every test here runs on its own fixture object, so database files and input files of the same
// name in two tests never meet. A test writes its input into the directory, runs RunBookmarkProbe
// on it, and then judges three things separately: the exit code, the standard output with the
// imported tree, and the error text. What reached the database is read back afterwards with
// BookmarkSql.
class BookmarkProbeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so nothing is written under
        // an empty path.
        ASSERT_TRUE(dir_.isValid());
        // Child processes inherit the environment, so this has to be set before the first probe is
        // started; the program's home is then the test's directory and not the user's.
        qputenv("ZENTAVO_HOME", dir_.path().toUtf8());
        // The path lies in the fresh directory and no socket exists there, so a connection to the
        // session bus fails instead of reaching the desktop of whoever runs the tests.
        qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir_.path() + "/no-bus").toUtf8());
    }
    // A new, empty database file.
    QString database(const char* Name)
    {
        // The engine runs in this process just while the template is written. It is stopped before
        // the name is returned, so the probe and ztsql later open the file without the test's own
        // engine still running. Use a new name for a second database in one test, as the same name
        // means the same path.
        const QString file = dir_.path() + QLatin1Char('/') + QLatin1String(Name);
        ruv::StartDatabaseEngine();
        schema::WriteTemplate(file.toStdString());
        ruv::StopDatabaseEngine();
        return file;
    }
    QString path(const char* Name) const { return dir_.path() + QLatin1Char('/') + QLatin1String(Name); }
    // Removes the directory with all its files when the fixture is destroyed.
    QTemporaryDir dir_;
};

// Gives the standard output of the reference script for Html. A script that does not start or
// prints nothing gives an empty string and no error of its own, so the caller has to check for
// that.
QString referenceTree(const QString& Html)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ZT_BOOKMARK_TEST_DATA "/bookmark_tree.py"), Html});
    python.waitForFinished(60000);
    return QString::fromUtf8(python.readAllStandardOutput());
}

TEST_F(BookmarkProbeTest, ABrowsersBookmarkFileGivesTheTreePythonsParserReads)
{
    const QString html = QStringLiteral(ZT_BOOKMARK_TEST_DATA "/browser_bookmarks.html");
    const QString db = database("html.zt3");
    const TProbeRun run = RunBookmarkProbe({"import", "html", html, db});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    const QString reference = referenceTree(html);
    // Without this check a script that failed and a probe that printed nothing would compare as
    // equal.
    ASSERT_FALSE(reference.isEmpty());
    EXPECT_EQ(run.Output.toStdString(), reference.toStdString());
    // The stored titles keep every character.
    EXPECT_EQ(BookmarkSql(db, "SELECT Title FROM Bookmarks WHERE URL LIKE 'https://yandex.ru/%' OR "
                              "URL = 'https://www.nhk.or.jp/' ORDER BY Title"),
              QStringLiteral("Title\nＮＨＫ　日本放送協会\nЯндекс <поиск>\n"));
    // ztsql answers with a line of column names and then a line for each row, with tabs between
    // the columns. A single count therefore reads "n", a line break, the number and another line
    // break.
    EXPECT_EQ(BookmarkSql(db, "SELECT Name FROM Folders WHERE Name LIKE 'Рус%'"), QStringLiteral("Name\nРусские \"сайты\"\n"));
    // The browser imports' defaults: rated 1, dated, with an entry id.
    EXPECT_EQ(BookmarkSql(db, "SELECT COUNT(*) AS n FROM Bookmarks WHERE flag2 = 1 AND flag1 = 0 AND flag3 = 0 AND "
                              "Status = 0 AND SubmitDate > 1 AND CreationDate > 1 AND EntryID <> ''"),
              "n\n7\n");
    // A second import makes a second copy of everything.
    const TProbeRun again = RunBookmarkProbe({"import", "html", html, db});
    ASSERT_EQ(again.ExitCode, 0) << again.Errors.toStdString();
    // The probe prints what this run imported, not what the database holds, so the second output
    // equals the first although the rows have doubled.
    EXPECT_EQ(again.Output, run.Output);
    // Seven bookmarks from each of the two runs: 7 + 7 = 14.
    EXPECT_EQ(BookmarkSql(db, "SELECT COUNT(*) AS n FROM Bookmarks"), "n\n14\n");
    // "General" is there once, and each run adds five folders: 1 + 2 * 5 = 11.
    EXPECT_EQ(BookmarkSql(db, "SELECT COUNT(*) AS n FROM Folders WHERE FolderType = 1101"), "n\n11\n");  // with "General"
}

TEST_F(BookmarkProbeTest, AnotherFileIsRefusedWithTheFormatsMessage)
{
    QFile page(path("page.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    // The link list has the DL and DT form of a bookmark file, but the first line is the ordinary
    // HTML doctype. A page that merely contains such a list must not be imported.
    page.write("<!DOCTYPE html>\n<DL><p>\n<DT><A HREF=\"http://a.org/\">A</A>\n</DL>\n");
    page.close();
    const QString db = database("refused.zt3");
    const TProbeRun html = RunBookmarkProbe({"import", "html", path("page.html"), db});
    // A refusal is exit code 1, an empty standard output and one line of error text that names the
    // expected format. The same page is then offered as an Opera hotlist to see the other format's
    // wording.
    EXPECT_EQ(html.ExitCode, 1);
    EXPECT_EQ(html.Output, "");
    EXPECT_EQ(html.Errors, "This doesn't appear to be a valid Netscape/Mozilla bookmarks file.\n");
    const TProbeRun opera = RunBookmarkProbe({"import", "opera", path("page.html"), db});
    EXPECT_EQ(opera.Errors, "This doesn't appear to be a valid Opera Hotlist file.\n");
    // Both refusals ran on this one database, so a count of zero shows that neither left a
    // bookmark behind.
    EXPECT_EQ(BookmarkSql(db, "SELECT COUNT(*) AS n FROM Bookmarks"), "n\n0\n");
}

TEST_F(BookmarkProbeTest, AnOperaHotlistOfTwoLevels)
{
    QFile hotlist(path("opera6.adr"));
    ASSERT_TRUE(hotlist.open(QIODevice::WriteOnly));
    // A line with a lone "-" closes the folder opened last. "Inner" is opened inside "Reisen und
    // Ärger", so two such lines are needed before "Top" belongs to the hotlist's top level again.
    // Some entries have no CREATED line, so the import has to do without it.
    hotlist.write(QStringLiteral("Opera Hotlist version 2.0\r\nOptions: encoding = utf8, version=3\r\n\r\n"
                                 "#FOLDER\r\n\tID=1\r\n\tNAME=Reisen und Ärger\r\n\tCREATED=1700000000\r\n\r\n"
                                 "#URL\r\n\tID=2\r\n\tNAME=Поезда\r\n\tURL=https://rzd.ru/\r\n"
                                 "\tSHORT NAME=rzd\r\n\tCREATED=1700000001\r\n\r\n"
                                 "#FOLDER\r\n\tID=3\r\n\tNAME=Inner\r\n\r\n"
                                 "#URL\r\n\tID=4\r\n\tNAME=Files\r\n\tURL=ftp://ftp.example.org/\r\n\r\n-\r\n\r\n-\r\n\r\n"
                                 "#URL\r\n\tID=5\r\n\tNAME=Top\r\n\tURL=http://top.example.org/\r\n")
                      .toUtf8());
    hotlist.close();
    const TProbeRun run = RunBookmarkProbe({"import", "opera", path("opera6.adr"), database("opera.zt3")});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    // The number after FOLDER is the folder's depth, and a bookmark's number is one more than the
    // depth of the folder it lies in. The import puts everything under a folder of its own at
    // depth 0, so "Inner" is at 2, its bookmark "Files" shows 3, and "Top", which lies directly in
    // the import's folder, shows 1.
    EXPECT_EQ(run.Output.toStdString(), QStringLiteral("FOLDER 0 Opera Bookmarks\nFOLDER 1 Reisen und Ärger\n"
                                                       "BOOKMARK 2 https://rzd.ru/\tПоезда\nFOLDER 2 Inner\n"
                                                       "BOOKMARK 3 ftp://ftp.example.org/\tFiles\n"
                                                       "BOOKMARK 1 http://top.example.org/\tTop\n")
                                            .toStdString());
}

TEST_F(BookmarkProbeTest, AFolderOfShortcutFilesWrittenByConfigparser)
{
    const QString favorites = path("Favorites");
    // The script's files test the reader in several ways. configparser writes spaces around the
    // equals sign, and a DEFAULT section with a BASEURL comes before the section that counts.
    // Setting optionxform to str keeps "URL" in capitals, which configparser would otherwise make
    // lower case. One address contains ";" and "#", which must not be taken as the start of a
    // comment.
    const int code = QProcess::execute(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral(
             "import configparser,os,sys\n"
             "root=sys.argv[1]\n"
             "def url(folder,name,address):\n"
             "  os.makedirs(folder,exist_ok=True)\n"
             "  p=configparser.ConfigParser(interpolation=None)\n"
             "  p.optionxform=str\n"
             "  p['DEFAULT']={'BASEURL':address}\n"
             "  p['InternetShortcut']={'URL':address,'IDList':''}\n"
             "  with open(os.path.join(folder,name+'.url'),'w',encoding='utf-8') as f: p.write(f)\n"
             "url(root,'Secure site','https://secure.example.org/a;b#c')\n"
             "url(root,'Script','javascript:alert(1)')\n"
             "url(os.path.join(root,'Downloads'),'Files','ftp://ftp.example.org/pub/')\n"
             "url(os.path.join(root,'.hidden'),'Hidden','http://hidden.example.org/')\n"
             "open(os.path.join(root,'notes.txt'),'w').write('[InternetShortcut]\\nURL=http://no.example.org/\\n')\n"),
         favorites});
    // execute gives a negative value when Python cannot be started or crashes, so this also
    // catches a machine without the interpreter.
    ASSERT_EQ(code, 0);
    const TProbeRun run = RunBookmarkProbe({"import", "url-folder", favorites, database("favorites.zt3")});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    // The title is the file's name without ".url". Three things must be absent: the javascript
    // address, the shortcut in the folder whose name starts with a dot, and notes.txt, which has a
    // shortcut's content but another extension.
    EXPECT_EQ(run.Output.toStdString(), "FOLDER 0 Internet Explorer Bookmarks\n"
                                        "BOOKMARK 1 https://secure.example.org/a;b#c\tSecure site\n"
                                        "FOLDER 1 Downloads\nBOOKMARK 2 ftp://ftp.example.org/pub/\tFiles\n");
}

// Comments is a JSON value and not a string because it takes two forms: the text itself, or an
// object with "fill" and "length" that stands for that many copies of one character.
QJsonObject tideloEntry(const char* URL, const QString& Title, const QJsonValue& Comments = QString())
{
    QJsonObject entry{{"url", URL}, {"title", Title}, {"comments", Comments}};
    return entry;
}

// Describes the file that WriteTideloFile is to write; an empty PasswordHex gives a file without a
// password. The first entry fills its columns with values that differ from one another, so two
// columns swapped by the import would show up.
QJsonObject tideloContent(const QString& PasswordHex = {})
{
    QJsonObject full = tideloEntry("https://reisen.example.de/", QStringLiteral("Café Ärger – Reisen"), "Plain comment");
    full["email"] = "info@reisen.example.de";
    full["keywords"] = "bahn, reise";
    full["username"] = "jörg";
    full["reference"] = "REF-7";
    full["otherref1"] = "eins";
    full["otherref2"] = "zwei";
    // The fraction is the time of day: .5 is noon, .25 is six in the morning, and .0 is midnight,
    // which ztsql shows as a date without a time.
    full["submit"] = 45000.5;
    full["visit"] = 45001.25;
    full["check"] = 45002.0;
    full["flags"] = QJsonArray{3, 80, 12, 7, 0x80C0FF};
    full["status"] = 404;
    full["thumbnail_hex"] = "ffd8ffe000104a464946000101000001000100000000ffd9";
    // The two long comments lie on either side of the limit: 29,999 bytes is the longest that is
    // kept, and 30,000 is the first length that is dropped.
    const QJsonArray first{full,
                           tideloEntry("http://long.example.org/", "Long comment", QJsonObject{{"fill", "x"}, {"length", 29999}}),
                           tideloEntry("http://longer.example.org/", "Longer comment",
                                       QJsonObject{{"fill", "y"}, {"length", 30000}})};
    // "Sprung" is at level 2 straight after a folder at level 0, so it has no parent at level 1.
    // The import makes no folder for it and puts its bookmark into "Zweite", the folder before it.
    const QJsonArray folders{
        QJsonObject{{"name", QStringLiteral("Reisen")}, {"level", 0}, {"entries", first}},
        QJsonObject{{"name", "Unter"}, {"level", 1}, {"entries", QJsonArray{tideloEntry("ftp://files.example.org/", "Files")}}},
        QJsonObject{{"name", "Zweite"}, {"level", 0}, {"entries", QJsonArray{}}},
        QJsonObject{{"name", "Sprung"}, {"level", 2}, {"entries", QJsonArray{tideloEntry("http://jump.example.org/", "Jump")}}},
    };
    return QJsonObject{{"password_hex", PasswordHex}, {"folders", folders}};
}

// The tree expected from tideloContent, shared by the tests with and without a password, since a
// password must not change what is imported. "Sprung" does not appear, and its bookmark stands
// under "Zweite" with the number 1.
constexpr char kTideloTree[] =
    "FOLDER 0 Reisen\n"
    "BOOKMARK 1 https://reisen.example.de/\tCafé Ärger – Reisen\n"
    "BOOKMARK 1 http://long.example.org/\tLong comment\n"
    "BOOKMARK 1 http://longer.example.org/\tLonger comment\n"
    "FOLDER 1 Unter\n"
    "BOOKMARK 2 ftp://files.example.org/\tFiles\n"
    "FOLDER 0 Zweite\n"
    "BOOKMARK 1 http://jump.example.org/\tJump\n";

TEST_F(BookmarkProbeTest, ATideloFileGivesItsFoldersAndEveryColumnOfItsRows)
{
    ASSERT_TRUE(WriteTideloFile(tideloContent(), path("plain.tdb")));
    const QString db = database("tidelo.zt3");
    const TProbeRun run = RunBookmarkProbe({"import", "tidelo", path("plain.tdb"), db});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    EXPECT_EQ(run.Output.toStdString(), kTideloTree);
    // The day counts 45000.5, 45001.25 and 45002 (Python: 30 December 1899
    // and that many days) as ztsql shows them.
    EXPECT_EQ(BookmarkSql(db, "SELECT Email, ContactName, Username, Username2, Otherref1, Otherref2, flag1, flag2, "
                              "flag3, flag4, flag5, Status, SubmitDate, LastVisit, LastCheck, Comments FROM Bookmarks "
                              "WHERE URL = 'https://reisen.example.de/'")
                  .section('\n', 1)
                  .toStdString(),
              QStringLiteral("info@reisen.example.de\tbahn, reise\tjörg\tREF-7\teins\tzwei\t3\t80\t12\t7\t%1\t404\t"
                             "3/15/2023 12:00:00 PM\t3/16/2023 6:00:00 AM\t3/17/2023\tPlain comment\n")
                  .arg(0x80C0FF)
                  .toStdString());
    // The thumbnail's bytes as the file holds them (ztsql shows a blob's
    // bytes as Latin-1 characters).
    const QString thumbnail =
        BookmarkSql(db, "SELECT ThumbImage FROM Bookmarks WHERE URL = 'https://reisen.example.de/'").section('\n', 1);
    // chopped takes off the line break that ztsql puts after the row, and toLatin1 turns each
    // character back into the one byte it came from.
    EXPECT_EQ(thumbnail.chopped(1).toLatin1().toHex(), "ffd8ffe000104a464946000101000001000100000000ffd9");
    // The comment of 29,999 bytes is kept whole; the one of 30,000 is none.
    const QStringList comments =
        BookmarkSql(db, "SELECT Title, Comments FROM Bookmarks WHERE Title LIKE 'Long%' ORDER BY Title").split(u'\n');
    // Index 0 is the line of column names, so the two rows are at 1 and 2; the pattern 'Long%'
    // matches both titles. The assertion stops the test before a missing row is indexed.
    ASSERT_GE(comments.size(), 3);
    EXPECT_EQ(comments[1], QStringLiteral("Long comment\t") + QString(29999, u'x'));
    EXPECT_EQ(comments[2], QStringLiteral("Longer comment\t"));
    // "Zweite" has no entries of its own in the file, so its count of 1 is the bookmark that came
    // from "Sprung".
    EXPECT_EQ(BookmarkSql(db, "SELECT Name, NumOfItems FROM Folders WHERE FolderType = 1101 AND Name <> 'General' "
                              "ORDER BY Name"),
              "Name\tNumOfItems\nReisen\t3\nUnter\t1\nZweite\t1\n");
}

TEST_F(BookmarkProbeTest, ThePasswordOfATideloFileIsAskedAndCompared)
{
    ASSERT_TRUE(WriteTideloFile(tideloContent(TideloPasswordHex("Geheim 42")), path("locked.tdb")));
    const QString db = database("locked.zt3");
    // The third argument is what the probe reads as typed input. It differs from the real password
    // just in the first letter's case, so the comparison has to respect case.
    const TProbeRun wrong = RunBookmarkProbe({"import", "tidelo", path("locked.tdb"), db}, "geheim 42\n");
    EXPECT_EQ(wrong.ExitCode, 1);
    EXPECT_EQ(wrong.Output, "");
    EXPECT_EQ(wrong.Errors, "The password you entered was incorrect.\n");
    EXPECT_EQ(BookmarkSql(db, "SELECT COUNT(*) AS n FROM Bookmarks"), "n\n0\n");
    // The one folder is "General": a refused password must leave no half-made folders either. The
    // right password is then tried on the same database.
    EXPECT_EQ(BookmarkSql(db, "SELECT COUNT(*) AS n FROM Folders WHERE FolderType = 1101"), "n\n1\n");
    const TProbeRun right = RunBookmarkProbe({"import", "tidelo", path("locked.tdb"), db}, "Geheim 42\n");
    ASSERT_EQ(right.ExitCode, 0) << right.Errors.toStdString();
    EXPECT_EQ(right.Output.toStdString(), kTideloTree);
}

TEST_F(BookmarkProbeTest, ATideloFileCutShortKeepsTheRowsBeforeWithAMessage)
{
    QJsonObject content = tideloContent();
    // The file is first written whole to learn its length, because "cut" is the length to keep and
    // not the number of bytes to take away. Here 136 + 1148 + 136 + 500 = 1920 bytes are lost.
    ASSERT_TRUE(WriteTideloFile(content, path("whole.tdb")));
    // Cut inside the entry of "Unter" (the last two blocks are 136 + 1148 and
    // 136 bytes): the three rows of "Reisen" are whole.
    content["cut"] = int(QFileInfo(path("whole.tdb")).size()) - (136 + 1148) - 136 - 500;
    ASSERT_TRUE(WriteTideloFile(content, path("cut.tdb")));
    const QString db = database("cut.zt3");
    const TProbeRun run = RunBookmarkProbe({"import", "tidelo", path("cut.tdb"), db});
    // A file that ends early counts as a failure for the exit code although rows were imported and
    // printed, so the two are checked apart.
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Errors,
              "The file ends before all of its bookmarks were read; the bookmarks read so far are kept.\n");
    // The folder "Unter" is made before its entry is read, so it stays in the tree without a
    // bookmark.
    EXPECT_EQ(run.Output.toStdString(), "FOLDER 0 Reisen\n"
                                        "BOOKMARK 1 https://reisen.example.de/\tCafé Ärger – Reisen\n"
                                        "BOOKMARK 1 http://long.example.org/\tLong comment\n"
                                        "BOOKMARK 1 http://longer.example.org/\tLonger comment\n"
                                        "FOLDER 1 Unter\n");
    EXPECT_EQ(BookmarkSql(db, "SELECT COUNT(*) AS n FROM Bookmarks"), "n\n3\n");
}

}  // namespace
