// The contacts window's settings without a window: every key written into
// section "Contacts" reads back in Python's configparser, missing keys keep
// their values, the placement keys need a border, and a collapsed pane keeps
// the size it restores to.
#include "sections/contacts/window/contacts_settings.h"

#include "foundation/settings/velm_registry.h"
#include "testing/support/python_reference.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks the settings by a round trip through a real ini file in a temporary directory, which is
// new for each test because the fixture is. The save and load helpers each open their own registry
// on that file, so values pass through the disk and not through a shared object. Saving needs both
// steps, Save to set the keys and UpdateFile to write the file. The python helper reads the same
// file with an independent parser, which pins the stored names and text as well as the values.
class ContactsSettingsTest : public ::testing::Test {
protected:
    QString file() const { return dir.path() + QStringLiteral("/ZentavoSettings.ini"); }
    void save(const TContactsSettings& Settings)
    {
        TvelmRegistry registry(file());
        Settings.Save(registry);
        registry.UpdateFile();
    }
    TContactsSettings load(bool Border)
    {
        TContactsSettings settings;
        settings.HasBorder = Border;
        TvelmRegistry registry(file());
        settings.Load(registry);
        return settings;
    }
    std::string python(const std::string& Body)
    {
        // configparser lowercases option names by default; optionxform = str keeps them as
        // written, so lookups must match the exact spelling. Without interpolation a percent sign
        // in a value is plain text.
        return RunPython("import configparser\n"
                         "c = configparser.ConfigParser(interpolation=None)\n"
                         "c.optionxform = str\n"
                         "c.read(r'" + file().toStdString() + "', encoding='utf-8')\n" + Body);
    }
    QTemporaryDir dir;
};

TEST_F(ContactsSettingsTest, WritesEveryKeyPythonReadsBack)
{
    // The defaults have no border and both panes open, which the count of 169 depends on: a
    // collapsed pane would drop its size key. The empty search history supplies one of the 31
    // single keys.
    TContactsSettings settings;
    settings.AlternateListViewRowColors = false;
    settings.RecordTabsIndex = 2;
    settings.ShowHomeAddress = true;
    settings.SortColumn = 25;
    settings.SortDirection = 1;
    settings.Columns[3] = {123, 7, false};
    settings.SpacingH = 22;
    settings.CardWidth = 260;
    settings.ArrangementLayout = 0;
    settings.NavigatorWidth = 240;
    save(settings);
    const std::string out = python(
        "s = c['Contacts']\n"
        "print(len(s), s['AlternateListViewRowColors'], s['RecordTabs.index'], s['ShowHomeAddressInCardView'],\n"
        "      s['vstContactsList.Header.SortColumn'], s['vstContactsList.Header.SortDirection'],\n"
        "      s['vstContactsList.ListViewColWid.3'], s['vstContactsList.ListViewColPos.3'],\n"
        "      s['vstContactsList.ListViewColVis.3'], s['vstContactsList.ListViewColWid.42'],\n"
        "      s['ContactGrid.CellSpacingH'], s['ContactGrid.DefaultCell_Width'], s['ContactGrid.ArrangementLayout'],\n"
        "      s['vstContactLinks.ListViewColWid.1'], s['PanelContactsNav.width'], s['PanelContactsDet.height'],\n"
        "      'Top' in s, 'Maximized' in s)\n");
    // 31 single keys, 3 x 43 list column keys, 3 x 3 related-links column keys.
    EXPECT_EQ(out, "169 0 2 1 25 1 123 7 0 50 22 260 0 285 240 162 False False\n");
}

TEST_F(ContactsSettingsTest, ReadsOnlyThePresentKeys)
{
    {
        // The block ends this registry's life before load opens another one on the same file.
        TvelmRegistry registry(file());
        registry.OpenKey(QStringLiteral("Contacts"), true);
        registry.WriteInteger(QStringLiteral("ContactGrid.CellSpacingV"), 33);
        registry.WriteBool(QStringLiteral("CardViewShowImage"), false);
        registry.UpdateFile();
    }
    const TContactsSettings settings = load(false);
    EXPECT_EQ(settings.SpacingV, 33);
    EXPECT_FALSE(settings.CardViewShowImage);
    EXPECT_EQ(settings.SpacingH, 10);
    EXPECT_EQ(settings.CardWidth, 200);
    EXPECT_EQ(settings.SortColumn, 1);
    // 150 is the default from ContactColumnInfo, not the 50 of a bare TContactsColumnLayout, so
    // the constructor's layout survives a Load without column keys.
    EXPECT_EQ(settings.Columns[1].Width, 150);
    EXPECT_TRUE(settings.ShowBusinessAddress);
}

TEST_F(ContactsSettingsTest, PlacementNeedsABorder)
{
    TContactsSettings settings;
    settings.Top = 40;
    settings.Left = 50;
    settings.Width = 900;
    settings.Height = 700;
    save(settings);  // no border: nothing written
    EXPECT_EQ(python("print('Top' in c['Contacts'], 'Maximized' in c['Contacts'])\n"), "False False\n");
    settings.HasBorder = true;
    save(settings);
    EXPECT_EQ(python("s = c['Contacts']\nprint(s['Maximized'], s['Top'], s['Left'], s['Width'], s['Height'])\n"),
              "0 40 50 900 700\n");
    // The file now holds 900, but without a border Load skips the key and the default 0 remains.
    EXPECT_EQ(load(false).Width, 0);
    EXPECT_EQ(load(true).Width, 900);
    // Maximized: the size is neither written nor read.
    settings.Maximized = true;
    // 10 differs from the stored 900 and from the default 0, so the 0 expected below shows that
    // neither the new nor the older stored width was read.
    settings.Width = 10;
    save(settings);
    const TContactsSettings maximized = load(true);
    EXPECT_TRUE(maximized.Maximized);
    EXPECT_EQ(maximized.Width, 0);
}

TEST_F(ContactsSettingsTest, ACollapsedPaneKeepsItsStoredSize)
{
    TContactsSettings settings;
    settings.RecordPaneHeight = 230;
    // This first save, with both panes open, stores 230 and the default 189; the second must leave
    // both in place although the members are then 1.
    save(settings);
    settings.RecordPaneShrunken = true;
    settings.RecordPaneHeight = 1;
    settings.NavigatorShrunken = true;
    settings.NavigatorWidth = 1;
    save(settings);
    const TContactsSettings read = load(false);
    EXPECT_TRUE(read.RecordPaneShrunken);
    EXPECT_EQ(read.RecordPaneHeight, 230);
    EXPECT_TRUE(read.NavigatorShrunken);
    EXPECT_EQ(read.NavigatorWidth, 189);
}

}  // namespace
