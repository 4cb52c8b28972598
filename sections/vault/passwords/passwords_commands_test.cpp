// The vault window's record card and item commands on a local database:
// the template chosen by type, the placeholder texts with stars and markup,
// the comments tab (enciphered, asked about once, read-only without the
// right), deleting, moving, colouring and flagging several items with a
// failing row in the middle, and the copies to the clipboard.
#include "sections/vault/passwords/passwords_form_test_support.h"

#include "app/navigator/choose_item_folder_form.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/folders/folders.h"
#include "platform/richtext/document/document_text.h"
#include "sections/vault/passwords/vault_item_form.h"
#include "sections/vault/passwords/vault_item_types.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/vault/passwords/vault_clipboard.h"
#include "sections/vault/passwords/vault_item_pages.h"
#include "sections/vault/passwords/vault_preview.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeView>

#include <stdexcept>

namespace {

// Each test starts from the same small vault: a key, the top folder and its two children Bank and
// Web. A test adds rows straight to the table, opens the window and drives it through its actions,
// then compares the list model with the stored columns. The members top_, bank_ and web_ hold
// folder ids valid for one test.
class VaultCommands : public VaultWindowTest {
protected:
    void SetUp() override
    {
        // The base comes first, since module_ and the folder helpers used below belong to it.
        VaultWindowTest::SetUp();
        // The card templates are looked up below the program folder, so it has to point at the
        // build's bin directory before a card is shown. TearDown sets it back to empty, so that
        // the path does not leak into other tests.
        SetProgramFolder(QStringLiteral(ZT_BINARY_DIR "/bin"));
        makeKey();
        top_ = topFolder();
        bank_ = folder(top_, "Bank", 1);
        web_ = folder(top_, "Web", 2);
        // OpenVault selects this folder when the tree has it and falls back to the top folder
        // otherwise, so the window opens on Bank.
        module_->DatabaseState.LastPasswordFolderId = bank_;
        // No lock password here: the offer to set one is not the subject.
        module_->Options.ConfirmVaultPasswordIsNeeded = false;
        // RegisterPasswordsWindow makes the same call in the program; here the fixture makes it,
        // since the add and edit commands are tested without that registration.
        RegisterVaultItemEditor();
    }
    void TearDown() override
    {
        SetProgramFolder(QString());
        VaultWindowTest::TearDown();
    }
    // Selects the rows of Ids in the list (the first focused).
    void selectIds(const std::vector<int>& Ids)
    {
        QTreeView* list = window_->List;
        // clear() drops the current index as well as the selection. The calls below only add rows,
        // so without it the rows of an earlier call would stay selected.
        list->selectionModel()->clear();
        bool first = true;
        for (int id : Ids) {
            // The row depends on the current sort, so it is looked up by id each time. A failing
            // ASSERT leaves this helper only; the calling test goes on.
            const int row = model().RowOfId(id);
            ASSERT_GE(row, 0);
            const QModelIndex index = model().index(row, 0);
            // setCurrentIndex moves the focus as well as selecting, while select() leaves the
            // focus where it is. So the first id becomes the focused row and the others just join
            // the selection.
            if (first)
                list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            else
                list->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            first = false;
        }
        // Work queued by the selection change runs first; the actions are then refreshed by hand,
        // because the tests read isEnabled() straight after this call.
        QApplication::processEvents();
        window_->UpdateFrameActions();
    }
    // The ids are sorted, so a comparison says which items are listed and nothing of their order.
    // Expected vectors must therefore be ascending, which the order of creation gives.
    std::vector<int> listedIds()
    {
        std::vector<int> ids;
        for (int row = 0; row < model().Count(); ++row)
            ids.push_back(model().EntryAt(row)->Id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Reads the stored row and not the list's entry, and leaves the Vault table's cursor on that
    // row. An unknown id is recorded as a failure, but the read still happens on whatever row is
    // current.
    int columnOf(int Id, const char* Column)
    {
        EXPECT_TRUE(module_->Vault->Locate("id", TVariant::FromInteger(Id)));
        return module_->Vault->GetAsInteger(Column);
    }
    void chooseFolder(int FolderId)
    {
        // Stands in for the modal run of the folder dialog, and stays installed until another
        // function replaces it, so one call serves several moves. The cast relies on the move
        // command passing a TChooseItemFolderForm.
        module_->RunChooseFolderDialog = [FolderId](QDialog& Dialog) {
            auto& form = static_cast<TChooseItemFolderForm&>(Dialog);
            form.show();
            QApplication::processEvents();
            TNavNode* node = WalkNavigatorNodes(*form.vst, true,
                                                [FolderId](TNavNode* Node) { return Node->Data()->Id == FolderId; });
            // A folder the tree does not hold ends the dialog as cancelled, so the test fails on
            // its expectations instead of waiting for an answer.
            if (!node) {
                form.reject();
                return form.result();
            }
            form.vst->FocusAndSelect(node);
            // Pressing the real button lets the form's own handler decide the result.
            form.btnOK->click();
            return form.result();
        };
    }

    int top_ = 0, bank_ = 0, web_ = 0;
};

// Checks the card at two levels: GetPreviewFieldText for single placeholders, then CardText for
// the whole filled template. Type 40 has a template of its own, while type 99 has none and takes
// the general Details.html.
TEST_F(VaultCommands, TheRecordCardByTypeWithStarsAndMarkupShownAsText)
{
    Messages messages;
    const int card = item(bank_, QStringLiteral("Visa & Co"), 40, [&](TVelmDBTable& Row) {
        secret(Row, "UserName", QStringLiteral("4111 1111 1111 1111"));
        secret(Row, "Password", QStringLiteral("321"));
        secret(Row, "Field01", QStringLiteral("Bank of Velm"));
        // The line break inside the value checks that a second line reaches the card;
        // "Springfield" is looked for below.
        secret(Row, "Field02", QStringLiteral("1 Main St\r\nSpringfield"));
        Row.SetAsDateTime("ExpiryDate", 47000);
    });
    const int odd = item(bank_, QStringLiteral("<a href=\"file:///etc/passwd\">x</a>"), 99,
                         [&](TVelmDBTable& Row) { secret(Row, "UserName", QStringLiteral("who")); });
    EXPECT_TRUE(VaultTemplatePath(40).endsWith(QLatin1String("/System/PreviewCards/Vault/Details_CreditCard.html")));
    EXPECT_TRUE(VaultTemplatePath(99).endsWith(QLatin1String("/System/PreviewCards/Vault/Details.html")));
    open();
    show(bank_);
    // Stars at first; the secrets show once the user asks for them.
    ASSERT_TRUE(window_->StarsShown());
    window_->UpdateFrameActions();
    // The action is checkable, so each trigger flips it and reloads the list: this one turns the
    // stars off, the next one turns them on again.
    window_->actHidePasswords->trigger();
    // GetPreviewFieldText takes only a column name and reads the table's current row, so the row
    // is located again after each reload.
    ASSERT_TRUE(module_->Vault->Locate("id", TVariant::FromInteger(card)));
    EXPECT_EQ(window_->GetPreviewFieldText(QStringLiteral("NoSuchColumn")), QStringLiteral("Unknown Field:NoSuchColumn"));
    EXPECT_EQ(window_->GetPreviewFieldText(QStringLiteral("Field01")), QStringLiteral("Bank of Velm"));
    EXPECT_EQ(window_->GetPreviewFieldText(QStringLiteral("UserName")), QStringLiteral("4111 1111 1111 1111"));
    window_->actHidePasswords->trigger();
    ASSERT_TRUE(window_->StarsShown());
    ASSERT_TRUE(module_->Vault->Locate("id", TVariant::FromInteger(card)));
    // The same run of stars stands for a value of 19 characters, one of 3 and one this test never
    // set, so neither the length nor the lack of a secret shows.
    for (const char* column : {"UserName", "Password", "Password2"})
        EXPECT_EQ(window_->GetPreviewFieldText(QString::fromLatin1(column)), QStringLiteral("***************"));
    EXPECT_EQ(window_->GetPreviewFieldText(QStringLiteral("Field01")), QStringLiteral("Bank of Velm"));

    selectIds({card});
    window_->RecordTabs->SetTabIndex(0);
    const QString text = window_->CardText();
    EXPECT_TRUE(text.contains(QStringLiteral("Visa & Co"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Bank of Velm"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("***************"))) << text.toStdString();
    // For a credit card the number is kept in UserName, so that column has to be starred just like
    // the password.
    EXPECT_FALSE(text.contains(QStringLiteral("4111"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Springfield"))) << text.toStdString();
    // Saving a picture does not create missing directories, so the folder is made first.
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    window_->ShowCardView(true);
    QApplication::processEvents();
    EXPECT_TRUE(window_->grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/vault-card.png")));

    // Markup in a name shows as its text; the document holds no link.
    selectIds({odd});
    const QString oddText = window_->CardText();
    EXPECT_TRUE(oddText.contains(QStringLiteral("<a href=\"file:///etc/passwd\">x</a>"))) << oddText.toStdString();
    // A name put into the HTML unescaped would become an anchor. Escaped, it comes back from
    // toHtml() as "&lt;a", which the search for "<a " does not match.
    EXPECT_FALSE(window_->DetailsView->document()->toHtml().contains(QStringLiteral("<a ")));
    EXPECT_TRUE(messages.Texts.empty());

    // A missing template names its path.
    const QString moved = QStringLiteral(ZT_BINARY_DIR "/bin/System/PreviewCards/Vault/Details.html");
    // The type 99 item uses this general template, so taking it away is enough to reach the
    // missing-file text.
    ASSERT_TRUE(QFile::rename(moved, moved + QStringLiteral(".away")));
    window_->ShowVaultItemPreview(odd);
    // The text is kept and the file put back before anything is checked, so that a failing
    // expectation cannot leave the template missing for other tests.
    const QString missing = window_->CardText();
    QFile::rename(moved + QStringLiteral(".away"), moved);
    EXPECT_TRUE(missing.contains(QStringLiteral("Preview Card file"))) << missing.toStdString();
    EXPECT_TRUE(missing.contains(moved)) << missing.toStdString();
}

// Follows one comment through typing, saving, reloading, dropping and the loss of the right. The
// raw text in stored is the reference: after the save, no later step may change it.
TEST_F(VaultCommands, CommentsAreStoredEncipheredAskedOnceAndReadOnlyWithoutTheRight)
{
    Messages messages;
    // The reply given to each question, which here means the "Do &Not Save" button.
    messages.Answer = mrNoSlot;
    const int a = item(bank_, QStringLiteral("Alpha"), 0);
    const int b = item(bank_, QStringLiteral("Beta"), 0);
    open();
    show(bank_);
    window_->RecordTabs->SetTabIndex(1);
    selectIds({a});
    ASSERT_EQ(window_->CommentsItemId, a);
    TNoteEditForm* comments = window_->CommentsEditor;
    ASSERT_TRUE(comments && comments->rve);
    EXPECT_FALSE(comments->rve->isReadOnly());
    // Cyrillic and Latin letters together check that text outside ASCII survives both the
    // enciphering and the rich text format.
    comments->rve->insertText(QStringLiteral("Секрет comment"));
    EXPECT_TRUE(comments->IsModified());
    window_->UpdateFrameActions();
    ASSERT_TRUE(window_->actSaveComments->isEnabled());
    window_->actSaveComments->trigger();
    EXPECT_FALSE(comments->IsModified());
    ASSERT_TRUE(module_->Vault->Locate("id", TVariant::FromInteger(a)));
    const QString stored = ReadVaultColumn(*module_->Vault, "Notes");
    // The prefix marks the value as enciphered; the plain text is then checked by deciphering it
    // under the same column name.
    EXPECT_TRUE(stored.startsWith(QLatin1String("ztps1:")));
    // The rich text may hold the first letter as itself or as the character reference &#1057;,
    // which is U+0421 in decimal. Either form is accepted.
    EXPECT_TRUE(vault::VaultDecipher(db(), stored, QStringLiteral("Notes")).contains(QStringLiteral("&#1057;")) ||
                vault::VaultDecipher(db(), stored, QStringLiteral("Notes")).contains(QStringLiteral("Секрет")));
    // Loads again.
    selectIds({b});
    // Going to b and back makes the editor load from the table, so the text found is the stored
    // one and not what was left in the editor.
    selectIds({a});
    EXPECT_TRUE(plainText(comments->rve->document()).contains(QStringLiteral("Секрет comment")));
    EXPECT_TRUE(messages.Texts.empty());

    // Unsaved comments: leaving asks once; "Do &Not Save" drops them.
    comments->rve->insertText(QStringLiteral(" unsaved"));
    selectIds({b});
    // The size is asserted before the first element is read, since a missing question would make
    // the next line read past the end.
    ASSERT_EQ(messages.Texts.size(), 1u);
    EXPECT_EQ(messages.Texts[0], QStringLiteral("Do you want to save changes to the Comments"));
    ASSERT_TRUE(module_->Vault->Locate("id", TVariant::FromInteger(a)));
    EXPECT_EQ(ReadVaultColumn(*module_->Vault, "Notes"), stored);
    selectIds({a});
    EXPECT_FALSE(plainText(comments->rve->document()).contains(QStringLiteral("unsaved")));
    // Leaving b asked nothing, because a freshly loaded comment does not count as modified.
    EXPECT_EQ(messages.Texts.size(), 1u);

    // Without "Edit Vault": read-only, never asked, never saved.
    restrictTo({kAddVault});
    // Moving away and back loads the editor again under the reduced rights.
    selectIds({b});
    selectIds({a});
    EXPECT_TRUE(comments->rve->isReadOnly());
    // The mark is set by hand, as a read-only editor takes no typing. It shows that the missing
    // right, and not an unmodified text, keeps the save command off and the question away.
    comments->setIsModified(true);
    window_->UpdateFrameActions();
    EXPECT_FALSE(window_->actSaveComments->isEnabled());
    selectIds({b});
    EXPECT_EQ(messages.Texts.size(), 1u);
    // Called directly, past the disabled action: the method has to refuse by itself.
    window_->SaveComments();
    ASSERT_TRUE(module_->Vault->Locate("id", TVariant::FromInteger(a)));
    EXPECT_EQ(ReadVaultColumn(*module_->Vault, "Notes"), stored);
}

// Runs the commands over several rows at a time and checks after each that just the selected items
// changed. Items created earlier have smaller ids, which the expected vectors rely on.
TEST_F(VaultCommands, DeleteMoveColourAndFlagSeveralItems)
{
    Messages messages;
    std::vector<int> ids;
    for (const char* name : {"One", "Two", "Three", "Four", "Five"})
        ids.push_back(item(bank_, QString::fromLatin1(name), 0));
    // An item in another folder, which the deletion must leave alone.
    const int other = item(web_, QStringLiteral("Elsewhere"), 0);
    open();
    show(bank_);
    // Delete three: asked with the count, exactly those go.
    selectIds({ids[0], ids[2], ids[4]});
    ASSERT_TRUE(window_->actDeletePassword->isEnabled());
    window_->actDeletePassword->trigger();
    ASSERT_EQ(messages.Texts.size(), 1u);
    EXPECT_EQ(messages.Texts[0], QStringLiteral("Are you sure you want to delete 3 selected records? Once deleted, you "
                                                "will not be able to retrieve the data."));
    EXPECT_EQ(listedIds(), (std::vector<int>{ids[1], ids[3]}));
    EXPECT_TRUE(module_->Vault->Locate("id", TVariant::FromInteger(other)));
    for (int gone : {ids[0], ids[2], ids[4]})
        EXPECT_FALSE(module_->Vault->Locate("id", TVariant::FromInteger(gone)));

    // Move with "FocuseDestinationFolderAfterDD" off: the source without them.
    std::vector<int> more;
    for (const char* name : {"Six", "Seven"})
        more.push_back(item(bank_, QString::fromLatin1(name), 0));
    // The two new rows went straight into the table, so the folder is shown again to list them
    // before they can be selected.
    show(bank_);
    chooseFolder(web_);
    module_->Options.FocuseDestinationFolderAfterDD = false;
    selectIds({ids[1]});
    window_->actMovePasswords->trigger();
    // Two was moved away, so Bank keeps Four, Six and Seven, and the list has stayed on Bank.
    EXPECT_EQ(listedIds(), (std::vector<int>{ids[3], more[0], more[1]}));
    EXPECT_EQ(columnOf(ids[1], "FolderId"), web_);
    // On: the destination with the moved items.
    module_->Options.FocuseDestinationFolderAfterDD = true;
    selectIds({more[0], more[1]});
    window_->actMovePasswords->trigger();
    EXPECT_EQ(module_->DatabaseState.LastPasswordFolderId, web_);
    // Web now holds Two from the first move, its own Elsewhere, and Six and Seven from this one.
    EXPECT_EQ(listedIds(), (std::vector<int>{ids[1], other, more[0], more[1]}));

    // Colour and flag three, the second failing: the first and third written.
    module_->RunColorDialog = [](int32_t& Color) {
        // The hook hands the colour back through its parameter; true means the dialog was
        // accepted.
        Color = 0x336699;
        return true;
    };
    module_->FlagMarkers->Append();
    module_->FlagMarkers->SetAsWideString("Name", QStringLiteral("Urgent"));
    module_->FlagMarkers->Post();
    const int flag = int(module_->FlagMarkers->GetLastAutoIncValue("id"));
    // Runs before a row is posted and refuses only the middle one of the three. The lambda refers
    // to more, a local of this test, so it is taken out again below.
    window_->BeforeItemPost = [&](int Id) {
        if (Id == more[0])
            throw std::runtime_error("refused");
    };
    selectIds({ids[1], more[0], more[1]});
    window_->actChangeColorOfPassword->trigger();
    EXPECT_EQ(columnOf(ids[1], "flag5"), 0x336699);
    // The refused row keeps its old value, while the row after it was still written: one failure
    // does not end the run.
    EXPECT_EQ(columnOf(more[0], "flag5"), 0);
    EXPECT_EQ(columnOf(more[1], "flag5"), 0x336699);
    window_->FlagMarkerClick(flag);
    EXPECT_EQ(columnOf(ids[1], "flag1"), flag);
    EXPECT_EQ(columnOf(more[0], "flag1"), 0);
    EXPECT_EQ(columnOf(more[1], "flag1"), flag);
    // The list's own entry has to follow the table, or the row would show the old flag until the
    // next load.
    EXPECT_EQ(model().EntryAt(model().RowOfId(more[1]))->Flag1, flag);

    // The rights: each command is off without its right and does nothing.
    window_->BeforeItemPost = nullptr;
    restrictTo({kAddVault});
    selectIds({ids[1]});
    EXPECT_FALSE(window_->actDeletePassword->isEnabled());
    EXPECT_FALSE(window_->actMovePasswords->isEnabled());
    EXPECT_FALSE(window_->actChangeColorOfPassword->isEnabled());
    EXPECT_TRUE(window_->actAddPassword->isEnabled());
    const size_t asked = messages.Texts.size();
    // Both methods are called past their disabled actions. No new question and the unchanged
    // colour show that they check the right themselves.
    window_->DeletePasswords();
    window_->SetColorOfSelected(0x112233);
    EXPECT_EQ(messages.Texts.size(), asked);
    EXPECT_TRUE(module_->Vault->Locate("id", TVariant::FromInteger(ids[1])));
    EXPECT_EQ(columnOf(ids[1], "flag5"), 0x336699);
    restrictTo({kEditVault});
    selectIds({ids[1]});
    EXPECT_FALSE(window_->actAddPassword->isEnabled());
    EXPECT_FALSE(window_->actDeletePassword->isEnabled());
    // Moving goes with the edit right, unlike adding and deleting, which have rights of their own.
    EXPECT_TRUE(window_->actMovePasswords->isEnabled());
}

// Time is driven by SetTestClock, whose unit is the day, so 29.0 / 86400 is 29 seconds. The 30
// seconds count from the latest copy, and a clearing happens only while the clipboard still holds
// the copied secret.
TEST_F(VaultCommands, CopiesAreUnicodeSecretsClearedAfterThirtySeconds)
{
    const int a = item(bank_, QStringLiteral("A"), 0, [&](TVelmDBTable& Row) {
        secret(Row, "Password", QStringLiteral("пароль1"));
        secret(Row, "UserName", QStringLiteral("anna"));
    });
    // B has no password. The copy below skips it without an empty line: three items selected, two
    // lines copied.
    const int b = item(bank_, QStringLiteral("B"), 0);
    const int c = item(bank_, QStringLiteral("C"), 0, [&](TVelmDBTable& Row) {
        secret(Row, "Password", QStringLiteral("zweites"));
    });
    SetTestClock(46000.5);
    open();
    show(bank_);
    window_->actHidePasswords->trigger();  // copies ignore the stars
    selectIds({a, b, c});
    window_->actCopyPlainPasswords->trigger();
    QClipboard* clipboard = QApplication::clipboard();
    EXPECT_EQ(clipboard->text(), QStringLiteral("пароль1\r\nzweites"));
    const QMimeData* data = clipboard->mimeData();
    ASSERT_TRUE(data);
    // Besides the text, a copied secret carries a second format holding the bytes "secret".
    EXPECT_EQ(data->data(QString::fromLatin1(kSecretHintFormat)), QByteArrayLiteral("secret"));
    SetTestClock(46000.5 + 29.0 / 86400);
    EXPECT_FALSE(ExpireClipboardSecret());
    EXPECT_EQ(clipboard->text(), QStringLiteral("пароль1\r\nzweites"));
    // The limit itself counts as expired: 29 seconds keep the text, 30 clear it.
    SetTestClock(46000.5 + 30.0 / 86400);
    EXPECT_TRUE(ExpireClipboardSecret());
    EXPECT_TRUE(clipboard->text().isEmpty());
    // User names; a clipboard the user changed meanwhile is left alone.
    window_->actCopyPlainUsernames->trigger();
    EXPECT_EQ(clipboard->text(), QStringLiteral("anna"));
    clipboard->setText(QStringLiteral("mine"));
    // The user names were copied at 30 seconds, so this is 60 seconds later and well past the
    // limit. The text is no longer the copied one, so it stays.
    SetTestClock(46000.5 + 90.0 / 86400);
    EXPECT_FALSE(ExpireClipboardSecret());
    EXPECT_EQ(clipboard->text(), QStringLiteral("mine"));
    // Nothing to copy leaves the clipboard alone.
    selectIds({b});
    window_->actCopyPlainPasswords->trigger();
    EXPECT_EQ(clipboard->text(), QStringLiteral("mine"));
    // A quit within the 30 seconds clears a secret still on the clipboard,
    // and leaves one the user replaced.
    selectIds({a});
    window_->actCopyPlainPasswords->trigger();
    EXPECT_EQ(clipboard->text(), QStringLiteral("пароль1"));
    // The last copy was made at 90 seconds and is only 5 seconds old here: quitting clears it
    // without waiting for the limit.
    SetTestClock(46000.5 + 95.0 / 86400);
    EXPECT_TRUE(ClearClipboardSecretAtQuit());
    EXPECT_TRUE(clipboard->text().isEmpty());
    selectIds({a});
    window_->actCopyPlainPasswords->trigger();
    clipboard->setText(QStringLiteral("mine again"));
    EXPECT_FALSE(ClearClipboardSecretAtQuit());
    EXPECT_EQ(clipboard->text(), QStringLiteral("mine again"));
}

// Both editors are reached through the window's actions and found again by OpenVaultItemEditors,
// which lists the newest last. Each has to take over the window's star setting, and the new one
// its folder too.
TEST_F(VaultCommands, AddAndEditOpenTheEditorWithTheWindowsStars)
{
    Messages messages;
    const int a = item(bank_, QStringLiteral("Existing"), 20, [&](TVelmDBTable& Row) {
        secret(Row, "Password", QStringLiteral("1234"));
    });
    open();
    show(bank_);
    ASSERT_TRUE(window_->StarsShown());  // the window's default
    window_->UpdateFrameActions();
    ASSERT_TRUE(window_->actAddPassword->isEnabled());
    window_->actAddPassword->trigger();
    QApplication::processEvents();
    QList<TVaultItemForm*> editors = OpenVaultItemEditors();
    ASSERT_FALSE(editors.isEmpty());
    TVaultItemForm* added = editors.back();
    // An item not yet stored has the id -1.
    EXPECT_EQ(added->ItemId, -1);
    EXPECT_TRUE(added->StarPasswords);
    EXPECT_EQ(added->FolderId(), bank_);
    added->edName->setText(QStringLiteral("Added"));
    added->OkButtonClick();
    QApplication::processEvents();
    // Saving lists the new item and puts the focus on it, so its id can be read from the current
    // row.
    const int addedId = model().EntryAt(window_->List->currentIndex().row())->Id;
    EXPECT_EQ(model().EntryAt(window_->List->currentIndex().row())->Name, QStringLiteral("Added"));
    // Edit: the data module's command, an open editor of the same item brought forward.
    selectIds({a});
    window_->actEditPassword->trigger();
    QApplication::processEvents();
    editors = OpenVaultItemEditors();
    TVaultItemForm* edited = editors.back();
    EXPECT_EQ(edited->ItemId, a);
    EXPECT_TRUE(edited->StarPasswords);
    // A second edit of the same item must not open another form, so the number of editors stays
    // the same.
    window_->actEditPassword->trigger();
    QApplication::processEvents();
    EXPECT_EQ(OpenVaultItemEditors().size(), editors.size());
    EXPECT_NE(addedId, a);
    for (TVaultItemForm* editor : OpenVaultItemEditors()) {
        // The modified mark is cleared first, so no form goes away with changes still pending.
        editor->SetModified(false);
        delete editor;
    }
}

}  // namespace
