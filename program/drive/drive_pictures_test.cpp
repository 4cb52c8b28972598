// The pictures a user sees, window by window, on the sample database: every
// picture of a toolbar, menu, tree or list comes from the icon theme by its
// role or from the program's own drawings, none is a picture the role map
// leaves unused, every main toolbar button has a picture and no toolbar
// button shows its caption alone. Each window's screenshot is saved.
#include "program/drive/drive_test_support.h"

#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString linesOf(const TDriveRun& Run) { return Run.Lines.join(QLatin1Char('\n')); }

// The "pictures" report of one window: its PICTURE lines and summary.
struct TWindowPictures {
    QString Window;
    QStringList Pictures;
    QString Summary;
};

std::vector<TWindowPictures> reportsOf(const TDriveRun& Run)
{
    std::vector<TWindowPictures> reports;
    TWindowPictures current;
    for (const QString& line : Run.Lines) {
        if (line.startsWith(QLatin1String("PICTURE ")))
            current.Pictures << line;
        else if (line.startsWith(QLatin1String("PICTURES "))) {
            current.Summary = line;
            current.Window = line.section(QLatin1Char(' '), 1, 1).section(QLatin1Char('='), 1);
            reports.push_back(current);
            current = {};
        }
    }
    return reports;
}

int countOf(const QString& Summary, const QString& Source)
{
    const QRegularExpression pattern(QStringLiteral("\\b%1=(\\d+)").arg(Source));
    return pattern.match(Summary).captured(1).toInt();
}

TEST(DrivePictures, EveryWindowShowsRolePicturesAndEveryMainToolbarButtonHasOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + QStringLiteral("/home");
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString shots = DriveScreenshotFolder();
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ZENTAVO_SCREENSHOTS"), shots);

    QString script = QStringLiteral("clock 2027-01-03 12:00\nlink ztsys://OpenSampleDatabase\n");
    for (int code = 0; code <= 13; ++code)
        script += QStringLiteral("section %1\npictures\nscreenshot pictures-section-%1\n").arg(code);
    // The open vault adds commands of its own to the toolbar.
    script += QStringLiteral("section 11\nvault unlock Sample-2027\npictures\nscreenshot pictures-vault-open\n");
    script += QStringLiteral(
        "pictures minibar\n"
        "ztnote new\npictures TZtNoteForm\n"
        "action actLaunchQuerySearcher\npictures AllSearchForm\nsearch shot pictures-search\nsearch close\n"
        "settings 0\npictures\nscreenshot pictures-settings\nsettings-cancel\n"
        "backup --keep %1/copy.zt3\npictures FormProgress\nscreenshot pictures-backup\n"
        "quit\n").arg(dir.path());
    const TDriveRun run = RunDrive(home, script, {QStringLiteral("-nosplash")}, environment);
    ASSERT_EQ(run.ExitCode, 0) << linesOf(run).toStdString() << run.ErrorOutput.toStdString();

    const std::vector<TWindowPictures> reports = reportsOf(run);
    ASSERT_EQ(reports.size(), 14u + 1u + 5u) << linesOf(run).toStdString();
    int sectionsWithMainToolbar = 0;
    for (const TWindowPictures& report : reports) {
        SCOPED_TRACE(report.Summary.toStdString());
        EXPECT_GT(countOf(report.Summary, QStringLiteral("total")), 0);
        // A picture shown that the role map calls unused is a role missing
        // from the map; nothing is ever a made-up shape.
        for (const QString& line : report.Pictures) {
            EXPECT_FALSE(line.contains(QLatin1String(" unused "))) << line.toStdString();
            EXPECT_FALSE(line.contains(QLatin1String("placeholder"))) << line.toStdString();
            // No toolbar button shows its caption alone.
            if (line.startsWith(QLatin1String("PICTURE toolbar:"))) {
                EXPECT_FALSE(line.contains(QLatin1String("\" empty - "))) << line.toStdString();
            }
        }
        QStringList mainButtons;
        for (const QString& line : report.Pictures)
            if (line.startsWith(QLatin1String("PICTURE toolbar:tbMain/")))
                mainButtons << line;
        if (!mainButtons.isEmpty())
            ++sectionsWithMainToolbar;
        for (const QString& line : mainButtons) {
            EXPECT_FALSE(line.contains(QLatin1String(" empty "))) << line.toStdString();
            EXPECT_TRUE(line.contains(QLatin1String(" theme ")) || line.contains(QLatin1String(" composed ")))
                << line.toStdString();
        }
    }
    EXPECT_GE(sectionsWithMainToolbar, 1);

    // The mail folders each show the picture of their kind.
    QMap<QString, QString> mailFolders;
    for (const TWindowPictures& report : reports)
        for (const QString& line : report.Pictures) {
            const QRegularExpressionMatch match =
                QRegularExpression(QStringLiteral("^PICTURE tree:\\S+ \"(Inbox|Outbox|Sent|Spam|Deleted|Drafts and Templates)\" "
                                                  "\\S+ (DEFL_\\d+) "))
                    .match(line);
            if (match.hasMatch())
                mailFolders[match.captured(1)] = match.captured(2);
        }
    EXPECT_EQ(mailFolders.value("Inbox"), "DEFL_0028");
    EXPECT_EQ(mailFolders.value("Outbox"), "DEFL_0029");
    EXPECT_EQ(mailFolders.value("Sent"), "DEFL_0030");
    EXPECT_EQ(mailFolders.value("Deleted"), "DEFL_0031");
    EXPECT_EQ(mailFolders.value("Spam"), "DEFL_0033");

    // The pictures a window paints itself are listed too: the home page's
    // header and side picture, the vault's guardian, the backup report's
    // picture.
    const QString home0 = reports.front().Pictures.join(QLatin1Char('\n'));
    EXPECT_TRUE(home0.contains(QLatin1String("PICTURE header:pbHomeHead \"HMART_TOP\" drawn HMART_TOP svg:")))
        << home0.toStdString();
    EXPECT_TRUE(home0.contains(
        QLatin1String("PICTURE header:rveHome \"HMART_intro_left1\" drawn HMART_intro_left1 svg:home-side.svg")))
        << home0.toStdString();
    // The vault's access panel shows its guardian picture, the program's own.
    QString all;
    for (const TWindowPictures& report : reports)
        all += report.Pictures.join(QLatin1Char('\n')) + QLatin1Char('\n');
    EXPECT_TRUE(all.contains(QLatin1String("PICTURE header:Image2 \"GUARDIAN_001\" drawn GUARDIAN_001 svg:")));
    const QString backup = reports.back().Pictures.join(QLatin1Char('\n'));
    EXPECT_TRUE(backup.contains(QLatin1String("\"BACKUPPROGRESS\" drawn BACKUPPROGRESS svg:"))) << backup.toStdString();

    for (int code = 0; code <= 13; ++code) {
        const QImage shot(shots + QStringLiteral("/pictures-section-%1.png").arg(code));
        EXPECT_FALSE(shot.isNull()) << code;
    }
    EXPECT_FALSE(QImage(shots + QStringLiteral("/pictures-settings.png")).isNull());
}

}  // namespace
