// The vault window on a local database: the access panel and the lock
// rules on the test clock (also through Tdm.ShowSection), the list and the
// cards of the sample items, the jump bar, the folder commands and the
// settings of section "Passwords".
#include "sections/vault/passwords/passwords_form_test_support.h"

#include "app/dialogs/passwd_change_form.h"
#include "foundation/controls/tabset/tabset.h"
#include <QCheckBox>
#include <QTextBrowser>
#include "foundation/controls/splitter.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "platform/cardgrid/contact_grid.h"
#include "foundation/folders/folders.h"
#include "sections/vault/passwords/vault_item_types.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMenuBar>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

namespace {

class VaultWindow : public VaultWindowTest {
protected:
    // Three folders and 30 items of all seven types, one of type 99.
    std::vector<int> sample()
    {
        makeKey();
        const int top = topFolder();
        const std::vector<int> folders{folder(top, "Bank", 1), folder(top, "Web", 2), folder(top, "Work", 3)};
        const int types[] = {0, 20, 30, 40, 50, 60, 70};
        const char* names[] = {"Åsa", "adam", "Zoë", "7-Eleven card", "Bank of Velm", "Birch mail"};
        for (int n = 0; n < 30; ++n) {
            const QString name = n < 6 ? QString::fromUtf8(names[n]) : QStringLiteral("Item %1").arg(n, 2, 10, QLatin1Char('0'));
            const int type = n == 29 ? 99 : types[n % 7];
            item(folders[size_t(n % 3)], name, type, [&, n](TVelmDBTable& Row) {
                secret(Row, "UserName", QStringLiteral("user%1").arg(n));
                secret(Row, "Password", QStringLiteral("pässword%1").arg(n));
                if (n % 7 == 0 || n % 7 == 4)
                    secret(Row, "Password2", QStringLiteral("second%1").arg(n));
                secret(Row, "Field04", QStringLiteral("https://example.org/%1").arg(n));
                secret(Row, "Field05", QStringLiteral("mail%1@example.org").arg(n));
                secret(Row, "Comments", QStringLiteral("Comment %1").arg(n));
                Row.SetAsDateTime("CreationDate", EncodeDate(2020, 1 + n % 12, 1 + n));
            });
        }
        return folders;
    }
    // The access panel over the section's own area, the frame's menus and
    // toolbars left in reach.
    bool panelCovers()
    {
        QWidget* area = window_->PanelBodyBack();
        const QRect place = window_->PanelAccess->geometry();
        return window_->PanelAccess->isVisible() && place == QRect(area->mapTo(window_, QPoint(0, 0)), area->size()) &&
               place != window_->rect() && !place.intersects(window_->tbMainMenu()->geometry());
    }
};

TEST_F(VaultWindow, NewDatabaseOpensUnlockedAndOffersThePasswordOnce)
{
    Messages messages;
    messages.Answer = mrNoSlot;
    open();
    QApplication::processEvents();
    EXPECT_FALSE(window_->Locked());
    EXPECT_FALSE(window_->PanelAccess->isVisible());
    ASSERT_EQ(messages.Texts.size(), 1u);
    EXPECT_TRUE(messages.Texts[0].startsWith(QStringLiteral("You have not set a password for your Vault section.")));
    // "Vault" and "General" were made once.
    EXPECT_GT(topFolder(), 0);
    EXPECT_EQ(module_->CountFolderItems(QStringLiteral("Vault"), module_->DatabaseState.LastPasswordFolderId), 0);
    // Ctrl+L without a password offers again; ticked "Don't show this again." silences it.
    messages.TickDontShow = true;
    messages.Answer = mrNoSlot;
    window_->UpdateFrameActions();
    window_->actLockVault->trigger();
    EXPECT_EQ(messages.Texts.size(), 2u);
    EXPECT_FALSE(window_->Locked());
    // The tick holds though the warning was closed with Cancel.
    EXPECT_FALSE(module_->Options.ConfirmVaultPasswordIsNeeded);
    messages.TickDontShow = false;
    window_->actLockVault->trigger();
    EXPECT_EQ(messages.Texts.size(), 2u);
    delete window_;
    window_ = nullptr;
    open();
    QApplication::processEvents();
    EXPECT_EQ(messages.Texts.size(), 2u);
}

// The program closes the vault window while its password dialog is open
// (quitting, or a database handed over by a second start): the dialog goes
// with the window and nothing runs on either afterwards.
TEST_F(VaultWindow, ClosingTheWindowWhileThePasswordDialogIsOpenLeavesNothingBehind)
{
    Messages messages;
    messages.Answer = mrYesSlot;  // "&Set Password..."
    int presented = 0;
    const TPasswdChangePresenter previous = SetPasswdChangePresenter([&](TPasswdChangeForm& Dialog) {
        ++presented;
        EXPECT_EQ(Dialog.parent(), window_);
        delete window_;
        window_ = nullptr;
        return int(QDialog::Rejected);
    });
    open();
    QApplication::processEvents();
    SetPasswdChangePresenter(previous);
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(window_, nullptr);
    EXPECT_EQ(messages.Texts.size(), 1u);
    EXPECT_FALSE(vault::HasVaultPassword(db()));
}

// Another section shown while the "set password" dialog is up (a script,
// a global hot key) locks the vault as it leaves: no second question and no
// second dialog over the first.
// The offer at opening waits for the window to be up; a user who has gone
// on to another section by then is not asked about the vault there.
TEST_F(VaultWindow, TheOpeningOfferIsNotMadeOnceTheUserHasLeftTheVault)
{
    Messages messages;
    messages.Answer = mrNoSlot;
    open();
    QApplication::processEvents();
    ASSERT_EQ(messages.Texts.size(), 1u);
    // The queued offer arriving after the user went on asks nothing.
    window_->hide();
    window_->WMOfferVaultPassword();
    EXPECT_EQ(messages.Texts.size(), 1u);
    EXPECT_TRUE(module_->Options.ConfirmVaultPasswordIsNeeded);
}

TEST_F(VaultWindow, GoingElsewhereWhileThePasswordDialogIsUpOpensNoSecondOne)
{
    Messages messages;
    messages.Answer = mrYesSlot;  // "&Set Password..."
    module_->Options.VaultLockAlways = true;
    int presented = 0;
    const TPasswdChangePresenter previous = SetPasswdChangePresenter([&](TPasswdChangeForm&) {
        if (++presented == 1) {
            module_->ShowSection(2);
            window_->actLockVault->trigger();
        }
        return int(QDialog::Rejected);
    });
    open();
    QApplication::processEvents();
    SetPasswdChangePresenter(previous);
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(messages.Texts.size(), 1u);
    // Once the dialog is gone the command offers the password again.
    window_->UpdateFrameActions();
    messages.Answer = mrNoSlot;
    window_->actLockVault->trigger();
    EXPECT_EQ(messages.Texts.size(), 2u);
}

TEST_F(VaultWindow, WithAPasswordThePanelCoversTheSectionAreaAndTheListHoldsNothing)
{
    sample();
    ASSERT_TRUE(vault::SetVaultPassword(db(), QStringLiteral("Tr0ub4dor&3")));
    vault::ForgetVaultKeys();
    Messages messages;
    open();
    EXPECT_TRUE(window_->Locked());
    EXPECT_TRUE(panelCovers());
    EXPECT_EQ(model().Count(), 0);
    EXPECT_TRUE(window_->Grid->Cells.empty());
    EXPECT_TRUE(window_->DetailsView->toPlainText().isEmpty());
    EXPECT_FALSE(window_->actLockVault->isEnabled());
    EXPECT_FALSE(window_->actNavAddFolder->isEnabled());
    EXPECT_FALSE(window_->actCardView->isEnabled() || window_->actListView->isEnabled());
    EXPECT_TRUE(window_->actTogglePanel_Nav->isEnabled());
    // A wrong entry: the message, still locked, the box emptied.
    window_->edPass->setText(QStringLiteral("tr0ub4dor&3"));
    QTest::keyClick(window_->edPass, Qt::Key_Return);
    ASSERT_EQ(messages.Texts.size(), 1u);
    EXPECT_EQ(messages.Texts[0], QStringLiteral("The password you have entered is incorrect."));
    EXPECT_TRUE(window_->Locked());
    EXPECT_TRUE(window_->edPass->text().isEmpty());
    // The right one opens the vault and lists the items with their secrets.
    window_->edPass->setText(QStringLiteral("Tr0ub4dor&3"));
    QTest::keyClick(window_->edPass, Qt::Key_Return);
    EXPECT_FALSE(window_->Locked());
    EXPECT_FALSE(window_->PanelAccess->isVisible());
    EXPECT_TRUE(window_->edPass->text().isEmpty());
    show(topFolder());
    EXPECT_EQ(model().Count(), 30);
    // The secrets show as stars until the user asks for them.
    EXPECT_TRUE(window_->StarsShown());
    EXPECT_EQ(column(4)[0], QStringLiteral("***************"));
    window_->UpdateFrameActions();
    window_->actHidePasswords->trigger();
    EXPECT_EQ(column(4)[0].left(8), QStringLiteral("pässword"));
    // Locking empties the list and the cards again.
    window_->UpdateFrameActions();
    window_->actLockVault->trigger();
    EXPECT_TRUE(window_->Locked());
    EXPECT_TRUE(panelCovers());
    EXPECT_EQ(model().Count(), 0);
    EXPECT_TRUE(window_->Grid->Cells.empty());
}

TEST_F(VaultWindow, LockRulesThroughShowSection)
{
    ASSERT_TRUE(vault::SetVaultPassword(db(), QStringLiteral("pw")));
    Messages messages;
    struct Case {
        const char* name;
        bool always, timed;
        int away;
        bool locked;
    };
    const Case cases[] = {
        {"timed, back after 29 seconds", false, true, 29, false},
        {"timed, back after 30 seconds", false, true, 30, true},
        {"always, any section", true, false, 1, true},
        {"neither", false, false, 500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        module_->Options.VaultLockAlways = c.always;
        module_->Options.VaultLockTimed = c.timed;
        module_->Options.VaultTimeout_value = 30;
        open();
        window_->edPass->setText(QStringLiteral("pw"));
        window_->velmButton1Click();
        ASSERT_FALSE(window_->Locked());
        module_->ShowSection(2);
        clock_ += c.away;
        module_->ShowSection(11);
        EXPECT_EQ(window_->Locked(), c.locked);
    }
    // "VaultLockAlways": the vault shown twice locks too.
    module_->Options.VaultLockAlways = true;
    open();
    window_->edPass->setText(QStringLiteral("pw"));
    window_->velmButton1Click();
    module_->ShowSection(11);
    module_->ShowSection(11);
    EXPECT_TRUE(window_->Locked());
    EXPECT_TRUE(messages.Texts.empty());
}

TEST_F(VaultWindow, ListTextsSortOrdersAndStars)
{
    const std::vector<int> folders = sample();
    open();
    // Stars at first, and cards wide enough for an item's name.
    EXPECT_TRUE(window_->StarsShown());
    EXPECT_EQ(window_->Grid->DefCellWidth, 200);
    window_->UpdateFrameActions();
    window_->actHidePasswords->trigger();
    show(topFolder());
    ASSERT_EQ(model().Count(), 30);
    const std::vector<QString> names = column(1);
    // The collation service: "7-Eleven card", "adam", "Åsa", ..., "Zoë" last.
    EXPECT_EQ(names.front(), QStringLiteral("7-Eleven card"));
    EXPECT_LT(std::find(names.begin(), names.end(), QStringLiteral("adam")),
              std::find(names.begin(), names.end(), QString::fromUtf8("Åsa")));
    EXPECT_EQ(names.back(), QString::fromUtf8("Zoë"));
    // The type column, and no text for type 99.
    const int rowAsa = model().RowOfId(model().EntryAt(int(std::find(names.begin(), names.end(), QString::fromUtf8("Åsa")) - names.begin()))->Id);
    EXPECT_EQ(model().index(rowAsa, 2).data().toString(), QStringLiteral("General"));
    int odd = -1;
    for (int row = 0; row < model().Count(); ++row)
        if (model().EntryAt(row)->ItemType == 99)
            odd = row;
    ASSERT_GE(odd, 0);
    EXPECT_TRUE(model().index(odd, 2).data().toString().isEmpty());
    // Sorting by type as numbers, then descending by name.
    window_->HeaderClick(2);
    EXPECT_EQ(model().EntryAt(0)->ItemType, 0);
    EXPECT_EQ(model().EntryAt(29)->ItemType, 99);
    window_->HeaderClick(1);
    window_->HeaderClick(1);
    EXPECT_EQ(column(1).front(), QString::fromUtf8("Zoë"));
    // Stars in columns 3 and 4 and on the secret card lines only.
    window_->UpdateFrameActions();
    window_->actHidePasswords->trigger();
    EXPECT_TRUE(window_->StarsShown());
    for (const QString& text : column(3))
        EXPECT_EQ(text, QStringLiteral("***************"));
    for (const QString& text : column(4))
        EXPECT_EQ(text, QStringLiteral("***************"));
    int starredLines = 0;
    for (const auto& card : window_->Grid->Cells) {
        // As each card gets its lines when it comes into view.
        window_->Grid->FillCard(*card);
        for (const auto& line : card->Lines) {
            EXPECT_EQ(line->Text == QStringLiteral("***************"), line->Kind == 0) << line->Name.toStdString();
            starredLines += line->Kind == 0;
        }
    }
    EXPECT_GT(starredLines, 10);
    window_->actHidePasswords->trigger();
    EXPECT_FALSE(window_->StarsShown());
    EXPECT_NE(column(3)[0], QStringLiteral("***************"));
    (void)folders;
}

TEST_F(VaultWindow, CardLinesByType)
{
    sample();
    open();
    show(topFolder());
    const auto lines = [&](int Type) {
        for (int row = 0; row < model().Count(); ++row)
            if (model().EntryAt(row)->ItemType == Type) {
                std::vector<QString> names;
                window_->Grid->FillCard(*model().EntryAt(row)->Card);
                for (const auto& line : model().EntryAt(row)->Card->Lines)
                    names.push_back(line->Name);
                return names;
            }
        return std::vector<QString>{};
    };
    EXPECT_EQ(lines(30), (std::vector<QString>{"Web", "Email"}));
    EXPECT_EQ(lines(20), (std::vector<QString>{"PIN", "Card id", "Web", "Email"}));
    EXPECT_EQ(lines(0), (std::vector<QString>{"UserName", "Password", "Password 2"}));
    EXPECT_EQ(lines(50), (std::vector<QString>{"Code num", "Serial num", "Pers code"}));
    EXPECT_TRUE(lines(99).empty());
}

TEST_F(VaultWindow, JumpTabsFoldersRightsAndCounts)
{
    const std::vector<int> folders = sample();
    open();
    show(topFolder());
    window_->SetJumpBarIndex(1);  // "123"
    EXPECT_EQ(column(1), (std::vector<QString>{"7-Eleven card"}));
    window_->SetJumpBarIndex(3);  // "B"
    EXPECT_EQ(column(1), (std::vector<QString>{"Bank of Velm", "Birch mail"}));
    window_->SetJumpBarIndex(0);
    // Two selected folders list each item once.
    TNavNode* a = module_->FindNodeById(window_->NavTree, folders[0]);
    TNavNode* b = module_->FindNodeById(window_->NavTree, folders[1]);
    ASSERT_TRUE(a && b);
    window_->NavTree->selectionModel()->select(window_->NavTree->IndexOf(b), QItemSelectionModel::Select);
    window_->NavTree->FocusAndSelect(a);
    window_->NavTree->selectionModel()->select(window_->NavTree->IndexOf(b), QItemSelectionModel::Select);
    module_->ActivateNavigatorNode(window_->NavTree, a);
    EXPECT_EQ(model().Count(), 20);
    std::vector<int> ids;
    for (int row = 0; row < model().Count(); ++row)
        ids.push_back(model().EntryAt(row)->Id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    // A wrong stored count is corrected by a listing of the folder.
    module_->SetFolderItemCount(folders[2], 77);
    show(folders[2]);
    EXPECT_EQ(model().Count(), 10);
    TNavNodeData data;
    ASSERT_TRUE(module_->LoadFolderNodeData(folders[2], data));
    EXPECT_EQ(data.NumOfItems, 10);
    // Without "Access Items in Vault Root" the top folder lists nothing.
    module_->CurrentUser.IsAdministrator = false;
    module_->CurrentUser.Permissions = QByteArray(308, '\0');
    module_->CurrentUser.Permissions[3 + 11] = 1;
    show(topFolder());
    EXPECT_EQ(model().Count(), 0);
    // Without "Delete Vault" the folder's Delete is off.
    TNavNode* work = module_->FindNodeById(window_->NavTree, folders[2]);
    window_->NavTree->FocusAndSelect(work);
    window_->UpdateFrameActions();
    EXPECT_FALSE(window_->actNavDelete->isEnabled());
    EXPECT_FALSE(window_->actNavAddFolder->isEnabled());
}

TEST_F(VaultWindow, FolderDeleteTextsAndRefusal)
{
    makeKey();
    open();
    QApplication::processEvents();
    Messages messages;
    messages.Answer = mrNoSlot;
    const int top = topFolder();
    const int empty = folder(top, "Empty", 5), one = folder(top, "One", 6), three = folder(top, "Three", 7);
    const int parent = folder(top, "Parent", 8);
    folder(parent, "Child");
    item(one, QStringLiteral("x"), 0);
    for (int n = 0; n < 3; ++n)
        item(three, QStringLiteral("y%1").arg(n), 0);
    window_->InitNavigatorTree();
    for (int id : {empty, one, three, parent}) {
        window_->NavTree->FocusAndSelect(module_->FindNodeById(window_->NavTree, id));
        window_->DeleteFolder();
    }
    ASSERT_EQ(messages.Texts.size(), 4u);
    EXPECT_EQ(messages.Texts[0], QStringLiteral("Empty\r\n\r\nAre you sure you want to delete this folder? Once deleted, "
                                                "you will not be able to retrieve it."));
    EXPECT_EQ(messages.Texts[1],
              QStringLiteral("One (Contains 1 record)\r\n\r\nAre you sure you want to delete this folder and the 1 record "
                             "residing in this folder? Once deleted, you will not be able to retrieve the data."));
    EXPECT_EQ(messages.Texts[2],
              QStringLiteral("Three (Contains 3 records)\r\n\r\nAre you sure you want to delete this folder and all 3 "
                             "records residing in this folder? Once deleted, you will not be able to retrieve the data."));
    EXPECT_EQ(messages.Texts[3], QStringLiteral("Any Folder that contains sub-items cannot be deleted. You must first "
                                                "delete the sub-items before attempting to delete this Folder."));
    // "&Delete Folder" deletes the folder and its items.
    messages.Answer = mrYesSlot;
    window_->NavTree->FocusAndSelect(module_->FindNodeById(window_->NavTree, three));
    window_->DeleteFolder();
    EXPECT_EQ(module_->CountFolderItems(QStringLiteral("Vault"), three), 0);
    EXPECT_EQ(module_->FindNodeById(window_->NavTree, three), nullptr);
}

TEST_F(VaultWindow, SettingsComeBackInANewWindow)
{
    sample();
    open();
    show(topFolder());
    window_->UpdateFrameActions();
    window_->actHidePasswords->trigger();  // the secrets shown, as the user asked
    window_->ShowCardView(true);
    window_->HeaderClick(2);
    window_->RecordTabs->SetTabIndex(1);
    window_->SplitterDet->SetShrunken(true);
    window_->GuardianImageFile = window_->GuardianImageFolder() + QStringLiteral("002.png");
    window_->close();
    TvelmRegistry registry(MainSettingsFile());
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("Passwords"), false));
    EXPECT_FALSE(registry.ReadBool(QStringLiteral("HidePasswords")));
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("vstPasswordsList.Header.SortColumn")), 2);
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("RecordTabs.index")), 1);
    EXPECT_TRUE(registry.ReadBool(QStringLiteral("SplitterPasswordsDet.shrunken")));
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("PasswordGrid.PageMarginLeft")), 10);
    EXPECT_TRUE(registry.ReadString(QStringLiteral("VaultGuardianImageFile")).endsWith(QStringLiteral("002.png")));
    open();
    EXPECT_FALSE(window_->StarsShown());
    EXPECT_EQ(window_->SortColumn(), 2);
    EXPECT_EQ(window_->RecordTabsTag, 1);
    EXPECT_TRUE(window_->SplitterDet->Shrunken());
    EXPECT_TRUE(window_->CardViewShown());
}

TEST_F(VaultWindow, Screenshots)
{
    sample();
    open();
    show(topFolder());
    window_->ShowCardView(false);
    QApplication::processEvents();
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    EXPECT_TRUE(window_->grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/vault-list.png")));
    window_->ShowCardView(true);
    QApplication::processEvents();
    EXPECT_TRUE(window_->grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/vault-cards.png")));
    ASSERT_TRUE(vault::SetVaultPassword(db(), QStringLiteral("pw")));
    window_->UpdateFrameActions();
    window_->actLockVault->trigger();
    QApplication::processEvents();
    const QImage locked = window_->grab().toImage();
    EXPECT_TRUE(locked.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/vault-locked.png")));
    // Where the list was, the access panel's face colour.
    const QRect listArea(window_->List->mapTo(window_, QPoint(0, 0)), window_->List->size());
    const QColor face = window_->PanelAccess->palette().color(QPalette::Window);
    for (const QPoint& probe : {listArea.topLeft() + QPoint(5, 5), listArea.bottomRight() - QPoint(5, 5)})
        EXPECT_EQ(locked.pixelColor(probe * locked.devicePixelRatio()), face);
    EXPECT_EQ(model().Count(), 0);
}

}  // namespace
