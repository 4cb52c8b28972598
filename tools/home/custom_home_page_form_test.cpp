// The "Customize Home Page" dialog offscreen over the home tests' database:
// it opens from its links only with a signed-in user, fills itself from the
// per-database state, stores the choices on OK (read back after the database
// is closed and opened again, and from the state file with Python's
// configparser), marks the flag markers, refuses missing and damaged
// pictures with a message that loses nothing, works from the keyboard, and
// the home page follows at once (its cards in the chosen order, the header
// gone: checked on the screenshot).
#include "tools/home/custom_home_page_form.h"

#include "tools/home/home_test_support.h"

#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "testing/support/python_reference.h"
#include "testing/support/modal_answer.h"
#include "platform/cardgrid/contact_grid.h"
#include "app/datamodule/tool_windows.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "data/front/velm_db_query.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <deque>
#include <optional>

#include <gtest/gtest.h>

namespace {

// Null when no row has exactly this text. The mail test relies on that to show that an entry is
// missing; the other callers use the result at once, so their text has to be in the list.
QListWidgetItem* listEntry(QListWidget* List, const QString& Text)
{
    const QList<QListWidgetItem*> found = List->findItems(Text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// Row order is kept, so comparing two of these lists checks the order of the panels as well as
// which ones are there. The flag list is read with it too.
QStringList panelTitlesOf(QListWidget* List)
{
    QStringList list;
    for (int row = 0; row < List->count(); ++row)
        list << List->item(row)->text();
    return list;
}

// The dashboard's card titles in order, without the count before the
// panel's name (" hidden" after a hidden card).
QStringList homeCardTitles(const THomeForm& Window)
{
    QStringList list;
    // section(' ', 3) drops the first three space-separated fields and keeps the rest with its
    // spaces: a line "card A B Tasks Due" gives "Tasks Due". A trailing "hidden" therefore stays
    // part of the title and can be compared.
    for (const QString& line : Window.DashboardListing())
        if (line.startsWith("card "))
            list << line.section(' ', 3);
    return list;
}

// Fixture over the home tests' database. It owns one home window and one dialog at a time;
// showHome and showForm replace the earlier one, so a reference they returned before is dead after
// the next call.
class CustomHomePage : public HomeDashboardTest {
protected:
    void SetUp() override
    {
        HomeDashboardTest::SetUp();
        InstallHomePageCustomization(*module);
        // Two known task filter values to start from. The fill test reads due date 6 back as
        // "Today and Yesterday", and the storing test changes start date 0 to 15.
        module->DatabaseState.Home_TaskFilterProps.StartDate = 0;
        module->DatabaseState.Home_TaskFilterProps.DueDate = 6;
    }
    void TearDown() override
    {
        // The dialog goes first, then the home window, and both before the base fixture takes down
        // what they work on.
        form.reset();
        window.reset();
        HomeDashboardTest::TearDown();
    }
    // The home window as the data module's home section.
    THomeForm& showHome()
    {
        // Ownership stays with the fixture; the module is handed just the pointer, through which
        // it finds the window as its home section.
        window = std::make_unique<THomeForm>();
        // A fixed size before the first show keeps the layout, and with it the screenshots and
        // pixel checks, independent of a default size.
        window->resize(1000, 700);
        module->SectionWindows[0] = window.get();
        window->show();
        // The pending show and resize events are handled first, so the cards are then built for
        // the window's real size; the second round lets the rebuilt page lay itself out.
        QApplication::processEvents();
        window->RefreshHomePage();
        QApplication::processEvents();
        return *window;
    }
    TCustomHomePageForm& showForm()
    {
        // The new dialog is built before the assignment destroys the old one. It is shown with
        // show(), not run modally, so the test goes on at once and plays the user itself.
        form = std::make_unique<TCustomHomePageForm>();
        form->show();
        QApplication::processEvents();
        return *form;
    }
    // Closes and reopens the database as a user would between two sessions. What is read
    // afterwards has gone through the saved state, not through values left over in memory.
    void reopen()
    {
        // The state is saved under the file name while the database is still open, and both
        // windows are gone before it closes. Loading comes after the sign-in, followed by the same
        // installation as in SetUp.
        module->SaveDatabaseState(module->DatabaseFileName());
        form.reset();
        window.reset();
        close();
        open();
        signIn("boss");
        module->LoadDatabaseState(module->DatabaseFileName());
        InstallHomePageCustomization(*module);
    }
    // A key of the database's section of the state file, as Python's
    // configparser reads it.
    std::string stateKey(const std::string& Key)
    {
        // optionxform=str keeps the case of the keys, which configparser would otherwise lower;
        // strict=False accepts repeated sections and keys; the raw parser leaves percent signs
        // alone. A key that is not there reads "<missing>", so it differs from an empty value, and
        // end='' leaves no newline to spoil the comparison.
        const ProgramResult result = RunProgram(
            {"/usr/bin/python3", "-c",
             "import configparser,sys\nc=configparser.RawConfigParser(strict=False)\nc.optionxform=str\n"
             "c.read(sys.argv[1], encoding='utf-8')\nprint(c.get(sys.argv[2], sys.argv[3], fallback='<missing>'), end='')",
             DatabaseStatesFile().toStdString(), module->DatabaseStateSectionName(module->DatabaseFileName()).toStdString(),
             Key});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output;
    }

    // Declared before form, and members are destroyed in reverse order, so the dialog would go
    // before the home window even without TearDown.
    std::unique_ptr<THomeForm> window;
    std::unique_ptr<TCustomHomePageForm> form;
};

TEST_F(CustomHomePage, ItsLinksOpenItOnlyForASignedInUser)
{
    QStringList said;
    // Message boxes are answered here instead of being shown: the text is noted and 1 is returned
    // as the answer. Without this a message would wait for a user.
    TScopedDynaMessPresenter messages([&said](TteDynaMess& Dialog) {
        said << Dialog.MessageLabel->text();
        return 1;
    });
    int shown = 0;
    // The answer has to be set up before the action that opens the dialog, because that action
    // does not return until the modal dialog closes. The returned object is kept in a named
    // variable so that it is still alive when the dialog appears.
    const auto closeWhenShown = [&shown] {
        return AnswerModal<TCustomHomePageForm>([&shown](TCustomHomePageForm* open) {
            EXPECT_EQ(open, TCustomHomePageForm::Shown());
            ++shown;
            EXPECT_EQ(open->windowTitle(), "Customize Home Page");
            // Ends the modal loop, so that the link or key that opened the dialog returns to the
            // test.
            open->reject();
        });
    };
    const ModalAnswer byLink = closeWhenShown();
    module->OpenLink("ztsys://CustomizeHomePage", true, TLinkSource::Program);
    const ModalAnswer byMenu = closeWhenShown();
    module->OpenLink("zt://.HomePageSelectorMenu.popup", true, TLinkSource::Program);
    EXPECT_EQ(shown, 2);
    // Ctrl+T in the home window.
    THomeForm& home = showHome();
    home.activateWindow();
    // Shortcuts reach an active window, so the test stops here if the window does not become
    // active, rather than failing later on a key that went nowhere.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&home));
    const ModalAnswer byKey = closeWhenShown();
    // The key goes to the widget with the focus, as a real key press would, and to the window
    // itself when nothing has the focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &home, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(shown, 3);
    EXPECT_TRUE(said.isEmpty()) << said.join('\n').toStdString();
    EXPECT_EQ(TCustomHomePageForm::Shown(), nullptr);

    // Same link, no user: the count stays at 3 and the one message is the refusal. As the list was
    // empty until here, the exact comparison also rules out a second message.
    module->EndUserSession();
    module->OpenLink("ztsys://CustomizeHomePage", true, TLinkSource::Program);
    EXPECT_EQ(said, QStringList{"Customization of the home page is only available when there's a database open and "
                                "available."});
    EXPECT_EQ(shown, 3);
}

TEST_F(CustomHomePage, ItFillsItselfFromTheState)
{
    TDatabaseStateOptions& state = module->DatabaseState;
    // The letters stand for panels in display order: b is Tasks Due, s Flagged Appointments, d
    // Flagged Contacts. The z matches no panel here; it gets no row in the list and is gone from
    // the letters stored on OK, which are "bsd".
    state.PanelBlocks = QStringLiteral("bsdz");
    state.HomePanelsDataColumns = 3;
    // The two alignments belong to different pictures and controls: this one selects the second
    // radio button, the next one the "Centered" entry of the background's box.
    state.CustomHomePageImageAlign = 1;
    state.CustomHomePageImage2Align = 2;
    state.NumOfLastItemsOnHomePage = 12;
    // A folder number that the dialog shows as "Any". It is there to prove that OK without a
    // change writes back -5 itself and not some other number for "Any".
    state.Home_TaskFilterProps.FolderId = -5;
    state.Home_TaskFilterProps.Priority = 2;
    // The stored number is the index in the date box: 9 is "Today +7 days". With 18 entries the
    // usable indexes run from 0 to 17.
    state.Home_TaskFilterProps.ReviewDate = 9;
    state.Home_AppointmentFilterProps.StatusTentative = false;
    TCustomHomePageForm& dialog = showForm();
    EXPECT_EQ(panelTitlesOf(dialog.vstPanels), (QStringList{"Tasks Due", "Flagged Appointments", "Flagged Contacts"}));
    // The boxes follow the letters: b is present, so the tasks box is ticked; a is missing, so the
    // appointments box is not. In the same way s ticks Appointments in the flagged list, while
    // Tasks stays clear.
    EXPECT_TRUE(dialog.TeCheckBox9->isChecked());
    EXPECT_FALSE(dialog.TeCheckBox2->isChecked());
    EXPECT_EQ(listEntry(dialog.vstFlaggedData, "Appointments")->checkState(), Qt::Checked);
    EXPECT_EQ(listEntry(dialog.vstFlaggedData, "Tasks")->checkState(), Qt::Unchecked);
    EXPECT_EQ(dialog.speDataColumns->value(), 3);
    EXPECT_TRUE(dialog.TeRadioButton2->isChecked());
    EXPECT_EQ(dialog.cbBackgroundImageAlign->currentText(), "Centered");
    EXPECT_EQ(dialog.TeSpinEdit1->value(), 12);
    EXPECT_EQ(dialog.cbFolderId->text(), "Any");
    EXPECT_EQ(dialog.cbPriority->text(), "Important");
    EXPECT_EQ(dialog.cbReviewDate->currentText(), "Today +7 days");
    EXPECT_EQ(dialog.cbDueDate->currentText(), "Today and Yesterday");
    EXPECT_FALSE(dialog.cbStatusTentative->isChecked());
    EXPECT_EQ(dialog.cbReviewDate->count(), 18);
    // The flag markers with their home page marks; no home window, so its
    // two boxes cannot be used.
    EXPECT_EQ(panelTitlesOf(dialog.vstFlags), (QStringList{"Urgent", "Quiet"}));
    EXPECT_EQ(dialog.vstFlags->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(dialog.vstFlags->item(1)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(dialog.cbTopHeader->isEnabled());
    // The picture of the first page shows the panel list's entries: its
    // rows are painted, not left in the window colour.
    const QImage picture = dialog.grab().toImage();
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(picture.save(folder + "/custom_home_page.png"));
    // visualItemRect answers in viewport coordinates but the picture starts at the dialog's
    // corner, so the rectangle is moved by the viewport's place in the dialog before pixels are
    // read.
    const QRect rows = dialog.vstPanels->visualItemRect(dialog.vstPanels->item(2))
                           .translated(dialog.vstPanels->viewport()->mapTo(&dialog, QPoint()));
    // Counts the different colours along the middle line of the third row. An empty row would give
    // hardly more than its background, while an icon and smoothed text give many.
    QSet<QRgb> colours;
    for (int x = rows.left(); x < rows.right(); ++x)
        colours.insert(picture.pixel(x, rows.center().y()));
    EXPECT_GT(colours.size(), 3) << "the third panel entry's row shows its picture and title";

    // OK without a change stores the list's letters and keeps the folder.
    ASSERT_TRUE(dialog.TeButton1Click());
    EXPECT_EQ(state.PanelBlocks, "bsd");
    EXPECT_EQ(state.Home_TaskFilterProps.FolderId, -5);
    EXPECT_EQ(state.Home_TaskFilterProps.ReviewDate, 9);
}

TEST_F(CustomHomePage, AUserWithoutTheMailRightIsNotOfferedMail)
{
    signIn("ann");
    // p and o are the flagged and the last-added mail panels, as another user of the database may
    // have left them. Opening the dialog keeps them in the panel list although the two data lists
    // offer no mail.
    module->DatabaseState.PanelBlocks = QStringLiteral("pbo");
    TCustomHomePageForm& dialog = showForm();
    EXPECT_EQ(listEntry(dialog.vstFlaggedData, "Mailer Messages"), nullptr);
    EXPECT_EQ(listEntry(dialog.vstLastAdded, "Mailer Messages"), nullptr);
    EXPECT_EQ(panelTitlesOf(dialog.vstPanels),
              (QStringList{"Flagged Mailer Messages", "Tasks Due", "Last Added Mailer Messages"}));
    // The first tick rebuilds the panel list from what this user is offered: both mail panels drop
    // out, Tasks Due stays, and the new panel joins at the end.
    listEntry(dialog.vstLastAdded, "Contacts")->setCheckState(Qt::Checked);
    EXPECT_EQ(panelTitlesOf(dialog.vstPanels), (QStringList{"Tasks Due", "Last Added Contacts"}));
}

// Changes controls of different kinds, presses OK, and then compares the reloaded state, the state
// file and a new dialog with what was chosen.
TEST_F(CustomHomePage, TheChoicesAreKeptWithTheDatabase)
{
    TCustomHomePageForm& dialog = showForm();
    dialog.TeCheckBox2->setChecked(false);
    listEntry(dialog.vstFlaggedData, "Tasks")->setCheckState(Qt::Checked);
    listEntry(dialog.vstLastAdded, "Contacts")->setCheckState(Qt::Checked);
    EXPECT_EQ(panelTitlesOf(dialog.vstPanels), (QStringList{"Tasks Due", "Flagged Tasks", "Last Added Contacts"}));
    // Last Added Contacts moves from row 2 to 1 to 0. The second click moves the same panel
    // because the current row travels with it; if it stayed at 2, that click would move Flagged
    // Tasks instead.
    dialog.vstPanels->setCurrentRow(2);
    dialog.velmButton1Click();
    dialog.velmButton1Click();
    EXPECT_EQ(panelTitlesOf(dialog.vstPanels), (QStringList{"Last Added Contacts", "Tasks Due", "Flagged Tasks"}));
    EXPECT_EQ(dialog.vstPanels->currentRow(), 0);
    dialog.speDataColumns->setValue(1);
    dialog.cbHideHomePanelsIfZeroItems->setChecked(true);
    dialog.TeCheckBox3->setChecked(false);
    dialog.TeSpinEdit1->setValue(3);
    // Index 15 is "Today Plus or Minus 7 days", which is checked by its text when the dialog is
    // opened again.
    dialog.cbStartDate->setCurrentIndex(15);
    dialog.cbStatusClosed->setChecked(true);
    dialog.cbAppStartDate->setCurrentIndex(9);
    dialog.cbStatusBusy->setChecked(false);
    dialog.cbBackgroundImageAlign->setCurrentIndex(3);
    dialog.TeRadioButton2->setChecked(true);
    dialog.cbEventDuration->setChecked(false);
    dialog.cbHomeUseTasksBackColor->setChecked(true);
    // The priority and the folder through their menus.
    for (QAction* item : dialog.cbPriority->menu()->actions())
        if (item->text() == "Urgent")
            item->trigger();
    // The folder chooser is answered with a cancel, so no window waits for input and the folder
    // has to keep its "Any".
    module->RunChooseFolderDialog = [](QDialog&) { return int(QDialog::Rejected); };
    for (QAction* item : dialog.cbFolderId->menu()->actions())
        if (item->objectName() == "SpTBXItem7")
            item->trigger();
    EXPECT_EQ(dialog.cbFolderId->text(), "Any");
    // The task type menu lists the types of the database.
    emit dialog.cbGenericType->menu()->aboutToShow();
    // The type menu is rebuilt on each opening, so its signal is sent by hand above and the
    // entries are read after that. The types lie between the fixed first entry and "Cancel".
    QStringList types;
    for (QAction* item : dialog.cbGenericType->menu()->actions())
        if (!item->isSeparator())
            types << item->text();
    EXPECT_EQ(types.first(), "Any Type");
    EXPECT_EQ(types.last(), "Cancel");
    // The quiet flag counts as flagged from now on, the urgent one no more.
    dialog.vstFlags->item(0)->setCheckState(Qt::Unchecked);
    dialog.vstFlags->item(1)->setCheckState(Qt::Checked);
    // Leaves the dialog on the third page, so that the last check can tell a remembered page from
    // the first one.
    dialog.TePageControl1->setCurrentIndex(2);
    ASSERT_TRUE(dialog.TeButton1Click());

    // Saved with the database's state, and read back after it was closed
    // and opened again.
    reopen();
    const TDatabaseStateOptions& state = module->DatabaseState;
    // The order after the moves in letters: c for Last Added Contacts, b for Tasks Due, n for
    // Flagged Tasks.
    EXPECT_EQ(state.PanelBlocks, "cbn");
    EXPECT_EQ(state.HomePanelsDataColumns, 1);
    EXPECT_TRUE(state.HideHomePanelsIfZeroItems);
    EXPECT_FALSE(state.ShowPhraseOnHomePage);
    EXPECT_EQ(state.NumOfLastItemsOnHomePage, 3);
    // The 3 set in the spin box comes back in this per-panel entry as well as in the common number
    // above it.
    EXPECT_EQ(state.HomePanelItemCounts[10], 3);
    EXPECT_EQ(state.Home_TaskFilterProps.StartDate, 15);
    EXPECT_TRUE(state.Home_TaskFilterProps.StatusClosed);
    EXPECT_EQ(state.Home_TaskFilterProps.Priority, 4);
    EXPECT_EQ(state.Home_AppointmentFilterProps.StartDate, 9);
    EXPECT_FALSE(state.Home_AppointmentFilterProps.StatusBusy);
    EXPECT_EQ(state.CustomHomePageImage2Align, 3);
    EXPECT_EQ(state.CustomHomePageImageAlign, 1);
    EXPECT_FALSE(state.ShowAppointmentsDurationOnHomePage);
    EXPECT_TRUE(state.HomeUseTasksBackColor);
    // Read by a foreign parser, so an error that the program's own reader and writer share would
    // still show.
    EXPECT_EQ(stateKey("PanelBlocks"), "cbn");
    // A field of the nested filter has a key of its own with a dotted name. If it were not
    // written, the answer would be "<missing>" and not "0".
    EXPECT_EQ(stateKey("Home_TaskFilterProps.IncludeSubfolders"), "0");
    EXPECT_EQ(stateKey("HomePanelsDataColumns"), "1");

    TCustomHomePageForm& again = showForm();
    EXPECT_EQ(panelTitlesOf(again.vstPanels), (QStringList{"Last Added Contacts", "Tasks Due", "Flagged Tasks"}));
    EXPECT_EQ(again.vstFlags->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(again.vstFlags->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(again.cbPriority->text(), "Urgent");
    EXPECT_EQ(again.cbStartDate->currentText(), "Today Plus or Minus 7 days");
    // The dialog opens on the page it was closed on.
    EXPECT_EQ(again.TePageControl1->currentIndex(), 2);
}

TEST_F(CustomHomePage, CancelStoresNothing)
{
    // A full copy, not a reference: the comparison after Cancel covers the whole state and not
    // just the fields touched here.
    const TDatabaseStateOptions before = module->DatabaseState;
    TCustomHomePageForm& dialog = showForm();
    dialog.TeCheckBox9->setChecked(false);
    dialog.speDataColumns->setValue(7);
    dialog.vstFlags->item(1)->setCheckState(Qt::Checked);
    dialog.TeButton2->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(module->DatabaseState == before);
    // Flag marks live in the FlagMarkers table and not in the compared state, so they are checked
    // through a new dialog. It has replaced the old one, which is why form is used here and no
    // longer dialog.
    showForm();
    EXPECT_EQ(form->vstFlags->item(1)->checkState(), Qt::Unchecked);
}

TEST_F(CustomHomePage, MissingAndDamagedPicturesAreSaidAndNothingIsLost)
{
    const QString damaged = dir.path() + "/damaged.png";
    {
        // The inner block closes the file, and so writes it out, before the dialog reads it.
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A genuine PNG signature with no picture behind it. The file exists and looks like a PNG
        // by its first bytes, so the refusal must come from decoding it and must say damaged, not
        // missing.
        file.write("\x89PNG\r\n\x1a\n this is not the rest of a picture");
    }
    const QString good = dir.path() + "/good.png";
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(good));

    QStringList said;
    TScopedDynaMessPresenter messages([&said](TteDynaMess& Dialog) {
        said << Dialog.MessageLabel->text();
        return 1;
    });
    const TDatabaseStateOptions before = module->DatabaseState;
    TCustomHomePageForm& dialog = showForm();
    // Starts on another page, so that index 0 after the refusal proves that OK turned to the page
    // with the pictures. The 4 columns set next must survive the refusals.
    dialog.TePageControl1->setCurrentIndex(3);
    dialog.speDataColumns->setValue(4);
    dialog.cbShowHomePageImage->setChecked(true);
    dialog.TeSEdit1->setText(dir.path() + "/gone.png");
    EXPECT_FALSE(dialog.TeButton1Click());
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains("The side logo image \"" + dir.path() + "/gone.png\" cannot be found")) << said[0].toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.TePageControl1->currentIndex(), 0);
    EXPECT_TRUE(module->DatabaseState == before);
    EXPECT_EQ(dialog.speDataColumns->value(), 4);

    // With the side logo now in order, the check gets as far as the background picture, and the
    // second message has to name that one.
    dialog.TeSEdit1->setText(good);
    dialog.cbShowBackgroundImage->setChecked(true);
    dialog.edBackgroundImage->setText(damaged);
    EXPECT_FALSE(dialog.TeButton1Click());
    ASSERT_EQ(said.size(), 2);
    EXPECT_TRUE(said[1].contains("data background image") && said[1].contains("is damaged")) << said[1].toStdString();
    EXPECT_TRUE(module->DatabaseState == before);

    // "Open..." with a damaged file says so and keeps the name before.
    std::deque<QString> answers{damaged, good};
    // Plays the file dialog: each opening takes the next name, first the damaged file, then the
    // good one. The function refers to the local queue, so the earlier presenter has to be put
    // back before the test ends.
    const TFileDialogPresenter previous = SetFileDialogPresenter([&answers](TFileDialog& Dialog) {
        Dialog.FileName = answers.front();
        answers.pop_front();
        return true;
    });
    // Cleared first, so that "keeps the name before" means an empty field after the damaged file
    // was picked.
    dialog.edBackgroundImage->setText(QString());
    dialog.velmButton3Click();
    EXPECT_EQ(said.size(), 3);
    EXPECT_EQ(dialog.edBackgroundImage->text(), "");
    dialog.velmButton3Click();
    EXPECT_EQ(dialog.edBackgroundImage->text(), good);
    SetFileDialogPresenter(previous);

    // A picture box that is cleared needs no picture.
    dialog.cbShowHomePageImage->setChecked(false);
    // The same missing file that stopped OK before. With its box cleared it is not checked, so no
    // fourth message appears and the 4 columns entered at the start are stored at last.
    dialog.TeSEdit1->setText(dir.path() + "/gone.png");
    ASSERT_TRUE(dialog.TeButton1Click());
    EXPECT_EQ(said.size(), 3);
    EXPECT_EQ(module->DatabaseState.CustomHomePageImage2, good);
    EXPECT_TRUE(module->DatabaseState.ShowHomePageImage2);
    EXPECT_EQ(module->DatabaseState.HomePanelsDataColumns, 4);
}

TEST_F(CustomHomePage, EditFlagMarkersAndHelp)
{
    // A stand-in for the flag markers editor: it renames the quiet flag and
    // closes with OK, as the editor does after saving.
    std::optional<ModalAnswer> editorAnswer;
    RegisterToolWindow(QStringLiteral("TFlagMarkersForm"), [this, &editorAnswer] {
        auto* editor = new QDialog;
        // Kept in a variable outside the function, since the answer is needed after the function
        // has returned the editor and the dialog runs it.
        editorAnswer = AnswerModalWindow(editor, [this, editor] {
            TVelmDBQuery query(module->Zentv.get());
            query.GetSQL()->SetText("UPDATE FlagMarkers SET Name = 'Calm' WHERE id = " + std::to_string(rows.QuietFlag));
            query.ExecSQL();
            editor->done(mrYesSlot);
        });
        return editor;
    });
    TCustomHomePageForm& dialog = showForm();
    // A tick that is not stored. It lets the test tell a refill from the table from a mere change
    // of the names.
    dialog.vstFlags->item(1)->setCheckState(Qt::Checked);
    dialog.TeButton4Click();
    // Takes the registration back with an empty function, because the one registered above refers
    // to local variables of this test.
    RegisterToolWindow(QStringLiteral("TFlagMarkersForm"), {});
    EXPECT_EQ(panelTitlesOf(dialog.vstFlags), (QStringList{"Urgent", "Calm"}));
    // Refilled from the table: the tick not yet stored is gone with it.
    EXPECT_EQ(dialog.vstFlags->item(1)->checkState(), Qt::Unchecked);

    QStringList topics;
    module->HelpOutlet = [&topics](const QString& Topic) { topics << Topic; };
    dialog.ButtonHelp->click();
    EXPECT_EQ(topics, QStringList{"Changing The Home Page"});
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(CustomHomePage, AFlagMarkerDeletedMeanwhileIsSkipped)
{
    QStringList said;
    TScopedDynaMessPresenter messages([&said](TteDynaMess& Dialog) {
        said << Dialog.MessageLabel->text();
        return 1;
    });
    TCustomHomePageForm& dialog = showForm();
    // Both ticks are changed, so OK has a new mark for the deleted flag as well as for the one
    // that remains.
    dialog.vstFlags->item(0)->setCheckState(Qt::Unchecked);
    dialog.vstFlags->item(1)->setCheckState(Qt::Checked);
    // Deletes the row behind the dialog's back, after its list was filled and before OK.
    TVelmDBQuery query(module->Zentv.get());
    query.GetSQL()->SetText("DELETE FROM FlagMarkers WHERE id = " + std::to_string(rows.UrgentFlag));
    query.ExecSQL();
    ASSERT_TRUE(dialog.TeButton1Click());
    EXPECT_TRUE(said.isEmpty()) << said.join('\n').toStdString();
    TVelmDBQuery left(module->Zentv.get());
    left.GetSQL()->SetText("SELECT id, ShowOnHomePage FROM FlagMarkers");
    left.Open();
    ASSERT_FALSE(left.GetEof());
    EXPECT_EQ(left.GetAsInteger("id"), rows.QuietFlag);
    EXPECT_EQ(left.GetAsInteger("ShowOnHomePage"), 1);
    // One row and no more: OK marked the quiet flag and did not bring the deleted one back.
    left.Next();
    EXPECT_TRUE(left.GetEof());
}

TEST_F(CustomHomePage, TheHomeWindowsPictureCommandsRefuseABadFile)
{
    const QString damaged = dir.path() + "/damaged.jpg";
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The first bytes of a JPEG, then text. The space after \xFF also ends the escape; a "b"
        // directly behind it would be read as another hexadecimal digit.
        file.write("\xFF\xD8\xFF but nothing a picture needs");
    }
    const QString good = dir.path() + "/good.png";
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkMagenta);
    ASSERT_TRUE(picture.save(good));
    // A good picture that is stored but not shown. A refused file must change neither the name nor
    // the switch, and later the switch must turn on when a good file is chosen.
    module->DatabaseState.CustomHomePageImage = good;
    module->DatabaseState.ShowHomePageImage = false;
    THomeForm& home = showHome();
    QStringList said;
    TScopedDynaMessPresenter messages([&said](TteDynaMess& Dialog) {
        said << Dialog.MessageLabel->text();
        return 1;
    });
    QString answer = damaged;
    // Refers to the variable and not to its value, so changing answer further down changes what
    // the next opening returns.
    const TFileDialogPresenter previous = SetFileDialogPresenter([&answer](TFileDialog& Dialog) {
        Dialog.FileName = answer;
        return true;
    });
    // The first command asks for the side logo, the second for the background; the two messages
    // are told apart by that wording.
    home.findChild<QAction*>("TBXItem406")->trigger();
    home.findChild<QAction*>("actReplaceBackgroundImage")->trigger();
    ASSERT_EQ(said.size(), 2);
    EXPECT_TRUE(said[0].contains("side logo image") && said[0].contains("is damaged")) << said[0].toStdString();
    EXPECT_TRUE(said[1].contains("data background image")) << said[1].toStdString();
    EXPECT_EQ(module->DatabaseState.CustomHomePageImage, good);
    EXPECT_FALSE(module->DatabaseState.ShowHomePageImage);
    EXPECT_TRUE(module->DatabaseState.CustomHomePageImage2.isEmpty());
    answer = good;
    home.findChild<QAction*>("TBXItem406")->trigger();
    EXPECT_TRUE(module->DatabaseState.ShowHomePageImage);
    EXPECT_FALSE(home.rveHome()->document().items.isEmpty());
    home.findChild<QAction*>("actReplaceBackgroundImage")->trigger();
    SetFileDialogPresenter(previous);
    EXPECT_EQ(said.size(), 2);
    EXPECT_EQ(module->DatabaseState.CustomHomePageImage2, good);
    // Chosen while no background was shown, it is shown from now on.
    EXPECT_TRUE(module->DatabaseState.ShowHomePageImage2);
    ASSERT_NE(home.DashboardGrid(), nullptr);
    EXPECT_TRUE(home.DashboardGrid()->ShowBackPicture);
    // The size of the saved test picture, so the grid holds the chosen file and not some other
    // background.
    EXPECT_EQ(home.DashboardGrid()->BackPicture.size(), QSize(40, 30));
}

TEST_F(CustomHomePage, KeyboardUse)
{
    // In letters: a is Appointments Due, b Tasks Due, c Last Added Contacts. Down selects b; Alt+D
    // gives "acb", and Alt+U twice gives "abc" and then "bac", which is what OK stores.
    module->DatabaseState.PanelBlocks = QStringLiteral("abc");
    TCustomHomePageForm& dialog = showForm();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.TePageControl1->setCurrentIndex(0);
    dialog.vstPanels->setFocus();
    QTest::keyClick(dialog.vstPanels, Qt::Key_Down);
    EXPECT_EQ(dialog.vstPanels->currentRow(), 1);
    // A button's letter clicks it as a pressed button does, a moment later.
    const auto panelsBecome = [&dialog](const QStringList& Titles) {
        // A miss shows in the comparison.
        static_cast<void>(QTest::qWaitFor([&] { return panelTitlesOf(dialog.vstPanels) == Titles; }));
        EXPECT_EQ(panelTitlesOf(dialog.vstPanels), Titles);
    };
    QTest::keyClick(dialog.vstPanels, Qt::Key_D, Qt::AltModifier);  // "Move &Down"
    panelsBecome({"Appointments Due", "Last Added Contacts", "Tasks Due"});
    QTest::keyClick(dialog.vstPanels, Qt::Key_U, Qt::AltModifier);  // "Move &Up"
    panelsBecome({"Appointments Due", "Tasks Due", "Last Added Contacts"});
    QTest::keyClick(dialog.vstPanels, Qt::Key_U, Qt::AltModifier);
    panelsBecome({"Tasks Due", "Appointments Due", "Last Added Contacts"});
    // A page by its letter, a box by the space bar.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::AltModifier);
    // Alt+T opens the third page. The key before it goes to the focused widget, because using the
    // buttons may have taken the focus from the list.
    EXPECT_EQ(dialog.TePageControl1->currentIndex(), 2);
    dialog.cbShowHomeTasksFilterDesc->setFocus();
    QTest::keyClick(dialog.cbShowHomeTasksFilterDesc, Qt::Key_Space);
    EXPECT_FALSE(dialog.cbShowHomeTasksFilterDesc->isChecked());
    // Enter is OK.
    QTest::keyClick(dialog.cbShowHomeTasksFilterDesc, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(module->DatabaseState.PanelBlocks, "bac");
    EXPECT_FALSE(module->DatabaseState.ShowHomeTasksFilterDesc);

    // Escape is Cancel.
    TCustomHomePageForm& second = showForm();
    second.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&second));
    // The box is really switched before Escape, so the phrase setting staying true at the end
    // shows that the change was dropped.
    second.TeCheckBox3->setFocus();
    QTest::keyClick(second.TeCheckBox3, Qt::Key_Space);
    QTest::keyClick(second.TeCheckBox3, Qt::Key_Escape);
    EXPECT_EQ(second.result(), QDialog::Rejected);
    EXPECT_TRUE(module->DatabaseState.ShowPhraseOnHomePage);
}

// The pictures chosen in the dialog show at once: the side picture in the
// left panel, the background behind the cards in its layout; clearing the
// side picture's box leaves the panel without it.
TEST_F(CustomHomePage, ThePicturesFollowAtOnce)
{
    // Without the phrase the side panel's document holds the picture alone. That makes the count
    // of one item, and the empty document after the box is cleared, exact checks.
    module->DatabaseState.ShowPhraseOnHomePage = false;
    THomeForm& home = showHome();
    const QString side = dir.path() + "/side.png";
    const QString back = dir.path() + "/back.png";
    // Two different sizes, 33 x 21 for the side and 64 x 48 for the back, so a mix-up of the two
    // pictures would show. scaled() ignores the proportions by default and gives exactly 64 x 48.
    QImage picture(33, 21, QImage::Format_RGB32);
    picture.fill(Qt::darkYellow);
    ASSERT_TRUE(picture.save(side));
    ASSERT_TRUE(picture.scaled(64, 48).save(back));

    TCustomHomePageForm& dialog = showForm();
    dialog.cbShowHomePageImage->setChecked(true);
    dialog.TeSEdit1->setText(side);
    dialog.cbShowBackgroundImage->setChecked(true);
    dialog.edBackgroundImage->setText(back);
    dialog.cbBackgroundImageAlign->setCurrentText("Stretched");
    ASSERT_TRUE(dialog.TeButton1Click());
    QApplication::processEvents();
    const RichDocument& document = home.rveHome()->document();
    ASSERT_EQ(document.items.count(), 1);
    // The picture lies inside the first cell of a table. It is decoded from the bytes in the
    // document, so its size is that of the file and not the size at which it is displayed.
    const QImage shown = QImage::fromData(document.items[0].table->cell(0, 0).items[0].picture.data);
    EXPECT_EQ(shown.size(), QSize(33, 21));
    ASSERT_NE(home.DashboardGrid(), nullptr);
    EXPECT_TRUE(home.DashboardGrid()->ShowBackPicture);
    EXPECT_EQ(home.DashboardGrid()->BackPicture.size(), QSize(64, 48));
    EXPECT_EQ(home.DashboardGrid()->BackPictureMode, 3);

    TCustomHomePageForm& second = showForm();
    EXPECT_EQ(second.TeSEdit1->text(), side);
    EXPECT_EQ(second.cbBackgroundImageAlign->currentText(), "Stretched");
    second.cbShowHomePageImage->setChecked(false);
    second.cbShowBackgroundImage->setChecked(false);
    ASSERT_TRUE(second.TeButton1Click());
    QApplication::processEvents();
    EXPECT_TRUE(home.rveHome()->document().items.isEmpty());
    EXPECT_FALSE(home.DashboardGrid()->ShowBackPicture);
    // The file names stay for the next time the boxes are ticked.
    EXPECT_EQ(module->DatabaseState.CustomHomePageImage, side);
    EXPECT_EQ(module->DatabaseState.CustomHomePageImage2, back);
}

// The home page follows OK at once: its cards are the chosen panels in the
// chosen order, the empty ones hidden, in one column, and the header is gone
// from the picture.
TEST_F(CustomHomePage, TheHomePageFollowsTheChoices)
{
    module->DatabaseState.PanelBlocks = QStringLiteral("ab");
    THomeForm& home = showHome();
    EXPECT_EQ(homeCardTitles(home), (QStringList{"Appointments Due", "Tasks Due"})) << homeCardTitles(home).join('|').toStdString();
    // Taken while the header still shows; the pixel comparison further down needs this picture and
    // the header's place in window coordinates.
    const QImage before = home.grab().toImage();
    const QRect header = home.pbHomeHead()->geometry().translated(home.pbHomeHead()->parentWidget()->mapTo(&home, QPoint()));
    ASSERT_FALSE(header.isEmpty());

    TCustomHomePageForm& dialog = showForm();
    EXPECT_TRUE(dialog.cbTopHeader->isChecked());
    EXPECT_TRUE(dialog.cbShowQuoteImagePanel->isChecked());
    dialog.TeCheckBox2->setChecked(false);
    listEntry(dialog.vstFlaggedData, "Tasks")->setCheckState(Qt::Checked);
    listEntry(dialog.vstFlaggedData, "Planners")->setCheckState(Qt::Checked);
    listEntry(dialog.vstLastAdded, "Contacts")->setCheckState(Qt::Checked);
    // Row 3 is Last Added Contacts; three moves up bring it to row 0. Flagged Planners stands
    // before Flagged Tasks although it was ticked later, so the order of ticking does not decide
    // where a new panel goes.
    dialog.vstPanels->setCurrentRow(3);
    dialog.velmButton1Click();
    dialog.velmButton1Click();
    dialog.velmButton1Click();
    EXPECT_EQ(panelTitlesOf(dialog.vstPanels),
              (QStringList{"Last Added Contacts", "Tasks Due", "Flagged Planners", "Flagged Tasks"}));
    dialog.speDataColumns->setValue(1);
    dialog.cbHideHomePanelsIfZeroItems->setChecked(true);
    dialog.cbTopHeader->setChecked(false);
    ASSERT_TRUE(dialog.TeButton1Click());
    QApplication::processEvents();

    // Flagged Planners keeps its place in the order but is marked hidden, as it has no items and
    // empty panels are now hidden.
    EXPECT_EQ(homeCardTitles(home), (QStringList{"Last Added Contacts", "Tasks Due", "Flagged Planners hidden",
                                             "Flagged Tasks"}))
        << home.DashboardListing().join('\n').toStdString();
    EXPECT_TRUE(home.pbHomeHead()->isHidden());
    EXPECT_EQ(home.DashboardGrid()->ColumnCount, 1);
    const QImage after = home.grab().toImage();
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(after.save(folder + "/home_customized.png"));
    // Where the header was painted the picture now shows the page below it.
    int changed = 0;
    // Compares one pixel in four each way, enough to see the header go without reading the whole
    // area.
    for (int y = header.top(); y < header.bottom(); y += 4)
        for (int x = header.left(); x < header.right(); x += 4)
            changed += before.pixel(x, y) != after.pixel(x, y);
    // About the number of pixels compared; the division rounds down, so it can be a little below
    // the real count. More than half must differ, which leaves room for places where the page
    // below has the header's colour.
    const int samples = (header.height() / 4) * (header.width() / 4);
    EXPECT_GT(changed, samples / 2) << changed << " of " << samples;
    // One column: the visible cards lie one below the other, as wide as the grid allows.
    const auto& cells = home.DashboardGrid()->Cells;
    ASSERT_GE(cells.size(), 3u);
    // Same left edge and a greater top: the second card is below the first and not beside it.
    EXPECT_EQ(cells[0]->Left, cells[1]->Left);
    EXPECT_LT(cells[0]->Top, cells[1]->Top);

    // The left panel collapsed, and the dialog shows the page as it is.
    TCustomHomePageForm& second = showForm();
    EXPECT_FALSE(second.cbTopHeader->isChecked());
    second.cbShowQuoteImagePanel->setChecked(false);
    ASSERT_TRUE(second.TeButton1Click());
    QApplication::processEvents();
    EXPECT_TRUE(home.SidePanelShrunken());
    EXPECT_LE(home.rveHome()->width(), 1);
    // A third dialog reads the box from the home window as it now stands, so the collapsed panel
    // must show as an unticked box.
    EXPECT_FALSE(showForm().cbShowQuoteImagePanel->isChecked());
}

}  // namespace
