// Desktop shortcuts to items: the entry passes desktop-file-validate, and its
// Exec line, split by the Desktop Entry rules in Python, gives back the
// program, the database file, "-go" and the link unchanged.
#include "foundation/launch/desktop_shortcut.h"

#include "foundation/controls/program_resources.h"
#include "foundation/launch/launch_test_support.h"
#include "testing/support/file_size_limit.h"
#include "program/startup/program/zentavo_artwork.h"

#include <QCoreApplication>
#include <QImage>

namespace {

// Reads the entry as desktop-entry value text, unescapes the Exec value and
// splits it by the Desktop Entry quoting rules, one argument a line. (shlex
// alone keeps the backslash of an escaped "$" or "`" inside double quotes,
// which the Desktop Entry rules drop.)
const char* const execSplitter = R"PY(
import sys
values = {}
for line in open(sys.argv[1], encoding="utf-8").read().splitlines():
    if "=" in line and not line.startswith("["):
        key, value = line.split("=", 1)
        values[key] = value
def unescape(value):
    out, i = "", 0
    while i < len(value):
        if value[i] == "\\" and i + 1 < len(value):
            out += {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}.get(value[i + 1], "\\" + value[i + 1])
            i += 2
        else:
            out += value[i]
            i += 1
    return out
def split(line):
    arguments, current, quoted, started, i = [], "", False, False, 0
    while i < len(line):
        c = line[i]
        if quoted:
            if c == "\\" and i + 1 < len(line) and line[i + 1] in "\"`$\\":
                current += line[i + 1]
                i += 1
            elif c == '"':
                quoted = False
            else:
                current += c
        elif c == '"':
            quoted, started = True, True
        elif c == " ":
            if started:
                arguments.append(current)
            current, started = "", False
        else:
            assert c not in "\t\n'\\><~|&;$*?#()`", "reserved character outside quotes: " + c
            current += c
            started = True
        i += 1
    assert not quoted, "unterminated quote"
    if started:
        arguments.append(current)
    return arguments
for argument in split(unescape(values["Exec"])):
    print(argument.replace("%%", "%"))
print("Name=" + unescape(values["Name"]))
)PY";

// Runs execSplitter under python3 on the entry file and returns its output lines: one element per
// Exec argument, then "Name=" with the unescaped name. If Python cannot run, the output is empty
// and so is the list, which fails the comparison in the caller.
QStringList splitExec(const QString& entry)
{
    QProcess python;
    python.start("python3", {"-c", execSplitter, entry});
    python.waitForFinished(120000);
    QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n');
    // The last print ends with a line break, which leaves one empty string after the split. Only
    // that one is dropped, so an empty argument further up would still show.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Gives each test a private desktop below desktop_.root, with the program's pictures registered
// and the desktop folder renamed. The tests then look for entries in "My Desk" and for icons in
// "zentavo/Icons" below that root.
class DesktopShortcutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before a shortcut is made, because the icon files are written from these
        // resources.
        UseProgramResources(ZentavoArtwork());
        // A desktop folder with a blank in its name, set the way a user's own configuration does
        // it, shows that the folder is read from there and not assumed to be "Desktop".
        PrivateDesktop::writeFile(desktop_.root + "/config/user-dirs.dirs",
                                  "XDG_DESKTOP_DIR=\"$HOME/My Desk\"\n");
    }
    PrivateDesktop desktop_;
};

TEST_F(DesktopShortcutTest, EntriesValidateAndTheirExecLineSplitsBack)
{
    // A missing tool fails the test instead of skipping it, so the validation cannot drop out
    // unnoticed.
    if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty())
        FAIL() << "desktop-file-validate is missing (package desktop-file-utils, scripts/test-packages.txt)";
    const QString program = QCoreApplication::applicationFilePath();
    // The second case packs quotes, "$", a backtick, "%" and a backslash followed by the letter n
    // into the link, which ends at the first blank. Its title loses the colon, the quotes and the
    // slash. The last two titles, ".." and "/", leave nothing usable and share the default title,
    // so the fourth entry replaces the third after that one has been checked.
    const struct {
        QString linkAndTitle;
        QString database;
        QString fileTitle;
        QString link;
        int icon;
    } cases[] = {
        {"contact://12 Jane Doe", "/home/u/My Data/Main.zt3", "Jane Doe", "contact://12", 8},
        {"task://5?x=\"q\"'s%20$HOME/`id`\\n  50% done: \"a/b\" $PATH", "/data/it's \"here\"/a$b%c.zt3",
         "50% done ab $PATH", "task://5?x=\"q\"'s%20$HOME/`id`\\n", 20},
        {"note://1 ..", "/d.zt3", "Shortcut to Zentavo Item", "note://1", 4},
        {"planner://3 /", "/d.zt3", "Shortcut to Zentavo Item", "planner://3", 16},
    };
    for (const auto& c : cases) {
        QString error;
        ASSERT_TRUE(CreateItemDesktopShortcut(c.linkAndTitle, c.database, error)) << error.toStdString();
        const QString entry = desktop_.root + "/My Desk/" + c.fileTitle + ".desktop";
        ASSERT_TRUE(QFile::exists(entry)) << entry.toStdString();
        EXPECT_TRUE(QFileInfo(entry).permissions() & QFileDevice::ExeOwner);

        QProcess validate;
        validate.start("desktop-file-validate", {entry});
        ASSERT_TRUE(validate.waitForFinished(120000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
        // The validator can print warnings or hints and still exit with 0, so the output has to be
        // empty too. The check above reads the output only when it fails, which leaves it intact
        // for this one.
        EXPECT_EQ(validate.readAllStandardOutput().trimmed(), "") << entry.toStdString();

        // The full comparison also proves the count of arguments: a blank in the database path
        // must not split it in two, and a "%" doubled in the Exec line must come back single.
        EXPECT_EQ(splitExec(entry), (QStringList{program, c.database, "-go", c.link, "Name=" + c.fileTitle}))
            << entry.toStdString();

        // Padded to two digits, so icon 8 is "zentavo-item-08.png".
        const QString icon = desktop_.root + QStringLiteral("/zentavo/Icons/zentavo-item-%1.png").arg(c.icon, 2, 10, QChar('0'));
        // Loading the file as an image shows that a real picture was written, not merely some
        // bytes.
        EXPECT_FALSE(QImage(icon).isNull()) << icon.toStdString();
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains(("Icon=" + icon + "\n").toUtf8()));
    }
}

TEST_F(DesktopShortcutTest, NoLinkStartsJustTheProgramAndAnEntryIsReplaced)
{
    QString error;
    ASSERT_TRUE(CreateItemDesktopShortcut("contact://1 Same", "/a.zt3", error));
    // The leading blank makes the link empty while the title stays "Same", so this call writes to
    // the same path as the one before.
    ASSERT_TRUE(CreateItemDesktopShortcut(" Same", "/a.zt3", error));
    const QString entry = desktop_.root + "/My Desk/Same.desktop";
    EXPECT_EQ(splitExec(entry), (QStringList{QCoreApplication::applicationFilePath(), "Name=Same"}));
    // A single file proves that the second entry took the place of the first instead of standing
    // beside it.
    EXPECT_EQ(QDir(desktop_.root + "/My Desk").entryList(QDir::Files).size(), 1);
}

// A write cut short (here a file size limit) fails with a message: the old
// entry stays byte for byte, a missing icon stays missing, and no temporary
// file is left in either folder.
TEST_F(DesktopShortcutTest, AShortWriteKeepsTheOldEntryAndLeavesNoIcon)
{
    QString error;
    // The first call runs without a limit and leaves the icon in place, so the limited call below
    // gets past the icon and fails at the entry.
    ASSERT_TRUE(CreateItemDesktopShortcut("note://1 Kept", "/a.zt3", error)) << error.toStdString();
    const QString entry = desktop_.root + "/My Desk/Kept.desktop";
    const QString icons = desktop_.root + "/zentavo/Icons";
    const QByteArray old = "[Desktop Entry]\nName=Old\n";
    // Different text from what the program would write; otherwise an entry that was kept could not
    // be told from one written anew.
    PrivateDesktop::writeFile(entry, old);
    bool created = true;
    {
        // The entry is longer than 100 bytes whatever the root: its fixed lines with "Name=Kept"
        // take 70 and the Icon line at least 40. The limit lives only in this block, so the checks
        // after it run without one.
        FileSizeLimit limit(100);
        created = CreateItemDesktopShortcut("note://1 Kept", "/a.zt3", error);
    }
    EXPECT_FALSE(created);
    EXPECT_TRUE(error.contains(entry)) << error.toStdString();
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    // Hidden files are listed too, since a left-over temporary file may have a name that starts
    // with a dot.
    EXPECT_EQ(QDir(desktop_.root + "/My Desk").entryList(QDir::Files | QDir::Hidden), QStringList{"Kept.desktop"});

    // The icon's picture: nothing half-written stays to be taken as the icon later.
    const QStringList before = QDir(icons).entryList(QDir::Files | QDir::Hidden);
    // With no icon to remove, the loop below would do nothing and the second limited call would
    // test the entry again.
    ASSERT_FALSE(before.isEmpty());
    for (const QString& name : before)
        ASSERT_TRUE(QFile::remove(icons + "/" + name));
    {
        FileSizeLimit limit(100);
        created = CreateItemDesktopShortcut("note://1 Kept", "/a.zt3", error);
    }
    EXPECT_FALSE(created);
    // The message names the icon folder, so the failure came at the picture, before the entry was
    // attempted.
    EXPECT_TRUE(error.contains(icons)) << error.toStdString();
    EXPECT_TRUE(QDir(icons).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(DesktopShortcutTest, ControlCharactersInTheLinkAreRefused)
{
    QString error;
    // The line break stands before the first blank and so belongs to the link; written out, it
    // would give the entry a second Exec line.
    EXPECT_FALSE(CreateItemDesktopShortcut("note://1\nExec=evil Title", "/a.zt3", error));
    EXPECT_FALSE(error.isEmpty());
    // The refusal comes before the desktop folder is created, so a missing folder passes as well
    // as one without files.
    EXPECT_FALSE(QDir(desktop_.root + "/My Desk").exists() &&
                 !QDir(desktop_.root + "/My Desk").entryList(QDir::Files).isEmpty());
}

TEST(ShortcutIcon, FirstMatchingTextWins)
{
    const struct {
        const char* link;
        int index;
    } cases[] = {{"financesheet://1", 19}, {"financetrans://1", 9}, {"planner://1", 16}, {"mindscapeblock://2", 14},
                 {"journal://1", 11},      {"emailer://1", 13},     {"resource://1", 18}, {"urlbookmark://1", 12},
                 {"calendar://1", 7},      {"contact://1", 8},      {"task://1", 20},    {"plennick://id.1", 15},
                 {"mindscape://1", 4},     {"", 4}};
    for (const auto& c : cases)
        EXPECT_EQ(ShortcutIconIndex(c.link), c.index) << c.link;
    EXPECT_EQ(ShortcutIconResourceName(4), "ITEMICON_0004");
}

} // namespace
