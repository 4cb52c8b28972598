// The resource editor's Permissions page (see resource_editor_form.h): the
// access type, the sign-in fields, the rights, folders and calendars lists
// with their buttons, and the sign-in steps of loading, checking and
// saving. The rules behind them are resource_permissions.h's and the
// stored forms resource_records.h's; this file only moves values between
// them and the controls.
#include "sections/finance/resources/resource_editor_form.h"

#include "app/datamodule/dm.h"
#include "app/folders/folder_types.h"
#include "app/folders/nav_node_data.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "sections/finance/resources/resource_permissions.h"
#include "sections/finance/resources/resource_records.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Nodes that are no entry of their own carry a negative value here: -1 for the rights root and
// groups, the negated folder type for folder groups. The collecting methods rely on that sign to
// skip them.
constexpr int kValueRole = Qt::UserRole;       // right code, folder id, calendar position
constexpr int kDetailRole = Qt::UserRole + 1;  // folder type, ResourceID

// Gives an empty icon when the list is missing or the index is out of range, so callers may pass
// an index straight from stored data.
QIcon folderIcon(int Index)
{
    if (!dm || !dm->ImageListFolders || Index < 0 || Index >= dm->ImageListFolders->Count())
        return {};
    return dm->ImageListFolders->Icon(Index);
}

// Keeps the same bounds as folderIcon, for the list of user images.
QIcon userIcon(int Index)
{
    if (!dm || !dm->ImageListUsers || Index < 0 || Index >= dm->ImageListUsers->Count())
        return {};
    return dm->ImageListUsers->Icon(Index);
}

// Overwrites a transient copy of the typed password before it is dropped.
void wipe(QString& Text)
{
    // The overwrite has to come before clear(), which only lets go of the buffer. The non-const
    // begin() detaches a shared string, so the characters are overwritten in place only while Text
    // is their sole holder.
    std::fill(Text.begin(), Text.end(), QChar(u'\0'));
    Text.clear();
}

// Groups are stored from 0 and shown from 1: group 0 reads "Group 1" and group 9 reads "Group 10".
QString mailGroupCaption(int Group) { return QStringLiteral("Group %1").arg(Group + 1); }

}  // namespace

// ---- Building

QWidget* TResourceItemEditor2Form::buildPermissionsPage()
{
    // Creates the controls first, then connects them, then picks the first tab. The order matters
    // because the handlers reach across the lists, the buttons and the radio buttons, and all of
    // those must exist before a signal can arrive.
    PermissionsPanel = new QWidget;
    PermissionsPanel->setObjectName(QStringLiteral("PagePermissions"));
    auto* layout = new QVBoxLayout(PermissionsPanel);
    layout->setContentsMargins(4, 0, 0, 0);

    auto* top = new QHBoxLayout;
    AccessGroup = new QGroupBox(QStringLiteral(" Resource Access Type "), PermissionsPanel);
    AccessGroup->setObjectName(QStringLiteral("AccessGroup"));
    auto* access = new QGridLayout(AccessGroup);
    const struct {
        QRadioButton** Control;
        const char* Name;
        int Status;
    } choices[] = {
        {&rbAdmin, "rbAdmin", kStatusAdministrator},
        {&rbManager, "rbManager", kStatusManager},
        {&rbUser, "rbUser", kStatusRestricted},
        {&rbNoSignIn, "rbNoSignIn", kStatusNoSignIn},
    };
    int row = 0;
    for (const auto& choice : choices) {
        // Caption and explanation come from the entry of ResourceStatuses() with the same Value. A
        // choice added to the table above needs such an entry, as status is dereferenced right
        // below.
        const TResourceStatus* status = nullptr;
        for (const TResourceStatus& each : ResourceStatuses())
            if (each.Value == choice.Status)
                status = &each;
        auto* button = new QRadioButton(QString::fromLatin1(status->Choice), AccessGroup);
        button->setObjectName(QString::fromLatin1(choice.Name));
        *choice.Control = button;
        auto* explanation = new QLabel(QString::fromLatin1(status->Description), AccessGroup);
        explanation->setWordWrap(true);
        access->addWidget(button, row, 0, Qt::AlignTop);
        access->addWidget(explanation, row, 1);
        // The clicked signal comes from the user only, so the setChecked calls in this page don't
        // run ChooseAccessType a second time.
        connect(button, &QRadioButton::clicked, this, [this, value = choice.Status] { ChooseAccessType(value); });
        ++row;
    }
    access->setColumnStretch(1, 1);
    rbNoSignIn->setChecked(true);
    top->addWidget(AccessGroup, 3);

    SignInGroup = new QGroupBox(QStringLiteral(" Sign In "), PermissionsPanel);
    SignInGroup->setObjectName(QStringLiteral("SignInGroup"));
    auto* signIn = new QGridLayout(SignInGroup);
    edUsername = new QLineEdit(SignInGroup);
    edUsername->setObjectName(QStringLiteral("edUsername"));
    edUsername->setMaxLength(128);
    edPassword = new QLineEdit(SignInGroup);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setMaxLength(128);
    edPassword->setEchoMode(QLineEdit::Password);
    // Nothing of the field may reach the clipboard or an input method's
    // history.
    edPassword->setContextMenuPolicy(Qt::NoContextMenu);
    edPassword->setAttribute(Qt::WA_InputMethodEnabled, false);
    edMailGroupNumber = new QToolButton(SignInGroup);
    edMailGroupNumber->setObjectName(QStringLiteral("edMailGroupNumber"));
    edMailGroupNumber->setPopupMode(QToolButton::InstantPopup);
    edMailGroupNumber->setToolButtonStyle(Qt::ToolButtonTextOnly);
    MailGroupMenu = new QMenu(edMailGroupNumber);
    // The ten entries match the range 0 to 9 that ChooseMailGroup accepts and loadSignIn clamps
    // to.
    for (int group = 0; group < 10; ++group)
        connect(MailGroupMenu->addAction(mailGroupCaption(group)), &QAction::triggered, this,
                [this, group] { ChooseMailGroup(group); });
    edMailGroupNumber->setMenu(MailGroupMenu);
    edMailGroupNumber->setText(mailGroupCaption(0));
    signIn->addWidget(new QLabel(QStringLiteral("User name"), SignInGroup), 0, 0);
    signIn->addWidget(edUsername, 0, 1);
    signIn->addWidget(new QLabel(QStringLiteral("Password"), SignInGroup), 1, 0);
    signIn->addWidget(edPassword, 1, 1);
    signIn->addWidget(new QLabel(QStringLiteral("Mailer UnRead"), SignInGroup), 2, 0);
    signIn->addWidget(edMailGroupNumber, 2, 1, Qt::AlignLeft);
    top->addWidget(SignInGroup, 2);
    layout->addLayout(top);

    PermsTabs = new QTabBar(PermissionsPanel);
    PermsTabs->setObjectName(QStringLiteral("PermsTabs"));
    PermsTabs->addTab(QStringLiteral("&Actions Allowed"));
    PermsTabs->addTab(QStringLiteral("Accessible F&olders"));
    PermsTabs->addTab(QStringLiteral("Accessible Calenda&rs"));
    PermsTabs->setDrawBase(false);
    layout->addWidget(PermsTabs);
    const auto makeList = [this](const char* Name) {
        auto* list = new QTreeWidget(PermissionsPanel);
        list->setObjectName(QString::fromLatin1(Name));
        list->setHeaderHidden(true);
        list->setColumnCount(1);
        return list;
    };
    vstPerms = makeList("vstPerms");
    vstFolders = makeList("vstFolders");
    vstFolders->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vstCalendars = makeList("vstCalendars");
    vstCalendars->setRootIsDecorated(false);
    for (QTreeWidget* list : {vstPerms, vstFolders, vstCalendars})
        layout->addWidget(list, 1);

    auto* buttons = new QHBoxLayout;
    btnAssignFolder = new QToolButton(PermissionsPanel);
    btnAssignFolder->setObjectName(QStringLiteral("actAddFolder"));
    btnAssignFolder->setText(QStringLiteral("Assign Folder"));
    btnAssignFolder->setPopupMode(QToolButton::InstantPopup);
    btnAssignFolder->setToolButtonStyle(Qt::ToolButtonTextOnly);
    AssignFolderMenu = new QMenu(btnAssignFolder);
    const std::vector<TAssignFolderSection>& sections = AssignFolderSections();
    // The entry passes its position, not the section itself. AssignFolder looks the position up in
    // the same AssignFolderSections() list.
    for (size_t n = 0; n < sections.size(); ++n)
        connect(AssignFolderMenu->addAction(QString::fromLatin1(sections[n].Caption)), &QAction::triggered, this,
                [this, n] { AssignFolder(int(n)); });
    btnAssignFolder->setMenu(AssignFolderMenu);
    btnRemoveFolder = new QPushButton(QStringLiteral("Remove Folder"), PermissionsPanel);
    btnRemoveFolder->setObjectName(QStringLiteral("actRemoveFolder"));
    btnSelectAll = new QPushButton(QStringLiteral("All"), PermissionsPanel);
    btnSelectAll->setObjectName(QStringLiteral("actSelectAll"));
    btnSelectAll->setToolTip(QStringLiteral("Select All"));
    btnSelectNone = new QPushButton(QStringLiteral("None"), PermissionsPanel);
    btnSelectNone->setObjectName(QStringLiteral("actSelectNone"));
    btnSelectNone->setToolTip(QStringLiteral("De-Select All"));
    buttons->addWidget(btnAssignFolder);
    buttons->addWidget(btnRemoveFolder);
    buttons->addStretch(1);
    buttons->addWidget(btnSelectAll);
    buttons->addWidget(btnSelectNone);
    layout->addLayout(buttons);
    // Comes after the tabs were added, because QTabBar emits currentChanged for its first tab and
    // SetPermissionsTab needs all three lists.
    wirePermissions();
    SetPermissionsTab(ptActions);
    // Starts with a block of zeros in full size, so rights can be read and collected before any
    // resource is loaded.
    FRights = QByteArray(kItemSettingsSize, '\0');
    return PermissionsPanel;
}

void TResourceItemEditor2Form::wirePermissions()
{
    // Connects the page's controls in one place. edName is not made on this page, so it has to
    // exist before the page is built.
    connect(PermsTabs, &QTabBar::currentChanged, this, [this](int Tab) { SetPermissionsTab(Tab); });
    connect(btnRemoveFolder, &QPushButton::clicked, this, [this] { RemoveFolderClick(); });
    connect(btnSelectAll, &QPushButton::clicked, this, [this] { SelectAllClick(); });
    connect(btnSelectNone, &QPushButton::clicked, this, [this] { SelectNoneClick(); });
    // Only the folders list works by selection; the other two work by check boxes. Removing a
    // folder depends on the selection, so the buttons are worked out again each time it changes.
    connect(vstFolders, &QTreeWidget::itemSelectionChanged, this, [this] { UpdatePermissionActions(); });
    for (QTreeWidget* list : {vstPerms, vstCalendars})
        connect(list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Node, int) { permissionNodeChanged(Node); });
    connect(edPassword, &QLineEdit::textChanged, this, [this](const QString& Text) {
        // FTypedPassword follows the field on each edit and is what saving hashes. The UTF-8 copy
        // is overwritten as soon as it has been assigned.
        QByteArray bytes = Text.toUtf8();
        FTypedPassword.Assign(std::string_view(bytes.constData(), size_t(bytes.size())));
        bytes.fill('\0');
    });
    connect(edName, &QLineEdit::textChanged, this, [this] { refreshOwnCalendarNode(); });
}

// A true result also proves that dm is set, so methods that have passed this test use dm without a
// further check.
bool TResourceItemEditor2Form::administratorEditing() const { return dm && dm->CurrentUser.IsAdministrator; }

// ---- The lists

void TResourceItemEditor2Form::FillRightsList()
{
    // Rebuilds the tree from the rights tables and takes the check marks from FRights, so FRights
    // must be set before the call. The old FLoading is put back at the end, which keeps an outer
    // load running.
    const bool loading = FLoading;
    FLoading = true;
    vstPerms->clear();
    auto* root = new QTreeWidgetItem(vstPerms);
    root->setText(0, QString::fromLatin1(kRightsRootCaption));
    root->setIcon(0, folderIcon(kRightsRootIcon));
    root->setData(0, kValueRole, -1);
    // The root stands for no right, so it gets no box, and its value of -1 keeps CollectRights
    // away from it.
    root->setFlags(root->flags() & ~Qt::ItemIsUserCheckable);
    for (const TRightsGroup& group : ResourceRightsGroups()) {
        QTreeWidgetItem* parent = AddRightNode(root, QString::fromLatin1(group.Caption), group.Icon, -1, false);
        // A right finds its group by comparing its Section text with the group's caption. A right
        // whose text matches no group gets no node, and CollectRights then leaves its byte as it
        // was.
        for (const TResourceRight& right : ResourceRights())
            if (qstrcmp(right.Section, group.Caption) == 0)
                AddRightNode(parent, QString::fromLatin1(right.Caption), -1, right.Code, true);
    }
    root->setExpanded(true);
    FLoading = loading;
}

QTreeWidgetItem* TResourceItemEditor2Form::AddRightNode(QTreeWidgetItem* Parent, const QString& Caption, int Icon,
                                                        int Code, bool CheckBox)
{
    // With no parent the node goes to the top level of vstPerms. A negative Icon leaves the node
    // without a picture, as is done for the single rights.
    auto* node = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(vstPerms);
    node->setText(0, Caption);
    if (Icon >= 0)
        node->setIcon(0, folderIcon(Icon));
    // A node without a box stores -1 whatever Code was passed, so it can't be taken for a right.
    node->setData(0, kValueRole, CheckBox ? Code : -1);
    // Only rights carry a box: a group is no right of its own.
    if (CheckBox) {
        node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
        node->setCheckState(0, ItemSettingsGrants(FRights, Code) ? Qt::Checked : Qt::Unchecked);
    } else {
        node->setFlags(node->flags() & ~Qt::ItemIsUserCheckable);
    }
    return node;
}

void TResourceItemEditor2Form::CollectRights()
{
    // Writes the check marks back into FRights. The right with code 5 goes to byte 8, as 1 or 0.
    // Codes start above 0, so bytes 0 to 3 are never touched, and bytes without a node keep the
    // value they were loaded with. A block of the wrong size is first replaced by zeros.
    if (FRights.size() != kItemSettingsSize)
        FRights = QByteArray(kItemSettingsSize, '\0');
    for (QTreeWidgetItemIterator it(vstPerms); *it; ++it) {
        const int code = (*it)->data(0, kValueRole).toInt();
        if (code > 0 && code + 3 < FRights.size())
            FRights[3 + code] = (*it)->checkState(0) == Qt::Checked ? 1 : 0;
    }
}

QTreeWidgetItem* TResourceItemEditor2Form::RightNode(int Code) const
{
    // The flag test keeps out the root and the groups, which would otherwise match a search for
    // -1.
    for (QTreeWidgetItemIterator it(vstPerms); *it; ++it)
        if ((*it)->data(0, kValueRole).toInt() == Code && ((*it)->flags() & Qt::ItemIsUserCheckable))
            return *it;
    return nullptr;
}

void TResourceItemEditor2Form::FillFoldersList()
{
    // Builds the tree from FFolderIds and shortens that list to the folders found. Saving reads
    // the tree, so a folder that can't be loaded here isn't written back.
    vstFolders->clear();
    QList<int> kept;
    for (int id : FFolderIds) {
        // A negative id ends the list. With 12, 0, 7, -1, 30 the ids 12 and 7 are looked up, 0 is
        // skipped and 30 is never reached.
        if (id < 0)
            break;
        TNavNodeData folder;
        if (id > 0 && dm && dm->Folders && dm->LoadFolderNodeData(id, folder)) {
            AddFolderNode(nullptr, folder.Name, dm->GetFolderTypeImageIndex(folder.FolderType), id, folder.FolderType);
            kept << id;
        }
    }
    FFolderIds = kept;
    UpdatePermissionActions();
}

// Puts a folder under its section's group when no parent is given, and makes the group if needed.
// A type whose group has no caption goes to the top level. Neither the form's changed state nor
// FFolderIds is touched, so loading and assigning can both use it.
QTreeWidgetItem* TResourceItemEditor2Form::AddFolderNode(QTreeWidgetItem* Parent, const QString& Name, int Icon,
                                                         int FolderId, int FolderType)
{
    if (!Parent) {
        // Under the group of the folder's section, made the first time.
        const TFolderGroup group = ResourceFolderGroupOf(FolderType);
        if (!group.Caption.isEmpty()) {
            // All types in the "Mailer" group share one key and so meet under one node. Any other
            // type is its own key: a folder of type 7 looks for a group with the value -7.
            const int groupType = ResourceFolderGroupOf(FolderType).Caption == QStringLiteral("Mailer") ? 1301 : FolderType;
            for (int n = 0; n < vstFolders->topLevelItemCount() && !Parent; ++n) {
                QTreeWidgetItem* top = vstFolders->topLevelItem(n);
                // The negated key can't collide with a folder's own id, because ids put in this
                // list are above 0.
                if (top->data(0, kValueRole).toInt() == -groupType)
                    Parent = top;
            }
            if (!Parent) {
                Parent = new QTreeWidgetItem(vstFolders);
                Parent->setText(0, group.Caption);
                Parent->setIcon(0, folderIcon(group.Icon));
                // The negative value marks the node as a group. AssignedFolderIds skips it for
                // that reason, and RemoveFolderClick finds empty groups by it.
                Parent->setData(0, kValueRole, -groupType);
                Parent->setData(0, kDetailRole, -groupType);
            }
        }
    }
    auto* node = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(vstFolders);
    node->setText(0, Name);
    node->setIcon(0, folderIcon(Icon));
    node->setData(0, kValueRole, FolderId);
    node->setData(0, kDetailRole, FolderType);
    if (Parent)
        Parent->setExpanded(true);
    return node;
}

QList<int> TResourceItemEditor2Form::AssignedFolderIds() const
{
    // The tree is the source for saving, not FFolderIds, because assigning and removing change
    // only the tree. The ids come in the order shown, group by group.
    QList<int> ids;
    for (QTreeWidgetItemIterator it(vstFolders); *it; ++it)
        if (const int id = (*it)->data(0, kValueRole).toInt(); id > 0)
            ids << id;
    return ids;
}

void TResourceItemEditor2Form::FillCalendarsList()
{
    // Rebuilds the list with all boxes empty; CheckAccessibleCalendars has to run afterwards to
    // set the stored ones. FLoading is restored to its old value, as in FillRightsList.
    const bool loading = FLoading;
    FLoading = true;
    vstCalendars->clear();
    // Runs from the last calendar to the first, so the list shows them in reverse order. Each node
    // still keeps the real position in CalendarResources.
    if (dm)
        for (int position = int(dm->CalendarResources.size()) - 1; position >= 0; --position) {
            const Tdm::TdvResData& record = dm->CalendarResources[size_t(position)];
            AddCalendarNode(nullptr, record.Caption, record.ImageIndex, position, record.ResourceID);
        }
    // Needed after each rebuild, as the data module's record holds the caption and icon from
    // before the present edit.
    refreshOwnCalendarNode();
    FLoading = loading;
    UpdatePermissionActions();
}

QTreeWidgetItem* TResourceItemEditor2Form::AddCalendarNode(QTreeWidgetItem* Parent, const QString& Caption, int Icon,
                                                           int Position, const QString& ResourceID)
{
    // The node keeps both the position and the ResourceID. The position marks it as a real
    // calendar, and the ID is what gets stored.
    auto* node = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(vstCalendars);
    node->setText(0, Caption);
    node->setIcon(0, userIcon(Icon));
    node->setData(0, kValueRole, Position);
    node->setData(0, kDetailRole, ResourceID);
    node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
    node->setCheckState(0, Qt::Unchecked);
    return node;
}

void TResourceItemEditor2Form::CheckAccessibleCalendars(const QString& Text)
{
    // Only sets check marks and never clears one, so it expects a freshly filled list. An id
    // without a node in the list is passed over.
    const bool loading = FLoading;
    FLoading = true;
    for (const QString& id : ReadTimeBlockLinks(Text))
        if (QTreeWidgetItem* node = CalendarNode(id))
            node->setCheckState(0, Qt::Checked);
    FLoading = loading;
}

QTreeWidgetItem* TResourceItemEditor2Form::CalendarNode(const QString& ResourceID) const
{
    // Returns the first node with this ID, or null when the calendar isn't listed; both callers
    // test for that.
    for (QTreeWidgetItemIterator it(vstCalendars); *it; ++it)
        if ((*it)->data(0, kDetailRole).toString() == ResourceID)
            return *it;
    return nullptr;
}

QStringList TResourceItemEditor2Form::CheckedCalendarIds() const
{
    // Collects the ResourceIDs in the order shown, which is the reverse of CalendarResources.
    // writeSignInColumns turns them into the stored links.
    QStringList ids;
    for (QTreeWidgetItemIterator it(vstCalendars); *it; ++it)
        if ((*it)->data(0, kValueRole).toInt() >= 0 && (*it)->checkState(0) == Qt::Checked)
            ids << (*it)->data(0, kDetailRole).toString();
    return ids;
}

// The edited resource's own calendar shows the name and icon being edited.
void TResourceItemEditor2Form::refreshOwnCalendarNode()
{
    // ChooseIcon can get here before this page exists, hence the test of the list. With an empty
    // ResourceIDText there is no own calendar to look for.
    if (!vstCalendars || ResourceIDText.isEmpty())
        return;
    if (QTreeWidgetItem* own = CalendarNode(ResourceIDText)) {
        // Setting text and icon emits itemChanged, so the update runs under FLoading, and the old
        // value is put back afterwards.
        const bool loading = FLoading;
        FLoading = true;
        own->setText(0, edName->text());
        own->setIcon(0, userIcon(FImageIndex));
        FLoading = loading;
    }
}

void TResourceItemEditor2Form::permissionNodeChanged(QTreeWidgetItem* Node)
{
    // itemChanged also reports changes to text and icon, not just to the box. The flag test drops
    // nodes without a box, and FQuietChecks drops the sweeps made by setAllChecks.
    if (!Node || !(Node->flags() & Qt::ItemIsUserCheckable) || FQuietChecks)
        return;
    markChanged();
}

void TResourceItemEditor2Form::setAllChecks(QTreeWidget* List, bool Checked)
{
    // One sweep would otherwise call markChanged once for each node. The method itself marks
    // nothing; ChooseAccessType gets there through updateSignInFields.
    FQuietChecks = true;
    for (QTreeWidgetItemIterator it(List); *it; ++it)
        if ((*it)->flags() & Qt::ItemIsUserCheckable)
            (*it)->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
    FQuietChecks = false;
}

// ---- Access type, sign-in fields, mail group

int TResourceItemEditor2Form::AccessType() const
{
    // The radio buttons hold the access type, and no separate field mirrors them. If none of the
    // first three is checked, the answer is no sign-in.
    if (rbAdmin->isChecked())
        return kStatusAdministrator;
    if (rbManager->isChecked())
        return kStatusManager;
    if (rbUser->isChecked())
        return kStatusRestricted;
    return kStatusNoSignIn;
}

void TResourceItemEditor2Form::ChooseAccessType(int Status)
{
    // Runs for a click and for a load alike. A click has already checked the button; a load
    // hasn't, so it is done here. An unknown Status falls to rbNoSignIn.
    QRadioButton* button = Status == kStatusAdministrator ? rbAdmin
                           : Status == kStatusManager     ? rbManager
                           : Status == kStatusRestricted  ? rbUser
                                                          : rbNoSignIn;
    if (!button->isChecked()) {
        QSignalBlocker quiet(button);
        button->setChecked(true);
    }
    // Administrators and managers get all calendars checked, and no sign-in gets none. For the
    // restricted type the check marks stay as they are.
    if (Status == kStatusAdministrator || Status == kStatusManager) {
        setAllChecks(vstCalendars, true);
    } else if (Status == kStatusNoSignIn) {
        setAllChecks(vstCalendars, false);
        edUsername->clear();
        edPassword->clear();
        // Clearing the field empties FTypedPassword only when textChanged fires, which it doesn't
        // for a field that is already empty. This call covers that case.
        wipeTypedPassword();
    }
    updateSignInFields();
}

void TResourceItemEditor2Form::updateSignInFields()
{
    // Brings the sign-in fields in line with the access type. Both a chosen type and the end of a
    // load arrive here.
    const bool signsIn = AccessType() != kStatusNoSignIn;
    for (QWidget* control : std::initializer_list<QWidget*>{edUsername, edPassword, edMailGroupNumber, SignInGroup})
        control->setEnabled(signsIn);
    for (QLineEdit* edit : {edUsername, edPassword}) {
        QPalette colours = edit->palette();
        // The background is set by hand so that the two text fields look disabled when the type
        // doesn't sign in.
        colours.setColor(QPalette::Base, ToQColor(signsIn ? ThemePalette.Window : ThemePalette.BtnFace));
        edit->setPalette(colours);
    }
    // While loading, the same path must not mark the form as changed, since the values come from
    // the record and not from the user.
    if (!FLoading) {
        markChanged();
        vstCalendars->viewport()->update();
    }
    UpdatePermissionActions();
}

void TResourceItemEditor2Form::ChooseMailGroup(int Group)
{
    // A number outside 0 to 9 is ignored and the former group stays. markChanged follows here,
    // whereas loadSignIn sets the field directly and so doesn't mark anything.
    if (Group < 0 || Group > 9)
        return;
    FMailGroup = Group;
    edMailGroupNumber->setText(mailGroupCaption(Group));
    markChanged();
}

// ---- Tabs and buttons

void TResourceItemEditor2Form::SetPermissionsTab(int Tab)
{
    if (Tab < ptActions || Tab > ptCalendars)
        return;
    // When the tab bar itself made the call, its index already matches and nothing is set.
    // Otherwise the signal is blocked, so the method doesn't run a second time through
    // currentChanged.
    if (PermsTabs->currentIndex() != Tab) {
        QSignalBlocker quiet(PermsTabs);
        PermsTabs->setCurrentIndex(Tab);
    }
    QTreeWidget* lists[] = {vstPerms, vstFolders, vstCalendars};
    for (int n = 0; n < 3; ++n)
        lists[n]->setVisible(n == Tab);
    // The focus moves only when the page can be seen; building the page also comes through here
    // and must not take it.
    if (PermissionsPanel->isVisible())
        lists[Tab]->setFocus(Qt::OtherFocusReason);
    UpdatePermissionActions();
}

int TResourceItemEditor2Form::PermissionsTab() const { return PermsTabs->currentIndex(); }

void TResourceItemEditor2Form::UpdatePermissionActions()
{
    // btnSelectNone is the last button made, so while it is null the page is still being built and
    // there is nothing to enable.
    if (!btnSelectNone)
        return;
    // Gathers the facts and leaves the decision to PermissionsEnabling. Whatever changes one of
    // them, such as the tab, the type, the selection or the lists' contents, has to call this
    // method afterwards.
    TPermissionsState state;
    state.Administrator = administratorEditing();
    state.Status = AccessType();
    state.Tab = PermissionsTab();
    state.FoldersSelected = !vstFolders->selectedItems().isEmpty();
    const QTreeWidget* lists[] = {vstPerms, vstFolders, vstCalendars};
    // No current tab counts as an empty list. The clamp keeps the index inside the array of three.
    state.TabListEmpty = state.Tab < 0 || lists[std::clamp(state.Tab, 0, 2)]->topLevelItemCount() == 0;
    const TPermissionsEnabling on = PermissionsEnabling(state);
    for (QTreeWidget* list : {vstPerms, vstFolders, vstCalendars})
        list->setEnabled(on.Lists);
    btnAssignFolder->setEnabled(on.AssignFolder);
    btnRemoveFolder->setEnabled(on.RemoveFolder);
    btnSelectAll->setEnabled(on.All);
    btnSelectNone->setEnabled(on.None);
}

void TResourceItemEditor2Form::AssignFolder(int Section)
{
    const std::vector<TAssignFolderSection>& sections = AssignFolderSections();
    // The button's enabled state carries the decision of PermissionsEnabling, so it is tested here
    // as well as the index. dm is known to be set once administratorEditing has returned true.
    if (!administratorEditing() || Section < 0 || Section >= int(sections.size()) || !btnAssignFolder->isEnabled())
        return;
    const TAssignFolderSection& section = sections[size_t(Section)];
    const int folder = dm->ChooseFolder(TFolderType(section.TopFolderType), -1, TFolderType(section.FolderType));
    // A negative result means no folder was chosen; the tab and the list stay as they were.
    if (folder < 0)
        return;
    SetPermissionsTab(ptFolders);
    if (AddAssignedFolder(folder))
        markChanged();
}

bool TResourceItemEditor2Form::AddAssignedFolder(int FolderId)
{
    TNavNodeData folder;
    // Returns false and leaves the tree alone when the id isn't above 0 or the folder can't be
    // loaded, so AssignFolder marks the form as changed only when a node was added.
    if (FolderId <= 0 || !dm || !dm->LoadFolderNodeData(FolderId, folder))
        return false;
    QTreeWidgetItem* node =
        AddFolderNode(nullptr, folder.Name, dm->GetFolderTypeImageIndex(folder.FolderType), FolderId, folder.FolderType);
    // The new folder ends up as the only selected one and in view, so Remove Folder would act on
    // it alone.
    vstFolders->clearSelection();
    node->setSelected(true);
    vstFolders->setCurrentItem(node);
    vstFolders->scrollToItem(node);
    UpdatePermissionActions();
    return true;
}

void TResourceItemEditor2Form::RemoveFolderClick()
{
    if (!btnRemoveFolder->isEnabled())
        return;
    // A selected group goes with its folders.
    for (QTreeWidgetItem* node : vstFolders->selectedItems()) {
        for (QTreeWidgetItem* up = node->parent(); up; up = up->parent())
            if (up->isSelected())
                node = nullptr;
        if (node)
            delete node;
    }
    // Groups left without folders go too.
    for (int n = vstFolders->topLevelItemCount() - 1; n >= 0; --n) {
        // Going from the last index to the first keeps the indexes still to be visited valid after
        // a delete. A folder at the top level has a value above 0 and stays, even without
        // children.
        QTreeWidgetItem* top = vstFolders->topLevelItem(n);
        if (top->data(0, kValueRole).toInt() < 0 && top->childCount() == 0)
            delete top;
    }
    UpdatePermissionActions();
}

void TResourceItemEditor2Form::SelectAllClick()
{
    if (!btnSelectAll->isEnabled())
        return;
    // What "All" means depends on the tab: it sets the boxes of rights or calendars, but only
    // selects the rows of the folders list. Selecting folders changes nothing that is saved; it
    // prepares them for Remove Folder.
    switch (PermissionsTab()) {
    case ptActions: setAllChecks(vstPerms, true); break;
    case ptFolders: vstFolders->selectAll(); break;
    default: setAllChecks(vstCalendars, true); break;
    }
    UpdatePermissionActions();
}

void TResourceItemEditor2Form::SelectNoneClick()
{
    if (!btnSelectNone->isEnabled())
        return;
    // The counterpart of SelectAllClick: on the folders tab the selection is cleared and the
    // folders stay assigned.
    switch (PermissionsTab()) {
    case ptActions: setAllChecks(vstPerms, false); break;
    case ptFolders: vstFolders->clearSelection(); break;
    default: setAllChecks(vstCalendars, false); break;
    }
    UpdatePermissionActions();
}

// ---- Loading, a new resource

void TResourceItemEditor2Form::loadSignIn(const TResourceSignInValues& values)
{
    // 1. Mail group, user name; the password field stays empty.
    FMailGroup = std::clamp(values.MailGroup, 0, 9);
    // The clamped value is shown, not the stored one: a stored 12 becomes 9 and reads "Group 10",
    // and -1 becomes 0 and reads "Group 1".
    edMailGroupNumber->setText(mailGroupCaption(FMailGroup));
    edUsername->setText(values.UserName);
    edPassword->clear();
    wipeTypedPassword();
    // Only the fact that a password is stored is kept. The field stays empty, and
    // checkSignInBeforeSave uses this flag to tell a missing password from an unchanged one.
    FPasswordStored = values.PasswordStored;
    // 2. The access type.
    FLoadedStatus = values.Status;
    // Must come before the calendars are filled, because it sets or clears all their boxes and
    // would overwrite the stored choice. A status other than the three that sign in is treated as
    // no sign-in, which also empties the user name set above.
    ChooseAccessType(values.Status == kStatusAdministrator || values.Status == kStatusManager ||
                             values.Status == kStatusRestricted
                         ? values.Status
                         : kStatusNoSignIn);
    // 3. The rights.
    FRights = values.ItemSettings.size() == kItemSettingsSize ? values.ItemSettings
                                                              : QByteArray(kItemSettingsSize, '\0');
    // FRights has to be in place first, since each node reads its check mark from it. A stored
    // block of another size has been replaced by zeros, so it grants nothing.
    FillRightsList();
    // 4. The folders.
    FFolderIds = ReadFolderSettings(values.FolderSettings);
    FillFoldersList();
    // 5. The calendars, then the accessible ones.
    FillCalendarsList();
    // Has to follow FillCalendarsList, which creates the nodes with empty boxes.
    CheckAccessibleCalendars(values.TimeBlockLinks);
    updateSignInFields();
}

void TResourceItemEditor2Form::newSignIn()
{
    // The three lists are built as for a resource without any rights, folders or calendars.
    // FRights is reset before FillRightsList reads it.
    FRights = QByteArray(kItemSettingsSize, '\0');
    FFolderIds.clear();
    FPasswordStored = false;
    FLoadedStatus = kStatusNoSignIn;
    FillRightsList();
    vstFolders->clear();
    FillCalendarsList();
    updateSignInFields();
}

// ---- Saving

bool TResourceItemEditor2Form::checkSignInBeforeSave()
{
    // Anyone but an administrator passes without a check. For an administrator two tests follow:
    // the fields must fit the access type, and an existing resource may not give up the
    // administrator type if no other would remain.
    if (!administratorEditing())
        return true;
    QString mode;
    dm->ReadDBValue(1, QString::fromLatin1(kDbModeKey), mode);
    TSignInChoice choice;
    choice.Status = AccessType();
    choice.UserName = edUsername->text();
    // Either source is enough: the kept copy or the text still in the field.
    choice.PasswordTyped = !FTypedPassword.empty() || !edPassword->text().isEmpty();
    // A stored password counts only for a resource that already exists; a new one has a negative
    // ResourceId and must be judged by what was typed.
    choice.PasswordStored = ResourceId >= 0 && FPasswordStored;
    choice.DatabaseSignIn = mode == QLatin1String(kDbModeSignIn);
    const TSignInCheck check = CheckSignInChoice(choice);
    if (!check.Ok) {
        // The message comes first and the focus moves after it is closed, so the user lands in the
        // field that needs attention.
        DynaMessOK(mkError, check.Message);
        if (check.Focus == TSignInFocus::Password)
            edPassword->setFocus(Qt::OtherFocusReason);
        else if (check.Focus == TSignInFocus::UserName)
            edUsername->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // The last administrator keeps its access type.
    if (ResourceId >= 0 && choice.Status != kStatusAdministrator &&
        LeavesNoAdministrator(ResourceAdministratorIds(*dm->Zentv), {ResourceId})) {
        DynaMessOK(mkError, kOnlyAdministratorMessage);
        return false;
    }
    return true;
}

void TResourceItemEditor2Form::wipeTypedPassword() { FTypedPassword.Clear(); }

// Steps 5 (the columns) and 7 (the database values, after the post) of a
// save, for an administrator. writeSignInColumns returns the stored form the
// row holds afterwards.
QString TResourceItemEditor2Form::writeSignInColumns(TVelmDBTable& Table, bool IsNew)
{
    const int status = AccessType();
    TResourceSignInValues values;
    values.Status = status;
    values.UserName = edUsername->text();
    values.MailGroup = FMailGroup;
    // Brings FRights up to date with the check boxes; it must run before FRights is copied into
    // the values.
    CollectRights();
    values.ItemSettings = FRights;
    values.TimeBlockLinks = WriteTimeBlockLinks(CheckedCalendarIds());
    values.FolderSettings = WriteFolderSettings(AssignedFolderIds());
    // A new row has no earlier password, so nothing is read from the table. For an existing row
    // this is the value kept when no new password was typed.
    QString stored = IsNew ? QString() : Table.GetAsWideString("Password");
    TPasswordWrite write = TPasswordWrite::Keep;
    // Three outcomes: no sign-in clears the password, a typed one replaces it, and an empty field
    // keeps the stored one. The test for no sign-in comes first, so a password left in
    // FTypedPassword can't be written for such a resource.
    if (status == kStatusNoSignIn) {
        write = TPasswordWrite::Clear;
        stored.clear();
    } else if (!FTypedPassword.empty()) {
        // The plain text exists as a QString only for the hashing call and is overwritten right
        // after it.
        QString plain = QString::fromUtf8(FTypedPassword.view().data(), qsizetype(FTypedPassword.size()));
        stored = dm->HashUserPassword(plain);
        wipe(plain);
        write = TPasswordWrite::Replace;
    }
    WriteResourceSignIn(Table, values, write, stored);
    return stored;
}

void TResourceItemEditor2Form::writeSignInValues(const QString& StoredPassword)
{
    // Saving an administrator also writes its name and stored password to the database values.
    // Managers and restricted users only set the sign-in mode. Saving a resource without sign-in
    // writes none of these, so it doesn't switch the mode back.
    const int status = AccessType();
    if (status == kStatusAdministrator) {
        dm->WriteDBValue(QString::fromLatin1(kDbAdminUserKey), edUsername->text());
        dm->WriteDBValue(QString::fromLatin1(kDbAdminPasswordKey), StoredPassword);
        dm->WriteDBValue(QString::fromLatin1(kDbModeKey), QString::fromLatin1(kDbModeSignIn));
    } else if (status == kStatusManager || status == kStatusRestricted) {
        dm->WriteDBValue(QString::fromLatin1(kDbModeKey), QString::fromLatin1(kDbModeSignIn));
    }
    // The typed password has served: nothing of it stays.
    edPassword->clear();
    wipeTypedPassword();
    // The form now matches the saved row, so a second save without retyping counts the password as
    // stored.
    FPasswordStored = !StoredPassword.isEmpty();
    FLoadedStatus = status;
}
