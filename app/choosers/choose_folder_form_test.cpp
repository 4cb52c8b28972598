// The "Choose an item" dialog over a database with one row of every kind:
// the links it builds, the folders and records each user sees, address
// mode, the remembered nodes, the preview and the quick find.
#include "app/choosers/chooser_fixture.h"

#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "app/choosers/chooser_links.h"
#include "app/choosers/item_chooser.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

using TChooser = TChooserFixture;

// Runs the chooser dialog from code over the fixture's rows and compares its public fields, tree,
// list and links with the values expected. Where the user matters, it is set before the
// TChooseFolderForm is built; then ChooseSection or LockToSection opens a section, Select picks a
// tree node and setSelected a list row, and SelectedType, SelectedId and the OK button follow from
// that. Forms made one after another in a test share the settings file, so what one writes on
// closing the next one reads. Only the splitter and screenshot tests show the window.
TEST_F(TChooser, TheLinkOfEveryKindFromItsRow)
{
    const std::map<int, QString> expected = {
        {302, QString("task://%1/%2").arg(taskFolder).arg(kinds[302].first)},
        {602, QString("contact://%1/%2").arg(friends).arg(ann)},
        {102, QString("journal://12/19/2026@%1").arg(kinds[102].first)},
        {202, QString("plennick://id.%1").arg(kinds[202].first)},
        {403, QString("mindscapeblock://%1/%2").arg(kinds[403].second).arg(kinds[403].first)},
        {503, QString("planner://%1/%2").arg(kinds[503].second).arg(kinds[503].first)},
        {802, QString("calendar://12/21/2026@%1^ann").arg(kinds[802].first)},
        {1102, QString("urlbookmark://31/%1").arg(kinds[1102].first)},
        {1400, QString("emailer://32/%1").arg(kinds[1400].first)},
        {1502, QString("resource://33/%1").arg(kinds[1502].first)},
        {1750, QString("financetrans://34/%1").arg(kinds[1750].first)},
    };
    // kinds[kind] would quietly insert a (0, 0) pair for a missing key, so a kind added to the
    // expected links also needs its row in FillRows.
    for (const auto& [kind, link] : expected)
        EXPECT_EQ(ItemLinkOf(*module, kind, kinds[kind].first), link) << kind;
    // A row that is gone leads nowhere: no link (not "contact://~Folder~/…").
    EXPECT_EQ(ItemLinkOf(*module, 602, 999999), "");
    // The Friends folder does exist; the link is empty because 601, a folder kind, has none.
    EXPECT_EQ(ItemLinkOf(*module, 601, friends), "");
    TChooseFolderForm form(*module);
    // GetSelectedLink works from the type and id alone, so both can be set by hand with no section
    // open.
    form.SelectedType = 602;
    form.SelectedId = joann;
    QString link;
    form.GetSelectedLink(link);
    EXPECT_EQ(link, QString("contact://%1/%2").arg(friends).arg(joann));
}

TEST_F(TChooser, StartsEmptyWithTheUsersSectionButtons)
{
    // The rights must be in place before the form is built, because its Allow flags are expected
    // to be set straight after construction.
    SignIn({2, 3, 23});
    TChooseFolderForm form(*module);
    EXPECT_EQ(form.windowTitle(), "Choose an item");
    EXPECT_EQ(form.minimumSize(), QSize(500, 518));
    EXPECT_EQ(form.SectionCode, 0);
    EXPECT_EQ(form.SelectedId, -1);
    EXPECT_EQ(form.SelectedType, -1);
    EXPECT_EQ(form.SelectedImageIndex, -1);
    EXPECT_TRUE(form.AllowContacts);
    EXPECT_TRUE(form.AllowTasks);
    EXPECT_FALSE(form.AllowJournals);
    EXPECT_FALSE(form.btnOK->isEnabled());
    EXPECT_EQ(form.lbHeading->text(), "Item Linking");
    // The index is the button's position, not the section code: 1 belongs to section 600 and 2 to
    // section 100.
    EXPECT_FALSE(form.SectionButtons[2]->isEnabled());  // journals
    EXPECT_TRUE(form.SectionButtons[1]->isEnabled());   // contacts
    // A refused section's button does nothing.
    form.ChooseSection(100);
    EXPECT_EQ(form.SectionCode, 0);
    form.SectionButtons[1]->click();
    EXPECT_EQ(form.SectionCode, 600);
    EXPECT_TRUE(form.SectionButtons[1]->isChecked());
    EXPECT_TRUE(form.lbHeader->text().startsWith("Choose a Contact to link to."));
}

TEST_F(TChooser, WhatEachUserSeesOfTheContacts)
{
    struct Case {
        const char* Name;
        bool Administrator;
        std::vector<int> Rights;
        // Only whether this list is empty counts. Its numbers are not used: a filled list stands
        // for the Friends folder.
        QList<int> Folders;
        bool AllowEmpty;
        QStringList Tree;
        int TopRows;  // rows listed at the top folder
        bool OkAtTop;
    };
    const QStringList everything = {"Contacts", "  Friends", "    Close Friends", "  Work"};
    // An allowed folder brings its subfolders along: with Friends alone in FolderList, Close
    // Friends shows too and Work stays out. The view-all case shows that tree and list follow
    // different rules: the tree has just the top folder, yet the list there holds all 4 contacts
    // of Friends and Work.
    const std::vector<Case> cases = {
        {"without view-all", false, {2}, {}, false, {"Contacts"}, 0, false},
        {"without view-all, empty choice allowed", false, {2}, {}, true, {"Contacts"}, 0, true},
        {"one allowed folder", false, {2}, {0, 0}, false, {"Contacts", "  Friends", "    Close Friends"}, 0, false},
        {"view-all", false, {2, 92}, {}, false, {"Contacts"}, 4, false},
        {"administrator", true, {2, 92}, {}, false, everything, 4, false},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.Name);
        SignIn(c.Rights);
        module->CurrentUser.IsAdministrator = c.Administrator;
        // Both lists end in -1; for a plain user the list of -1 alone opens no folder below the
        // top one.
        module->CurrentUser.FolderList = c.Folders.isEmpty() ? QList<int>{-1} : QList<int>{friends, -1};
        TChooseFolderForm form(*module);
        form.AllowEmptySelection = c.AllowEmpty;
        form.LockToSection(600);
        EXPECT_TRUE(form.SectionBar->isHidden());
        EXPECT_EQ(TreeNames(*form.vst), c.Tree);
        Select(form, "Contacts");
        EXPECT_EQ(form.vstListView->topLevelItemCount(), c.TopRows);
        // The top folder is not a choice in itself, so SelectedId stays -1 and OK is enabled only
        // where an empty choice is allowed.
        EXPECT_EQ(form.btnOK->isEnabled(), c.OkAtTop);
        EXPECT_EQ(form.SelectedId, -1);
    }
}

TEST_F(TChooser, AFolderListsItsRecordsAndARowIsChosen)
{
    TChooseFolderForm form(*module);
    form.ChooseSection(600);
    Select(form, "Friends");
    // isHidden asks for the widget's own hidden state and so works on a form that was never shown,
    // where isVisible would be false for every control.
    EXPECT_FALSE(form.vstListView->isHidden());
    // Outside address mode a contact without an address is listed as well. Walter is missing
    // because he is in Work.
    EXPECT_EQ(ListRows(*form.vstListView), (QStringList{"Ann|", "Joann|", "Nomail|"}));
    EXPECT_FALSE(form.btnOK->isEnabled());
    form.vstListView->topLevelItem(1)->setSelected(true);
    EXPECT_EQ(form.SelectedId, joann);
    EXPECT_EQ(form.SelectedType, 602);
    EXPECT_EQ(form.SelectedName, "Joann");
    EXPECT_TRUE(form.btnOK->isEnabled());
    // A header click reverses the order.
    form.vstListView->sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(ListRows(*form.vstListView).first(), "Nomail|");
}

TEST_F(TChooser, ADetailsLineBreakShowsTheFirstLineAndTheWholeTextInThePreview)
{
    TChooseFolderForm form(*module);
    form.ChooseSection(300);
    Select(form, "Chores");
    // This must stop the test on failure, since the next step uses row 0 without a null check.
    ASSERT_EQ(ListRows(*form.vstListView), (QStringList{"Sweep|first line"}));
    form.vstListView->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(form.MemoPreview->toPlainText(), "first line\nsecond line");
}

TEST_F(TChooser, AddressModeChecksWholeAddressesAndKeepsUnlistedRecipients)
{
    struct Case {
        const char* Recipients;
        QStringList Rows;
        const char* AfterOk;
    };
    // Address mode gives each row a check box, hence the third part, and leaves out Nomail, who
    // has no address. In the second case bob is not a listed contact, so he is kept and moves
    // ahead of the checked rows: bob, ann, joann.
    const Case cases[] = {
        // "ann@" is inside "joann@" but is not a recipient of its own.
        {"joann@example.org", {"Ann|ann@example.org|-", "Joann|joann@example.org|x"}, "joann@example.org"},
        {"ann@example.org, joann@example.org, bob@elsewhere.org",
         {"Ann|ann@example.org|x", "Joann|joann@example.org|x"},
         "bob@elsewhere.org, ann@example.org, joann@example.org"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Recipients);
        TChooseFolderForm form(*module);
        form.AllowContacts = true;
        form.AddressMode = true;
        form.AllowEmptySelection = true;
        // The recipients must be set before the folder is listed, because the check marks of its
        // rows are worked out from them.
        form.Addresses = c.Recipients;
        form.LockToSection(600);
        Select(form, "Friends");
        EXPECT_EQ(ListRows(*form.vstListView), c.Rows);
        EXPECT_TRUE(form.btnOK->isEnabled());
        // Addresses is both input and output here: the text set above is replaced by the collected
        // one.
        form.CollectCheckedAddresses();
        EXPECT_EQ(form.Addresses, c.AfterOk);
    }
}

TEST_F(TChooser, TheNodeChosenLastIsSelectedInALaterRunUnlessItWasDeleted)
{
    {
        TChooseFolderForm form(*module);
        form.ChooseSection(600);
        Select(form, "Close Friends");
        // accept ends in done, which writes the settings; the block then destroys the form before
        // the file is read.
        form.accept();
    }
    const std::string ini = MainSettingsFile().toStdString();
    // The file is read with Python's own parser, so the check doesn't depend on the program's
    // settings reader. strict=False lets repeated sections or keys pass.
    const std::string read = RunPython(
        "import configparser, sys\n"
        "c = configparser.ConfigParser(strict=False)\n"
        "c.read(r'" + ini + "')\n"
        "print(c['ChooseFolderForm']['LSTI7'], c['ChooseFolderForm']['LSTI1'])\n");
    // LSTI7 is the slot the contacts section wrote. LSTI1 belongs to a section where nothing was
    // chosen, so it holds -1.
    EXPECT_EQ(read, std::to_string(closeFriends) + " -1\n");
    {
        TChooseFolderForm form(*module);
        form.ChooseSection(600);
        ASSERT_NE(form.vst->FocusedNode(), nullptr);
        EXPECT_EQ(form.vst->FocusedNode()->Data()->Name, "Close Friends");
        // The remembered folder is selected for real, so the list was filled for it; Close Friends
        // simply has no contacts.
        EXPECT_EQ(form.vstListView->topLevelItemCount(), 0);
    }
    ASSERT_TRUE(module->Folders->LocateAndDelete("id", TVariant::FromInteger(closeFriends)));
    TChooseFolderForm form(*module);
    form.ChooseSection(600);
    // A remembered id whose row is gone selects nothing at all, rather than falling back to the
    // parent or the top folder.
    EXPECT_EQ(form.vst->FocusedNode(), nullptr);
    EXPECT_EQ(form.SelectedType, -1);
    EXPECT_FALSE(form.btnOK->isEnabled());
}

TEST_F(TChooser, TheSplittersAndColumnsComeBackInALaterRun)
{
    const std::string ini = MainSettingsFile().toStdString();
    // Reads the file afresh on each call and prints the seven values in a fixed order, with "-"
    // for a key that is missing.
    auto stored = [&] {
        return RunPython(
            "import configparser\n"
            "c = configparser.ConfigParser(strict=False)\n"
            "c.read(r'" + ini + "')\n"
            "s = c['ChooseFolderForm']\n"
            "print(*(s.get(k, '-') for k in ('S1.shrunken', 'vst.width', 'S2.shrunken', 'PLV.height',"
            " 'lv.cp.0', 'lv.cp.1', 'lv.cp.2')))\n");
    };
    {
        TChooseFolderForm form(*module);
        form.resize(700, 560);
        form.show();
        form.ChooseSection(600);
        Select(form, "Close Friends");  // the list shows with a folder
        // The two sizes passed to setSizes must add up to the space there is; otherwise QSplitter
        // shares out the difference and the tree would not be exactly 301 wide.
        const int total = form.S1->sizes()[0] + form.S1->sizes()[1];
        form.S1->setSizes({301, total - 301});
        const int listTotal = form.S2->sizes()[0] + form.S2->sizes()[1];
        form.S2->setSizes({211, listTotal - 211});
        form.vstListView->header()->moveSection(2, 0);  // Date first
        form.accept();
    }
    // The last three numbers are the screen positions of columns 0, 1 and 2. Moving column 2 to
    // the front pushes 0 to position 1 and 1 to position 2, which gives "1 2 0".
    EXPECT_EQ(stored(), "0 301 0 211 1 2 0\n");
    {
        TChooseFolderForm form(*module);
        form.resize(700, 560);
        form.show();
        EXPECT_EQ(form.S1->sizes()[0], 301);
        // The tree's width is back as soon as the form is shown, but the list's height can be
        // checked only now: opening the section selects the remembered Close Friends, and that
        // brings the list into view.
        form.ChooseSection(600);
        ASSERT_FALSE(form.vstListView->isHidden());
        EXPECT_EQ(form.S2->sizes()[0], 211);
        EXPECT_EQ(form.vstListView->header()->logicalIndex(0), 2);
        EXPECT_EQ(form.vstListView->header()->logicalIndex(1), 0);
        // A collapsed tree writes only its state: the width stays for the
        // restore.
        form.S1->setSizes({0, form.S1->sizes()[0] + form.S1->sizes()[1]});
        form.accept();

    }
    // Only the first value differs from the earlier line: the tree is marked as collapsed while
    // its width of 301 is kept.
    EXPECT_EQ(stored(), "1 301 0 211 1 2 0\n");
    {
        TChooseFolderForm form(*module);
        form.resize(700, 560);
        form.show();
        EXPECT_EQ(form.S1->sizes()[0], 0);
        // reject writes the settings too, so this run also proves that a tree restored as
        // collapsed doesn't overwrite the stored 301 with 0.
        form.reject();
    }
    // A dialog closed before it was shown leaves the stored sizes alone.
    {
        TChooseFolderForm form(*module);
        form.reject();
    }
    EXPECT_EQ(stored(), "1 301 0 211 1 2 0\n");
}

TEST_F(TChooser, ANoteIsChosenFromTheTreeWithItsPreview)
{
    TChooseFolderForm form(*module);
    form.ChooseSection(200);
    // A note is a node of the tree itself, so selecting it is already the full choice and the list
    // stays hidden.
    Select(form, "A note");
    EXPECT_EQ(form.SelectedType, 202);
    EXPECT_EQ(form.SelectedId, kinds[202].first);
    EXPECT_TRUE(form.btnOK->isEnabled());
    EXPECT_TRUE(form.vstListView->isHidden());
    QString link;
    form.GetSelectedLink(link);
    EXPECT_EQ(link, QString("plennick://id.%1").arg(kinds[202].first));
}

TEST_F(TChooser, QuickFindOverTheFolderNames)
{
    // Both folders must exist before the form loads its tree.
    module->AddFolder(work, 601, QString(), 2, 0, 0, "abab");
    module->AddFolder(work, 601, QString(), 2, 0, 0, "xxab");
    TChooseFolderForm form(*module);
    form.ChooseSection(600);
    EXPECT_EQ(form.cbSearchIn->currentText(), "FileAs");
    form.cbSearchIn->setCurrentIndex(0);
    struct Case {
        // Used directly as an index into cbOperator, so the qf values must match the order of the
        // combo's entries.
        int Operator;
        const char* Term;
        bool First;
        const char* Found;  // null: the message
    };
    // The order of the cases matters, because a find with First false goes on from the node the
    // case before it focused: "RIEND" first stops at Friends, then moves on to Close Friends below
    // it. The search ignores case.
    const Case cases[] = {
        {qfStartsWith, "clo", true, "Close Friends"},
        {qfContains, "RIEND", true, "Friends"},
        {qfContains, "RIEND", false, "Close Friends"},
        {qfEndsWith, "ab", true, "xxab"},  // "abab" has its first "ab" at the start
        {qfStartsWith, "zzz", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Term);
        // Emptied for each case, so the count below covers this find's message alone.
        asked.clear();
        form.cbOperator->setCurrentIndex(c.Operator);
        form.edSearchTerm->setText(c.Term);
        const bool found = form.FindNode(c.First);
        EXPECT_EQ(found, c.Found != nullptr);
        if (c.Found) {
            EXPECT_EQ(form.vst->FocusedNode()->Data()->Name, c.Found);
            EXPECT_TRUE(asked.empty());
        } else {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].Message, "No matching result was found.");
        }
    }
    // The third entry of the bookmarks searches nothing: the find is off.
    form.ChooseSection(1100);
    form.cbSearchIn->setCurrentIndex(2);
    EXPECT_FALSE(form.btnFindFirst->isEnabled());
}

TEST_F(TChooser, TheLinkCommandLinksTheChosenContact)
{
    InstallItemChooser(*module);
    // The runner takes the place of the modal run, which would wait for a user. The click on OK
    // closes the form, and result() hands its code back to the command.
    SetItemChooserRunner([&](TChooseFolderForm& Form) {
        Form.ChooseSection(600);
        Select(Form, "Friends");
        Form.vstListView->topLevelItem(0)->setSelected(true);
        Form.btnOK->click();
        return Form.result();
    });
    const int task = kinds[302].first;
    EXPECT_TRUE(module->ChooseAndLinkItem(ltTask, task));
    // The runner captures this test's object by reference, so it must be removed before the test
    // ends.
    SetItemChooserRunner({});
    // A link row reads "type:id>type:id", from the task the command was given to the contact
    // chosen.
    EXPECT_EQ(LinkRows(), (QStringList{QString("%1:%2>%3:%4").arg(int(ltTask)).arg(task).arg(int(ltContact)).arg(ann)}));
    // The hyperlink address of the same choice.
    SetItemChooserRunner([&](TChooseFolderForm& Form) {
        Form.ChooseSection(300);
        Select(Form, "Chores");
        Form.vstListView->topLevelItem(0)->setSelected(true);
        Form.btnOK->click();
        return Form.result();
    });
    QString url;
    module->ChooseItemLink(url);
    SetItemChooserRunner({});
    EXPECT_EQ(url, QString("task://%1/%2").arg(taskFolder).arg(task));
}

TEST_F(TChooser, AScreenshotOfAContactsFolderWithItsList)
{
    TChooseFolderForm form(*module);
    form.ChooseSection(600);
    Select(form, "Friends");
    form.vstListView->topLevelItem(0)->setSelected(true);
    form.show();
    // Lets the pending layout and paint events run, so the picture shows the settled window.
    QApplication::processEvents();
    // Saving a picture doesn't create folders, so the path has to exist first.
    QDir().mkpath(ZT_BINARY_DIR "/screenshots");
    EXPECT_TRUE(form.grab().save(ZT_BINARY_DIR "/screenshots/chooser.png"));
    EXPECT_EQ(ListRows(*form.vstListView).size(), 3);
    EXPECT_TRUE(form.vstListView->isVisible());
    EXPECT_TRUE(form.vst->isVisible());
}
