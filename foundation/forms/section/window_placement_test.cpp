// The window placement the mind maps and planner windows keep in their
// settings sections: which keys are read and written for a bordered,
// docked, maximized or normal window, and how a window takes it back.
#include "foundation/forms/section/section_frame_parts.h"

#include "foundation/settings/velm_registry.h"
#include "testing/support/temp_dir.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Checks how a window placement travels between a settings section, a TWindowPlacement and a
// QWidget. The first test reads prepared INI text, the second writes placements and lists the
// resulting keys, and the third applies placements to windows and captures them again.
// HasPlacement decides whether a window takes part at all, Maximized keeps the four sizes out of
// the file traffic, and PlacementRead tells whether the sizes may be applied.
TEST(WindowPlacement, ReadsOnlyWhatABorderedWindowKeeps)
{
    struct TCase {
        const char* Name;
        bool HasPlacement;
        QByteArray Text;
        bool Maximized;
        int Top, Left, Width, Height;
        bool Read;
    };
    // The sizes start as 5, 6, 7 and 8, so a field that was not read shows its old number. Without
    // a Height key the other three are taken (11, 22, 333), Height stays 8 and PlacementRead stays
    // false. A maximized window takes only the flag, and a docked one not even that.
    const TCase cases[] = {
        {"normal", true, "Maximized=0\nTop=11\nLeft=22\nWidth=333\nHeight=444\n", false, 11, 22, 333, 444, true},
        {"maximized keeps the sizes it had", true, "Maximized=1\nTop=11\nLeft=22\nWidth=333\nHeight=444\n", true, 5,
         6, 7, 8, false},
        {"no height", true, "Top=11\nLeft=22\nWidth=333\n", false, 11, 22, 333, 8, false},
        {"docked reads nothing", false, "Maximized=1\nTop=11\nLeft=22\nWidth=333\nHeight=444\n", false, 5, 6, 7, 8,
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TestTempDir dir;
        const std::string path = dir.file("ZentavoSettings.ini");
        // The file must be there before the registry object opens it.
        WriteTestFile(path, "[Planner]\n" + c.Text.toStdString());
        TvelmRegistry registry(QString::fromStdString(path));
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("Planner"), false));
        TWindowPlacement placement;
        placement.HasPlacement = c.HasPlacement;
        placement.Top = 5, placement.Left = 6, placement.Width = 7, placement.Height = 8;
        ReadWindowPlacement(registry, placement);
        EXPECT_EQ(placement.Maximized, c.Maximized);
        EXPECT_EQ(placement.Top, c.Top);
        EXPECT_EQ(placement.Left, c.Left);
        EXPECT_EQ(placement.Width, c.Width);
        EXPECT_EQ(placement.Height, c.Height);
        EXPECT_EQ(placement.PlacementRead, c.Read);
    }
}

TEST(WindowPlacement, WritesTheSizesOnlyForANormalBorderedWindow)
{
    struct TCase {
        const char* Name;
        bool HasPlacement, Maximized;
        QStringList Keys;
    };
    // The key names are in alphabetical order because the list read back is sorted before it is
    // compared.
    const TCase cases[] = {
        {"normal", true, false, {"Height", "Left", "Maximized", "Top", "Width"}},
        {"maximized", true, true, {"Maximized"}},
        {"docked", false, false, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ZentavoSettings.ini"));
        {
            // The inner block ends the registry object before QSettings opens the same file.
            TvelmRegistry registry(path);
            ASSERT_TRUE(registry.OpenKey(QStringLiteral("Zurezuvid"), true));
            TWindowPlacement placement;
            placement.HasPlacement = c.HasPlacement;
            placement.Maximized = c.Maximized;
            placement.Top = 10, placement.Left = 20, placement.Width = 300, placement.Height = 400;
            WriteWindowPlacement(registry, placement);
            // An extra key that is written in every case, so the section has content even for the
            // docked window, which writes none of its own. It is taken out again before the
            // comparison.
            registry.WriteInteger(QStringLiteral("Other"), 1);
            registry.UpdateFile();
        }
        // Read back by Qt's own INI reader.
        QSettings file(path, QSettings::IniFormat);
        file.beginGroup(QStringLiteral("Zurezuvid"));
        QStringList keys = file.childKeys();
        keys.removeAll(QStringLiteral("Other"));
        keys.sort();
        EXPECT_EQ(keys, c.Keys);
        // Only the normal window has all five keys, so only there can the values be compared.
        if (c.Keys.size() == 5) {
            EXPECT_EQ(file.value(QStringLiteral("Maximized")).toInt(), 0);
            EXPECT_EQ(file.value(QStringLiteral("Top")).toInt(), 10);
            EXPECT_EQ(file.value(QStringLiteral("Left")).toInt(), 20);
            EXPECT_EQ(file.value(QStringLiteral("Width")).toInt(), 300);
            EXPECT_EQ(file.value(QStringLiteral("Height")).toInt(), 400);
        }
    }
}

TEST(WindowPlacement, AWindowTakesItBackAndGivesItAgain)
{
    QWidget window;
    TWindowPlacement placement;
    placement.HasPlacement = true;
    placement.Top = 40, placement.Left = 30, placement.Width = 320, placement.Height = 240;
    placement.PlacementRead = true;
    ApplyWindowPlacement(window, placement);
    // QRect takes x before y, so Left 30 comes first and Top 40 second.
    EXPECT_EQ(window.geometry(), QRect(30, 40, 320, 240));

    TWindowPlacement again;
    CaptureWindowPlacement(window, again);
    EXPECT_FALSE(again.Maximized);
    // Capturing gives back the numbers that were applied, so saving and restoring again and again
    // does not move the window.
    EXPECT_EQ(QRect(again.Left, again.Top, again.Width, again.Height), QRect(30, 40, 320, 240));

    // Sizes that were not both read, or a docked window, leave it as it is.
    QWidget other;
    other.setGeometry(1, 2, 100, 50);
    // Each of the two flags is switched off in turn while the other is on, which shows that either
    // one alone stops the placement.
    placement.PlacementRead = false;
    ApplyWindowPlacement(other, placement);
    placement.PlacementRead = true;
    placement.HasPlacement = false;
    ApplyWindowPlacement(other, placement);
    EXPECT_EQ(other.geometry(), QRect(1, 2, 100, 50));

    // Both flags are on again, so the maximized state reaches the window.
    placement.HasPlacement = true;
    placement.Maximized = true;
    ApplyWindowPlacement(other, placement);
    EXPECT_TRUE(other.windowState() & Qt::WindowMaximized);
    CaptureWindowPlacement(other, again);
    EXPECT_TRUE(again.Maximized);
    // The struct came in with 320 from the first window, and that width must still stand after a
    // maximized window is captured into it.
    EXPECT_EQ(again.Width, 320);
}

}  // namespace
