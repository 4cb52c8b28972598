// The Expression Calculator window (see quick_calc_form.h).
#include "tools/desktop/calculator/quick_calc_form.h"

#include "app/datamodule/tool_windows.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"
#include "foundation/forms/dialog_header.h"
#include "foundation/launch/help_launcher.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds the calculator window and wires its controls to calc_, which holds the result and its
// error mark. Text flows from edSource into calc_, and showResult copies the outcome into
// edResult; Put and Last Result go back to calc_ rather than to the field. The constructor fixes
// the height before it loads the stored place and width, because loading keeps the current height.
// Closing writes the settings through done, and the destructor covers a window that is still open.
const QString kQuickCalcSection = QStringLiteral("QuickCalcForm");
// Serves as the window's minimum, as the floor of its first width and as the floor of a stored
// width.
constexpr int kMinimumWidth = 450;

// Auto-default is off because a focused auto-default button would take Enter over from
// btnCalculate.
QPushButton* calcButton(const QString& Text, const QString& Hint, const QString& Name, QWidget* Parent)
{
    auto* button = new QPushButton(Text, Parent);
    button->setObjectName(Name);
    button->setToolTip(Hint);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TQuickCalcForm::TQuickCalcForm(const QString& SettingsFile, QWidget* Owner)
    : TWinMagnetForm(Owner, Qt::Window | Qt::WindowStaysOnTopHint), settingsFile_(SettingsFile)
{
    setObjectName(QStringLiteral("TQuickCalcForm"));
    setWindowTitle(QStringLiteral("Expression Calculator"));
    // Closing the calculator does not count towards ending the program with its last window.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);

    const TDialogHeader header = MakeDialogHeader(
        this, QStringLiteral("Calculate"),
        QStringLiteral("E&nter the expression to calculate:  eg: (1+4)/sin(90)    or simple expression:  1+2+3"));
    PanelHeader = header.Panel;
    HeaderTitle = header.Title;
    HeaderText = header.Text;
    layout->addWidget(PanelHeader);

    CalculateGroup = new QGroupBox(QStringLiteral(" &Calculate "), this);
    edSource = new QLineEdit(CalculateGroup);
    edSource->setObjectName(QStringLiteral("edSource"));
    // The buddy makes the "&n" of the header text work: Alt+N moves the focus to edSource.
    HeaderText->setBuddy(edSource);
    cbImmediate = new QCheckBox(QStringLiteral("I&mmediate calculation while editing"), CalculateGroup);
    cbImmediate->setObjectName(QStringLiteral("cbImmediate"));
    btnCalculate = calcButton(QStringLiteral("Ca&lculate"), QStringLiteral("Calculate Expression"),
                              QStringLiteral("btnCalculate"), CalculateGroup);
    // Enter in the expression calculates.
    btnCalculate->setDefault(true);
    btnClear = calcButton(QStringLiteral("Clea&r"), QStringLiteral("Clear Expression"), QStringLiteral("btnClear"),
                          CalculateGroup);
    btnInsert = calcButton(QStringLiteral("&Insert"), QString(), QStringLiteral("btnInsert"), CalculateGroup);
    InsertMenu = new QMenu(btnInsert);
    InsertMenu->setObjectName(QStringLiteral("InsertMenu"));
    // A QMenu hides the tooltips of its actions by default; without this the function descriptions
    // would not be seen.
    InsertMenu->setToolTipsVisible(true);
    InsertMenu->addAction(QStringLiteral("Functions:"))->setEnabled(false);
    for (const QString& entry : TQuickCalc::FunctionEntries()) {
        QAction* action = InsertMenu->addAction(entry);
        action->setToolTip(TQuickCalc::FunctionDescription(entry));
        // entry is captured by value because the loop variable is gone by the time the action is
        // chosen.
        connect(action, &QAction::triggered, this, [this, entry] { InsertItem(entry); });
    }
    InsertMenu->addSeparator();
    actInsertPi = InsertMenu->addAction(QStringLiteral("pi"));
    actLastResult = InsertMenu->addAction(QStringLiteral("Last Result"));
    InsertMenu->addSeparator();
    // Nothing is connected to this entry; choosing it just closes the menu.
    actCancel = InsertMenu->addAction(QStringLiteral("Cancel"));
    btnInsert->setMenu(InsertMenu);
    connect(actInsertPi, &QAction::triggered, this, [this] { InsertItem(QStringLiteral("pi")); });
    connect(actLastResult, &QAction::triggered, this, [this] { PutResult(); });
    // The state is taken afresh as the menu opens. Before the first calculation the mark is set,
    // so the entry starts out greyed.
    connect(InsertMenu, &QMenu::aboutToShow, this, [this] { actLastResult->setEnabled(!calc_.ErrorMark()); });
    auto* calculateLayout = new QVBoxLayout(CalculateGroup);
    calculateLayout->addWidget(edSource);
    auto* calculateRow = new QHBoxLayout;
    calculateRow->addWidget(cbImmediate);
    calculateRow->addStretch(1);
    calculateRow->addWidget(btnCalculate);
    calculateRow->addWidget(btnClear);
    calculateRow->addWidget(btnInsert);
    calculateLayout->addLayout(calculateRow);
    layout->addWidget(CalculateGroup);

    ResultGroup = new QGroupBox(QStringLiteral(" &Result: "), this);
    edResult = new QLineEdit(ResultGroup);
    edResult->setObjectName(QStringLiteral("edResult"));
    edResult->setReadOnly(true);
    btnPut = calcButton(QStringLiteral("&Put"), QStringLiteral("Put Result into Expression"), QStringLiteral("btnPut"),
                        ResultGroup);
    btnCopy = calcButton(QStringLiteral("&Copy"), QStringLiteral("Copy result to clipboard"),
                         QStringLiteral("btnCopy"), ResultGroup);
    auto* resultLayout = new QHBoxLayout(ResultGroup);
    resultLayout->addWidget(edResult, 1);
    resultLayout->addWidget(btnPut);
    resultLayout->addWidget(btnCopy);
    layout->addWidget(ResultGroup);

    btnHelp = calcButton(QStringLiteral("&Help"), QString(), QStringLiteral("btnHelp"), this);
    btnClose = calcButton(QStringLiteral("Clos&e"), QString(), QStringLiteral("btnClose"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    connect(btnCalculate, &QPushButton::clicked, this, [this] { Calculate(); });
    // clear() fires textChanged when there was text, so with cbImmediate ticked the empty
    // expression is calculated as well.
    connect(btnClear, &QPushButton::clicked, this, [this] {
        edSource->clear();
        edSource->setFocus();
    });
    connect(btnPut, &QPushButton::clicked, this, [this] { PutResult(); });
    connect(btnCopy, &QPushButton::clicked, this, [this] { CopyResult(); });
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(QStringLiteral("Expression Calculator")); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    // textChanged also fires for setText, unlike textEdited, so with cbImmediate ticked Put and
    // the Insert menu recalculate just as typing does.
    connect(edSource, &QLineEdit::textChanged, this, [this] {
        if (cbImmediate->isChecked())
            Calculate();
    });

    // Gives edResult its colours before the first calculation.
    showResult();
    setMinimumWidth(kMinimumWidth);
    resize(std::max(kMinimumWidth, sizeHint().width()), sizeHint().height());
    // Equal minimum and maximum heights leave just the width to the user.
    setFixedHeight(sizeHint().height());
    // Comes after the sizing above so that a stored width wins over the first one.
    LoadSettings();
    edSource->setFocus();
}

void TQuickCalcForm::Calculate()
{
    calc_.Calculate(edSource->text());
    showResult();
}

// With the mark set, the expression stays as typed so that it can be corrected. The focus returns
// to edSource in both cases.
void TQuickCalcForm::PutResult()
{
    if (const std::optional<QString> result = calc_.PutResult())
        edSource->setText(*result);
    edSource->setFocus();
}

// The entry goes to the end of the text, wherever the cursor stands, and setText leaves the cursor
// behind it.
void TQuickCalcForm::InsertItem(const QString& Entry)
{
    edSource->setText(TQuickCalc::InsertItem(edSource->text(), Entry));
    edSource->setFocus();
}

// Takes the field as shown, so an error message is copied too.
void TQuickCalcForm::CopyResult()
{
    QApplication::clipboard()->setText(edResult->text());
}

void TQuickCalcForm::showResult()
{
    edResult->setText(calc_.ResultText());
    // setText leaves the cursor at the end; moving it to 0 shows the start of a text too long for
    // the field.
    edResult->setCursorPosition(0);
    edResult->setProperty("errorMark", calc_.ErrorMark());
    // Works on a copy of the field's palette, so roles other than Base and Text keep their
    // colours.
    QPalette tooltip = edResult->palette();
    tooltip.setColor(QPalette::Base, ToQColor(ThemePalette.InfoBk));
    tooltip.setColor(QPalette::Text, ToQColor(calc_.ErrorMark() ? ThemePalette.Warning : ThemePalette.InfoText));
    edResult->setPalette(tooltip);
}

void TQuickCalcForm::LoadSettings()
{
    TvelmRegistry registry(settingsFile_);
    if (!registry.KeyExists(kQuickCalcSection) || !registry.OpenKey(kQuickCalcSection, false))
        return;
    // The place is restored when both values are stored; one alone would mix a stored coordinate
    // with a default one.
    if (registry.ValueExists(QStringLiteral("Top")) && registry.ValueExists(QStringLiteral("Left")))
        move(registry.ReadInteger(QStringLiteral("Left")), registry.ReadInteger(QStringLiteral("Top")));
    // A stored 100 becomes 450, and 610 stays 610.
    if (registry.ValueExists(QStringLiteral("Width")))
        resize(std::max(kMinimumWidth, registry.ReadInteger(QStringLiteral("Width"))), height());
}

void TQuickCalcForm::SaveSettings()
{
    // A maximized window writes nothing, so its full-screen size does not replace the stored place
    // and width.
    if (isMaximized())
        return;
    TvelmRegistry registry(settingsFile_);
    if (!registry.OpenKey(kQuickCalcSection, true))
        return;
    registry.WriteInteger(QStringLiteral("Top"), y());
    registry.WriteInteger(QStringLiteral("Left"), x());
    registry.WriteInteger(QStringLiteral("Width"), width());
    registry.WriteBool(QStringLiteral("Maximized"), false);
}

TQuickCalcForm::~TQuickCalcForm()
{
    // A closed window is hidden and has already saved in done, so it is not written a second time
    // here.
    if (isVisible())
        SaveSettings();
}

void TQuickCalcForm::done(int Result)
{
    // Saved before the base class hides the window, while its place and size are those the user
    // saw.
    SaveSettings();
    TWinMagnetForm::done(Result);
}

void RegisterQuickCalcWindow()
{
    // MainSettingsFile() is called when the window is made, not at registration.
    RegisterToolWindow(QStringLiteral("TQuickCalcForm"), [] { return new TQuickCalcForm(MainSettingsFile()); });
}
