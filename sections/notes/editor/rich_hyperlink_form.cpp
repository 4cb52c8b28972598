// The item hyperlink dialog (see rich_hyperlink_form.h). The controls follow
// the rules of rich_hyperlink_rules.h; the window only places them.
#include "sections/notes/editor/rich_hyperlink_form.h"

#include "app/datamodule/dm.h"
#include "foundation/controls/palette.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "sections/notes/editor/rich_hyperlink_rules.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Builds the hyperlink dialog, keeps its target history in the settings file and runs it for a
// caller. AskRichHyperlink makes the form, sets its two flags, calls Prepare, shows it through the
// installed presenter or exec, and then reads the result with Choice. In between, the click
// handlers change the edit text or FType, and updateControls derives the enabled buttons and
// captions from those two, the clipboard and AllowDatabaseItems. The edit field and the picker
// buttons are the only store of the chosen target and colours, so they must hold the final values
// before the dialog closes.
constexpr int kTargetLength = 500;
// The dynamic property holds a picker's colour; its caption and icon are only a display of it.
const char* const kColorProperty = "ztColor";
// The type buttons' large icons (freedesktop names).
const char* const kTypeIcons[kHyperlinkTypeCount] = {"x-office-document", "applications-internet", "mail-unread",
                                                     "call-start",        "folder",                "preferences-other"};

// The static is made on first use and returned by reference, so SetRichHyperlinkPresenter can
// replace it in place.
TRichHyperlinkPresenter& presenter()
{
    static TRichHyperlinkPresenter current;
    return current;
}

// Relies on showColour having run for the button, as the constructor does for each picker; without
// the property the result would be 0.
TColor colourOf(const QPushButton* Picker)
{
    return TColor(Picker->property(kColorProperty).toUInt());
}

// Sets the stored colour and its display together, so the two can't drift apart. clNone is tested
// first and shown as a white swatch with "None" rather than converted to a QColor. For an ordinary
// colour the caption is cleared, which also removes an earlier "None" or "Automatic".
void showColour(QPushButton* Picker, TColor Color)
{
    Picker->setProperty(kColorProperty, uint(Color));
    QPixmap swatch(32, 12);
    if (Color == clNone) {
        swatch.fill(Qt::white);
        Picker->setText(QStringLiteral("None"));
    } else {
        swatch.fill(ToQColor(Color));
        Picker->setText(Color == clWindowText ? QStringLiteral("Automatic") : QString());
    }
    Picker->setIcon(QIcon(swatch));
}

}  // namespace

TRichHyperlinkForm::TRichHyperlinkForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("TRichHyperlinkForm"));
    setWindowTitle(QStringLiteral("Zentavo - Item Hyperlink"));
    auto* layout = new QVBoxLayout(this);

    auto* typeBox = new QGroupBox(QStringLiteral(" Hyperlink &Type "), this);
    typeBox->setObjectName(QStringLiteral("rgType"));
    auto* typeRow = new QHBoxLayout(typeBox);
    rgType = new QButtonGroup(this);
    rgType->setExclusive(false);  // "none chosen" is a state of its own
    for (int type = 0; type < kHyperlinkTypeCount; ++type) {
        auto* button = new QToolButton(typeBox);
        button->setObjectName(QStringLiteral("rbType%1").arg(type));
        button->setText(HyperlinkTypeCaption(type));
        button->setToolTip(HyperlinkTypeHint(type));
        button->setIcon(QIcon::fromTheme(QString::fromLatin1(kTypeIcons[type])));
        button->setIconSize(QSize(32, 32));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setCheckable(true);
        button->setAutoRaise(true);
        // The button id is the type number, so idClicked hands ClickType the type without a
        // lookup.
        rgType->addButton(button, type);
        typeRow->addWidget(button);
    }
    // idClicked comes from clicks and not from setChecked, so setType can change the buttons
    // without coming back into ClickType.
    connect(rgType, &QButtonGroup::idClicked, this, [this](int Type) { ClickType(Type); });
    layout->addWidget(typeBox);

    gbTarget = new QGroupBox(this);
    gbTarget->setObjectName(QStringLiteral("gbTarget"));
    auto* targetLayout = new QGridLayout(gbTarget);
    lblInstruction = new QLabel(gbTarget);
    lblInstruction->setObjectName(QStringLiteral("lblInstruction"));
    lblInstruction->setWordWrap(true);
    txtTarget = new QComboBox(gbTarget);
    txtTarget->setObjectName(QStringLiteral("txtTarget"));
    txtTarget->setEditable(true);
    // Pressing Enter in the field must not add an item to the list; entries are recorded in
    // ClickOk through History.
    txtTarget->setInsertPolicy(QComboBox::NoInsert);
    // The limit also cuts text set by code: pasting 600 characters keeps the first 500.
    txtTarget->lineEdit()->setMaxLength(kTargetLength);
    txtTarget->setMinimumWidth(380);
    auto button = [this](const char* Name, const char* Caption, const char* Hint) {
        auto* made = new QPushButton(QString::fromLatin1(Caption), this);
        made->setObjectName(QString::fromLatin1(Name));
        made->setToolTip(QString::fromLatin1(Hint));
        // Push buttons in a QDialog are auto-default unless told otherwise, and the focused one
        // would then take Enter in place of OK.
        made->setAutoDefault(false);
        return made;
    };
    btnClear = button("btnClear", "Clea&r", "Clear the hyperlink");
    btnCopy = button("btnCopy", "Copy", "Copy to clipboard");
    btnPaste = button("btnPaste", "Paste", "Paste from clipboard");
    btnGo = button("btnGo", "&Go", "Launch the hyperlink");
    btnChooseItem = button("btnChooseItem", "Choose &Item", "Locate and choose a different item");
    btnChooseFile = button("btnChooseFile", "Choose &File", "Locate and choose a different file");
    targetLayout->addWidget(lblInstruction, 0, 0, 1, 4);
    targetLayout->addWidget(txtTarget, 1, 0, 1, 4);
    targetLayout->addWidget(btnClear, 2, 0);
    targetLayout->addWidget(btnCopy, 2, 1);
    targetLayout->addWidget(btnPaste, 2, 2);
    targetLayout->addWidget(btnGo, 2, 3);
    targetLayout->addWidget(btnChooseItem, 3, 2);
    targetLayout->addWidget(btnChooseFile, 3, 3);
    layout->addWidget(gbTarget);

    gbCustomization = new QGroupBox(QStringLiteral(" Hyperlink Customi&zation "), this);
    gbCustomization->setObjectName(QStringLiteral("gbCustomization"));
    auto* custom = new QGridLayout(gbCustomization);
    auto picker = [this](const char* Name, TColor Color) {
        auto* made = new QPushButton(this);
        made->setObjectName(QString::fromLatin1(Name));
        made->setAutoDefault(false);
        showColour(made, Color);
        // Captures the button itself, so one handler serves all four pickers.
        connect(made, &QPushButton::clicked, this, [this, made] { pickColour(made); });
        return made;
    };
    cmbText = picker("cmbText", clWindowText);
    cmbTextBack = picker("cmbTextBack", clNone);
    cmbHoverText = picker("cmbHoverText", clWindowText);
    cmbHoverTextBack = picker("cmbHoverTextBack", clNone);
    auto* normal = new QGroupBox(QStringLiteral(" Normal Color "), gbCustomization);
    auto* normalLayout = new QGridLayout(normal);
    normalLayout->addWidget(new QLabel(QStringLiteral("Text Color"), normal), 0, 0);
    normalLayout->addWidget(cmbText, 0, 1);
    normalLayout->addWidget(new QLabel(QStringLiteral("Background Color"), normal), 1, 0);
    normalLayout->addWidget(cmbTextBack, 1, 1);
    auto* hover = new QGroupBox(QStringLiteral(" Active/Hover Color "), gbCustomization);
    auto* hoverLayout = new QGridLayout(hover);
    hoverLayout->addWidget(new QLabel(QStringLiteral("Text Color"), hover), 0, 0);
    hoverLayout->addWidget(cmbHoverText, 0, 1);
    hoverLayout->addWidget(new QLabel(QStringLiteral("Background Color"), hover), 1, 0);
    hoverLayout->addWidget(cmbHoverTextBack, 1, 1);
    cbAsNormal = new QCheckBox(QStringLiteral("Same As Normal Color"), hover);
    cbAsNormal->setObjectName(QStringLiteral("cbAsNormal"));
    hoverLayout->addWidget(cbAsNormal, 2, 0, 1, 2);
    connect(cbAsNormal, &QCheckBox::toggled, this, [this] { applyAsNormal(); });
    custom->addWidget(normal, 0, 0);
    custom->addWidget(hover, 0, 1);
    layout->addWidget(gbCustomization);

    auto* buttons = new QHBoxLayout;
    btnHelp = button("btnHelp", "&Help", "");
    btnOk = button("btnOk", "&OK", "");
    btnOk->setDefault(true);
    btnCancel = button("btnCancel", "&Cancel", "");
    buttons->addWidget(btnHelp);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnClear, &QPushButton::clicked, this, [this] { ClickClear(); });
    connect(btnCopy, &QPushButton::clicked, this, [this] { ClickCopy(); });
    connect(btnPaste, &QPushButton::clicked, this, [this] { ClickPaste(); });
    connect(btnGo, &QPushButton::clicked, this, [this] { ClickGo(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { ClickOk(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnChooseFile, &QPushButton::clicked, this, [this] { ChooseFile(); });
    connect(btnChooseItem, &QPushButton::clicked, this, [this] { ChooseItem(); });
    // Fires for typing and for setEditText alike, but only when the text really changes. Handlers
    // that set the text therefore still call updateControls themselves.
    connect(txtTarget, &QComboBox::editTextChanged, this, [this] { updateControls(); });

    // The history, most recent first.
    TvelmRegistry registry(MainSettingsFile());
    if (registry.OpenKey(QString::fromLatin1(kHyperlinkFormSection), false)) {
        // A missing count reads as 0, which leaves the history empty on first use.
        const int count = registry.ValueExists(QStringLiteral("Target.Count"))
                              ? registry.ReadInteger(QStringLiteral("Target.Count"))
                              : 0;
        for (int n = 0; n < count; ++n) {
            const QString entry = registry.ReadString(QStringLiteral("Target%1").arg(n));
            // Empty entries are dropped and the rest close up: with a count of 3 and an empty
            // Target1, History holds two entries, and the destructor writes them back as Target0
            // and Target1.
            if (!entry.isEmpty())
                History << entry;
        }
    }
    // Qt selects the first item added to an empty combo box, so the newest entry appears in the
    // edit field until Prepare overwrites it. This also runs updateControls, so all the widgets it
    // touches must exist by now.
    txtTarget->addItems(History);
}

// Runs however the dialog ended, cancelled or not. When the list has shrunk, higher numbered
// entries are left in place, and the new count keeps the constructor from reading them.
TRichHyperlinkForm::~TRichHyperlinkForm()
{
    TvelmRegistry registry(MainSettingsFile());
    if (!registry.OpenKey(QString::fromLatin1(kHyperlinkFormSection), true))
        return;
    registry.WriteInteger(QStringLiteral("Target.Count"), int(History.size()));
    for (int n = 0; n < History.size(); ++n)
        registry.WriteString(QStringLiteral("Target%1").arg(n), History[n]);
}

void TRichHyperlinkForm::Prepare(const HyperlinkChoice& Current)
{
    QString target = Current.target;
    rgType->button(htDatabaseItem)->setEnabled(AllowDatabaseItems);
    // While this is set ClickType returns at once, so filling the dialog can't open a file or item
    // chooser.
    FSettingType = true;
    const int type = ClassifyHyperlinkTarget(target);
    txtTarget->setEditText(target);
    setType(type);
    FSettingType = false;
    showColour(cmbText, Current.colors.text);
    showColour(cmbTextBack, Current.colors.back);
    showColour(cmbHoverText, Current.colors.hoverText);
    showColour(cmbHoverTextBack, Current.colors.hoverBack);
    // The text was set before the type, so any update it triggered used the earlier FType. This
    // call works with both final values.
    updateControls();
    if (!ShowCustomisation) {
        // Gives the dialog its full natural size first, so that the height taken off below is one
        // that really included the group. With a height of 420, a group hint of 130 and a spacing
        // of 6, the dialog ends at 284.
        adjustSize();
        const int groupHeight = gbCustomization->sizeHint().height() + layout()->spacing();
        const int before = height();
        gbCustomization->hide();
        applyAsNormal();
        // Recomputes the layout's minimum size without the hidden group now; the old minimum could
        // otherwise stop the dialog from shrinking.
        layout()->activate();
        resize(width(), before - groupHeight);
    }
}

// Reads straight from the widgets, so it also works after the dialog has closed, as long as the
// form object exists.
HyperlinkChoice TRichHyperlinkForm::Choice() const
{
    HyperlinkChoice choice;
    choice.target = txtTarget->currentText();
    choice.colors.text = colourOf(cmbText);
    choice.colors.back = colourOf(cmbTextBack);
    choice.colors.hoverText = colourOf(cmbHoverText);
    choice.colors.hoverBack = colourOf(cmbHoverTextBack);
    return choice;
}

// The button group isn't exclusive, so the other buttons are unchecked here by hand. Type 2 leaves
// only the button with id 2 checked; -1 matches no id and leaves none checked.
void TRichHyperlinkForm::setType(int Type)
{
    FType = Type;
    for (QAbstractButton* button : rgType->buttons())
        button->setChecked(rgType->id(button) == Type);
}

// The type is set before a chooser opens, so its button shows as chosen meanwhile. Clicking a
// button that is already checked makes Qt uncheck it, and setType checks it again.
void TRichHyperlinkForm::ClickType(int Type)
{
    if (FSettingType)
        return;
    setType(Type);
    // Only the item and file types open a chooser, and each only its own. If it yields nothing,
    // the type falls back to htNone while the target text stays as it was.
    if ((Type == htDatabaseItem && !chooseItem()) || (Type == htLocalFile && !chooseFile()))
        setType(htNone);
    updateControls();
}

// The single place where the controls' state is applied; call it after any change of type or text.
// The clipboard is looked at on each call, and its data pointer is tested because it may be null.
void TRichHyperlinkForm::updateControls()
{
    const QMimeData* clipboard = QApplication::clipboard()->mimeData();
    const THyperlinkControls controls =
        HyperlinkControls(FType, txtTarget->currentText(), clipboard && clipboard->hasText(), AllowDatabaseItems);
    txtTarget->setEnabled(controls.TargetEnabled);
    btnClear->setEnabled(controls.ClearEnabled);
    btnCopy->setEnabled(controls.CopyEnabled);
    btnGo->setEnabled(controls.GoEnabled);
    btnPaste->setEnabled(controls.PasteEnabled);
    btnChooseFile->setEnabled(controls.ChooseFileEnabled);
    btnChooseItem->setEnabled(controls.ChooseItemEnabled);
    gbTarget->setTitle(controls.GroupCaption);
    lblInstruction->setText(controls.Instruction);
}

// Returns true only when a target was put in the field; on cancel the text is untouched.
bool TRichHyperlinkForm::chooseFile()
{
    TFileDialog dialog(TFileDialog::TKind::Open);
    dialog.Title = QStringLiteral("Choose File");
    dialog.Filter = QStringLiteral("All Files (*.*)|*");
    dialog.FileMustExist = dialog.PathMustExist = true;
    if (!dialog.Execute() || dialog.FileName.isEmpty())
        return false;
    txtTarget->setEditText(LocalFileHyperlinkTarget(dialog.FileName));
    return true;
}

// An empty link counts as a cancelled choice, and without the data module there is nothing to
// choose from, so both return false.
bool TRichHyperlinkForm::chooseItem()
{
    if (!dm)
        return false;
    QString link;
    dm->ChooseItemLink(link);
    if (link.isEmpty())
        return false;
    txtTarget->setEditText(link);
    return true;
}

// Unlike ClickType, this ignores the outcome: cancelling keeps the current type as well as the
// text.
void TRichHyperlinkForm::ChooseFile()
{
    chooseFile();
    updateControls();
}

void TRichHyperlinkForm::ChooseItem()
{
    chooseItem();
    updateControls();
}

// The history takes the text as the user left it, before FinalHyperlinkTarget works on it. The
// final form must then go back into the field, because Choice reads it from there.
void TRichHyperlinkForm::ClickOk()
{
    AddHyperlinkHistory(History, txtTarget->currentText());
    txtTarget->setEditText(FinalHyperlinkTarget(txtTarget->currentText(), FType));
    done(QDialog::Accepted);
}

// Adds nothing to the history. The link itself is opened by AskRichHyperlink once the dialog has
// returned kHyperlinkGoResult.
void TRichHyperlinkForm::ClickGo()
{
    txtTarget->setEditText(FinalHyperlinkTarget(txtTarget->currentText(), FType));
    done(kHyperlinkGoResult);
}

// Empties the text but keeps the chosen type.
void TRichHyperlinkForm::ClickClear()
{
    txtTarget->setEditText(QString());
    updateControls();
}

void TRichHyperlinkForm::ClickCopy()
{
    QApplication::clipboard()->setText(txtTarget->currentText());
}

// Replaces the whole field, not just the selection.
void TRichHyperlinkForm::ClickPaste()
{
    txtTarget->setEditText(QApplication::clipboard()->text());
    updateControls();
}

// The colour variable goes in as the current choice and comes back as the new one. If the colour
// dialog reports false, or there is no data module, the picker keeps its colour.
void TRichHyperlinkForm::pickColour(QPushButton* Picker)
{
    int32_t colour = int32_t(colourOf(Picker));
    if (dm && dm->ExecuteColorDialog(colour, this))
        showColour(Picker, TColor(colour));
}

// Called on each toggle of the box, and by Prepare when the group is hidden. The hover pickers
// accept clicks only while the box is clear.
void TRichHyperlinkForm::applyAsNormal()
{
    const bool same = cbAsNormal->isChecked();
    cmbHoverText->setEnabled(!same);
    cmbHoverTextBack->setEnabled(!same);
}

// The old presenter is moved out before the new one is stored, so a caller can keep the returned
// value and put it back later.
TRichHyperlinkPresenter SetRichHyperlinkPresenter(TRichHyperlinkPresenter Presenter)
{
    TRichHyperlinkPresenter previous = std::move(presenter());
    presenter() = std::move(Presenter);
    return previous;
}

// The form lives on the stack, so its destructor writes the history on each return path, after the
// choice has been copied out.
std::optional<HyperlinkChoice> AskRichHyperlink(QWidget* Parent, const HyperlinkChoice& Current, bool AllowItems,
                                                bool ShowCustomisation)
{
    TRichHyperlinkForm form(Parent);
    form.AllowDatabaseItems = AllowItems;
    form.ShowCustomisation = ShowCustomisation;
    // Must follow the two flags, since Prepare uses them to enable the item button and to hide the
    // colour group.
    form.Prepare(Current);
    // A copy runs, so a presenter may replace itself while it answers.
    const TRichHyperlinkPresenter show = presenter();
    const int result = show ? show(form) : form.exec();
    // Any other result, including a presenter's own number, counts as cancelled.
    if (result != QDialog::Accepted && result != kHyperlinkGoResult)
        return std::nullopt;
    const HyperlinkChoice choice = form.Choice();
    // Go with an empty target opens nothing but still returns the choice, so the caller gets the
    // emptied target and the colours.
    if (result == kHyperlinkGoResult && dm && !choice.target.isEmpty())
        dm->OpenLink(choice.target, true);
    return choice;
}
