// The vault item editor on a local database: every page's boxes land in
// their columns (the secret ones enciphered, read back through
// VaultDecipher and, with ztsql, stored with the protector's mark while the
// plain columns stay plain), the rules of a type change, of dates, folders,
// stars, the close question, a row deleted meanwhile, values that do not
// open on this computer, the rights and a missing keyring.
#include "sections/vault/passwords/passwords_form_test_support.h"

#include "app/navigator/choose_item_folder_form.h"
#include "data/front/velm_db_query.h"
#include "testing/support/python_reference.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/tasks/editor/task_date_box.h"
#include "sections/vault/passwords/vault_item_form.h"
#include "sections/vault/passwords/vault_item_pages.h"
#include "sections/vault/passwords/vault_item_types.h"

#include "crypto/engine/secure_buffer.h"
#include "platform/colorchoice/color_choice_button.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <map>

namespace {

// Fixture for the editor tests. SetUp gives the database a key, a folder and a current vault
// folder; newEditor and editorOf open real windows and remember them; stored, plain and lastId
// look at the table directly, so a test compares what the editor wrote and not what it still holds
// in its boxes.
class VaultEditor : public VaultWindowTest {
protected:
    // The key has to exist before a test enciphers a secret or saves an item. Making "Bank" the
    // current vault folder lets a new editor save without asking for a folder; a test that wants
    // the question sets the id back to 0.
    void SetUp() override
    {
        VaultWindowTest::SetUp();
        makeKey();
        top_ = topFolder();
        bank_ = folder(top_, "Bank", 1);
        module_->DatabaseState.LastPasswordFolderId = bank_;
    }
    void TearDown() override
    {
        // The list is returned by value, so deleting an editor here does not disturb the loop. The
        // editors go before the base class tears down the window and database they work on.
        for (TVaultItemForm* editor : OpenVaultItemEditors()) {
            editor->SetModified(false);
            delete editor;
        }
        VaultWindowTest::TearDown();
    }
    // Prepares an unsaved item the way the application would: stars and the record id -1 are set
    // first, then InitNew fills in the defaults, then the window is shown.
    TVaultItemForm* newEditor(bool Stars = false)
    {
        auto* editor = new TVaultItemForm;
        // A closed editor has to outlive its closing, because tests read isVisible() and the boxes
        // afterwards. The fixture therefore owns the editors and deletes them itself.
        editor->setAttribute(Qt::WA_DeleteOnClose, false);
        editor->SetHidePasswords(Stars);
        editor->SetRecordId(-1);
        editor->InitNew();
        editor->show();
        QApplication::processEvents();
        editors_.push_back(editor);
        return editor;
    }
    // Same steps as newEditor for an existing row. The id has to be set before LoadItem, which
    // takes no argument and reads the row named by ItemId.
    TVaultItemForm* editorOf(int Id, bool Stars = false)
    {
        auto* editor = new TVaultItemForm;
        editor->setAttribute(Qt::WA_DeleteOnClose, false);
        editor->SetHidePasswords(Stars);
        editor->SetRecordId(Id);
        editor->LoadItem();
        editor->show();
        QApplication::processEvents();
        editors_.push_back(editor);
        return editor;
    }
    // The stored text of Column of row Id as it is in the table.
    QString stored(int Id, const char* Column)
    {
        // ReadVaultColumn reads the row the table stands on, so the cursor is moved first. EXPECT
        // is used because an ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(module_->Vault->Locate("id", TVariant::FromInteger(Id)));
        return ReadVaultColumn(*module_->Vault, Column);
    }
    QString plain(int Id, const char* Column)
    {
        // The column name is passed along because enciphering takes it too; a value is opened
        // under the name of the column it was written for.
        return vault::VaultDecipher(db(), stored(Id, Column), QString::fromLatin1(Column));
    }
    // The highest id in the table. Tests take it before and after a refused save: an unchanged
    // value shows that no row was added.
    int lastId()
    {
        TVelmDBQuery query(&db());
        query.GetSQL()->SetText("SELECT MAX(id) AS m FROM Vault");
        query.Open();
        return query.GetAsInteger("m");
    }
    ~VaultEditor() override
    {
        // Catches editors that TearDown did not find in the open list. A QPointer turns null when
        // its editor is deleted, and deleting null does nothing, so no editor is deleted twice.
        for (const QPointer<TVaultItemForm>& editor : editors_)
            delete editor.data();
    }

    int top_ = 0, bank_ = 0;
    std::vector<QPointer<TVaultItemForm>> editors_;
};

TEST_F(VaultEditor, EveryPageWritesItsBoxesIntoItsColumns)
{
    Messages messages;
    struct Case {
        int Type;
        int Page;
    };
    // Pairs of stored type code and page index. The two do not run in the same order: code 30 is
    // page 1 and code 20 is page 2, so a page cannot be worked out from the size of the code.
    const Case cases[] = {{0, 0}, {30, 1}, {20, 2}, {40, 3}, {50, 4}, {60, 5}, {70, 6}};
    std::map<int, int> idOfType;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        TVaultItemForm* editor = newEditor();
        editor->ChooseType(c.Type);
        ASSERT_EQ(editor->Page(), c.Page);
        editor->edName->setText(QStringLiteral("Item of type %1").arg(c.Type));
        for (const TVaultBox& box : VaultPageBoxes(c.Page)) {
            // A date box takes a day count as text, so the sentence used for the other boxes would
            // not do; "ExpiryDate" is filled separately below.
            if (box.Kind == TVaultBoxKind::Date)
                continue;
            // The text names its own column and type, for instance "UserName of 30 Ж", so a value
            // landing in the wrong column or row is noticed. The Cyrillic letter shows that text
            // outside Latin-1 survives enciphering and storage.
            ASSERT_TRUE(editor->SetBoxText(c.Page, QString::fromLatin1(box.Column),
                                           QStringLiteral("%1 of %2 Ж").arg(QString::fromLatin1(box.Column)).arg(c.Type)));
        }
        editor->SetBoxText(c.Page, QStringLiteral("ExpiryDate"), QStringLiteral("47000"));
        ASSERT_TRUE(editor->SaveItem());
        // The editor started with -1; a successful save of a new item leaves the new row's id
        // here.
        const int id = editor->ItemId;
        ASSERT_GT(id, 0);
        idOfType[c.Type] = id;
        ASSERT_TRUE(module_->Vault->Locate("id", TVariant::FromInteger(id)));
        EXPECT_EQ(module_->Vault->GetAsInteger("ItemType"), c.Type);
        EXPECT_EQ(module_->Vault->GetAsInteger("FolderId"), bank_);
        EXPECT_EQ(module_->Vault->GetAsInteger("flag5"), 536870911);
        EXPECT_EQ(module_->Vault->GetAsWideString("EntryID").size(), 36);
        EXPECT_DOUBLE_EQ(module_->Vault->GetAsDateTime("ExpiryDate"), 47000);
        // The creation date is a whole day, so the time of day is cut off with floor before
        // comparing.
        EXPECT_DOUBLE_EQ(module_->Vault->GetAsDateTime("CreationDate"), std::floor(Today()));
        for (const TVaultBox& box : VaultPageBoxes(c.Page)) {
            if (box.Kind == TVaultBoxKind::Date)
                continue;
            const QString expected = QStringLiteral("%1 of %2 Ж").arg(QString::fromLatin1(box.Column)).arg(c.Type);
            // Two checks are needed: opening the value shows that nothing was lost, and the mark
            // on the raw text shows that it was not written in the clear.
            EXPECT_EQ(plain(id, box.Column), expected) << box.Column;
            EXPECT_TRUE(stored(id, box.Column).startsWith(QLatin1String("ztps1:"))) << box.Column;
        }
        // Columns the page does not show stay empty.
        for (const char* column : {"UserName", "Password", "Password2", "Field01", "Field02", "Field03", "Field04",
                                   "Field05", "Field06", "Comments"}) {
            if (!FindVaultBox(c.Page, QString::fromLatin1(column))) {
                // The raw text is tested, not the opened one. An enciphered empty string would
                // open as empty as well, but would leave something in the column.
                EXPECT_TRUE(stored(id, column).isEmpty()) << column;
            }
        }
    }
    EXPECT_TRUE(messages.Texts.empty());
    // The same through an outside reader of the file.
    module_->Zentv->SetConnected(false);
    // The application's connection is closed first, so the external program opens the file by
    // itself and sees what was really written to it.
    const ProgramResult rows = RunProgram(
        {ZT_ZTSQL, "-c", "SELECT id, Name, ItemType, FolderId, flag5, UserName, Field01 FROM Vault ORDER BY id", file_});
    ASSERT_EQ(rows.exitCode, 0) << rows.output;
    const QString output = QString::fromStdString(rows.output);
    for (const Case& c : cases) {
        EXPECT_TRUE(output.contains(QStringLiteral("Item of type %1").arg(c.Type))) << rows.output;
        // The name is a plain column and must be readable above, while the secret text must not
        // appear anywhere in the output.
        EXPECT_FALSE(output.contains(QStringLiteral("UserName of %1").arg(c.Type))) << rows.output;
    }
    // Seven rows with two secret columns selected, UserName and Field01, could give 14 marks. One
    // page has no box for one of them and leaves that column empty, which makes 13.
    EXPECT_EQ(output.count(QStringLiteral("ztps1:")), 13) << rows.output;
    EXPECT_TRUE(output.contains(QString::number(bank_))) << rows.output;
    EXPECT_TRUE(output.contains(QStringLiteral("536870911"))) << rows.output;
}

TEST_F(VaultEditor, TypeChangeDatesFolderAndStars)
{
    Messages messages;
    const int id = item(bank_, QStringLiteral("Current account"), 30, [&](TVelmDBTable& Row) {
        secret(Row, "Field05", QStringLiteral("bank@example.org"));
        secret(Row, "UserName", QStringLiteral("Checking"));
        Row.SetAsDateTime("ExpiryDate", 46000);
    });
    TVaultItemForm* editor = editorOf(id);
    EXPECT_EQ(editor->Page(), 1);
    EXPECT_EQ(editor->BoxText(1, QStringLiteral("Field05")), QStringLiteral("bank@example.org"));
    // A link button follows the text of its box: Field05 was loaded with an address, Field04 is
    // empty.
    EXPECT_TRUE(editor->LinkButton(1, QStringLiteral("Field05"))->isEnabled());
    EXPECT_FALSE(editor->LinkButton(1, QStringLiteral("Field04"))->isEnabled());
    // Loading fills the boxes too, but must not count as the user's change; otherwise closing an
    // untouched item would ask.
    EXPECT_FALSE(editor->Modified());
    // Banking to Website: the Website page has no Field05, which keeps its value.
    editor->ChooseType(70);
    EXPECT_TRUE(editor->Modified());
    editor->SetBoxText(6, QStringLiteral("Field04"), QStringLiteral("https://bank.example"));
    // Emptying "Expiry date" stores 0.
    editor->SetBoxText(6, QStringLiteral("ExpiryDate"), QStringLiteral("0"));
    ASSERT_TRUE(editor->SaveItem());
    // Saving as type 70 writes the boxes of page 6. Clearing the columns that page lacks would
    // lose this value for a user who later switches the type back.
    EXPECT_EQ(plain(id, "Field05"), QStringLiteral("bank@example.org"));
    EXPECT_EQ(plain(id, "Field04"), QStringLiteral("https://bank.example"));
    ASSERT_TRUE(module_->Vault->Locate("id", TVariant::FromInteger(id)));
    EXPECT_EQ(module_->Vault->GetAsInteger("ItemType"), 70);
    EXPECT_DOUBLE_EQ(module_->Vault->GetAsDateTime("ExpiryDate"), 0);

    // A new item without a folder goes into the current vault folder without asking.
    int asked = 0;
    // Stands in for running the folder dialog: it counts the calls and answers as if the user had
    // cancelled. It stays installed for the rest of the test.
    module_->RunChooseFolderDialog = [&](QDialog&) {
        ++asked;
        return int(QDialog::Rejected);
    };
    TVaultItemForm* fresh = newEditor();
    EXPECT_EQ(fresh->FolderId(), bank_);
    fresh->edName->setText(QStringLiteral("No folder chosen"));
    ASSERT_TRUE(fresh->SaveItem());
    EXPECT_EQ(asked, 0);
    ASSERT_TRUE(module_->Vault->Locate("id", TVariant::FromInteger(fresh->ItemId)));
    EXPECT_EQ(module_->Vault->GetAsInteger("FolderId"), bank_);
    // Without a current folder the chooser asks; cancelled, nothing is written.
    module_->DatabaseState.LastPasswordFolderId = 0;
    // InitNew takes over the current folder when the editor is prepared, so the id had to be 0
    // before this editor was made; changing it afterwards would leave the bank folder in it.
    TVaultItemForm* homeless = newEditor();
    homeless->edName->setText(QStringLiteral("Homeless"));
    const int before = lastId();
    EXPECT_FALSE(homeless->SaveItem());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(lastId(), before);
    EXPECT_TRUE(homeless->isVisible());

    // Stars: an ATM item's PIN shows its digits, its card ID stars.
    const int atm = item(bank_, QStringLiteral("Cash card"), 20, [&](TVelmDBTable& Row) {
        secret(Row, "UserName", QStringLiteral("4321"));
        secret(Row, "Password", QStringLiteral("99887766"));
    });
    // The starred editor is opened on a row holding both kinds of secret, since starring is
    // decided box by box and not for the whole page.
    TVaultItemForm* starred = editorOf(atm, true);
    auto* pin = qobject_cast<QLineEdit*>(starred->Box(2, QStringLiteral("UserName")));
    auto* card = qobject_cast<QLineEdit*>(starred->Box(2, QStringLiteral("Password")));
    ASSERT_TRUE(pin && card);
    EXPECT_EQ(pin->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(pin->displayText(), QStringLiteral("4321"));
    EXPECT_EQ(card->echoMode(), QLineEdit::Password);
    // displayText() is what the box paints. text() would return the real digits whatever the echo
    // mode, and so would prove nothing about the stars.
    EXPECT_NE(card->displayText(), QStringLiteral("99887766"));
    EXPECT_TRUE(messages.Texts.empty());
}

TEST_F(VaultEditor, ClosingAsksAfterEveryKindOfChange)
{
    const int id = item(bank_, QStringLiteral("Web login"), 70);
    // The flag has to be a stored marker before an editor can choose it; its id is known after
    // Post.
    module_->FlagMarkers->Append();
    module_->FlagMarkers->SetAsWideString("Name", QStringLiteral("Urgent"));
    module_->FlagMarkers->Post();
    const int flag = int(module_->FlagMarkers->GetLastAutoIncValue("id"));
    // One entry for each way of changing an item. QLineEdit::setText does not emit textEdited,
    // which Qt keeps for the user's typing, so the name's entry emits it by hand.
    const std::vector<std::function<void(TVaultItemForm&)>> changes{
        [](TVaultItemForm& E) { E.SetBoxText(6, QStringLiteral("UserName"), QStringLiteral("me")); },
        [flag](TVaultItemForm& E) { E.ChooseFlag(flag); },
        [](TVaultItemForm& E) { E.ChooseType(0); },
        [](TVaultItemForm& E) { E.ColorPicker->ChoosePalette(3); },
        [](TVaultItemForm& E) { E.edName->setText(QStringLiteral("x")); E.edName->textEdited(QStringLiteral("x")); },
    };
    int n = 0;
    for (const auto& change : changes) {
        // The running number in a failure message tells which entry of the list was being tried,
        // counted from 0.
        SCOPED_TRACE(n++);
        Messages messages;
        messages.Answer = mrNoSlot;  // "Do &Not Cancel"
        TVaultItemForm* editor = editorOf(id);
        editor->btnCancel->click();
        EXPECT_TRUE(messages.Texts.empty());  // unchanged: closes at once
        EXPECT_FALSE(editor->isVisible());
        // The first editor was closed unchanged, so a second one is loaded. No round saves, so the
        // row is the same at the start of each.
        editor = editorOf(id);
        change(*editor);
        editor->btnCancel->click();
        ASSERT_EQ(messages.Texts.size(), 1u);
        EXPECT_EQ(messages.Texts[0], QStringLiteral("This record hasn't been saved. Are you sure you want to cancel changes?"));
        EXPECT_TRUE(editor->isVisible());
        // The same editor is cancelled twice: the first answer had to keep it open with its
        // change, this one lets it close and drops the change.
        messages.Answer = mrYesSlot;  // "&Cancel Changes"
        editor->btnCancel->click();
        EXPECT_FALSE(editor->isVisible());
    }
}

TEST_F(VaultEditor, AnItemDeletedMeanwhileIsNotSaved)
{
    Messages messages;
    const int id = item(bank_, QStringLiteral("Shared"), 0);
    TVaultItemForm* first = editorOf(id);
    TVaultItemForm* second = editorOf(id);
    ASSERT_TRUE(module_->Vault->LocateAndDelete("id", TVariant::FromInteger(id)));
    (void)second;
    first->SetBoxText(0, QStringLiteral("UserName"), QStringLiteral("late"));
    // Taken after the deletion, so it can only differ later if the save put the lost item back as
    // a new row.
    const int before = lastId();
    first->OkButtonClick();
    QApplication::processEvents();
    ASSERT_EQ(messages.Texts.size(), 1u);
    EXPECT_EQ(messages.Texts[0], QStringLiteral("Unable to save this record because it no longer exists in the database."));
    // Unlike other refused saves, this one closes the editor, although it holds unsaved typing:
    // there is no row left to save it to.
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(lastId(), before);
    // An empty name is refused first.
    TVaultItemForm* unnamed = newEditor();
    unnamed->OkButtonClick();
    // The list still holds the message about the deleted item, so the newest entry is looked at.
    EXPECT_EQ(messages.Texts.back(), QStringLiteral("You must enter a name or description."));
    EXPECT_TRUE(unnamed->isVisible());
}

TEST_F(VaultEditor, ValuesThatDoNotOpenAreKeptUntilRetyped)
{
    Messages messages;
    // A password made under another key (another computer's, say).
    ruv::TSecureBuffer other(32);
    // A fixed 32-byte pattern, 1, 8, 15 up to 218, gives a valid key that differs from the one
    // made in SetUp and is the same in every run.
    for (size_t i = 0; i < other.size(); ++i)
        other.data()[i] = uint8_t(i * 7 + 1);
    const QString foreign = vault::VaultEncipherWithKey(other, QStringLiteral("elsewhere"), QStringLiteral("Password"));
    const int id = item(bank_, QStringLiteral("Roaming"), 0, [&](TVelmDBTable& Row) {
        // Written straight into the column, because the secret helper would use this computer's
        // key. The readable UserName beside it shows that one bad value does not spoil the others.
        Row.SetWideMemo("Password", foreign);
        secret(Row, "UserName", QStringLiteral("roamer"));
    });
    TVaultItemForm* editor = editorOf(id);
    QApplication::processEvents();
    EXPECT_EQ(editor->UnreadableColumns(), (std::set<QString>{QStringLiteral("Password")}));
    ASSERT_EQ(messages.Texts.size(), 1u);
    // The warning uses the captions the user sees on the page, here "Password 1" for the column
    // Password, and leaves out boxes that opened.
    EXPECT_TRUE(messages.Texts[0].contains(QStringLiteral("Password 1"))) << messages.Texts[0].toStdString();
    EXPECT_FALSE(messages.Texts[0].contains(QStringLiteral("Username"))) << messages.Texts[0].toStdString();
    EXPECT_TRUE(editor->BoxText(0, QStringLiteral("Password")).isEmpty());
    // Only the name changes: the stored password stays byte for byte.
    editor->edName->setText(QStringLiteral("Roaming (renamed)"));
    ASSERT_TRUE(editor->SaveItem());
    // The box is empty, but nobody typed into it, so saving must pass the column over; writing the
    // empty box would destroy a value that another computer can still open. The raw texts are
    // compared since this key cannot open it.
    EXPECT_EQ(stored(id, "Password"), foreign);
    EXPECT_EQ(plain(id, "UserName"), QStringLiteral("roamer"));
    ASSERT_TRUE(module_->Vault->Locate("id", TVariant::FromInteger(id)));
    EXPECT_EQ(module_->Vault->GetAsWideString("Name"), QStringLiteral("Roaming (renamed)"));
    // Typing a new password replaces it.
    TVaultItemForm* again = editorOf(id);
    // SetBoxText counts as typing, and that is what allows the column to be written again.
    again->SetBoxText(0, QStringLiteral("Password"), QStringLiteral("fresh"));
    ASSERT_TRUE(again->SaveItem());
    EXPECT_NE(stored(id, "Password"), foreign);
    EXPECT_EQ(plain(id, "Password"), QStringLiteral("fresh"));
}

TEST_F(VaultEditor, RightsLimitsAndAMissingKeyringWriteNothing)
{
    Messages messages;
    const int id = item(bank_, QStringLiteral("Kept"), 0, [&](TVelmDBTable& Row) { secret(Row, "UserName", QStringLiteral("u")); });
    // Without "Add Vault" a new item is not saved; without "Edit Vault" an existing one.
    restrictTo({kEditVault});
    TVaultItemForm* fresh = newEditor();
    fresh->edName->setText(QStringLiteral("Refused"));
    const int before = lastId();
    EXPECT_FALSE(fresh->SaveItem());
    EXPECT_EQ(lastId(), before);
    EXPECT_TRUE(messages.Texts.back().contains(QStringLiteral("add items")));
    restrictTo({kAddVault});
    // Loading and typing still work without the right to edit; the refusal comes at the save.
    TVaultItemForm* existing = editorOf(id);
    existing->SetBoxText(0, QStringLiteral("UserName"), QStringLiteral("changed"));
    EXPECT_FALSE(existing->SaveItem());
    EXPECT_EQ(plain(id, "UserName"), QStringLiteral("u"));
    // Full rights again, so that the refusals below can only come from the length of the text and
    // the lack of a key.
    module_->StartAdministratorSession();
    // A memo longer than its box takes is refused with the box's name; nothing is cut.
    TVaultItemForm* banking = newEditor();
    banking->ChooseType(30);
    banking->edName->setText(QStringLiteral("Long address"));
    banking->SetBoxText(1, QStringLiteral("Field02"), QString(300, QLatin1Char('a')));
    EXPECT_FALSE(banking->SaveItem());
    EXPECT_TRUE(messages.Texts.back().contains(QStringLiteral("\"Address\""))) << messages.Texts.back().toStdString();
    EXPECT_EQ(banking->BoxText(1, QStringLiteral("Field02")).size(), 300);
    EXPECT_EQ(lastId(), before);
    // No key and no keyring: nothing is written, everything typed stays.
    vault::ForgetVaultKeys();
    TVaultItemForm* keyless = newEditor();
    keyless->edName->setText(QStringLiteral("Keyless"));
    keyless->SetBoxText(0, QStringLiteral("Password"), QStringLiteral("typed"));
    EXPECT_FALSE(keyless->SaveItem());
    EXPECT_EQ(messages.Texts.back(), QString::fromLatin1(vault::kVaultNotStoredMessage));
    EXPECT_EQ(lastId(), before);
    EXPECT_TRUE(keyless->isVisible());
    EXPECT_EQ(keyless->BoxText(0, QStringLiteral("Password")), QStringLiteral("typed"));
    // A failed save must leave the changed mark set, so closing still warns about the typed
    // password.
    EXPECT_TRUE(keyless->Modified());
}

TEST_F(VaultEditor, CreditCardScreenshot)
{
    Messages messages;
    TVaultItemForm* editor = newEditor();
    editor->ChooseType(40);
    editor->edName->setText(QStringLiteral("Velm Visa"));
    editor->SetBoxText(3, QStringLiteral("Field01"), QStringLiteral("Bank of Velm"));
    editor->SetBoxText(3, QStringLiteral("Field06"), QStringLiteral("Ann Example"));
    editor->SetBoxText(3, QStringLiteral("Field02"), QStringLiteral("1 Main Street\r\nSpringfield"));
    editor->SetBoxText(3, QStringLiteral("Field04"), QStringLiteral("https://bank.example"));
    editor->SetBoxText(3, QStringLiteral("UserName"), QStringLiteral("4111 1111 1111 1111"));
    editor->SetBoxText(3, QStringLiteral("Password"), QStringLiteral("123"));
    // A fixed size keeps the picture's layout from depending on the window's default size.
    editor->resize(640, 560);
    QApplication::processEvents();
    // QPixmap::save does not create folders, so a missing one would make it return false.
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    EXPECT_TRUE(editor->grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/vault-editor-creditcard.png")));
    EXPECT_EQ(editor->SpTBXSubmenuItem1->text(), QStringLiteral("Credit Card"));
    // Pages 0 and 3 both have a UserName box and both exist all the time. isVisible() is false for
    // a widget on a page that is not on top, so the pair shows which page the user sees.
    EXPECT_TRUE(editor->Box(3, QStringLiteral("UserName"))->isVisible());
    EXPECT_FALSE(editor->Box(0, QStringLiteral("UserName"))->isVisible());
    EXPECT_EQ(editor->eb_ItemFolder->text(), QStringLiteral("Bank"));
    EXPECT_TRUE(editor->LinkButton(3, QStringLiteral("Field04"))->isEnabled());
    EXPECT_FALSE(editor->LinkButton(3, QStringLiteral("Field05"))->isEnabled());
}

}  // namespace
