// The contacts window's settings through the window: what a close writes
// into section "Contacts" (read back by Python's configparser), the
// placement keys only for a free window, a collapsed record pane that keeps
// its height and opens collapsed, and the related-links page chosen by
// "RecordTabs.index".
#include "sections/contacts/window/contacts_form_test_support.h"

#include "app/links/related_links_list.h"
#include "foundation/controls/splitter.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/settings/velm_registry.h"
#include "testing/support/python_reference.h"
#include "platform/cardgrid/contact_grid.h"
#include "foundation/folders/folders.h"

#include <QAction>
#include <QSpinBox>
#include <QStackedLayout>
#include <QTreeView>

namespace {

// Tests the settings in both directions: keys written to the file before a window is created must
// shape that window, and closing it must write its state back. Python parses the written file, so
// a mistake shared by the program's own reading and writing would still show. writeKeys therefore
// comes before the window is made, and closeWindow before python. Several tests open a second
// window to see that the values survive the round trip.
class ContactsFormSettings : public ContactsWindowTest {
protected:
    // With strict=False the parser accepts a repeated key and keeps the last value instead of
    // raising an error. Key names keep their case, and percent signs are left as they are.
    std::string python(const std::string& Body)
    {
        return RunProgram({"/usr/bin/python3", "-c",
                           "import configparser\n"
                           "c = configparser.ConfigParser(interpolation=None, strict=False)\n"
                           "c.optionxform = str\n"
                           "c.read(r'" + MainSettingsFile().toStdString() + "', encoding='utf-8')\n" + Body})
            .output;
    }
    // Puts whole numbers into section "Contacts". A window reads them while it is being created,
    // so this has no use for one that is already open.
    void writeKeys(const std::vector<std::pair<QString, int>>& Keys)
    {
        TvelmRegistry registry(MainSettingsFile());
        registry.OpenKey(QStringLiteral("Contacts"), true);
        for (const auto& [name, value] : Keys)
            registry.WriteInteger(name, value);
        registry.UpdateFile();
    }
    // Closing writes the settings; the events that the close leaves behind are handled before the
    // file is read.
    void closeWindow()
    {
        window_->close();
        QApplication::processEvents();
    }
};

// Changes one setting of each kind, closes, and compares the file with a line of values in the
// order of the print. Sorting by column 2 downwards gives "2 1", the two spacing edits give 25 and
// 240, and the vertical arrangement gives 0. The final False shows that this window saved no
// position.
TEST_F(ContactsFormSettings, ACloseWritesWhatPythonReadsBack)
{
    const int friends = folder(topFolder(), "Friends");
    contact(friends, QStringLiteral("Ann"));
    TContactsForm* window = open();
    show(friends);
    window->SortBy(2, false);
    // Edit 0 is the horizontal spacing and edit 6 the card width, as the saved keys and the second
    // window show.
    window->CardSpacingEdits[0]->setValue(25);
    window->CardSpacingEdits[6]->setValue(240);
    window->ShowCardView(false);
    window->actAlternateListViewRowColors->trigger();
    window->ShowCardView(true);
    window->SpTBXItem85->trigger();
    // Triggering a disabled action does nothing, so it is enabled by hand first.
    window->actCardViewArrangeVertical->setEnabled(true);
    window->actCardViewArrangeVertical->trigger();
    window->vstContactsList->setColumnHidden(6, false);
    closeWindow();
    EXPECT_EQ(python("s = c['Contacts']\n"
                     "print(s['vstContactsList.Header.SortColumn'], s['vstContactsList.Header.SortDirection'],\n"
                     "      s['ContactGrid.CellSpacingH'], s['ContactGrid.DefaultCell_Width'],\n"
                     "      s['AlternateListViewRowColors'], s['ShowHomeAddressInCardView'],\n"
                     "      s['ContactGrid.ArrangementLayout'], s['vstContactsList.ListViewColVis.6'],\n"
                     "      s['vstContactsList.ListViewColWid.1'], s['RecordTabs.index'], 'Top' in s)\n"),
              "2 1 25 240 0 1 0 1 150 0 False\n");
    // A second window reads them.
    TContactsForm* again = open();
    EXPECT_EQ(again->ListModel()->SortColumn(), 2);
    EXPECT_FALSE(again->ListModel()->SortAscending());
    EXPECT_EQ(again->ContactGrid->SpacingH, 25);
    EXPECT_EQ(again->ContactGrid->DefCellWidth, 240);
    EXPECT_EQ(again->CardSpacingEdits[6]->value(), 240);
    EXPECT_EQ(again->ContactGrid->Orientation, 0);
    EXPECT_FALSE(again->actAlternateListViewRowColors->isChecked());
    EXPECT_TRUE(again->SpTBXItem85->isChecked());
    EXPECT_FALSE(again->vstContactsList->isColumnHidden(6));
}

// The same keys are tried on a docked and on a free window. The docked one must ignore 900 by 640
// and open at 1100 by 720; the free one must take that size and save its own when it closes.
TEST_F(ContactsFormSettings, PlacementOnlyForAWindowWithABorder)
{
    writeKeys({{QStringLiteral("Top"), 60}, {QStringLiteral("Left"), 70}, {QStringLiteral("Width"), 900},
               {QStringLiteral("Height"), 640}});
    // Docked in the single window: neither read nor written.
    module_->SetFormsMode(0);
    TContactsForm* docked = open();
    EXPECT_FALSE(docked->HasBorder());
    EXPECT_EQ(docked->size(), QSize(1100, 720));
    {
        TvelmRegistry registry(MainSettingsFile());
        registry.OpenKey(QStringLiteral("Contacts"), true);
        // Top is removed while the docked window is open. If the close wrote the placement, the
        // key would be back and Width would be 1100 instead of 900.
        registry.DeleteValue(QStringLiteral("Top"));
        registry.UpdateFile();
    }
    closeWindow();
    EXPECT_EQ(python("print('Top' in c['Contacts'], c['Contacts']['Width'])\n"), "False 900\n");

    // A free window: read at creation and written at the close.
    module_->SetFormsMode(1);
    writeKeys({{QStringLiteral("Top"), 60}, {QStringLiteral("Width"), 900}, {QStringLiteral("Height"), 640}});
    delete window_;
    window_ = new TContactsForm;
    // The window must outlive its close, because window_ still points to it.
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(window_->HasBorder());
    EXPECT_EQ(window_->size(), QSize(900, 640));
    // A size other than the one read, so the values in the file can only come from the close.
    window_->resize(820, 600);
    closeWindow();
    EXPECT_EQ(python("s = c['Contacts']\nprint(s['Maximized'], s['Width'], s['Height'])\n"), "0 820 600\n");
}

// A collapsed pane is almost 0 pixels high, and saving that height would leave nothing to restore.
// The file must hold the collapsed state and the earlier 230 side by side, and the second window
// must open collapsed and return to 230.
TEST_F(ContactsFormSettings, ACollapsedRecordPaneKeepsItsHeight)
{
    writeKeys({{QStringLiteral("PanelContactsDet.height"), 230}});
    TContactsForm* window = open();
    EXPECT_EQ(window->PanelContactsDet->height(), 230);
    window->actShowRecordCard->trigger();  // collapse
    EXPECT_TRUE(window->SplitterContactsDet->Shrunken());
    closeWindow();
    EXPECT_EQ(python("s = c['Contacts']\nprint(s['SplitterContactsDet.shrunken'], s['PanelContactsDet.height'])\n"),
              "1 230\n");
    TContactsForm* again = open();
    EXPECT_TRUE(again->SplitterContactsDet->Shrunken());
    EXPECT_FALSE(again->actShowRecordCard->isChecked());
    // One pixel is allowed for, so the check doesn't depend on a height of exactly 0.
    EXPECT_LE(again->PanelContactsDet->height(), 1);
    again->actShowRecordCard->trigger();  // restore
    QApplication::processEvents();
    EXPECT_FALSE(again->SplitterContactsDet->Shrunken());
    EXPECT_EQ(again->PanelContactsDet->height(), 230);
}

// The page index is written before the window exists, so the related links must be chosen by the
// saved value and not by a click. The tab, its tag and the visible page are all checked, since the
// tab alone could change without its page.
TEST_F(ContactsFormSettings, RecordTabsIndexTwoShowsTheRelatedLinks)
{
    writeKeys({{QStringLiteral("RecordTabs.index"), 2}});
    const int friends = folder(topFolder(), "Friends");
    contact(friends, QStringLiteral("Ann"));
    TContactsForm* window = open();
    show(friends);
    EXPECT_EQ(window->RecordTabs->TabIndex(), 2);
    EXPECT_EQ(window->RecordTabsTag, 2);
    EXPECT_TRUE(window->vstContactLinks->isVisible());
    // The first page must be hidden, or two pages would be showing at once.
    EXPECT_FALSE(window->PanelTabs[0]->isVisible());
}

}  // namespace
