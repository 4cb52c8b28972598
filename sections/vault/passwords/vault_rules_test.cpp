// The vault's plain rules: the item-type table, the secrets under a key,
// the database key's wraps, the lock password's stored forms and the lock
// rules on a test clock.
#include "sections/vault/passwords/passwords_form_test_support.h"

#include "app/users/password_forms.h"
#include "data/schema/open/schema_open.h"
#include "app/dialogs/passwd_change_form.h"
#include "sections/vault/passwords/vault_item_types.h"
#include "sections/vault/passwords/vault_lock.h"

#include <QLabel>
#include <QLineEdit>
#include <QGroupBox>
#include <QToolButton>

namespace {

// Checks the vault's rules from the plain tables up to the key chain. The TEST cases work on
// values they build themselves, such as a key buffer or a settable clock. The VaultRules cases use
// the fixture's database and also read the stored vltps, vltkk and vltkp values, since return
// values alone would not show what was written. ForgetVaultKeys drops the key held in memory,
// which lets one test play a later start of the program.
TEST(VaultItemTypes, TableAndFallback)
{
    ASSERT_EQ(VaultItemTypes().size(), 7u);
    EXPECT_EQ(VaultItemTypes()[2].Code, 20);
    EXPECT_EQ(VaultItemTypeListText(20), QStringLiteral("ATM / CashCard"));
    EXPECT_EQ(VaultItemTypeListText(50), QStringLiteral("Office/Business"));
    EXPECT_EQ(VaultItemTypeImageIndex(70), 480);
    EXPECT_EQ(VaultItemTypeTemplateSuffix(50), QStringLiteral("_OfficeAndBusiness"));
    // No row has the code 99. Its empty suffix makes VaultTemplatePath end in the plain
    // Details.html.
    EXPECT_TRUE(VaultItemTypeListText(99).isEmpty());
    EXPECT_EQ(VaultItemTypeImageIndex(99), -1);
    EXPECT_EQ(VaultItemTypeEditorPage(99), 0);
    EXPECT_TRUE(VaultItemTypeTemplateSuffix(99).isEmpty());
}

TEST(VaultSecrets, UnderAKey)
{
    ruv::TSecureBuffer key(32);
    // Gives the bytes 1, 8, 15 and on up to 218: all different, none zero, and the same in each
    // run.
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = uint8_t(i * 7 + 1);
    // These letters take two bytes each in UTF-8, so a conversion through Latin-1 on the way would
    // not give the text back.
    const QString plain = QString::fromUtf8("пароль");
    const QString stored = vault::VaultEncipherWithKey(key, plain, QStringLiteral("Password"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("ztps1:")));
    EXPECT_FALSE(stored.contains(plain));
    EXPECT_NE(stored, vault::VaultEncipherWithKey(key, plain, QStringLiteral("Password")));  // fresh nonce
    // Starts true, so the check below proves that the call itself clears it.
    bool unreadable = true;
    EXPECT_EQ(vault::VaultDecipherWithKey(key, stored, QStringLiteral("Password"), &unreadable), plain);
    EXPECT_FALSE(unreadable);
    // Made for another column, or changed: empty, and said so.
    EXPECT_TRUE(vault::VaultDecipherWithKey(key, stored, QStringLiteral("UserName"), &unreadable).isEmpty());
    EXPECT_TRUE(unreadable);
    // Position 20 lies behind the six characters of the mark, so the value still counts as
    // protected and has to fail instead of passing as plain text. Choosing between A and B makes
    // sure that the character really changes.
    QString flipped = stored;
    flipped[20] = flipped[20] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_TRUE(vault::VaultDecipherWithKey(key, flipped, QStringLiteral("Password"), &unreadable).isEmpty());
    EXPECT_TRUE(unreadable);
    // An older plain value comes back unchanged; empty stays empty.
    EXPECT_EQ(vault::VaultDecipherWithKey(key, QStringLiteral("old plain"), QStringLiteral("Password"), &unreadable),
              QStringLiteral("old plain"));
    EXPECT_FALSE(unreadable);
    EXPECT_TRUE(vault::VaultEncipherWithKey(key, QString(), QStringLiteral("Password")).isEmpty());
    EXPECT_EQ(vault::VaultSecretColumns().size(), 11);
    EXPECT_TRUE(vault::IsVaultSecretColumn(QStringLiteral("Field06")));
    // Name stays readable in the table, so the engine can order by it.
    EXPECT_FALSE(vault::IsVaultSecretColumn(QStringLiteral("Name")));
}

// A suite of its own, as gtest does not let TEST and TEST_F share a suite name.
class VaultRules : public VaultWindowTest {};

// With no wrap kept, VaultEncipher tries to create a key; the key cannot be wrapped for a keyring,
// is dropped again, and the call throws. Both wraps must still be empty afterwards, or a later
// start would take the database for one that has a key.
TEST_F(VaultRules, WithoutKeyringAndPasswordNothingIsStored)
{
    EXPECT_THROW(vault::VaultEncipher(db(), QStringLiteral("secret"), QStringLiteral("Password")),
                 vault::TVaultSecretNotStored);
    QString wrap;
    schema::ReadDBValue(db(), 1, QStringLiteral("vltkk"), wrap);
    EXPECT_TRUE(wrap.isEmpty());
    schema::ReadDBValue(db(), 1, QStringLiteral("vltkp"), wrap);
    EXPECT_TRUE(wrap.isEmpty());
    // A marked value never reads as plain without its key.
    bool unreadable = false;
    // The key chain fails to open before the text behind the mark is looked at, so AAAA need not
    // be a well-formed value.
    EXPECT_TRUE(vault::VaultDecipher(db(), QStringLiteral("ztps1:AAAA"), QStringLiteral("Password"), &unreadable)
                    .isEmpty());
    EXPECT_TRUE(unreadable);
}

// Follows one key through its password wrap: SetVaultPassword makes and wraps it, ForgetVaultKeys
// drops it, VerifyVaultPassword brings it back. The value enciphered once must still read at the
// end, which shows that the key stayed the same while its wrap changed.
TEST_F(VaultRules, LockPasswordStoredFormsAndTheKeyTravels)
{
    EXPECT_FALSE(vault::HasVaultPassword(db()));
    // With nothing stored the empty text is the right answer, and the check returns before it
    // touches the key.
    EXPECT_TRUE(vault::VerifyVaultPassword(db(), QString()));
    EXPECT_FALSE(vault::VerifyVaultPassword(db(), QStringLiteral("x")));
    ASSERT_TRUE(vault::SetVaultPassword(db(), QStringLiteral("Tr0ub4dor&3")));
    QString stored;
    schema::ReadDBValue(db(), 1, QStringLiteral("vltps"), stored);
    EXPECT_TRUE(users::IsHashedPassword(stored.toStdString()));
    const QString secret = vault::VaultEncipher(db(), QString::fromUtf8("пароль"), QStringLiteral("Password"));
    // A fresh program (no key held) opens the item with the lock password only.
    vault::ForgetVaultKeys();
    // Differs only in the case of the first letter. The hash check fails first, so
    // OpenWithPassword is not reached and no key is held afterwards.
    EXPECT_FALSE(vault::VerifyVaultPassword(db(), QStringLiteral("tr0ub4dor&3")));
    EXPECT_FALSE(vault::VaultKeysFor(db()).HasKey());
    EXPECT_TRUE(vault::VerifyVaultPassword(db(), QStringLiteral("Tr0ub4dor&3")));
    EXPECT_EQ(vault::VaultDecipher(db(), secret, QStringLiteral("Password")), QString::fromUtf8("пароль"));
    // A changed password rewraps the key; the items stay as they were.
    ASSERT_TRUE(vault::SetVaultPassword(db(), QStringLiteral("new one")));
    // Without this the key still in memory would read the item whatever the new wrap holds.
    vault::ForgetVaultKeys();
    EXPECT_FALSE(vault::VerifyVaultPassword(db(), QStringLiteral("Tr0ub4dor&3")));
    EXPECT_TRUE(vault::VerifyVaultPassword(db(), QStringLiteral("new one")));
    EXPECT_EQ(vault::VaultDecipher(db(), secret, QStringLiteral("Password")), QString::fromUtf8("пароль"));
}

// A key kept for a keyring not at hand, and no password wrap: neither a
// new lock password nor its removal is reported as done, and nothing of the
// database changes.
TEST_F(VaultRules, APasswordOverAKeyNotOpenHereIsRefused)
{
    const QString wrap = QStringLiteral("ztps1:made-for-another-keyring");
    ASSERT_TRUE(schema::WriteDBValue(db(), QStringLiteral("vltkk"), wrap));
    ASSERT_TRUE(schema::WriteDBValue(db(), QStringLiteral("vltps"), QStringLiteral("")));
    // The empty text stands for removing the password; it passes the same key check and must be
    // refused the same way.
    for (const QString& password : {QStringLiteral("n3w pass"), QString()}) {
        SCOPED_TRACE(password.toStdString());
        QString refusal;
        EXPECT_FALSE(vault::SetVaultPassword(db(), password, &refusal));
        // A keyring that answers but cannot open the wrap leads to the foreign-key text, a keyring
        // that cannot be reached to the not-stored text.
        EXPECT_TRUE(refusal == QLatin1String(vault::kVaultForeignKeyMessage) ||
                    refusal == QLatin1String(vault::kVaultNotStoredMessage))
            << refusal.toStdString();
        QString value;
        schema::ReadDBValue(db(), 1, QStringLiteral("vltps"), value);
        EXPECT_TRUE(value.isEmpty());
        schema::ReadDBValue(db(), 1, QStringLiteral("vltkk"), value);
        EXPECT_EQ(value, wrap);
        schema::ReadDBValue(db(), 1, QStringLiteral("vltkp"), value);
        EXPECT_TRUE(value.isEmpty());
        // Shows that the refused call left no fresh key in the chain, since with one held this
        // would succeed.
        EXPECT_THROW(vault::VaultEncipher(db(), QStringLiteral("secret"), QStringLiteral("Password")),
                     vault::TVaultSecretNotStored);
    }
}

TEST_F(VaultRules, AnOlderPlainPasswordIsHashedAtItsFirstGoodEntry)
{
    ASSERT_TRUE(schema::WriteDBValue(db(), QStringLiteral("vltps"), QStringLiteral("old")));
    EXPECT_TRUE(vault::HasVaultPassword(db()));
    EXPECT_FALSE(vault::VerifyVaultPassword(db(), QStringLiteral("Old")));
    QString stored;
    schema::ReadDBValue(db(), 1, QStringLiteral("vltps"), stored);
    // A wrong entry must leave the plain value alone; only a match may trigger the rewrite.
    EXPECT_EQ(stored, QStringLiteral("old"));
    EXPECT_TRUE(vault::VerifyVaultPassword(db(), QStringLiteral("old")));
    schema::ReadDBValue(db(), 1, QStringLiteral("vltps"), stored);
    EXPECT_TRUE(users::IsHashedPassword(stored.toStdString()));
    // The same text again, but now checked against the hash, through the other branch of
    // VerifyVaultPassword.
    EXPECT_TRUE(vault::VerifyVaultPassword(db(), QStringLiteral("old")));
    // An empty new password removes it.
    ASSERT_TRUE(vault::SetVaultPassword(db(), QString()));
    EXPECT_FALSE(vault::HasVaultPassword(db()));
}

TEST(VaultLock, Rules)
{
    double leave = 0;
    std::int64_t now = 1000;
    TVaultLock lock;
    lock.Clock = [&] { return now; };
    // The return type has to be written out: a lambda without it returns a copy, and Stamp could
    // not write to leave.
    lock.LeaveTime = [&]() -> double& { return leave; };
    struct Case {
        const char* name;
        bool timed;
        double left;
        bool locked;
    };
    // With the clock at 1000, 971 gives 29 seconds, below the limit of 30, and 970 gives exactly
    // 30, which locks. The 0 left by a close counts as an absence of 1000 seconds.
    for (const Case& c : {Case{"timed, 29 s ago", true, 971, false}, Case{"timed, 30 s ago", true, 970, true},
                          Case{"not timed", false, 999, true}, Case{"after a close", true, 0, true}}) {
        SCOPED_TRACE(c.name);
        leave = c.left;
        lock.Create({c.timed, 30});
        EXPECT_EQ(lock.Locked(), c.locked);
    }
    // From here on each step builds on the state the one before left, so their order matters.
    lock.Create({false, 30});
    EXPECT_EQ(lock.FirstShow(false), TVaultLock::TFirstShow::OpenAndOffer);
    EXPECT_FALSE(lock.Locked());
    EXPECT_EQ(lock.LockCommand(false), TVaultLock::TLockCommand::Offer);
    EXPECT_FALSE(lock.Locked());
    EXPECT_EQ(lock.LockCommand(true), TVaultLock::TLockCommand::Locked);
    EXPECT_TRUE(lock.Locked());
    EXPECT_EQ(lock.FirstShow(true), TVaultLock::TFirstShow::ShowPanel);
    EXPECT_FALSE(lock.Unlock(false));
    EXPECT_TRUE(lock.Unlock(true));
    now = 4242;
    lock.Stamp();
    EXPECT_EQ(leave, 4242);
}

TEST(PasswdChangeForm, ChecksInTheirOrder)
{
    std::vector<QString> texts;
    // Takes the place of the message boxes while in scope: it records each text and answers at
    // once, so no dialog waits for a click.
    TScopedDynaMessPresenter presenter([&](TteDynaMess& Dialog) {
        texts.push_back(Dialog.MessageLabel->text());
        return mrYesSlot;
    });
    TPasswdChangeForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Create or Change Password"));
    int checks = 0;
    form.CheckExistingPassword = [&](const QString& Existing) {
        ++checks;
        return Existing == QStringLiteral("right");
    };
    for (QLineEdit* edit : {form.TeEdit1, form.TeEdit2, form.TeEdit3})
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    // New texts differing only in case; with a wrong existing one only the first message.
    form.TeEdit1->setText(QStringLiteral("wrong"));
    form.TeEdit2->setText(QStringLiteral("Abc"));
    form.TeEdit3->setText(QStringLiteral("abc"));
    // The two new texts are compared first, and a mismatch ends OKClick before
    // CheckExistingPassword runs. So the three clicks give two messages but only two checks.
    EXPECT_FALSE(form.OKClick());
    form.TeEdit3->setText(QStringLiteral("Abc"));
    EXPECT_FALSE(form.OKClick());
    form.TeEdit1->setText(QStringLiteral("right"));
    EXPECT_TRUE(form.OKClick());
    EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("Both of the NEW passwords must be the same."),
                                           QStringLiteral("You must enter the EXISTING password in order to make any "
                                                          "changes.")}));
    EXPECT_EQ(checks, 2);
    // The chooser: twelve items, no 5, caption and tag follow the choice.
    ASSERT_EQ(TPasswdChangeForm::EncryptionItemCount(), 12);
    for (int item = 0; item < 12; ++item)
        EXPECT_NE(TPasswdChangeForm::EncryptionItemNumber(item), 5);
    // The argument is the position in the chooser, not the number: as 5 is left out, position 5
    // answers number 6.
    form.ChooseEncryption(5);
    EXPECT_EQ(form.EncryptionNumber(), 6);
    EXPECT_EQ(form.smEnc->text(), QStringLiteral("Square"));
    // The form is not shown here, so isVisible would be false for its children in any case;
    // isHidden tells what was hidden on purpose.
    EXPECT_TRUE(form.encLabel->isHidden());
    form.HideOptions();
    EXPECT_TRUE(form.velmGroupBox1->isHidden());
    EXPECT_EQ(form.velmGroupBox2->width(), 505);
}

}  // namespace
