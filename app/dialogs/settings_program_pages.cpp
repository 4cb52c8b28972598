// The controls of the settings window's program-wide pages: " General",
// "Navigator Tree", "HotKeys", "Alert Message", "Note Hyperlinks",
// "Reminder Alarm", "Search Indexing", "Confirmations" and "Browser". Each
// control carries the object name its binding uses (settings_pages.cpp);
// what a control does while the window is open (enable states, the alert
// preview, the sound chooser) is wired here to the form's handlers.
#include "app/dialogs/settings_form.h"

#include "app/navigator/folder_properties_form.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// A hot-key row's action menu: its value is the action code (kept as its
// Tag too), its caption the code's.
class THotKeyActionButton : public TSettingsValueButton {
public:
    // The menu is filled once from the HotKeyActions table, in table order, and is owned by the
    // button. InstantPopup makes a plain click open it, so the button has no click action of its
    // own. The handlers all go through SetValue, which keeps the Tag and the caption in step
    // however the value changes.
    THotKeyActionButton(QWidget* Parent, const QString& Name) : TSettingsValueButton(Parent)
    {
        setObjectName(Name);
        setToolTip(QStringLiteral("Click to choose an action"));
        setPopupMode(QToolButton::InstantPopup);
        setToolButtonStyle(Qt::ToolButtonTextOnly);
        setMinimumWidth(260);
        auto* menu = new QMenu(this);
        for (const THotKeyAction& action : HotKeyActions()) {
            // A table entry with code 0 is drawn as a separator, so no menu item can store 0. Once
            // the user has picked an action, only a call to SetValue(0) brings the row back to the
            // code it started with.
            if (action.Code == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* item = menu->addAction(QString::fromLatin1(action.MenuCaption));
            item->setData(action.Code);
            // The handler runs long after the loop has ended, so it holds its own copy of the
            // number rather than a reference to the table entry.
            const int code = action.Code;
            connect(item, &QAction::triggered, this, [this, code] { SetValue(code); });
        }
        setMenu(menu);
        // Setting the value here writes the Tag and the caption together, so a row nobody has
        // touched already reports 0 and shows that code's caption.
        SetValue(0);
    }
    // The Tag property is the only place the code is kept. Whatever sets it directly, without
    // SetValue, changes the value but leaves the old caption standing.
    QVariant Value() const override { return property("Tag").toInt(); }
    void SetValue(const QVariant& Value) override
    {
        // QVariant::toInt gives 0 for an empty or non-numeric value, so an option that holds
        // nothing usable ends up as code 0 and not as an error.
        setProperty("Tag", Value.toInt());
        setText(HotKeyActionCaption(Value.toInt()));
    }
};

// The sound chooser: its value is the chosen file's full path, kept as its
// hint; its caption is the file name without extension.
class TSoundChooserButton : public TSettingsValueButton {
public:
    // The constructor makes no menu. makeAlertPage has the form build one before it uses menu(),
    // and code that creates this button elsewhere must do the same.
    explicit TSoundChooserButton(QWidget* Parent) : TSettingsValueButton(Parent)
    {
        setObjectName(QStringLiteral("cbSoundFile"));
        setPopupMode(QToolButton::InstantPopup);
        setToolButtonStyle(Qt::ToolButtonTextOnly);
        setMinimumWidth(200);
        // The empty path puts the "Choose Sound" caption on the button from the start, before any
        // stored path is set.
        SetValue(QString());
    }
    QVariant Value() const override { return FPath; }
    void SetValue(const QVariant& Value) override
    {
        FPath = Value.toString();
        setToolTip(FPath);
        // Only the last suffix is dropped: "/sounds/bell.soft.wav" shows as "bell.soft". Two files
        // of the same name in different folders therefore look alike on the button, and the hint
        // tells them apart.
        setText(FPath.isEmpty() ? QStringLiteral("Choose Sound") : QFileInfo(FPath).completeBaseName());
    }

private:
    QString FPath;
};

// Returning the pointer with its own type lets a caller create, name and keep a widget in one
// expression, and still connect to the signals of its class. The name has to be exactly the one
// the binding looks up, since nothing here checks it.
template <class T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The parent given here owns the box, so callers add the result to a layout and keep no pointer
// unless they have a handler to wire.
QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption)
{
    return named(new QCheckBox(QString::fromUtf8(caption), parent), name);
}

// Qt makes radio buttons with the same parent exclude one another, so the parent passed here
// decides which buttons form one choice. The layout they are added to has no say in it.
QRadioButton* radio(QWidget* parent, const char* name, const char* caption)
{
    return named(new QRadioButton(QString::fromUtf8(caption), parent), name);
}

// A new QSpinBox holds 0, and setRange pulls a value outside the range to the nearest end. A field
// made with 5 to 60000 therefore starts at 5, and later values are clamped in the same way.
QSpinBox* spin(QWidget* parent, const char* name, int minimum, int maximum)
{
    auto* field = named(new QSpinBox(parent), name);
    field->setRange(minimum, maximum);
    return field;
}

QLabel* note(QWidget* parent, const char* text)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setWordWrap(true);
    return label;
}

// A group of controls stacked in a box (radio buttons in one box are one choice).
QGroupBox* group(QWidget* parent, const char* caption, QVBoxLayout*& layout)
{
    // The layout is handed back through the reference parameter and is already installed on the
    // box. Callers pass an uninitialised pointer, which is valid only after this call. They must
    // also give the box, not the page, as parent to the controls they add.
    auto* box = new QGroupBox(QString::fromUtf8(caption), parent);
    layout = new QVBoxLayout(box);
    return box;
}

// The picker callback keeps a reference to the form, so the form must outlive the button. It
// passes the colour by reference to the form's host, which can change it in place, and hands the
// host's result back to the button.
TFolderColorButton* colourButton(TSettingsForm& form, QWidget* parent, const char* name)
{
    return new TFolderColorButton(
        parent, name, QStringLiteral("Choose..."), false,
        [&form](int32_t& colour) { return form.Host().ChooseSettingsColor(colour, &form); }, {});
}

// The form parameter is unnamed because nothing on this page needs a handler. It stays in the
// signature so that the function fits TSettingsPageMaker like the others.
void makeGeneralPage(TSettingsForm&, QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(checkBox(page, "TeCheckBox1", "Start Zentavo when I log in"));
    layout->addWidget(checkBox(page, "TeCheckBox4", "Show Splash Graphic on Startup"));
    layout->addWidget(checkBox(page, "cbShowMiniBar", "Show MiniBar on Startup"));
    layout->addWidget(checkBox(page, "cbOpenLastDatabase", "Open last used database file"));
    layout->addWidget(checkBox(page, "TeCheckBox11", "Only show filename in list"));
    layout->addWidget(checkBox(page, "cbSaveThemeColorPerDatabase", "Save Theme Per Database"));
    layout->addWidget(checkBox(page, "cbShowEmptyFlagMarkers", "Show \"Empty\" Flag Marker Place Holder"));

    auto* sections = new QGroupBox(QStringLiteral(" Start in Section "), page);
    auto* grid = new QGridLayout(sections);
    // The captions are matched with StartSectionChoices by position alone. A section added,
    // removed or moved there needs the same change here, and the list must not give more than
    // these 13 entries, as the index is not checked.
    const char* captions[] = {"Last Used Section", "Home", "Calendar", "Contacts", "Tasks", "Vuzezu", "Journal",
                              "Zurezuvid", "Planner", "Mailer", "Zire", "Vault", "None"};
    int i = 0;
    for (const TSettingsChoice& choice : StartSectionChoices()) {
        // With the section box as parent these buttons form one choice, apart from the tray icon
        // buttons further down the page.
        auto* button = new QRadioButton(QString::fromLatin1(captions[i]), sections);
        button->setObjectName(choice.Control);
        // The grid fills downwards, five buttons to a column. Entry 7, "Zurezuvid", lands in row 7
        // % 5 = 2 of column 7 / 5 = 1, and the 13 captions take columns of 5, 5 and 3.
        grid->addWidget(button, i % 5, i / 5);
        ++i;
    }
    layout->addWidget(sections);

    QVBoxLayout* trayLayout;
    auto* tray = group(page, " System Tray Icon Click ", trayLayout);
    trayLayout->addWidget(radio(tray, "rbSysTrayClickAction1", "Show or hide MiniBar"));
    trayLayout->addWidget(radio(tray, "rbSysTrayClickAction2", "Restore section"));
    layout->addWidget(tray);
    layout->addStretch(1);
}

void makeNavigatorPage(TSettingsForm&, QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(checkBox(page, "TeCheckBox9", "Show Icon Library on folder icon click"));
    layout->addWidget(checkBox(page, "TeCheckBox10", "Focus destination folder after drag/drop"));
    layout->addWidget(checkBox(page, "cbShowFullPathnameofFileLinks", "Show Full Pathname of File Links"));
    layout->addStretch(1);
}

// The four rows are alike except for their number, which is part of the object names: row 2 has
// cbHKActive2, HotKey2 and smHKAction2. A different number of rows would need bindings for the
// matching names.
void makeHotKeysPage(TSettingsForm&, QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* grid = new QGridLayout;
    for (int n = 1; n <= 4; ++n) {
        auto* active = new QCheckBox(QStringLiteral("Hot Key %1").arg(n), page);
        active->setObjectName(QStringLiteral("cbHKActive%1").arg(n));
        auto* key = new QKeySequenceEdit(page);
        key->setObjectName(QStringLiteral("HotKey%1").arg(n));
        auto* action = new THotKeyActionButton(page, QStringLiteral("smHKAction%1").arg(n));
        // A new check box is unchecked and toggled is emitted only on a change, so the field and
        // the menu have to be disabled by hand here. When a stored setting checks the box later,
        // the handler below enables them.
        key->setEnabled(false);
        action->setEnabled(false);
        // cbHKActive<n>Click: the row's field and menu follow its box.
        QObject::connect(active, &QCheckBox::toggled, page, [key, action](bool on) {
            // The pointers are captured by value, as they are locals of one loop pass. The page is
            // the context object and also the parent of all three widgets, so the connection ends
            // together with them.
            key->setEnabled(on);
            action->setEnabled(on);
        });
        grid->addWidget(active, n - 1, 0);
        grid->addWidget(key, n - 1, 1);
        grid->addWidget(action, n - 1, 2);
    }
    layout->addLayout(grid);
    layout->addWidget(note(page, "To assign a system-wide hotkey:"));
    layout->addWidget(note(page, "1. Check the above checkbox to enable the input field."));
    layout->addWidget(note(page, "2. Click in the input field."));
    layout->addWidget(note(page, "3. Press, on your keyboard, the combination of keys that you want to use. The "
                                 "combination will be displayed in the input field above."));
    layout->addWidget(note(page, "4. Choose the desired action, from the Actions list drop down, to take when thie "
                                 "hot key combination is pressed."));
    layout->addWidget(note(page, "NOTE: Don't use a key combination that is widely used in other programs (e.g., "
                                 "Ctrl+C), otherwise it will conflict with other operations."));
    layout->addStretch(1);
}

// The page has the alert window's settings on the left, the rules for sending and checking mail on
// the right, and the sound row beneath. The handlers with real work behind them belong to the
// form; only enable states are handled here.
void makeAlertPage(TSettingsForm& form, QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    QVBoxLayout* positionLayout;
    auto* position = group(page, " Alert Window ", positionLayout);
    positionLayout->addWidget(radio(position, "velmRadioButton7", "Show at Bottom Right of Desktop"));
    positionLayout->addWidget(radio(position, "velmRadioButton8", "Show at Bottom Left of Desktop"));
    positionLayout->addWidget(radio(position, "velmRadioButton9", "Show at Top Right of Desktop"));
    positionLayout->addWidget(radio(position, "velmRadioButton10", "Show at Top Left of Desktop"));
    positionLayout->addWidget(radio(position, "velmRadioButton11", "Show at Center of Desktop"));
    auto* time = new QHBoxLayout;
    time->addWidget(new QLabel(QStringLiteral("Automatically hide alert after"), position));
    // The range is in seconds as shown, and its lower end keeps an alert from being set to hide in
    // less than five.
    time->addWidget(spin(position, "spAlertWindowDisplayTime", 5, 60000));
    time->addWidget(new QLabel(QStringLiteral("seconds"), position));
    time->addStretch(1);
    positionLayout->addLayout(time);
    auto* colours = new QGridLayout;
    colours->addWidget(new QLabel(QStringLiteral("Start Gradient Color"), position), 0, 0);
    colours->addWidget(colourButton(form, position, "cpStartGradientColor"), 0, 1);
    colours->addWidget(new QLabel(QStringLiteral("End Gradient Color"), position), 1, 0);
    colours->addWidget(colourButton(form, position, "cpEndGradientColor"), 1, 1);
    positionLayout->addLayout(colours);
    auto* previewButtons = new QHBoxLayout;
    auto* show = named(new QPushButton(QStringLiteral("&Show Alert"), position), "btnShowAlert");
    auto* reset = named(new QPushButton(QStringLiteral("&Reset default"), position), "velmButton1");
    // The form is the context object as well as the captured reference, so Qt drops the connection
    // when the form is destroyed and the handler cannot run on a dead form.
    QObject::connect(show, &QPushButton::clicked, &form, [&form] { form.btnShowAlertClick(); });
    QObject::connect(reset, &QPushButton::clicked, &form, [&form] { form.velmButton1Click(); });
    previewButtons->addWidget(show);
    previewButtons->addWidget(reset);
    previewButtons->addStretch(1);
    positionLayout->addLayout(previewButtons);
    top->addWidget(position);

    auto* right = new QVBoxLayout;
    QVBoxLayout* sendLayout;
    // Sending and checking each get a box of their own, because both sets offer much the same
    // answers and would otherwise cancel each other's selection as children of one parent.
    auto* send = group(page, " After Sending ", sendLayout);
    sendLayout->addWidget(radio(send, "rbAlertonSend", "Always show alert after sending a message"));
    sendLayout->addWidget(radio(send, "rbAlertonError", "Only show if there's an error"));
    sendLayout->addWidget(radio(send, "velmRadioButton14", "Never show"));
    right->addWidget(send);
    QVBoxLayout* receiveLayout;
    auto* receive = group(page, " After Checking ", receiveLayout);
    receiveLayout->addWidget(radio(receive, "velmRadioButton15", "Always show alert after checking for mail"));
    receiveLayout->addWidget(radio(receive, "velmRadioButton16", "Only show if there's an error"));
    receiveLayout->addWidget(radio(receive, "velmRadioButton17", "Never show"));
    auto* countRow = new QHBoxLayout;
    // This button sits in a row layout with its count field, yet it has the same parent as the
    // three above and so belongs to the same choice.
    auto* byCount = radio(receive, "velmRadioButton18", "Only if more than, or equal to:");
    auto* count = spin(receive, "TBXSpinEditItem1", 0, 60000);
    // The button starts unchecked, so the field must start disabled. The connection that follows
    // also switches the field off again when another button of the box is chosen, since that
    // unchecks this one and emits toggled(false).
    count->setEnabled(false);
    // velmRadioButton18Click: the message count only with this choice.
    QObject::connect(byCount, &QRadioButton::toggled, count, &QWidget::setEnabled);
    countRow->addWidget(byCount);
    countRow->addWidget(count);
    countRow->addWidget(new QLabel(QStringLiteral("messages"), receive));
    countRow->addStretch(1);
    receiveLayout->addLayout(countRow);
    right->addWidget(receive);
    top->addLayout(right);
    layout->addLayout(top);

    auto* soundRow = new QHBoxLayout;
    auto* playSound = checkBox(page, "cbPlaySoundOnAlert", "Play sound:");
    // The chooser is named cbSoundFile by its own constructor, which is why it does not go through
    // named() like the two buttons after it.
    auto* chooser = new TSoundChooserButton(page);
    auto* fromDisk = named(new QPushButton(QStringLiteral("..."), page), "TeButton10");
    fromDisk->setToolTip(QStringLiteral("Choose Sound File from Disk"));
    auto* play = named(new QPushButton(QStringLiteral("Play"), page), "btnAlarmFile");
    play->setToolTip(QStringLiteral("Play Selected Sound"));
    chooser->setEnabled(false);
    fromDisk->setEnabled(false);
    play->setEnabled(false);
    // This call has to come after the chooser is created and before the next line. The chooser has
    // no menu of its own until then, and the connection needs an existing QMenu as its sender.
    form.RebuildSoundMenu();
    // The list is built again each time the menu is about to open, so it shows the sounds as they
    // are at that moment. The connection is bound to this one QMenu object, so a rebuild should
    // refill that menu; a replacement would not have the connection.
    QObject::connect(chooser->menu(), &QMenu::aboutToShow, &form, [&form] { form.RebuildSoundMenu(); });
    // cbPlaySoundOnAlertClick: the chooser and its buttons follow the box.
    QObject::connect(playSound, &QCheckBox::toggled, &form, [&form, chooser, fromDisk](bool on) {
        chooser->setEnabled(on);
        fromDisk->setEnabled(on);
        // Play is not simply switched with the box as the other two are. The form decides its
        // state, and it is asked after the chooser and the disk button have their new states.
        form.UpdatePlayButton();
    });
    QObject::connect(fromDisk, &QPushButton::clicked, &form, [&form] { form.TeButton10Click(); });
    QObject::connect(play, &QPushButton::clicked, &form, [&form] { form.btnAlarmFileClick(); });
    soundRow->addWidget(playSound);
    soundRow->addWidget(chooser);
    soundRow->addWidget(fromDisk);
    soundRow->addWidget(play);
    soundRow->addStretch(1);
    layout->addLayout(soundRow);
    layout->addStretch(1);
}

// The addresses, the style and the launch click each have a separate box, so the two sets of radio
// buttons stay independent. The style boxes can be combined freely, and the colour button needs
// the form for its picker.
void makeHyperlinksPage(TSettingsForm& form, QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(checkBox(page, "cbAutoMarkURLs", "Auto mark any URLs and Mails"));
    QVBoxLayout* detectLayout;
    auto* detect = group(page, " Detection ", detectLayout);
    detectLayout->addWidget(radio(detect, "rbURLsAnyKind", "Detect any kind of address"));
    detectLayout->addWidget(radio(detect, "rbURLsStrict", "Only known top level domains, eg: .com"));
    layout->addWidget(detect);
    QVBoxLayout* styleLayout;
    auto* style = group(page, " Hyperlink Style ", styleLayout);
    auto* styles = new QHBoxLayout;
    styles->addWidget(checkBox(style, "cbURLsBold", "Bold"));
    styles->addWidget(checkBox(style, "cbURLsItalic", "Italic"));
    styles->addWidget(checkBox(style, "cbURLsUnderlined", "Underlined"));
    styles->addWidget(checkBox(style, "cbURLsOverlined", "Overlined"));
    styleLayout->addLayout(styles);
    auto* colour = new QHBoxLayout;
    colour->addWidget(new QLabel(QStringLiteral("Hyperlink text color:"), style));
    colour->addWidget(colourButton(form, style, "cpURLsTextColor"));
    colour->addStretch(1);
    styleLayout->addLayout(colour);
    layout->addWidget(style);
    QVBoxLayout* clickLayout;
    auto* click = group(page, " Launch Hyperlink with ", clickLayout);
    clickLayout->addWidget(radio(click, "rbClickMethod1", "Ctrl + Single Left Click"));
    clickLayout->addWidget(radio(click, "rbClickMethod2", "Single Left Click"));
    clickLayout->addWidget(radio(click, "rbClickMethod3", "Double Left Click"));
    layout->addWidget(click);
    layout->addStretch(1);
}

void makeReminderPage(TSettingsForm&, QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(checkBox(page, "cbAlarmOnTop", "Keep Alarm window on top of other windows"));
    QVBoxLayout* closeLayout;
    // The box joins the two answers into one choice: closing the window either dismisses the
    // reminders or snoozes them.
    auto* onClose = group(page, " When the Alarm window is closed ", closeLayout);
    closeLayout->addWidget(radio(onClose, "rbAlarmDismissAllOnClose", "Dismiss all reminders"));
    closeLayout->addWidget(radio(onClose, "rbAlarmSnoozeAllOnClose", "Snooze all alarms using snooze time"));
    layout->addWidget(onClose);
    layout->addStretch(1);
}

// Both radio buttons are direct children of the page and so exclude each other without a group
// box. The notes between them do not matter for that, but any further radio button put straight on
// this page would join the same choice.
void makeIndexingPage(TSettingsForm&, QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(radio(page, "rbIndexingManual", "Manual indexing"));
    layout->addWidget(note(page, "This option will only build the search index when you command it from the main "
                                 "menu. It makes adding and editing records faster, but the Full Search won't be "
                                 "updated until you command the options."));
    layout->addWidget(radio(page, "rbIndexingAuto", "After any changes or additions"));
    layout->addWidget(note(page, "This option will provide an always updated search index at the expensive of slow "
                                 "adding and updating of records. If you're running your database on a shared "
                                 "network, then use Manual Indexing (above)."));
    layout->addStretch(1);
}

// These are independent check boxes, so their order is only the order shown. Nothing on the page
// enables or disables anything else.
void makeConfirmationsPage(TSettingsForm&, QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(checkBox(page, "cbAskBeforeLaunchingURL", "Launching a website hyperlink"));
    layout->addWidget(checkBox(page, "cbAskBeforeLaunchingMail", "Launching a mail address"));
    layout->addWidget(checkBox(page, "cbShowExitConfirm", "Exiting Zentavo"));
    layout->addWidget(checkBox(page, "cbAskBeforeLaunchingFile", "Launching a File/Folder link"));
    layout->addWidget(checkBox(page, "cbAskCloseBeforeStartingBackup", "Launching backup"));
    layout->addWidget(checkBox(page, "cbConfirmDeleteItem", "Deleting an Item"));
    layout->addWidget(checkBox(page, "cbConfirmMoveItem", "Moving items to a different folder"));
    layout->addStretch(1);
}

// The launch and popup choices are kept in two boxes so that picking an answer in one leaves the
// other alone.
void makeBrowserPage(TSettingsForm&, QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    QVBoxLayout* launchLayout;
    auto* launch = group(page, " Launching URLs ", launchLayout);
    launchLayout->addWidget(radio(launch, "rbUseztBrowser", "Use zt-Browser for Launching URLs"));
    launchLayout->addWidget(radio(launch, "rbUseWindowsDefaultBrowser", "Use Windows Default Browser"));
    layout->addWidget(launch);
    layout->addWidget(checkBox(page, "cbRememberLastPageTabs", "Remember Last Page Tabs"));
    QVBoxLayout* popupLayout;
    auto* popups = group(page, " Popup Pages ", popupLayout);
    popupLayout->addWidget(radio(popups, "rbPopupAlwaysAsk", "Always Ask"));
    popupLayout->addWidget(radio(popups, "rbPopupNeverAllow", "Never Allow"));
    popupLayout->addWidget(radio(popups, "rbPopupInNewTab", "Open in a New Tab"));
    layout->addWidget(popups);
    layout->addStretch(1);
}

}  // namespace

// The numbers come from one page numbering shared with the rows of settings_section_pages.cpp, and
// the two sets do not overlap. A new page needs a number that neither uses. For any other number
// the result is an empty maker, which the caller has to test for before calling it.
TSettingsPageMaker ProgramSettingsPageMaker(int Page)
{
    switch (Page) {
    case 0:
        return makeGeneralPage;
    case 12:
        return makeNavigatorPage;
    case 13:
        return makeHotKeysPage;
    case 14:
        return makeAlertPage;
    case 15:
        return makeHyperlinksPage;
    case 18:
        return makeReminderPage;
    case 19:
        return makeIndexingPage;
    case 20:
        return makeConfirmationsPage;
    case 21:
        return makeBrowserPage;
    default:
        return {};
    }
}
