// The mail rules window (see mail_rules_form.h).
#include "sections/mail/window/mail_rules_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/flag_marker_menu.h"
#include "app/datamodule/tool_windows.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/edits/mf_edits.h"
#include "foundation/controls/edits/vst_edit.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/help_launcher.h"
#include "foundation/settings/velm_registry.h"
#include "platform/colorchoice/color_choice_button.h"
#include "foundation/folders/folders.h"
#include "sections/mail/engine/mail_rules_store.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace mail;

namespace {

// Builds the window in which mail rules are listed, edited, ordered and switched on or off, and
// passes what the user does to a TMailRulesEditor that holds the state. Control signals and
// actions call the editor, and the controls are then filled again from it by fillRulesList,
// showDetails and UpdateControls. While the code itself fills controls, FSyncing is set so that
// their change signals do not come back as user edits. The editor reaches the database and the
// message boxes through host callbacks set in the constructor. RegisterMailRulesWindow loads the
// rules before the window is made, because the constructor hands that list to the editor.
const QString kRulesSection = QStringLiteral("MailRules");
const QString kRulesHelpTopic = QStringLiteral("Mailer Message Rules and Filters");

// Row data of the rules list: the rule's position, AccId and Name.
enum : int { kRulePositionRole = Qt::UserRole, kRuleAccIdRole, kRuleNameRole };

// Shows the exception text in an error box. The bytes of what() are read in the local 8-bit
// encoding.
void tellRulesError(const std::exception& Failure)
{
    DynaMessOK(mkError, QString::fromLocal8Bit(Failure.what()));
}

// Writes the list through the store; a failure is told here.
bool saveRulesThrough(bool (*Save)(Tdm&, const std::vector<TMailRuleData>&), const std::vector<TMailRuleData>& Rules)
{
    // Without a data module there is nothing to write to, so this case ends in false with no
    // message, unlike the two failures below.
    if (!dm)
        return false;
    // Save reports failure in two ways: false when it cannot run now, which gets the fixed text,
    // and an exception, which gets its own text. Either way the user has been told by the time
    // false is returned, so callers need no message of their own.
    try {
        if (Save(*dm, Rules))
            return true;
        DynaMessOK(mkError, QStringLiteral("The mail rules cannot be saved now: no database is open, or a mail check "
                                           "runs."));
    } catch (const std::exception& failure) {
        tellRulesError(failure);
    }
    return false;
}

// Asks one of the editor's questions and returns true for the Yes button alone. An empty Cancel
// text selects the two-button box; otherwise three buttons are shown, and No and Cancel both come
// back as false.
bool confirmRules(TRulesQuestion Question)
{
    const TRulesQuestionText text = RulesQuestionText(Question);
    const int answer = text.Cancel.isEmpty()
                           ? DynaMessCustom2(mkConfirmation, text.Text, {}, text.Yes, text.No)
                           : DynaMessThreeButtons(mkConfirmation, text.Text, {}, text.Yes, text.No, text.Cancel);
    return answer == mrYesSlot;
}

// Returns the marker's icon, or an empty icon when there is no data module, no image list, no flag
// (an id of 0 or less) or no matching image. The index is checked against both ends of the list:
// with 8 images, 0 to 7 give an icon while -1 and 8 give an empty one.
QIcon flagIcon(int FlagId)
{
    if (!dm || !dm->ImageListFlagMarkers || FlagId <= 0)
        return {};
    const int image = dm->GetFlagImageIndex(FlagId);
    return image >= 0 && image < dm->ImageListFlagMarkers->Count() ? dm->ImageListFlagMarkers->Icon(image) : QIcon();
}

}  // namespace

// ---- The conditions list's model

TMailRuleConditionsModel::TMailRuleConditionsModel(TMailRulesEditor& Editor, QObject* Parent)
    : QAbstractTableModel(Parent), FEditor(Editor)
{
}

// The conditions are a flat table, so a valid parent has no rows. The count is read from the
// editor on each call and no copy is kept here, which is why a change in the number of conditions
// must be followed by Reload.
int TMailRuleConditionsModel::rowCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : int(FEditor.Details().Conditions.size());
}

int TMailRuleConditionsModel::columnCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : 4; }

// Reads the condition straight from the editor's current details. The row check matters because a
// view can still hold an index from before the list became shorter.
QVariant TMailRuleConditionsModel::data(const QModelIndex& Index, int Role) const
{
    if (!Index.isValid() || Index.row() >= rowCount())
        return {};
    const TMailRuleCondition& condition = FEditor.Details().Conditions[size_t(Index.row())];
    // Display and edit share one text, so an in-place editor starts with what the cell shows.
    // setData relies on this as well, since it turns the same names back into codes.
    if (Role == Qt::DisplayRole || Role == Qt::EditRole) {
        switch (Index.column()) {
        // Numbering for the reader starts at 1: the condition in row 0 shows "1".
        case 0: return QString::number(Index.row() + 1);
        case 1: return RuleFieldName(condition.FieldCode);
        case 2: return RuleMatchName(condition.MatchType);
        case 3: return RuleValueText(condition.Value);
        default: return {};
        }
    }
    if (Role == Qt::BackgroundRole)
        return QBrush(ToQColor(ConditionCellColor(Index.row(), Index.column())));
    return {};
}

QVariant TMailRuleConditionsModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole)
        return {};
    // The order of the captions must match the column numbers used in data, flags, setData and
    // createConditionEditor.
    static const char* const captions[] = {"Num", "Field to Match", "Match Type", "Matching Value"};
    return Section >= 0 && Section < 4 ? QString::fromLatin1(captions[Section]) : QVariant();
}

// Column 0 can be selected but not edited, because its number is derived from the row. The other
// columns are editable only while the editor has its details enabled.
Qt::ItemFlags TMailRuleConditionsModel::flags(const QModelIndex& Index) const
{
    if (!Index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (Index.column() > 0 && FEditor.DetailsEnabled())
        flags |= Qt::ItemIsEditable;
    return flags;
}

// Takes the text of an in-place editor back into the condition. It returns false and changes
// nothing for another role, an invalid index, disabled details, the number column or a name that
// is not in the list.
bool TMailRuleConditionsModel::setData(const QModelIndex& Index, const QVariant& Value, int Role)
{
    if (Role != Qt::EditRole || !Index.isValid() || !FEditor.DetailsEnabled())
        return false;
    const QString text = Value.toString();
    switch (Index.column()) {
    case 1: {
        // The position of a name in the list is its code: the third name gives 2. indexOf returns
        // -1 for an unknown text, which is turned away before it can be stored as a code.
        const int code = int(RuleFieldNames().indexOf(text));
        if (code < 0)
            return false;
        FEditor.SetConditionField(Index.row(), code);
        break;
    }
    case 2: {
        // Works like the field column, with the position in the match names as the type.
        const int type = int(RuleMatchNames().indexOf(text));
        if (type < 0)
            return false;
        FEditor.SetConditionMatch(Index.row(), type);
        break;
    }
    case 3: FEditor.SetConditionValue(Index.row(), text); break;
    default: return false;
    }
    // The view is told first, then OnEdited, which the window uses to refresh its actions.
    emit dataChanged(Index, Index);
    if (OnEdited)
        OnEdited();
    return true;
}

// Makes the view read all rows again after conditions were added, removed, moved or replaced by
// those of another rule. A reset also clears the view's current cell and selection, so a caller
// that needs them must set them again, as focusConditionsCell does.
void TMailRuleConditionsModel::Reload()
{
    beginResetModel();
    endResetModel();
}

// ---- The window

TMailRulesForm::TMailRulesForm(QWidget* Owner) : TWinMagnetForm(Owner, Qt::Dialog)
{
    setObjectName(QStringLiteral("TMailRulesForm"));
    setWindowTitle(QStringLiteral("Mail Message Rules"));
    setFixedWidth(600);
    setMinimumHeight(500);
    resize(600, 660);

    // Null when there is no data module or it has no mail part. The window then works on its own
    // empty list, FNoRules.
    TdmMail* slice = dm ? MailOf(*dm) : nullptr;
    TMailRulesEditor::THost host;
    // Looks up the mail part again at each call instead of keeping the pointer from above, and
    // answers false when there is none.
    host.MailCheckRunning = [] {
        const TdmMail* mail = dm ? MailOf(*dm) : nullptr;
        return mail && mail->MailCheckRunning();
    };
    // Saving the rules and saving a switch go through different store functions but share
    // saveRulesThrough, so both report failures in the same way.
    host.SaveRules = [](const std::vector<TMailRuleData>& Rules) { return saveRulesThrough(&SaveMailRules, Rules); };
    host.SaveSwitch = [](const std::vector<TMailRuleData>& Rules) {
        return saveRulesThrough(&SaveMailRuleSwitch, Rules);
    };
    host.Confirm = &confirmRules;
    // The folder ids are read in turn, so a failure at one leaves it and the ones after it at the
    // host's defaults. The error is shown and the window still opens.
    if (dm && dm->Connected()) {
        try {
            host.InboxId = SpecialMailFolderId(*dm, kMailInbox);
            host.SpamId = SpecialMailFolderId(*dm, kMailSpam);
            host.DeletedId = SpecialMailFolderId(*dm, kMailDeleted);
        } catch (const std::exception& failure) {
            tellRulesError(failure);
        }
    }

    // Stays -1 when no position is stored or the settings cannot be opened.
    int currentEditId = -1;
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (registry.OpenKey(kRulesSection, false)) {
            if (registry.ValueExists(QStringLiteral("CurrentEditID")))
                currentEditId = registry.ReadInteger(QStringLiteral("CurrentEditID"));
            if (registry.ValueExists(QStringLiteral("Maximized")) && registry.ReadBool(QStringLiteral("Maximized"))) {
                setWindowState(Qt::WindowMaximized);
            } else {
                // Starts from the present geometry, so a value missing from the settings keeps its
                // default. Negative positions are raised to 0 and the height to at least 500: Top
                // -40 becomes 0 and Height 420 becomes 500.
                QRect placed = geometry();
                if (registry.ValueExists(QStringLiteral("Top")))
                    placed.moveTop(std::max(0, registry.ReadInteger(QStringLiteral("Top"))));
                if (registry.ValueExists(QStringLiteral("Left")))
                    placed.moveLeft(std::max(0, registry.ReadInteger(QStringLiteral("Left"))));
                if (registry.ValueExists(QStringLiteral("Height")))
                    placed.setHeight(std::max(500, registry.ReadInteger(QStringLiteral("Height"))));
                move(placed.topLeft());
                // The stored width is not used, because the window has a fixed width of 600.
                resize(600, placed.height());
            }
        }
    } catch (const std::exception&) {
        // Settings that cannot be read leave the window where it opens.
    }

    FEditor = std::make_unique<TMailRulesEditor>(slice ? slice->MailRules : FNoRules, std::move(host), currentEditId);
    buildControls();
    buildActions();
    connectControls();
    fillRulesList();
    showDetails();
    UpdateControls();
    // The actions follow the mail check as it starts and ends.
    auto* updates = new QTimer(this);
    // Polling makes a started or ended mail check show in the buttons after about 300 ms at most,
    // without a signal from the check. UpdateControls therefore runs all the time the window
    // exists and should stay cheap.
    updates->setInterval(300);
    connect(updates, &QTimer::timeout, this, [this] { UpdateControls(); });
    updates->start();
}

// Members such as FEditor are destroyed before the QWidget base deletes the child widgets. Left to
// that order, the view and its model would outlive the editor they read from. The model is a child
// of the view and goes with it.
TMailRulesForm::~TMailRulesForm()
{
    // The conditions list reads the editor while it goes: it goes first.
    delete vstConditions;
}

// Creates the widgets and layouts but connects almost nothing to the editor, so the initial states
// set here do not reach it. The three button layouts stay empty and get names by which
// buildActions finds them.
void TMailRulesForm::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    const QColor window = ToQColor(ThemePalette.Window);

    auto* rulesRow = new QHBoxLayout;
    vstRules = new QTreeWidget(this);
    vstRules->setObjectName(QStringLiteral("vstRules"));
    vstRules->setColumnCount(1);
    vstRules->setHeaderLabels({QStringLiteral("Rules")});
    vstRules->setRootIsDecorated(false);
    vstRules->setContextMenuPolicy(Qt::CustomContextMenu);
    rulesRow->addWidget(vstRules, 1);
    auto* rulesButtons = new QVBoxLayout;
    rulesRow->addLayout(rulesButtons);
    layout->addLayout(rulesRow, 3);

    gbDetails = new QGroupBox(QStringLiteral(" Details of Selected Rule "), this);
    gbDetails->setObjectName(QStringLiteral("gbDetails"));
    auto* details = new QGridLayout(gbDetails);
    details->addWidget(new QLabel(QStringLiteral("Rule Name"), gbDetails), 0, 0);
    edName = new QLineEdit(gbDetails);
    edName->setObjectName(QStringLiteral("edName"));
    // Limits the name while it is typed, so a longer one cannot be entered.
    edName->setMaxLength(kRuleNameMaxLength);
    details->addWidget(edName, 0, 1, 1, 2);
    rbMatchAll = new QRadioButton(QStringLiteral("Matches All Conditions (and)"), gbDetails);
    rbMatchAll->setObjectName(QStringLiteral("rbMatchAll"));
    rbMatchAny = new QRadioButton(QStringLiteral("Matches Any Condition (or)"), gbDetails);
    rbMatchAny->setObjectName(QStringLiteral("rbMatchAny"));
    // The group makes the two buttons exclusive. showDetails counts on this: it checks one button
    // and leaves clearing the other to the group.
    auto* matchGroup = new QButtonGroup(this);
    matchGroup->addButton(rbMatchAll);
    matchGroup->addButton(rbMatchAny);
    rbMatchAll->setChecked(true);
    details->addWidget(rbMatchAll, 1, 1);
    details->addWidget(rbMatchAny, 1, 2);
    layout->addWidget(gbDetails);

    gbConditions = new QGroupBox(QStringLiteral(" Conditions of this rule "), this);
    gbConditions->setObjectName(QStringLiteral("gbConditions"));
    auto* conditionsRow = new QHBoxLayout(gbConditions);
    vstConditions = new QTreeView(gbConditions);
    vstConditions->setObjectName(QStringLiteral("vstConditions"));
    vstConditions->setRootIsDecorated(false);
    vstConditions->setUniformRowHeights(true);
    vstConditions->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vstConditions->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The view itself opens a cell on the edit key only. A single click is handled in
    // connectControls, which can leave out the number column and disabled details.
    vstConditions->setEditTriggers(QAbstractItemView::EditKeyPressed);
    vstConditions->setContextMenuPolicy(Qt::CustomContextMenu);
    // The view is the model's parent, so deleting the view in the destructor removes the model
    // too.
    ConditionsModel = new TMailRuleConditionsModel(*FEditor, vstConditions);
    vstConditions->setModel(ConditionsModel);
    const int widths[] = {35, 105, 85, 150};
    for (int column = 0; column < 4; ++column)
        vstConditions->header()->resizeSection(column, widths[column]);
    // The last width above is just a starting value: the first three columns take 35 + 105 + 85 =
    // 225 pixels and the value column stretches over the rest.
    vstConditions->header()->setStretchLastSection(true);
    conditionsRow->addWidget(vstConditions, 1);
    auto* conditionButtons = new QVBoxLayout;
    conditionsRow->addLayout(conditionButtons);
    layout->addWidget(gbConditions, 4);

    // The in-place editors, hidden until a cell lends them.
    auto* editorHome = new QWidget(this);
    editorHome->setObjectName(QStringLiteral("ConditionEditorsHome"));
    // A one-pixel parent placed outside the window's visible area, so the two shared editors have
    // an owner without taking up room in the layout.
    editorHome->setFixedSize(1, 1);
    editorHome->move(-10, -10);
    ValueEditor = new TMFEdit(editorHome);
    ValueEditor->setObjectName(QStringLiteral("ValueEditor"));
    ValueEditor->setMaxLength(kRuleValueMaxLength);
    ValueEditor->hide();
    ListEditor = new TMFComboEdit(editorHome);
    ListEditor->setObjectName(QStringLiteral("ListEditor"));
    // Only listed names can be picked, which lets setData find the text again by its position.
    ListEditor->setEditable(false);
    ListEditor->hide();
    VSTEditor1 = new TVSTEditor(this);
    VSTEditor1->SetEditor(ValueEditor);
    VSTEditor1->SetComboEditor(ListEditor);
    ConditionsDelegate = new TVSTEditDelegate(vstConditions);
    vstConditions->setItemDelegate(ConditionsDelegate);
    // The delegate asks the window for an editor, because the choice between text box and list
    // depends on the column and on the rule editor's state.
    ConditionsDelegate->OnCreateEditor = [this](const QModelIndex& Index) { return createConditionEditor(Index); };

    gbActions = new QGroupBox(QStringLiteral(" Action to take when above conditions are met "), this);
    gbActions->setObjectName(QStringLiteral("gbActions"));
    auto* actions = new QGridLayout(gbActions);
    cbMarkWithFlag = new QCheckBox(QStringLiteral("Mark message with Flag Marker:"), gbActions);
    cbMarkWithFlag->setObjectName(QStringLiteral("cbMarkWithFlag"));
    tbiFlagMarker = new QToolButton(gbActions);
    tbiFlagMarker->setObjectName(QStringLiteral("tbiFlagMarker"));
    tbiFlagMarker->setText(QStringLiteral("Click to Choose a Flag Marker"));
    tbiFlagMarker->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A click opens the menu at once. The menu is empty here and is filled each time just before
    // it shows.
    tbiFlagMarker->setPopupMode(QToolButton::InstantPopup);
    FlagMenu = new QMenu(tbiFlagMarker);
    FlagMenu->setObjectName(QStringLiteral("FlagMenu"));
    tbiFlagMarker->setMenu(FlagMenu);
    actions->addWidget(cbMarkWithFlag, 0, 0);
    actions->addWidget(tbiFlagMarker, 0, 1, Qt::AlignLeft);
    auto radio = [this](const char* Name, const char* Caption) {
        auto* button = new QRadioButton(QString::fromLatin1(Caption), gbActions);
        button->setObjectName(QString::fromLatin1(Name));
        return button;
    };
    rbMoveToInbox = radio("rbMoveToInbox", "Move to Inbox");
    rbMoveToSpam = radio("rbMoveToSpam", "Move to Spam");
    rbMoveToDeleted = radio("rbMoveToDeleted", "Move to Deleted");
    rbMoveToFolder = radio("rbMoveToFolder", "Move to a different folder:");
    // One group over the four targets, so checking one clears the others, also when showDetails
    // does it.
    auto* moveGroup = new QButtonGroup(this);
    for (QRadioButton* button : {rbMoveToInbox, rbMoveToSpam, rbMoveToDeleted, rbMoveToFolder})
        moveGroup->addButton(button);
    rbMoveToInbox->setChecked(true);
    tbiMoveToFolder = new QToolButton(gbActions);
    tbiMoveToFolder->setObjectName(QStringLiteral("tbiMoveToFolder"));
    tbiMoveToFolder->setText(QStringLiteral("Choose Folder..."));
    actions->addWidget(rbMoveToInbox, 1, 0);
    actions->addWidget(rbMoveToSpam, 2, 0);
    actions->addWidget(rbMoveToDeleted, 3, 0);
    actions->addWidget(rbMoveToFolder, 4, 0);
    actions->addWidget(tbiMoveToFolder, 4, 1, Qt::AlignLeft);
    cbShowInAlertBox = new QCheckBox(QStringLiteral("Show In Alert Message (if there's room)"), gbActions);
    cbShowInAlertBox->setObjectName(QStringLiteral("cbShowInAlertBox"));
    actions->addWidget(cbShowInAlertBox, 5, 0, 1, 2);
    cbSetColorTo = new QCheckBox(QStringLiteral("Set Color of Message to:"), gbActions);
    cbSetColorTo->setObjectName(QStringLiteral("cbSetColorTo"));
    cpColor = new TColorChoiceButton(gbActions);
    cpColor->setObjectName(QStringLiteral("cpColor"));
    cpColor->SetEntryCaptions(QStringLiteral("Default"), QStringLiteral("More"));
    // Works on a copy and writes Color only after the dialog was accepted. Returning false leaves
    // the caller's colour as it was, as happens on cancel or without a data module.
    cpColor->ChooseMore = [this](TColor& Color) {
        int32_t chosen = int32_t(Color);
        if (!dm || !dm->ExecuteColorDialog(chosen, this))
            return false;
        Color = TColor(chosen);
        return true;
    };
    actions->addWidget(cbSetColorTo, 6, 0);
    actions->addWidget(cpColor, 6, 1, Qt::AlignLeft);
    actions->setColumnStretch(1, 1);
    layout->addWidget(gbActions);

    auto* bottom = new QHBoxLayout;
    layout->addLayout(bottom);

    // The buttons show the actions made in buildActions; their places first.
    rulesButtons->setObjectName(QStringLiteral("RulesButtons"));
    conditionButtons->setObjectName(QStringLiteral("ConditionButtons"));
    bottom->setObjectName(QStringLiteral("BottomButtons"));
    btnHelp = new QToolButton(this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setText(QStringLiteral("&Help"));
    btnClose = new QToolButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setText(QStringLiteral("&Close"));

    // Gives both lists the window colour as background; the loop below does the same for the two
    // in-place editors, so an opened cell matches its surroundings.
    for (QAbstractItemView* list :
         {static_cast<QAbstractItemView*>(vstRules), static_cast<QAbstractItemView*>(vstConditions)}) {
        QPalette palette = list->palette();
        palette.setColor(QPalette::Base, window);
        list->setPalette(palette);
    }
    for (QWidget* editor : {static_cast<QWidget*>(ValueEditor), static_cast<QWidget*>(ListEditor)}) {
        QPalette palette = editor->palette();
        palette.setColor(QPalette::Base, window);
        editor->setPalette(palette);
    }
}

// Makes one action per rules command and shares it between shortcut, button and menu entry.
// Enabling or disabling the action in UpdateControls thus changes all of these at once.
void TMailRulesForm::buildActions()
{
    // The command's number is its place in FActions, and UpdateControls uses the same numbering.
    // The command values must therefore run from 0 to kRulesCommandCount - 1 without gaps.
    for (int i = 0; i < kRulesCommandCount; ++i) {
        const TRulesCommandText& text = RulesCommandText(TRulesCommand(i));
        auto* action = new QAction(QString::fromLatin1(text.Caption), this);
        action->setObjectName(QString::fromLatin1(text.Name));
        action->setShortcut(QKeySequence(QString::fromLatin1(text.Shortcut)));
        FActions[size_t(i)] = action;
    }
    using C = TRulesCommand;
    // Del and Alt+Up/Down belong to the list that has the focus; the other
    // shortcuts are the window's.
    for (C command : {C::DeleteRule, C::MoveUp, C::MoveDown}) {
        // With this context the key works only while the widget that holds the action has the
        // focus. Without it, the same key on a rule command and a condition command would be
        // ambiguous and trigger neither.
        Action(command)->setShortcutContext(Qt::WidgetShortcut);
        vstRules->addAction(Action(command));
    }
    for (C command : {C::DeleteCondition, C::MoveConditionUp, C::MoveConditionDown}) {
        // The same keys as above, bound to the conditions list instead.
        Action(command)->setShortcutContext(Qt::WidgetShortcut);
        vstConditions->addAction(Action(command));
    }
    for (C command : {C::AddNewRule, C::EditRule, C::AddCondition, C::SaveRule, C::CancelRule}) {
        Action(command)->setShortcutContext(Qt::WindowShortcut);
        addAction(Action(command));
    }
    connect(Action(C::AddNewRule), &QAction::triggered, this, [this] { actAddNewRuleExecute(); });
    connect(Action(C::EditRule), &QAction::triggered, this, [this] { actEditRuleExecute(); });
    connect(Action(C::DeleteRule), &QAction::triggered, this, [this] { actDeleteRuleExecute(); });
    connect(Action(C::MoveUp), &QAction::triggered, this, [this] { actMoveExecute(true); });
    connect(Action(C::MoveDown), &QAction::triggered, this, [this] { actMoveExecute(false); });
    connect(Action(C::AddCondition), &QAction::triggered, this, [this] { actAddConditionExecute(); });
    connect(Action(C::DeleteCondition), &QAction::triggered, this, [this] { actDeleteConditionExecute(); });
    connect(Action(C::MoveConditionUp), &QAction::triggered, this, [this] { actMoveConditionExecute(true); });
    connect(Action(C::MoveConditionDown), &QAction::triggered, this, [this] { actMoveConditionExecute(false); });
    connect(Action(C::SaveRule), &QAction::triggered, this, [this] { actSaveRuleExecute(); });
    connect(Action(C::CancelRule), &QAction::triggered, this, [this] { actCancelRuleExecute(); });

    // Adds a button that takes its text, enabled state and click from the action. The object name
    // swaps the first three letters of the action's name for "btn": actMoveUp would give
    // btnMoveUp.
    auto button = [this](QLayout* Place, C Command) {
        auto* b = new QToolButton(this);
        b->setDefaultAction(Action(Command));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setObjectName(QStringLiteral("btn") + QString::fromLatin1(RulesCommandText(Command).Name).mid(3));
        Place->addWidget(b);
    };
    // The layouts are found by the names set in buildControls. Both places must use the same text,
    // because findChild returns null for an unknown name and the result is used without a check.
    auto* rulesButtons = findChild<QVBoxLayout*>(QStringLiteral("RulesButtons"));
    for (C command : {C::AddNewRule, C::EditRule, C::DeleteRule, C::MoveUp, C::MoveDown})
        button(rulesButtons, command);
    rulesButtons->addStretch();
    auto* conditionButtons = findChild<QVBoxLayout*>(QStringLiteral("ConditionButtons"));
    for (C command : {C::AddCondition, C::DeleteCondition, C::MoveConditionUp, C::MoveConditionDown})
        button(conditionButtons, command);
    conditionButtons->addStretch();
    auto* bottom = findChild<QHBoxLayout*>(QStringLiteral("BottomButtons"));
    button(bottom, C::SaveRule);
    button(bottom, C::CancelRule);
    bottom->addStretch();
    bottom->addWidget(btnHelp);
    bottom->addWidget(btnClose);

    pmRules = new QMenu(this);
    pmRules->setObjectName(QStringLiteral("pmRules"));
    for (C command : {C::AddNewRule, C::EditRule, C::DeleteRule})
        pmRules->addAction(Action(command));
    pmRules->addSeparator();
    pmRules->addAction(Action(C::MoveUp));
    pmRules->addAction(Action(C::MoveDown));
    pmRules->addSeparator();
    // This entry has no handler; choosing it just closes the menu.
    pmRules->addAction(QStringLiteral("Cancel"));
    pmConditions = new QMenu(this);
    pmConditions->setObjectName(QStringLiteral("pmConditions"));
    pmConditions->addAction(Action(C::AddCondition));
    pmConditions->addAction(Action(C::DeleteCondition));
    pmConditions->addSeparator();
    pmConditions->addAction(Action(C::MoveConditionUp));
    pmConditions->addAction(Action(C::MoveConditionDown));
    pmConditions->addSeparator();
    pmConditions->addAction(QStringLiteral("Cancel"));
    // Refreshes the actions right before a menu opens, so its entries do not show a state that is
    // up to one timer interval old.
    for (QMenu* menu : {pmRules, pmConditions})
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateControls(); });
}

// Connects user input to the editor. Handlers for controls that showDetails or fillRulesList also
// set return early under FSyncing; without that, loading a rule would be written back as if the
// user had changed it.
void TMailRulesForm::connectControls()
{
    connect(vstRules, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& At) { pmRules->popup(vstRules->viewport()->mapToGlobal(At)); });
    connect(vstConditions, &QTreeView::customContextMenuRequested, this,
            [this](const QPoint& At) { pmConditions->popup(vstConditions->viewport()->mapToGlobal(At)); });
    // Selecting another rule loads its details only if the editor accepts the selection. The
    // actions are refreshed in both cases.
    connect(vstRules, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* Item) {
        if (FSyncing || !Item)
            return;
        if (FEditor->SelectRule(vstRules->indexOfTopLevelItem(Item)))
            showDetails();
        UpdateControls();
    });
    // itemChanged comes for any change to an item's data, including text colour and stored roles,
    // so the FSyncing check is needed wherever the code touches an item.
    connect(vstRules, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Item, int) {
        if (FSyncing || !Item)
            return;
        SwitchRule(vstRules->indexOfTopLevelItem(Item), Item->checkState(0) == Qt::Checked);
    });
    connect(vstRules, &QTreeWidget::itemDoubleClicked, this, [this] { actEditRuleExecute(); });

    // This selection model was created by setModel in buildControls. Giving the view another model
    // would replace it and lose this connection.
    connect(vstConditions->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& Now) {
                if (FSyncing)
                    return;
                // "Num" never holds the focus.
                if (Now.isValid() && Now.column() == 0) {
                    // Moves the current cell to the field column of the same row, for example from
                    // row 2, column 0 to row 2, column 1. That call runs this handler again with
                    // the new cell, and that second run tells the editor, so this one returns at
                    // once.
                    vstConditions->selectionModel()->setCurrentIndex(Now.sibling(Now.row(), 1),
                                                                     QItemSelectionModel::NoUpdate);
                    return;
                }
                // -1 tells the editor that no condition has the focus.
                FEditor->SetFocusedCondition(Now.isValid() ? Now.row() : -1);
                UpdateControls();
            });
    // Opens a cell on a single click. The number column and disabled details are left out here, as
    // in the model's flags.
    connect(vstConditions, &QTreeView::clicked, this, [this](const QModelIndex& Index) {
        if (Index.isValid() && Index.column() > 0 && FEditor->DetailsEnabled())
            vstConditions->edit(Index);
    });
    ConditionsModel->OnEdited = [this] { UpdateControls(); };

    connect(edName, &QLineEdit::textChanged, this, [this](const QString& Text) {
        if (!FSyncing)
            FEditor->SetName(Text);
    });
    // One button is enough: choosing "all" clears this one through the group, and toggled then
    // arrives with false.
    connect(rbMatchAny, &QRadioButton::toggled, this, [this](bool Checked) {
        if (!FSyncing)
            FEditor->SetMatchAny(Checked);
    });
    const std::pair<QRadioButton*, TRuleTarget> targets[] = {{rbMoveToInbox, TRuleTarget::Inbox},
                                                             {rbMoveToSpam, TRuleTarget::Spam},
                                                             {rbMoveToDeleted, TRuleTarget::Deleted},
                                                             {rbMoveToFolder, TRuleTarget::Folder}};
    for (const auto& [button, target] : targets)
        connect(button, &QRadioButton::toggled, this, [this, target = target](bool Checked) {
            // A change of target fires toggled twice, once for the button that goes off and once
            // for the one that goes on. Only the second carries the new target.
            if (Checked && !FSyncing)
                FEditor->SetTarget(target);
        });
    connect(cbMarkWithFlag, &QCheckBox::toggled, this, [this](bool Checked) {
        if (!FSyncing)
            FEditor->SetMarkWithFlag(Checked);
    });
    connect(cbShowInAlertBox, &QCheckBox::toggled, this, [this](bool Checked) {
        if (!FSyncing)
            FEditor->SetShowInAlert(Checked);
    });
    connect(cbSetColorTo, &QCheckBox::toggled, this, [this](bool Checked) {
        if (!FSyncing)
            FEditor->SetSetColor(Checked);
    });
    // Choosing a colour can also change whether the rule sets one, so the check box is read back
    // from the editor. FSyncing keeps that from arriving at SetSetColor as a click.
    cpColor->OnChanged = [this] {
        if (FSyncing)
            return;
        FEditor->ChooseColor(cpColor->Color(), true);
        FSyncing = true;
        cbSetColorTo->setChecked(FEditor->Details().SetColor);
        FSyncing = false;
    };
    connect(FlagMenu, &QMenu::aboutToShow, this, [this] { FillFlagMenu(); });
    connect(tbiMoveToFolder, &QToolButton::clicked, this, [this] { tbiMoveToFolderClick(); });
    connect(btnHelp, &QToolButton::clicked, this, [] { ShowHelpTopic(kRulesHelpTopic); });
    // accept ends in done, as does closing through reject, so these ways out pass the same check
    // there.
    connect(btnClose, &QToolButton::clicked, this, &QDialog::accept);
}

// ---- Filling and showing

void TMailRulesForm::fillRulesList()
{
    // clear, the item setters and setCurrentItem all emit signals that would otherwise select or
    // switch rules in the editor during the rebuild.
    FSyncing = true;
    vstRules->clear();
    const std::vector<TMailRuleData>& rules = FEditor->Rules();
    const QColor grey = ToQColor(ThemePalette.GrayText);
    for (size_t i = 0; i < rules.size(); ++i) {
        auto* item = new QTreeWidgetItem(vstRules, {rules[i].Name});
        // Rows can be ticked but not renamed in place; the name is edited in the details box.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, rules[i].Active ? Qt::Checked : Qt::Unchecked);
        item->setData(0, kRulePositionRole, int(i));
        item->setData(0, kRuleAccIdRole, rules[i].AccId);
        item->setData(0, kRuleNameRole, rules[i].Name);
        if (!rules[i].Active)
            item->setForeground(0, grey);
    }
    // The editor decides which rule is current. An index outside the list, such as -1, gives no
    // item and leaves the list without a current row.
    if (QTreeWidgetItem* current = vstRules->topLevelItem(FEditor->CurrentIndex())) {
        vstRules->setCurrentItem(current);
        vstRules->scrollToItem(current);
    } else {
        vstRules->setCurrentItem(nullptr);
    }
    FSyncing = false;
}

// Copies the editor's current details into the controls. It is called after each step that may
// replace or change them, such as selecting a rule, cancelling or choosing a flag or folder.
void TMailRulesForm::showDetails()
{
    const TRuleDetails& details = FEditor->Details();
    FSyncing = true;
    // Marks the load for the editor as well, in addition to FSyncing, which guards only the
    // handlers in this window. Both must be cleared again at the end, or later edits would be
    // ignored here.
    FEditor->SetLoading(true);
    edName->setText(details.Name);
    (details.MatchAny ? rbMatchAny : rbMatchAll)->setChecked(true);
    QString folderName;
    // Ids of 0 or less mean that no folder is chosen; the button then shows its prompt and has no
    // tooltip.
    if (details.ChosenFolder > 0 && dm)
        dm->GetFolderName(details.ChosenFolder, folderName);
    tbiMoveToFolder->setText(details.ChosenFolder > 0 ? folderName : QStringLiteral("Choose Folder"));
    tbiMoveToFolder->setToolTip(details.ChosenFolder > 0 ? folderName : QString());
    switch (details.Target) {
    case TRuleTarget::Inbox: rbMoveToInbox->setChecked(true); break;
    case TRuleTarget::Spam: rbMoveToSpam->setChecked(true); break;
    case TRuleTarget::Deleted: rbMoveToDeleted->setChecked(true); break;
    case TRuleTarget::Folder: rbMoveToFolder->setChecked(true); break;
    }
    cbMarkWithFlag->setChecked(details.MarkWithFlag);
    QString flagName;
    if (dm && details.FlagId > 0)
        dm->GetFlagName(details.FlagId, true, flagName);
    // The prompt appears both when the rule has no flag and when no name came back for its id.
    tbiFlagMarker->setText(flagName.isEmpty() ? QStringLiteral("Click to Choose a Flag Marker") : flagName);
    tbiFlagMarker->setIcon(flagIcon(details.FlagId));
    cbShowInAlertBox->setChecked(details.ShowInAlert);
    cpColor->SetColor(details.Color);
    cbSetColorTo->setChecked(details.SetColor);
    // The conditions belong to the details just shown, so the table is read again too.
    ConditionsModel->Reload();
    FEditor->SetLoading(false);
    FSyncing = false;
}

// Editing a rule and choosing one exclude each other. While the details are enabled the rules list
// is disabled, so the current rule cannot be changed by a click in the middle of an edit.
void TMailRulesForm::setDetailsEnabled(bool Enabled)
{
    for (QWidget* control : std::initializer_list<QWidget*>{
             edName, rbMatchAll, rbMatchAny, vstConditions, cbMarkWithFlag, rbMoveToInbox, rbMoveToSpam,
             rbMoveToDeleted, rbMoveToFolder, cbShowInAlertBox, tbiMoveToFolder, tbiFlagMarker, cbSetColorTo, cpColor})
        control->setEnabled(Enabled);
    vstRules->setEnabled(!Enabled);
}

// Applies the editor's state to controls and actions. The editor decides what is allowed, so a new
// condition for a command belongs there and not here.
void TMailRulesForm::UpdateControls()
{
    setDetailsEnabled(FEditor->DetailsEnabled());
    for (int i = 0; i < kRulesCommandCount; ++i)
        FActions[size_t(i)]->setEnabled(FEditor->Enabled(TRulesCommand(i)));
}

// ---- The rule commands

void TMailRulesForm::actAddNewRuleExecute()
{
    if (!FEditor->AddRule())
        return;
    fillRulesList();
    showDetails();
    UpdateControls();
    edName->setFocus();
    edName->selectAll();
}

// Also runs on a double click in the list, where the action's enabled state does not stop it; the
// editor's own answer does.
void TMailRulesForm::actEditRuleExecute()
{
    if (!FEditor->EditRule())
        return;
    UpdateControls();
    edName->setFocus();
}

// An open condition cell is closed first, as the conditions it belongs to may go. The window is
// refreshed whatever the editor did, so a deletion that did not happen simply shows the same rules
// again.
void TMailRulesForm::actDeleteRuleExecute()
{
    EndConditionEdit();
    FEditor->DeleteRule();
    showDetails();
    fillRulesList();
    UpdateControls();
}

// The order of the rules changed, so the list is rebuilt; fillRulesList then selects the row at
// the editor's current index again.
void TMailRulesForm::actMoveExecute(bool Up)
{
    if (!FEditor->MoveRule(Up))
        return;
    fillRulesList();
    showDetails();
    UpdateControls();
}

// Passes a click on a rule's box to the editor and then shows what the editor really holds. If a
// rule was off, is ticked and the switch is not kept, Active is still false, so the box is cleared
// and the text stays grey.
void TMailRulesForm::SwitchRule(int Index, bool Active)
{
    FEditor->SwitchRule(Index, Active);
    // The box and the grey follow what the list now holds (a refused or
    // unsaved switch goes back).
    QTreeWidgetItem* item = vstRules->topLevelItem(Index);
    if (!item || Index >= int(FEditor->Rules().size()))
        return;
    const bool active = FEditor->Rules()[size_t(Index)].Active;
    // Setting the box and the colour fires itemChanged, which would call this method again.
    FSyncing = true;
    item->setCheckState(0, active ? Qt::Checked : Qt::Unchecked);
    item->setForeground(0, active ? vstRules->palette().text() : QBrush(ToQColor(ThemePalette.GrayText)));
    FSyncing = false;
    UpdateControls();
}

// Saves the rule being edited. A result with a refusal text is shown and the focus goes to the
// control that needs input; any other result except Saved ends quietly. In all these cases the
// controls are not refilled, so the user's input stays.
void TMailRulesForm::actSaveRuleExecute()
{
    // Closes the open cell before the editor checks and saves the conditions.
    EndConditionEdit();
    const TRuleSaveResult result = FEditor->SaveRule();
    const QString refusal = RuleSaveRefusalText(result);
    if (!refusal.isEmpty()) {
        DynaMessOK(mkError, refusal);
        if (result == TRuleSaveResult::NoName)
            edName->setFocus();
        else if (result == TRuleSaveResult::NoFolder)
            tbiMoveToFolder->setFocus();
        return;
    }
    if (result != TRuleSaveResult::Saved)
        return;
    fillRulesList();
    showDetails();
    UpdateControls();
    // UpdateControls has just set the list's state. It is enabled only when the details are not,
    // so the focus moves there only once editing has ended.
    if (vstRules->isEnabled())
        vstRules->setFocus();
}

// If the editor does not cancel, the details stay as they are. Otherwise list and details are both
// filled again, as a rule that was being edited or added may have changed or gone.
void TMailRulesForm::actCancelRuleExecute()
{
    EndConditionEdit();
    if (!FEditor->CancelRule())
        return;
    fillRulesList();
    showDetails();
    UpdateControls();
    if (vstRules->isEnabled())
        vstRules->setFocus();
}

// ---- The conditions

void TMailRulesForm::EndConditionEdit()
{
    if (TVSTEditorLink* link = ConditionsDelegate->CurrentLink()) {
        // Taken before EndEdit, because closeEditor still needs the widget afterwards. NoHint
        // closes the editor without moving on to another cell.
        QWidget* editor = link->EditorWidget();
        link->EndEdit();
        emit ConditionsDelegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// Supplies the in-place editor for a cell: the shared list for field and match type, the shared
// text box for the value. It returns null for the number column, an invalid index or disabled
// details.
std::shared_ptr<TVSTEditorLink> TMailRulesForm::createConditionEditor(const QModelIndex& Index)
{
    if (!FEditor->DetailsEnabled() || !Index.isValid())
        return nullptr;
    const QString text = Index.data(Qt::EditRole).toString();
    switch (Index.column()) {
    case 1:
    case 2: {
        // The one list serves two columns, so the entries of the previous use are removed before
        // the names for this column go in.
        ListEditor->clear();
        ListEditor->addItems(Index.column() == 1 ? RuleFieldNames() : RuleMatchNames());
        std::shared_ptr<TVSTEditorLink> link = VSTEditor1->CreateComboEditLink(text);
        // A match type out of range starts on the first entry.
        if (link && Index.column() == 2 && ListEditor->currentIndex() < 0)
            ListEditor->setCurrentIndex(0);
        return link;
    }
    case 3: return VSTEditor1->CreateEditLink(text);
    default: return nullptr;
    }
}

// Makes a cell current, selects its row and, if asked, opens it. Callers use it after Reload,
// which has cleared the view's position. A row outside the table, such as -1 after the last
// condition was deleted, clears the editor's focused condition instead.
void TMailRulesForm::focusConditionsCell(int Row, int Column, bool Edit)
{
    if (Row < 0 || Row >= ConditionsModel->rowCount()) {
        FEditor->SetFocusedCondition(-1);
        return;
    }
    const QModelIndex cell = ConditionsModel->index(Row, Column);
    vstConditions->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
    vstConditions->scrollTo(cell);
    // Set directly as well, because currentChanged is not emitted when the cell was already
    // current.
    FEditor->SetFocusedCondition(Row);
    if (Edit) {
        // The focus goes to the list before the cell opens, since the command may have come from a
        // button elsewhere in the window.
        vstConditions->setFocus();
        vstConditions->edit(cell);
    }
}

// Returns the selected rows or, when none is selected, the focused condition alone. The result is
// empty if there is neither.
std::vector<int> TMailRulesForm::selectedConditionRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : vstConditions->selectionModel()->selectedRows())
        rows.push_back(index.row());
    if (rows.empty() && FEditor->FocusedCondition() >= 0)
        rows.push_back(FEditor->FocusedCondition());
    return rows;
}

// A negative row means that the editor added nothing. Otherwise the new condition opens at its
// field column, ready for input.
void TMailRulesForm::actAddConditionExecute()
{
    EndConditionEdit();
    const int row = FEditor->AddCondition();
    if (row < 0)
        return;
    ConditionsModel->Reload();
    focusConditionsCell(row, 1, true);
    UpdateControls();
}

// Unlike the add and move commands, this does not close an open cell but does nothing while one is
// open. The enabled state is asked again here, directly from the editor.
void TMailRulesForm::actDeleteConditionExecute()
{
    if (ConditionsDelegate->CurrentLink() || !FEditor->Enabled(TRulesCommand::DeleteCondition))
        return;
    // The editor returns the row to focus next. The rows are collected before Reload, which clears
    // the selection.
    const int keep = FEditor->DeleteConditions(selectedConditionRows());
    ConditionsModel->Reload();
    focusConditionsCell(keep, 1, false);
    UpdateControls();
}

void TMailRulesForm::actMoveConditionExecute(bool Up)
{
    EndConditionEdit();
    // Read before Reload, which drops the current cell. The column is kept across the move, but at
    // least 1: column 3 stays 3, and -1, for no current cell, becomes 1.
    const int column = std::max(1, vstConditions->currentIndex().column());
    if (!FEditor->MoveCondition(Up))
        return;
    ConditionsModel->Reload();
    // The editor's focused condition has moved along with the row, so the same condition stays
    // current and further moves continue with it.
    focusConditionsCell(FEditor->FocusedCondition(), column, false);
    UpdateControls();
}

// ---- The action controls

void TMailRulesForm::FillFlagMenu()
{
    FillFlagMarkerMenu(
        FlagMenu, true, FEditor->Details().FlagId,
        [this](int FlagId) {
            // Checked when a flag is picked, not when the menu is filled, because the connection
            // or the edit state may have changed in between.
            if (!dm || !dm->Connected() || !FEditor->DetailsEnabled())
                return;
            FEditor->ChooseFlag(FlagId);
            showDetails();
        },
        QString());
}

// Lets the user pick a folder for the rule. A result of 0 or less counts as no choice and leaves
// the rule as it is. showDetails then brings the folder name and the target buttons in line with
// the editor.
void TMailRulesForm::tbiMoveToFolderClick()
{
    if (!dm || !FEditor->DetailsEnabled())
        return;
    const int chosen = dm->ChooseFolder(kMailTopFolder, -1, kMailUserFolder);
    if (chosen <= 0)
        return;
    FEditor->ChooseFolder(chosen);
    showDetails();
}

// ---- Closing

bool TMailRulesForm::FormCloseQuery()
{
    EndConditionEdit();
    const bool allowed = FEditor->CanClose();
    writeSettings();
    return allowed;
}

// Stores the window's place and the current rule for the constructor to read next time.
void TMailRulesForm::writeSettings()
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (!registry.OpenKey(kRulesSection, true))
            return;
        registry.WriteBool(QStringLiteral("Maximized"), isMaximized());
        // A maximized or minimized window does not report its normal place, so the values stored
        // earlier are left untouched.
        if (!isMaximized() && !isMinimized()) {
            registry.WriteInteger(QStringLiteral("Top"), y());
            registry.WriteInteger(QStringLiteral("Left"), x());
            registry.WriteInteger(QStringLiteral("Width"), width());
            registry.WriteInteger(QStringLiteral("Height"), height());
        }
        // Despite its name, the value is the rule's position in the list, not an id. The
        // constructor passes it back to the editor as the starting position.
        registry.WriteInteger(QStringLiteral("CurrentEditID"), FEditor->CurrentIndex());
    } catch (const std::exception&) {
        // Settings that cannot be written lose nothing of the rules.
    }
}

// Both accept and reject come through here. Returning without the base call keeps the window open
// when closing is refused.
void TMailRulesForm::done(int Result)
{
    if (!FormCloseQuery())
        return;
    TWinMagnetForm::done(Result);
}

// Registers the function that creates the window under its class name. It returns null, so no
// window appears, when there is no mail part or the rules cannot be loaded.
void RegisterMailRulesWindow()
{
    RegisterToolWindow(QStringLiteral("TMailRulesForm"), []() -> QWidget* {
        TdmMail* slice = dm ? MailOf(*dm) : nullptr;
        if (!slice)
            return nullptr;
        // A running check matches on the rules it loaded; the list is
        // rebuilt only while none runs.
        if (!slice->MailCheckRunning()) {
            // A failed load ends here after the message, so the window does not open on a list
            // that may be incomplete.
            try {
                LoadMailRules(*dm, slice->MailRules);
            } catch (const std::exception& failure) {
                tellRulesError(failure);
                return nullptr;
            }
        }
        return new TMailRulesForm(QApplication::activeWindow());
    });
}
