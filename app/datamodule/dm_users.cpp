// The data module's users slice: the administrator session, signing in and
// out, the allowed folders and the stored password forms (see dm.h). The
// rules over the stored forms and the row lookup are app/users'; this file
// keeps the session in the data module and runs what a sign-in starts.
#include "app/datamodule/dm.h"

#include "app/users/password_forms.h"
#include "app/users/permissions.h"
#include "app/users/sign_in.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "foundation/appstate/app_state.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"

#include <QAction>
#include <QTimer>

namespace {

// Serves as caption and as ResourceID of the session started without a sign-in. actSignOutUpdate()
// recognises that session by this ResourceID, so both places have to use the same text.
const QString kAdministrator = QStringLiteral("Administrator");
const QString kSignOutHint = QStringLiteral("Signs out but doesn't close the current database");

// The UTF-8 bytes of text in a wiping buffer; the working copy is wiped.
ruv::TSecretText SecretOf(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    ruv::TSecretText secret(std::string_view(utf8.constData(), size_t(utf8.size())));
    ruv::SecureZero(utf8.data(), size_t(utf8.size()));
    return secret;
}

// A hook that was not set is skipped, so a sign-in also works in a module with no scheduler
// attached.
template <class Hook>
void run(const Hook& hook)
{
    if (hook)
        hook();
}

}  // namespace

// Gives nothing both when no key source is set and when the source has no key, so callers need a
// single check. Only EncryptUserPassword() passes true for Create; checking and reading a password
// pass false.
std::optional<ruv::TSecretText> Tdm::keyText(bool Create) const
{
    return UserPasswordKey ? UserPasswordKey(Create) : std::nullopt;
}

void Tdm::makeUserActions()
{
    UserPasswordKey = [](bool create) { return users::KeyringUserPasswordKey(create); };
    actSignOut = new QAction(QStringLiteral("Sign Out"), this);
    actSignOut->setObjectName(QStringLiteral("actSignOut"));
    actSignOut->setProperty("category", QStringLiteral("Database"));
    actSignOut->setProperty("imageIndex", 84);
    actSignOut->setToolTip(kSignOutHint);
    actSignOut->setStatusTip(kSignOutHint);
    // Index 84 needs at least 85 pictures in the list. With fewer the action goes without an icon
    // but keeps its "imageIndex" property.
    if (84 < ImageListSmall->Count())
        actSignOut->setIcon(ImageListSmall->Icon(84));
    actSignIn = new QAction(QStringLiteral("Sign In"), this);
    actSignIn->setObjectName(QStringLiteral("actSignIn"));
    actSignIn->setProperty("category", QStringLiteral("Database"));
    connect(actSignOut, &QAction::triggered, this, [this] { actSignOutExecute(); });
    connect(actSignIn, &QAction::triggered, this, [this] { actSignInExecute(); });
    ActionUpdates.push_back([this] {
        actSignOutUpdate();
        actSignInUpdate();
    });
    actSignOutUpdate();
    actSignInUpdate();
}

bool Tdm::SignIn(const QString& UserName, const QString& Password)
{
    // Refused only when both are empty; a name with an empty password still goes on to the row
    // lookup.
    if (!Connected() || (UserName.isEmpty() && Password.isEmpty()))
        return false;
    const ruv::TSecretText typed = SecretOf(Password);
    // The key text is asked for only when a row in the older form turns up.
    bool keyAsked = false;
    std::optional<ruv::TSecretText> key;
    const auto check = [&](const std::string& stored) {
        if (users::IsHashedPassword(stored))
            return users::CheckHashedPassword(typed, stored);
        // keyAsked is kept apart from key because the source may answer with nothing. Testing key
        // alone would ask it again for each further row in the older form.
        if (!keyAsked) {
            key = keyText(false);
            keyAsked = true;
        }
        return key && users::CheckOlderPassword(*key, typed, stored);
    };
    std::optional<users::TSignInRow> row = users::FindSignInRow(*Zentv, UserName, check);
    if (!row)
        return false;

    if (!users::IsHashedPassword(row->StoredPassword)) {
        // The older form passed: it is replaced at once, and "dbap" with it
        // when it held the same text.
        const std::string hashed = users::HashPassword(typed);
        users::RewriteStoredPassword(*Zentv, row->Id, hashed);
        QString administratorPassword;
        // row->StoredPassword still holds the old text after the rewrite, which is what makes this
        // comparison possible. A "dbap" value with another text is left as it is.
        ReadDBValue(1, QStringLiteral("dbap"), administratorPassword);
        if (administratorPassword.toStdString() == row->StoredPassword)
            WriteDBValue(QStringLiteral("dbap"), QString::fromStdString(hashed));
    }

    // The session is put together in a local and moved into CurrentUser at the end. The failing
    // returns all lie above, so a refused sign-in leaves the current session as it was.
    TSignedInUser user;
    user.Id = row->Id;
    user.ResourceID = row->ResourceID;
    user.Caption = row->Caption;
    user.EmailAddress = row->Email;
    user.EmailGroup = row->EmailGroup;
    user.ImageIndex = row->ImageIndex;
    user.Status = row->Status;
    user.IsAdministrator = row->Status == 1;
    user.IsManager = row->Status == 2;
    user.UserName = UserName;
    user.Password = ruv::TSecureBuffer(typed.data(), typed.size());
    // Status 1 ignores the row's own permissions and folders: its block starts as zeros and
    // FinishSignIn() fills it. Other rows get what their ItemSettings and FolderSettings hold.
    if (row->Status == 1) {
        user.Permissions = QByteArray(users::kPermissionBlockSize, '\0');
        user.FolderList = {-1};
    } else {
        if (row->Status == 3)
            DatabaseState.CurrentResourceID = row->ResourceID;
        user.Permissions = users::SignInPermissionBlock(row->ItemSettings);
        user.TimeBlockLinks = row->TimeBlockLinks;
        user.FolderList = users::ReadFolderList(row->FolderSettings);
    }
    CurrentUser = std::move(user);
    UserSignedIn = true;
    FinishSignIn();
    return true;
}

// Starts a session that belongs to no row. Id 0 makes FinishSignIn() skip the visit date, and
// IsAdministrator makes it grant the permissions.
void Tdm::StartAdministratorSession()
{
    TSignedInUser user;
    user.Id = 0;
    user.EmailGroup = 0;
    user.Caption = kAdministrator;
    user.ResourceID = kAdministrator;
    user.ImageIndex = -1;
    user.Status = 40;
    user.IsAdministrator = true;
    user.Permissions = QByteArray(users::kPermissionBlockSize, '\0');
    user.FolderList = {-1};
    CurrentUser = std::move(user);
    UserSignedIn = true;
    FinishSignIn();
}

void Tdm::FinishSignIn()
{
    QByteArray& block = CurrentUser.Permissions;
    users::MarkSignedIn(block);
    if (CurrentUser.IsAdministrator)
        users::GrantEverything(block);
    // The gates have to come after GrantEverything(), which would otherwise hand back what they
    // take away. With PocketPCEnabled false, an administrator ends up without permission 112 but
    // keeps 1 to 110.
    users::ApplyPermissionGates(block, {VyrFT && VyrFT->GetConnected(), PocketPCEnabled, OutlookSyncEnabled});

    if (CurrentUser.Id > 0 && Resources->GetActive() && Resources->Locate("id", TVariant::FromInteger(CurrentUser.Id))) {
        Resources->Edit();
        Resources->SetAsDateTime("LastVisit", Now());
        Resources->Post();
    }
    LoadDatabaseState(QString::fromStdString(Zentv->GetDatabaseFileName()));
    if (HasPermission(1)) {
        LoadSchedulerResources();
        LoadAppointmentsIntoScheduler();
        LoadTasksIntoScheduler();
        LoadBirthdaysIntoScheduler();
        LoadJournalsIntoScheduler();
        LoadExtraItemsIntoScheduler();
    }
    if (HasPermission(3))
        LoadTaskReminders();
    // Reminders come from the calendar and from the tasks, so the timer runs
    // for a user who holds either right.
    if (HasPermission(1) || HasPermission(3))
        ReminderTimer->start();
    UpdateItemCommands();
}

void Tdm::EndUserSession()
{
    UserSignedIn = false;
    ReminderTimer->stop();
    CurrentUser = TSignedInUser();  // the old buffer wipes the typed password
    UpdateItemCommands();
}

// Returns -1 for a folder the user may not see and 0 for whichever folder an administrator asks
// about. Other users get the position in their list: with 7, 9, -1 folder 9 gives 1 and folder 5
// gives -1.
int Tdm::GetAllowedFolderIndex(int FolderId) const
{
    if (!UserSignedIn)
        return -1;
    if (CurrentUser.IsAdministrator)
        return 0;
    return users::FolderListIndex(CurrentUser.FolderList, FolderId);
}

QString Tdm::HashUserPassword(const QString& Password) const
{
    return QString::fromStdString(users::HashPassword(SecretOf(Password)));
}

// Chooses between the two forms as SignIn() does, but looks up no row and rewrites nothing.
bool Tdm::CheckUserPassword(const QString& Password, const QString& Stored)
{
    const std::string stored = Stored.toStdString();
    const ruv::TSecretText typed = SecretOf(Password);
    if (users::IsHashedPassword(stored))
        return users::CheckHashedPassword(typed, stored);
    const auto key = keyText(false);
    return key && users::CheckOlderPassword(*key, typed, stored);
}

bool Tdm::EncryptUserPassword(const QString& Password, QString& Text)
{
    // Cleared before the key is asked for, so a failed call leaves an empty text and not the
    // caller's previous one.
    Text.clear();
    const auto key = keyText(true);
    if (!key)
        return false;
    Text = QString::fromStdString(users::EncipherUserPassword(*key, SecretOf(Password)));
    return true;
}

bool Tdm::DecryptUserPassword(const QString& Text, QString& Password)
{
    Password.clear();
    const auto key = keyText(false);
    if (!key)
        return false;
    const auto plain = users::DecipherUserPassword(*key, Text.toStdString());
    if (!plain)
        return false;
    Password = QString::fromUtf8(plain->view().data(), qsizetype(plain->size()));
    return true;
}

void Tdm::LoadSchedulerResources() { run(SignInHooks.LoadSchedulerResources); }
void Tdm::LoadAppointmentsIntoScheduler() { run(SignInHooks.LoadAppointmentsIntoScheduler); }
void Tdm::LoadTasksIntoScheduler() { run(SignInHooks.LoadTasksIntoScheduler); }
void Tdm::LoadBirthdaysIntoScheduler() { run(SignInHooks.LoadBirthdaysIntoScheduler); }
void Tdm::LoadJournalsIntoScheduler() { run(SignInHooks.LoadJournalsIntoScheduler); }
void Tdm::LoadExtraItemsIntoScheduler() { run(SignInHooks.LoadExtraItemsIntoScheduler); }
void Tdm::LoadTaskReminders() { run(SignInHooks.LoadTaskReminders); }

void Tdm::actSignOutUpdate()
{
    const bool enabled = DatabaseOpen && SignedIn() && CurrentUser.ResourceID != kAdministrator;
    actSignOut->setEnabled(enabled);
    actSignOut->setVisible(enabled);
    const QString hint = enabled ? QStringLiteral("Sign out ") + CurrentUser.Caption + QStringLiteral("\n\n") + kSignOutHint
                                 : QString();
    actSignOut->setToolTip(hint);
    actSignOut->setStatusTip(hint);
}

void Tdm::actSignInUpdate()
{
    actSignIn->setEnabled(DatabaseOpen && Connected() && !SignedIn());
}

void Tdm::actSignOutExecute()
{
    // Worked out again here, since the enabled state may date from before the last change of
    // session.
    actSignOutUpdate();
    if (!actSignOut->isEnabled())
        return;
    bool confirm = Options.ConfirmSignOut;
    const int answer = DynaMessCustom2DontShow(confirm, mkConfirmation, QStringLiteral("Are you sure you want to sign out?"),
                                               {}, QStringLiteral("&Sign Out"), QStringLiteral("&Cancel"));
    // Stored before the answer is looked at, so a ticked box counts even when the user cancels.
    Options.ConfirmSignOut = confirm;
    if (answer != mrYesSlot)
        return;
    StopMailThreads();
    // Has to come before EndUserSession(): the state is filed under the user's id, which that call
    // sets back to 0.
    SaveDatabaseState(QString::fromStdString(Zentv->GetDatabaseFileName()));
    // A window that refuses to close ends the sign-out here. The user stays signed in, with the
    // state already saved.
    if (!CloseSectionWindows(false))
        return;
    EndUserSession();
    // Only the home window is usable now, and it offers the sign-in panel.
    ShowSection(0);
    ReloadHomePage();
    if (MiniBarRepaint)
        MiniBarRepaint();
    actSignInExecute();
}
