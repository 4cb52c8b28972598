// Toolbar layouts: a section window's changed toolbars survive a save and a
// new window; the stored keys, the designed layout and the skipped names.
#include "app/datamodule/dm.h"
#include "app/datamodule/dm_test_support.h"

#include "app/datamodule/customize_tb_form.h"

#include "foundation/forms/section/base_sub_form.h"
#include "foundation/settings/velm_registry.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "testing/support/modal_answer.h"
#include "foundation/folders/folders.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Separators are written as the word "Separator", the same word the stored item keys use, so a
// result can be compared with a stored layout or passed back to AddToolbarItem name by name.
QStringList toolbarItemNames(QToolBar* Toolbar)
{
    QStringList names;
    for (QAction* action : Toolbar->actions())
        names << (action->isSeparator() ? QStringLiteral("Separator") : action->objectName());
    return names;
}

// Runs Drive on the customisation dialog once it is shown modally.
ModalAnswer driveCustomizeDialog(std::function<void(TCustomizeTBForm*)> Drive)
{
    // The dialog call blocks until the dialog closes, so Drive has to be handed over before the
    // call that opens it. The tests keep the returned ModalAnswer in a local across that call.
    return AnswerModal<TCustomizeTBForm>(std::move(Drive));
}

// One string per row, in list order: the action name held under Qt::UserRole, then "+" if checked
// and "-" if not, for example "actCreateDatabase+".
QStringList dialogEntries(TCustomizeTBForm* Dialog)
{
    QStringList entries;
    for (int i = 0; i < Dialog->vst->count(); ++i)
        entries << Dialog->vst->item(i)->data(Qt::UserRole).toString() +
                       (Dialog->vst->item(i)->checkState() == Qt::Checked ? QStringLiteral("+") : QStringLiteral("-"));
    return entries;
}

class DmToolbars : public TdmTestBase {
protected:
    // The object name decides which stored layout the window uses: "TasksForm" reads and writes
    // the section "TasksForm\ToolbarOptions". Two windows with the same name therefore share one
    // layout.
    std::unique_ptr<TBaseSubForm> newWindow(const char* Name)
    {
        auto form = std::make_unique<TBaseSubForm>();
        form->setObjectName(QString::fromLatin1(Name));
        return form;
    }
    QString stored(const QString& Section, const QString& Name)
    {
        TvelmRegistry registry(MainSettingsFile());
        registry.OpenKey(Section, false);
        return registry.ValueExists(Name) ? registry.ReadString(Name) : QStringLiteral("<none>");
    }
    // The existence check comes first because a missing value could otherwise pass for a stored
    // false.
    bool storedApplyToAll()
    {
        TvelmRegistry registry(MainSettingsFile());
        registry.OpenKey(QStringLiteral("CustomizeTBForm"), false);
        EXPECT_TRUE(registry.ValueExists(QStringLiteral("ApplyToAll")));
        return registry.ReadBool(QStringLiteral("ApplyToAll"));
    }
};

// Builds a layout by hand, saves it, checks the raw keys, then loads it into a second window of
// the same name. A window with another name must stay untouched.
TEST_F(DmToolbars, AChangedLayoutSurvivesASaveAndANewWindow)
{
    auto first = newWindow("TasksForm");
    QToolBar* main = first->tbMain();
    // Hide one button, move the first to the end, small icons, captions on
    // the right; the sections toolbar loses all but two buttons, large icons.
    QStringList mainNames = toolbarItemNames(main);
    // Without this button on the designed toolbar the removal below would change nothing and the
    // test would prove less.
    ASSERT_TRUE(mainNames.contains(QStringLiteral("actBackupDatabase")));
    mainNames.removeAll(QStringLiteral("actBackupDatabase"));
    // actCreateDatabase goes from first to last, which leaves actOpenDatabase in front. The
    // Items.0.Action check and the split button check further down both depend on that.
    mainNames.move(0, mainNames.size() - 1);
    main->clear();
    for (const QString& name : mainNames)
        EXPECT_TRUE(module->AddToolbarItem(main, name, 1)) << name.toStdString();
    first->SetToolbarIconSize(main, 16);
    first->tbSections()->clear();
    first->AddToolbarItem(first->tbSections(), QStringLiteral("actGoToTasks"), 2);
    first->AddToolbarItem(first->tbSections(), QStringLiteral("actGoToHome"), 2);
    first->SetToolbarIconSize(first->tbSections(), 32);
    // One call stores both toolbars; their keys share a section and differ by the prefixes tbMain_
    // and tbSections_.
    module->SaveToolbarLayout(first.get(), QStringLiteral("ToolbarOptions"));

    const QString section = QStringLiteral("TasksForm\\ToolbarOptions");
    EXPECT_EQ(stored(section, QStringLiteral("tbMain_ImageSize")), QStringLiteral("16"));
    EXPECT_EQ(stored(section, QStringLiteral("tbMain_Items.Captions")), QStringLiteral("1"));
    // Count is the number of entries, separators included, while the entries themselves are
    // numbered from 0. With two section buttons the last key is therefore
    // tbSections_Items.1.Action.
    EXPECT_EQ(stored(section, QStringLiteral("tbMain_Items.Count")), QString::number(mainNames.size()));
    EXPECT_EQ(stored(section, QStringLiteral("tbMain_Items.0.Action")), QStringLiteral("actOpenDatabase"));
    EXPECT_EQ(stored(section, QStringLiteral("tbSections_ImageSize")), QStringLiteral("32"));
    EXPECT_EQ(stored(section, QStringLiteral("tbSections_Items.Captions")), QStringLiteral("2"));
    EXPECT_EQ(stored(section, QStringLiteral("tbSections_Items.1.Action")), QStringLiteral("actGoToHome"));

    auto second = newWindow("TasksForm");
    // Shows that a new window starts with a different layout, so the equality after the load can
    // only come from the load.
    EXPECT_NE(toolbarItemNames(second->tbMain()), mainNames);
    module->LoadToolbarLayout(second.get(), QStringLiteral("ToolbarOptions"));
    EXPECT_EQ(toolbarItemNames(second->tbMain()), mainNames);
    // The stored 16 has to select the matching picture list as well as the icon size; each is
    // checked by itself.
    EXPECT_EQ(second->ToolbarImages(second->tbMain()), module->ImageListMain16);
    EXPECT_EQ(second->tbMain()->iconSize(), QSize(16, 16));
    EXPECT_EQ(second->ToolbarCaptionMode(second->tbMain()), 1);
    EXPECT_EQ(toolbarItemNames(second->tbSections()),
              (QStringList{QStringLiteral("actGoToTasks"), QStringLiteral("actGoToHome")}));
    EXPECT_EQ(second->ToolbarImages(second->tbSections()), module->ImageListSectionsLarge);
    EXPECT_EQ(second->ToolbarCaptionMode(second->tbSections()), 2);
    // The split button keeps its recent-databases menu.
    auto* open = qobject_cast<QToolButton*>(second->tbMain()->widgetForAction(second->tbMain()->actions().first()));
    // The button belongs to the first action, actOpenDatabase after the move above. The test stops
    // here if it is missing, since the next lines dereference it.
    ASSERT_NE(open, nullptr);
    // The menu must be the second window's own, not one left over from the window that saved the
    // layout.
    EXPECT_EQ(open->menu(), second->mnuReopen());
    EXPECT_EQ(open->popupMode(), QToolButton::MenuButtonPopup);

    // Another window has a section of its own: it keeps its designed buttons.
    auto other = newWindow("ContactsForm");
    // Taken before the load, so that the comparison afterwards shows whether the load changed
    // anything.
    const QStringList designed = toolbarItemNames(other->tbMain());
    module->LoadToolbarLayout(other.get(), QStringLiteral("ToolbarOptions"));
    EXPECT_EQ(toolbarItemNames(other->tbMain()), designed);
    EXPECT_EQ(other->ToolbarImages(other->tbMain()), module->ImageListMain24);
}

// Eight stored entries give five on the toolbar. Entries 0, 2, 3, 5 and 6 are taken, with
// actSettings twice; entry 1, the empty name at 4 and the missing key at 7 are passed over without
// leaving a gap.
TEST_F(DmToolbars, StoredNamesAreSkippedOrRepeatedAsTheyStand)
{
    {
        // The inner block ends the registry object before the window loads its layout from the
        // same file.
        TvelmRegistry registry(MainSettingsFile());
        registry.OpenKey(QStringLiteral("HomeForm\\ToolbarOptions"), true);
        const struct {
            int index;
            const char* name;
        } items[] = {{0, "Separator"}, {1, "actFinishMailSending"}, {2, "actSettings"}, {3, "actSettings"},
                     {4, ""},          {5, "actPocketPCtools"},     {6, "actAddNewMindscape"}};
        for (const auto& item : items)
            registry.WriteString(QStringLiteral("tbMain_Items.%1.Action").arg(item.index),
                                 QString::fromLatin1(item.name));
        registry.WriteInteger(QStringLiteral("tbMain_Items.Count"), 8);  // item 7 has no key
        registry.WriteInteger(QStringLiteral("tbMain_Items.Captions"), 0);
        registry.WriteInteger(QStringLiteral("tbMain_ImageSize"), 20);   // not a size: the list stays
        // A stored count of 0 does not empty a toolbar on loading, unlike unchecking every entry
        // in the dialog.
        registry.WriteInteger(QStringLiteral("tbSections_Items.Count"), 0);  // designed buttons stay
        registry.CloseKey();
    }
    auto window = newWindow("HomeForm");
    const QStringList designedSections = toolbarItemNames(window->tbSections());
    module->LoadToolbarLayout(window.get(), QStringLiteral("ToolbarOptions"));
    EXPECT_EQ(toolbarItemNames(window->tbMain()),
              (QStringList{QStringLiteral("Separator"), QStringLiteral("actSettings"), QStringLiteral("actSettings"),
                           QStringLiteral("actPocketPCtools"), QStringLiteral("actAddNewMindscape")}));
    EXPECT_EQ(window->ToolbarImages(window->tbMain()), module->ImageListMain24);
    EXPECT_EQ(toolbarItemNames(window->tbSections()), designedSections);
    // The PocketPC button's menu has its three entries.
    auto* pocket = qobject_cast<QToolButton*>(window->tbMain()->widgetForAction(window->tbMain()->actions()[3]));
    // Index 3 is actPocketPCtools in the list of five checked above. Both pointers are asserted
    // because the loop below dereferences them.
    ASSERT_NE(pocket, nullptr);
    ASSERT_NE(pocket->menu(), nullptr);
    QStringList menuNames;
    for (QAction* action : pocket->menu()->actions())
        menuNames << action->objectName();
    EXPECT_EQ(menuNames, (QStringList{QStringLiteral("actPDAinfo"), QStringLiteral("actPDAimport"),
                                      QStringLiteral("actPDAexport")}));

    // Saved again: a toolbar that starts with a separator stores no captions.
    module->SaveToolbarLayout(window.get(), QStringLiteral("ToolbarOptions"));
    // The caption mode was written as 0 above and comes back as 2, because the first entry on this
    // toolbar is a separator.
    EXPECT_EQ(stored(QStringLiteral("HomeForm\\ToolbarOptions"), QStringLiteral("tbMain_Items.Captions")),
              QStringLiteral("2"));
    // The save counts what the toolbar holds, so the count drops from 8 to 5 and the skipped names
    // are not carried over.
    EXPECT_EQ(stored(QStringLiteral("HomeForm\\ToolbarOptions"), QStringLiteral("tbMain_Items.Count")),
              QStringLiteral("5"));
}

// Drives the dialog through its controls and checks twice: inside the callback for the dialog's
// own reactions, and after CustomizeMainToolbar returns for what reached the toolbar.
TEST_F(DmToolbars, TheDialogShowsHidesAndReordersTheMainToolbar)
{
    auto window = newWindow("TasksForm");
    QToolBar* main = window->tbMain();
    // A command the main toolbar does not offer shows as a separator.
    window->AddToolbarItem(main, QStringLiteral("actGoToHome"), 0);
    // The callback captures this list by reference, so it is declared before the answer and
    // outlives it.
    QStringList seen;
    const ModalAnswer answer = driveCustomizeDialog([&seen](TCustomizeTBForm* dialog) {
        // Read before anything is clicked, so the checks on seen below describe the dialog as it
        // opened.
        seen = dialogEntries(dialog);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Customize Toolbar"));
        EXPECT_TRUE(dialog->velmRadioButton2->isChecked());  // 24 pixels
        EXPECT_TRUE(dialog->velmRadioButton4->isChecked());  // captions under the icons
        EXPECT_TRUE(dialog->rbThisSection->isChecked());
        EXPECT_EQ(dialog->vst->currentRow(), 0);
        // The current row is 0, so there is nowhere further up to go; the last row disables
        // btnMoveDown in the same way.
        EXPECT_FALSE(dialog->btnMoveUp->isEnabled());
        // Hide "Backup Database...", move the first entry down one place.
        for (int i = 0; i < dialog->vst->count(); ++i)
            if (dialog->vst->item(i)->data(Qt::UserRole).toString() == QLatin1String("actBackupDatabase"))
                dialog->vst->item(i)->setCheckState(Qt::Unchecked);
        // The selection follows the moved entry from row 0 to row 1, and btnMoveUp becomes
        // available with it.
        QTest::mouseClick(dialog->btnMoveDown, Qt::LeftButton);
        EXPECT_EQ(dialog->vst->currentRow(), 1);
        EXPECT_TRUE(dialog->btnMoveUp->isEnabled());
        // The new separator goes to the end of the list, not next to the current row 1, and
        // becomes the current row.
        QTest::mouseClick(dialog->btnInsertSeparator, Qt::LeftButton);
        EXPECT_EQ(dialog->vst->currentRow(), dialog->vst->count() - 1);
        EXPECT_FALSE(dialog->btnMoveDown->isEnabled());
        dialog->velmRadioButton3->click();
        // The list takes the chosen size at once, before OK is clicked.
        EXPECT_EQ(dialog->vst->iconSize(), QSize(16, 16));
        // This choice arrives at the toolbar as caption mode 1, checked after the dialog has
        // closed.
        dialog->velmRadioButton5->click();
        QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
    });
    module->CustomizeMainToolbar(main);

    // Also stops the test before first() and at(2) if the dialog never ran and seen is still
    // empty.
    ASSERT_GE(seen.size(), 29);
    EXPECT_EQ(seen.first(), QStringLiteral("actCreateDatabase+"));
    EXPECT_EQ(seen.at(2), QStringLiteral("Separator+"));
    EXPECT_TRUE(seen.contains(QStringLiteral("actBuildIndexTasks-")));  // offered, not on the toolbar
    EXPECT_TRUE(seen.contains(QStringLiteral("actDoNotDisturb-")));
    EXPECT_FALSE(seen.contains(QStringLiteral("actAddNewMindscape+")));  // not offered: a separator
    const QStringList names = toolbarItemNames(main);
    // The two leading entries have changed places, as the single click on btnMoveDown asked.
    EXPECT_EQ(names.mid(0, 2), (QStringList{QStringLiteral("actOpenDatabase"), QStringLiteral("actCreateDatabase")}));
    EXPECT_FALSE(names.contains(QStringLiteral("actBackupDatabase")));
    // It was added to the toolbar before the dialog opened, but the list held only a separator in
    // its place, so accepting the dialog drops it.
    EXPECT_FALSE(names.contains(QStringLiteral("actGoToHome")));
    EXPECT_EQ(names.last(), QStringLiteral("Separator"));
    EXPECT_EQ(window->ToolbarImages(main), module->ImageListMain16);
    EXPECT_EQ(window->ToolbarCaptionMode(main), 1);
    // Only this section: nothing stored for the sections yet; the dialog's
    // own state is.
    EXPECT_EQ(stored(QStringLiteral("HomeForm\\ToolbarOptions"), QStringLiteral("tbMain_Items.Count")),
              QStringLiteral("<none>"));
    // rbThisSection was left checked, so the value is stored as false; storedApplyToAll also fails
    // the test if it is absent.
    EXPECT_FALSE(storedApplyToAll());
}

// Opens the dialog twice on one toolbar. The first round must leave it as designed, so that the
// second starts from the same state.
TEST_F(DmToolbars, CancelKeepsTheToolbarAndUncheckingAllEmptiesIt)
{
    auto window = newWindow("TasksForm");
    QToolBar* sections = window->tbSections();
    const QStringList designed = toolbarItemNames(sections);
    const ModalAnswer cancel = driveCustomizeDialog([](TCustomizeTBForm* dialog) {
        EXPECT_EQ(dialog->vst->count(), 14);
        // An entry and a radio button are both changed before Escape, so the checks after the
        // dialog cover the buttons as well as the pictures.
        dialog->vst->item(0)->setCheckState(Qt::Unchecked);
        dialog->velmRadioButton1->click();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    module->CustomizeSectionToolbar(sections);
    EXPECT_EQ(toolbarItemNames(sections), designed);
    EXPECT_EQ(window->ToolbarImages(sections), module->ImageListSectionsMedium);

    const ModalAnswer uncheckAll = driveCustomizeDialog([](TCustomizeTBForm* dialog) {
        for (int i = 0; i < dialog->vst->count(); ++i)
            dialog->vst->item(i)->setCheckState(Qt::Unchecked);
        QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
    });
    module->CustomizeSectionToolbar(sections);
    // An empty selection is accepted with OK and really clears the toolbar; the designed buttons
    // do not come back.
    EXPECT_TRUE(sections->actions().isEmpty());
}

TEST_F(DmToolbars, ApplyToAllSectionsStoresEveryWindowAndReloadsTheOpenOnes)
{
    {
        // PasswordsForm is never opened in this test. Its main toolbar key is planted to show that
        // storing the sections toolbar for every window leaves other keys in the same section
        // alone.
        TvelmRegistry registry(MainSettingsFile());
        registry.OpenKey(QStringLiteral("PasswordsForm\\ToolbarOptions"), true);
        registry.WriteInteger(QStringLiteral("tbMain_Items.Count"), 1);
        registry.WriteString(QStringLiteral("tbMain_Items.0.Action"), QStringLiteral("actSettings"));
        registry.CloseKey();
    }
    auto home = newWindow("HomeForm");
    // The dialog is opened for the home window only; this second open window shows whether the new
    // layout reaches the others.
    auto contacts = newWindow("ContactsForm");
    const ModalAnswer answer = driveCustomizeDialog([](TCustomizeTBForm* dialog) {
        // Starting at 2 leaves the first two entries checked, actGoToHome and actGoToCalendar,
        // which is the list expected below.
        for (int i = 2; i < dialog->vst->count(); ++i)
            dialog->vst->item(i)->setCheckState(Qt::Unchecked);
        dialog->rbAllSections->click();
        dialog->velmRadioButton6->click();
        QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
    });
    module->CustomizeSectionToolbar(home->tbSections());

    const QStringList two{QStringLiteral("actGoToHome"), QStringLiteral("actGoToCalendar")};
    EXPECT_EQ(toolbarItemNames(home->tbSections()), two);
    EXPECT_EQ(toolbarItemNames(contacts->tbSections()), two);
    EXPECT_EQ(contacts->ToolbarCaptionMode(contacts->tbSections()), 2);
    // Goes through every window that has a layout, open or not, so windows opened later find the
    // same two buttons stored.
    for (const QString& name : Tdm::ToolbarLayoutWindows()) {
        const QString section = name + QStringLiteral("\\ToolbarOptions");
        EXPECT_EQ(stored(section, QStringLiteral("tbSections_Items.Count")), QStringLiteral("2")) << name.toStdString();
        EXPECT_EQ(stored(section, QStringLiteral("tbSections_Items.1.Action")), QStringLiteral("actGoToCalendar"));
    }
    // The other toolbar's keys stay as they were.
    EXPECT_EQ(stored(QStringLiteral("PasswordsForm\\ToolbarOptions"), QStringLiteral("tbMain_Items.0.Action")),
              QStringLiteral("actSettings"));
    // Only the customized toolbar is written: even the window the dialog was opened for gets no
    // tbMain_ keys.
    EXPECT_EQ(stored(QStringLiteral("HomeForm\\ToolbarOptions"), QStringLiteral("tbMain_Items.Count")),
              QStringLiteral("<none>"));
    EXPECT_TRUE(storedApplyToAll());
}

} // namespace
