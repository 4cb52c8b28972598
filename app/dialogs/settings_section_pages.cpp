// The settings window's section pages, each built from one table: a row
// names a control, its caption, the option it edits and how, and the group
// box it sits in. The same rows make the page's controls and its bindings,
// so a page never repeats what another already says. What a control does
// while the window is open (the naming samples, the enable rules) is wired
// here by object name.
#include "app/dialogs/settings_form.h"

#include "app/folders/folder_types.h"
#include "app/navigator/folder_properties_form.h"
#include "base/datetime/datetime.h"
#include "foundation/launch/help_launcher.h"

#include <QCheckBox>
#include <QFontComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

namespace {

// The kind steers three switches: makeControl picks the widget, placeControl what stands beside
// it, and SectionSettingsBindings how the option is read and stored. A new kind needs a case in
// the first and the last. Without one in makeControl the control would be null, and
// makeSectionPage uses it straight away.
enum class TRowKind {
    Check,       // a check box over a Boolean (or, with On/Off, a number)
    Choice,      // one radio button of a key's choice, storing Value
    // Such buttons exclude one another on screen by sharing a group box, but each has a separate
    // binding to its own key. In Choice, by contrast, several buttons share one key and one
    // binding.
    Flag,        // a radio button over a Boolean key of its own
    Number,      // a number field, Minimum to Maximum
    Naming,      // a name template with its live sample
    Colour,      // a colour button
    Font,        // a font face chooser
    TimeOfDay,   // the time of day of a date-time key
    Text,        // a text field
    Twin,        // a number field over Key and Key2 at once
    // The buttons of one group are gathered into a single binding. The row without a Key stands
    // for the state in which all the Booleans are off, so it has nothing of its own to store.
    OneOf,       // one radio button of Booleans of which one at most is on (no Key: none on)
    Label,       // a plain text, no option
    Button,      // a push button that edits the Defaults folder's file of tag Value
};

// The rows fill this struct by position, so the order of the members is part of the table's
// format, and a member inserted in the middle would shift the values of existing rows. In the row
// for spAutoRefreshCalendarMins the two zeros are Value and Off, then 5 and 64000 are the limits
// and "minutes" is the suffix. Members left out at the end keep their defaults.
struct TSectionRow {
    int Page;
    TSettingsTaken Taken;
    TRowKind Kind;
    const char* Control;
    const char* Caption;
    const char* Key = nullptr;
    // For a Check, 0 means that no number is given, so a box cannot be made to store 0 when
    // checked. cbOnlyShowOpenTasks has 2 and 1 here: checked stores 2, unchecked stores 1.
    int Value = 0;          // Choice: the stored value; Check: the value stored when checked (0: Boolean)
    int Off = 0;            // Check with Value: the value stored when unchecked
    // The limits apply to the number shown in the field, before Scale is applied.
    int Minimum = 0;        // Number
    int Maximum = 0;
    const char* Suffix = nullptr;  // Number: the text after the field
    // Sharing needs both the same text and neighbouring rows. A row with no group in between
    // closes the box, and the same caption after it would open a second one.
    const char* Group = nullptr;   // the group box; consecutive rows with one caption share it
    const char* Key2 = nullptr;    // Twin: the key that goes with Key
    // With a scale of 1000, a timeout shown as 30 seconds is stored as 30000. The default of 1
    // stores the number as it is shown.
    int Scale = 1;                 // Number, Twin: the stored value is the shown one times Scale
};

// These short names exist only to keep the table rows narrow. They go into each binding unchanged,
// as the row's Taken value.
constexpr TSettingsTaken A = TSettingsTaken::Always;
constexpr TSettingsTaken S = TSettingsTaken::SignedIn;
using K = TRowKind;
// Captions used by many rows are named once, because rows share a box only when their texts are
// equal. One differing letter in a copy would split the box in two.
constexpr const char* kPreviewFont = " Default Message Preview Font - Display In Mailer Section";
constexpr const char* kReplyFormat = " Format of Replies and New Messages ";
constexpr const char* kNewMessage = " New Mail Message Defaults ";

// The row order is the order on the page, and it also decides which row of a choice comes first
// and supplies its binding. Start of week is stored counting from Sunday as 1, so Monday is 2 and
// Saturday 7, although Sunday is listed last. A Choice row must have a Key and a OneOf row a
// Group, as both are compared as strings without a null test. Control names must stay unique,
// since the wiring and the bindings go by them.
const TSectionRow kRows[] = {
    // Page 1, "Calendar".
    {1, S, K::Choice, "TeRadioButton1", "Monday", "dnStartOfWeek", 2, 0, 0, 0, nullptr, " Start of Week "},
    {1, S, K::Choice, "TeRadioButton2", "Tuesday", "dnStartOfWeek", 3, 0, 0, 0, nullptr, " Start of Week "},
    {1, S, K::Choice, "TeRadioButton3", "Wednesday", "dnStartOfWeek", 4, 0, 0, 0, nullptr, " Start of Week "},
    {1, S, K::Choice, "TeRadioButton4", "Thursday", "dnStartOfWeek", 5, 0, 0, 0, nullptr, " Start of Week "},
    {1, S, K::Choice, "TeRadioButton5", "Friday", "dnStartOfWeek", 6, 0, 0, 0, nullptr, " Start of Week "},
    {1, S, K::Choice, "TeRadioButton6", "Saturday", "dnStartOfWeek", 7, 0, 0, 0, nullptr, " Start of Week "},
    {1, S, K::Choice, "TeRadioButton7", "Sunday", "dnStartOfWeek", 1, 0, 0, 0, nullptr, " Start of Week "},
    {1, S, K::Check, "cbAutoRefreshCalendar", "Auto Refresh Calendar Every:", "AutoRefreshCalendar"},
    {1, S, K::Number, "spAutoRefreshCalendarMins", "", "AutoRefreshCalendarMins", 0, 0, 5, 64000, "minutes"},
    {1, A, K::Label, "lblAutoRefreshCalendar", "Only for a shared network database."},
    {1, S, K::Check, "cbPlayPreviewSound", "Play preview of sound on selection", "PlayPreviewSound"},
    {1, S, K::Check, "cbShowWeekNumbers", "Show week numbers in date navigator", "dnShowWeekNumbers"},
    {1, S, K::Choice, "rbfwySystem", "Use Windows system", "dnFirstWeekOfYear", 0, 0, 0, 0, nullptr,
     " First Week of Year "},
    {1, S, K::Choice, "rbfwyJan1", "From Jan 1", "dnFirstWeekOfYear", 1, 0, 0, 0, nullptr, " First Week of Year "},
    {1, S, K::Choice, "rbfwyFirstFullWeek", "First Full Week", "dnFirstWeekOfYear", 2, 0, 0, 0, nullptr,
     " First Week of Year "},
    {1, S, K::Choice, "rbfwyFirstFourDays", "First Four Days", "dnFirstWeekOfYear", 3, 0, 0, 0, nullptr,
     " First Week of Year "},
    {1, S, K::Choice, "rbCalUse24HourFormat", "24 Hour Format", "CalUse24HourFormat", 1, 0, 0, 0, nullptr,
     " Time Format "},
    {1, S, K::Choice, "rbCalUse12HourFormat", "12 Hour Format", "CalUse24HourFormat", 0, 0, 0, 0, nullptr,
     " Time Format "},

    // Page 2, "Contacts".
    {2, S, K::Naming, "TeSEdit1", " Folder Naming Format ", "DefNavName_CONTACTS_FOLDER"},
    {2, S, K::Check, "cbOverlayAnnivsOnCalendar", "Show Contact's anniversary in Calendar", "OverlayAnnivsOnCalendar"},
    {2, S, K::Check, "cbUseAnnivsReminder", "Create reminder alarm on each anniversary", "UseAnnivsReminder"},
    {2, S, K::TimeOfDay, "edAnnivsReminderTime", "Reminder Time", "AnnivsReminderTime"},
    {2, S, K::Check, "cbOverlayBirthdaysOnCalendar", "Show Contact's birthday in Calendar section",
     "OverlayBirthdaysOnCalendar"},
    {2, S, K::Check, "cbUseBirthdayReminder", "Create reminder alarm on each birthday", "UseBirthdayReminder"},
    {2, S, K::TimeOfDay, "edBirthdayReminderTime", "Reminder Time", "BirthdayReminderTime"},
    {2, A, K::Choice, "rbSystemDefaultDialer", "Use Windows Default Dialer", "UseSystemDefaultDialer", 1, 0, 0, 0,
     nullptr, " Dialer "},
    {2, A, K::Choice, "rbCallToProtocol", "Use \"callto:\"  (For use with Skype etc.)", "UseSystemDefaultDialer", 0,
     0, 0, 0, nullptr, " Dialer "},
    {2, A, K::Check, "TeCheckBox12", "Ask before starting Dialer", "AskBeforeStartingDialer", 0, 0, 0, 0, nullptr,
     " Dialer "},

    // Page 3, "Vuzezu and Note Editors".
    {3, S, K::Naming, "TeSEdit2", " Notebook Naming Format ", "DefNavName_NOTES_FOLDER"},
    {3, S, K::Naming, "TeSEdit2b", " Notes Naming Format ", "DefNavName_NOTES_DOC"},
    {3, A, K::Font, "lstFonts", "Font Face", "DefScribFontName", 0, 0, 0, 0, nullptr,
     " Default Font (Affects other editors) "},
    {3, A, K::Number, "spFontSize", "Font Size", "DefScribFontSize", 0, 0, 1, 1000, nullptr,
     " Default Font (Affects other editors) "},
    {3, A, K::Colour, "ColorPickerButton1", "Font Color", "DefScribFontColor", 0, 0, 0, 0, nullptr,
     " Default Font (Affects other editors) "},

    // Page 4, "Journals".
    {4, S, K::Naming, "TeSEdit4", " Journal Naming Format ", "DefNavName_Journals_DOC"},
    {4, S, K::Check, "cbOverlayJournalsOnCalendar", "Show Journal Entries in Calendar", "OverlayJournalsOnCalendar"},

    // Page 5, "Tasks".
    {5, S, K::Naming, "TeSEdit3", " Folder Naming Format ", "DefNavName_TASKS_FOLDER"},
    {5, S, K::Choice, "rbTaskUse24HourFormat", "24 Hour Format", "TaskUse24HourFormat", 1, 0, 0, 0, nullptr,
     " Time Format "},
    {5, S, K::Choice, "rbTaskUse12HourFormat", "12 Hour Format", "TaskUse24HourFormat", 0, 0, 0, 0, nullptr,
     " Time Format "},
    {5, S, K::Choice, "rbOverlayTasksWithDueDate", "Only show Tasks that have a Due Date", "OverlayTasksWithNoDueDate",
     0, 0, 0, 0, nullptr, " Tasks in Calendar "},
    {5, S, K::Choice, "rbOverlayTasksWithNoDueDate", "Some Tasks have no Due Date", "OverlayTasksWithNoDueDate", 1,
     0, 0, 0, nullptr, " Tasks in Calendar "},
    {5, S, K::Check, "cbOnlyShowOpenTasks", "Only show Open Tasks", "OverlayTasksOnCalendarType", 2, 1, 0, 0, nullptr,
     " Tasks in Calendar "},
    {5, S, K::Check, "cbTaskAutoStartDate", "Set Start Date to current date on new tasks", "TaskAutoStartDate"},
    {5, S, K::Check, "cbTaskAutoClosedOnComplete", "Mark Task as Closed if marked as Complete",
     "TaskAutoClosedOnComplete"},
    {5, S, K::Check, "cbTaskAlarmDateAs", "Set default Reminder Date to:", "TaskAlarmDateAs", 0, 0, 0, 0, nullptr,
     " Reminders "},
    {5, S, K::Flag, "rbTaskAlarmAsDueDate", "Same as Due Date", "TaskAlarmAsDueDate", 0, 0, 0, 0, nullptr,
     " Reminders "},
    {5, S, K::Flag, "rbTaskAlarmAsStartDate", "Same as Start Date", "TaskAlarmAsStartDate", 0, 0, 0, 0, nullptr,
     " Reminders "},
    {5, S, K::Flag, "rbTaskAlarmBestGuess", "Best Guess", "TaskAlarmBestGuess", 0, 0, 0, 0, nullptr, " Reminders "},
    {5, S, K::Flag, "rbTaskAlarmAsCustom", "User Edited Date", "TaskAlarmAsCustom", 0, 0, 0, 0, nullptr,
     " Reminders "},
    {5, S, K::TimeOfDay, "teTaskReminderTime", "Default Reminder Time", "DefTaskReminderTime", 0, 0, 0, 0, nullptr,
     " Reminders "},

    // Page 6, "Zurezuvid", and page 7, "Planners".
    {6, S, K::Naming, "TeSEdit5", " Zurezuvid Naming Format ", "DefNavName_Mindscape_DOC"},
    {7, S, K::Naming, "TeSEdit6", " Planner Naming Format ", "DefNavName_PLANNER_DOC"},

    // Page 9, "Vault".
    {9, S, K::Naming, "velmEdit1", " Vault Folders Naming Format ", "DefNavName_VAULT_FOLDER"},
    {9, S, K::Flag, "rbVaultLockAlways", "Lock Vault when going to another section", "VaultLockAlways", 0, 0, 0, 0,
     nullptr, " Locking "},
    {9, S, K::Flag, "rbVaultLockTimed", "Lock Vault when leaving section longer than:", "VaultLockTimed", 0, 0, 0, 0,
     nullptr, " Locking "},
    {9, S, K::Number, "spVaultTimeout", "", "VaultTimeout_value", 0, 0, 1, 64000, "seconds", " Locking "},
    {9, S, K::Check, "rbVaultLockMinimize", "Lock Vault when main window is minimized", "VaultLockMinimize", 0, 0, 0,
     0, nullptr, " Locking "},

    // Page 10, "Zire".
    {10, S, K::Naming, "velmEdit2", " Bookmark Folders Naming Format ", "DefNavName_BOOKMARKS_FOLDER"},
    {10, S, K::Choice, "rbGetBrowserImage_always", "Always attempt to capture a thumbnail",
     "GetBrowserImagefromWindowType", 1, 0, 0, 0, nullptr, " Thumbnails "},
    {10, S, K::Choice, "rbGetBrowserImage_never", "Never attempt to capture a thumbnail",
     "GetBrowserImagefromWindowType", 2, 0, 0, 0, nullptr, " Thumbnails "},
    {10, S, K::Choice, "rbGetBrowserImage_ask", "Ask user", "GetBrowserImagefromWindowType", 3, 0, 0, 0, nullptr,
     " Thumbnails "},
    {10, S, K::Colour, "cp0", "0% to 9%", "ListRatingTextColor00", 0, 0, 0, 0, nullptr, " Rating Colours "},
    {10, S, K::Colour, "cp10", "10% to 19%", "ListRatingTextColor01", 0, 0, 0, 0, nullptr, " Rating Colours "},
    {10, S, K::Colour, "cp20", "20% to 29%", "ListRatingTextColor02", 0, 0, 0, 0, nullptr, " Rating Colours "},
    {10, S, K::Colour, "cp30", "30% to 39%", "ListRatingTextColor03", 0, 0, 0, 0, nullptr, " Rating Colours "},
    {10, S, K::Colour, "cp40", "40% to 49%", "ListRatingTextColor04", 0, 0, 0, 0, nullptr, " Rating Colours "},
    {10, S, K::Colour, "cp50", "50% to 59%", "ListRatingTextColor05", 0, 0, 0, 0, nullptr, " Rating Colours "},
    {10, S, K::Colour, "cp60", "60% to 69%", "ListRatingTextColor06", 0, 0, 0, 0, nullptr, " Rating Colours "},
    {10, S, K::Colour, "cp70", "70% to 79%", "ListRatingTextColor07", 0, 0, 0, 0, nullptr, " Rating Colours "},
    {10, S, K::Colour, "cp80", "80% to 89%", "ListRatingTextColor08", 0, 0, 0, 0, nullptr, " Rating Colours "},
    {10, S, K::Colour, "cp90", "90% to 100%", "ListRatingTextColor09", 0, 0, 0, 0, nullptr, " Rating Colours "},

    // Page 11, "Mailer".
    {11, S, K::Twin, "spPOP3ConnectTimeout", "POP3/SMTP Timeout", "POP3ConnectTimeout", 0, 0, 1, 100000, "seconds",
     nullptr, "SMTPConnectTimeout", 1000},
    {11, S, K::Check, "cbAutoCheckMail", "Auto check every:", "AutoCheckMail"},
    {11, S, K::Number, "spAutoCheckMail", "", "AutoCheckMailDurationMS", 0, 0, 5, 100000, "minutes", nullptr, nullptr,
     60000},
    {11, S, K::Naming, "velmEdit3", " Mailer Folders Naming Format ", "DefNavName_MAILER_FOLDER"},
    // The mail program registration is the desktop user's own (no
    // administrator needed), so the box is everyone's.
    {11, S, K::Check, "cbCheckDefaultMailClient", "Check Zentavo is default Mail client", "CheckDefaultMailClient"},
    {11, S, K::Check, "cbUseMailer", "Use Mailer when clicking on Mail Addresses", "UseMailer"},
    {11, S, K::Check, "cbAlwaysEmptyTrash", "Always empty Deleted Folder on close", "AlwaysEmptyTrash"},
    {11, S, K::Check, "cbOpenMessOnDblClick", "Open instead of reply on double click", "OpenMessOnDblClick"},
    {11, S, K::Check, "cbConfirmBestGuessAccount", "Ask confirmation before sending message",
     "ConfirmBestGuessAccount"},
    {11, S, K::Check, "cbCheckReceivedMailAgainstDNSBL", "Always check incoming Mail for spam",
     "CheckReceivedMailAgainstDNSBL"},
    {11, S, K::Check, "cbHideMailCheckProgress", "Hide mail check progress window", "HideMailCheckProgress"},
    {11, S, K::OneOf, "rbGetMailerImagesNever", "Never download web images in email", nullptr, 0, 0, 0, 0, nullptr,
     " Web Images "},
    {11, S, K::OneOf, "rbGetMailerImagesAlways", "Always download (NOT Recommended)", "GetMailerImagesAlways", 0, 0,
     0, 0, nullptr, " Web Images "},
    {11, S, K::OneOf, "rbGetMailerImagesIfContact", "Only if Sender is in Contacts", "GetMailerImagesIfContact", 0, 0,
     0, 0, nullptr, " Web Images "},
    {11, S, K::OneOf, "rbGetMailerImagesIfWhitelist", "Only if Sender is in Whitelist", "GetMailerImagesIfWhitelist",
     0, 0, 0, 0, nullptr, " Web Images "},

    // Page 16, "Mail Message".
    {16, S, K::Font, "mplstFonts", "Font Face", "DefMailerPreviewFontName", 0, 0, 0, 0, nullptr, kPreviewFont},
    {16, S, K::Number, "mpspFontSize", "Font Size", "DefMailerPreviewFontSize", 0, 0, 1, 1000, nullptr, kPreviewFont},
    {16, S, K::Colour, "mpColorPickerButton1", "Font Color", "DefMailerPreviewFontColor", 0, 0, 0, 0, nullptr,
     kPreviewFont},
    {16, S, K::Choice, "rbPreferRichPreview", "Prefer Rich Text format in preview", "MailPreviewDisplayType", 0, 0, 0,
     0, nullptr, " Preview "},
    {16, S, K::Choice, "rbPreferPlainPreview", "Prefer Plain Text format in preview", "MailPreviewDisplayType", 1, 0,
     0, 0, nullptr, " Preview "},
    {16, S, K::Flag, "rbReplySameFormat", "Rich Text format", "MailMessageFormat_Rich", 0, 0, 0, 0, nullptr,
     kReplyFormat},
    {16, S, K::Font, "melstFonts", "Font Face", "DefMailerMessageFontName", 0, 0, 0, 0, nullptr, kReplyFormat},
    {16, S, K::Number, "mespFontSize", "Font Size", "DefMailerMessageFontSize", 0, 0, 1, 1000, nullptr, kReplyFormat},
    {16, S, K::Colour, "meColorPickerButton1", "Font Color", "DefMailerMessageFontColor", 0, 0, 0, 0, nullptr,
     kReplyFormat},
    {16, S, K::Flag, "rbReplyPlainFormat", "Plain Text format (font style in not transmitted)",
     "MailMessageFormat_Plain", 0, 0, 0, 0, nullptr, kReplyFormat},
    {16, S, K::Font, "ptlstFonts", "Font Face", "DefMailerMessageFontNamePT", 0, 0, 0, 0, nullptr, kReplyFormat},
    {16, S, K::Number, "ptspFontSize", "Font Size", "DefMailerMessageFontSizePT", 0, 0, 1, 1000, nullptr,
     kReplyFormat},
    {16, S, K::Colour, "ptColorPickerButton1", "Font Color", "DefMailerMessageFontColorPT", 0, 0, 0, 0, nullptr,
     kReplyFormat},
    {16, S, K::Check, "cbIncludePlainMsg", "Also include plain text of message", "MailMessageIncludePlainMsg", 0, 0,
     0, 0, nullptr, kReplyFormat},
    {16, S, K::Check, "cbUseLastAddress", "Remember Last used \"From\" Address", "UseLastAddress"},
    {16, S, K::Text, "edDefaultCC", "Default CC", "DefaultCC", 0, 0, 0, 0, nullptr, kNewMessage},
    {16, S, K::Text, "edDefaultBCC", "Default BCC", "DefaultBCC", 0, 0, 0, 0, nullptr, kNewMessage},
    {16, S, K::Text, "edDefaultSubject", "Default Subject", "DefaultSubject", 0, 0, 0, 0, nullptr, kNewMessage},
    {16, S, K::Button, "velmButton2", "Edit New Message Rich Text Template", nullptr, 0, 0, 0, 0, nullptr,
     kNewMessage},
    {16, S, K::Button, "velmButton3", "Edit New Message Plain Text Template", nullptr, 1, 0, 0, 0, nullptr,
     kNewMessage},
};

// A null pointer gives an empty string here, but the optional parts of a row are still tested
// before use, because an empty label would take up room in the line.
QString text(const char* s) { return QString::fromUtf8(s); }

// The table is small, so it is simply searched. A page exists as soon as one row carries its
// number; there is no separate list of pages to keep up to date.
bool hasPage(int page)
{
    return std::any_of(std::begin(kRows), std::end(kRows), [page](const TSectionRow& r) { return r.Page == page; });
}

// Five past two in the afternoon shows as "2:05 PM" in this format and as "14:05" in the next one.
constexpr const char* kTwelveHours = "h:mm AP";
constexpr const char* kTwentyFourHours = "HH:mm";
// Under this property a naming edit carries the pointer to its sample label. makeControl sets it,
// placeControl reads it to lay the label out, and rebuildNamingSamples uses it to tell naming
// edits from other line edits.
constexpr const char* kNamingProperty = "namingSample";
// The captions before fields line up their fields.
constexpr int kCaptionWidth = 120;

// Every naming edit of the window shows its template's sample; a change to
// any of them rebuilds all, as the samples share one clock reading.
void rebuildNamingSamples(TSettingsForm& form)
{
    // The clock is read once, before the loop. Templates that use the time then agree with each
    // other, even if a second passes while the samples are being made.
    const double now = Now();
    // The search covers the whole form and also finds plain text fields and the editors inside
    // spin boxes. Those lack the property, so the cast gives a null pointer and they are skipped.
    for (QLineEdit* edit : form.findChildren<QLineEdit*>())
        if (auto* sample = edit->property(kNamingProperty).value<QLabel*>())
            sample->setText(MakeFolderName(edit->text(), 1, now));
}

// This makes the bare widget with its limits and its own signals. Captions and units for fields
// are left to placeControl, and the object name is set by makeSectionPage once the widget is
// returned. The parent passed in also decides which radio buttons exclude one another.
QWidget* makeControl(TSettingsForm& form, QWidget* parent, const TSectionRow& row)
{
    switch (row.Kind) {
    case K::Check:
        return new QCheckBox(text(row.Caption), parent);
    case K::Choice:
    case K::Flag:
    case K::OneOf:
        return new QRadioButton(text(row.Caption), parent);
    case K::Text:
        return new QLineEdit(parent);
    case K::Number:
    case K::Twin: {
        auto* field = new QSpinBox(parent);
        // As a new spin box holds 0, a field whose minimum is higher starts at that minimum until
        // its option is loaded.
        field->setRange(row.Minimum, row.Maximum);
        return field;
    }
    case K::Naming: {
        auto* edit = new QLineEdit(parent);
        auto* sample = new QLabel(parent);
        // The label is named after its edit, so the sample of TeSEdit1 is TeSEdit1Sample and stays
        // distinct when several naming edits share the window.
        sample->setObjectName(text(row.Control) + QStringLiteral("Sample"));
        sample->setFrameShape(QFrame::StyledPanel);
        edit->setProperty(kNamingProperty, QVariant::fromValue(sample));
        // textChanged is emitted for text set by code as well as for typing, so loading a stored
        // template fills the sample too. Setting the text the edit already has emits nothing,
        // which leaves a blank template's sample as it was.
        QObject::connect(edit, &QLineEdit::textChanged, &form, [&form] { rebuildNamingSamples(form); });
        return edit;
    }
    case K::Colour:
        // The row's control name goes in through the constructor, and the callback refers to the
        // form, which must therefore outlive the button. The host can change the colour in place
        // through the reference.
        return new TFolderColorButton(
            parent, row.Control, QStringLiteral("Choose..."), false,
            [&form](int32_t& colour) { return form.Host().ChooseSettingsColor(colour, &form); }, {});
    case K::Font:
        return new QFontComboBox(parent);
    case K::TimeOfDay: {
        auto* field = new QTimeEdit(parent);
        // Time fields start with the twelve-hour display. Only teTaskReminderTime is switched
        // later, by wireEnableRules; the two reminder times on the Contacts page keep this format.
        field->setDisplayFormat(text(kTwelveHours));
        return field;
    }
    case K::Label: {
        auto* label = new QLabel(text(row.Caption), parent);
        // A label's text may be longer than the page is wide, and wrapping keeps it from forcing
        // the window wider.
        label->setWordWrap(true);
        return label;
    }
    case K::Button: {
        auto* button = new QPushButton(text(row.Caption), parent);
        // The tag is copied out so that the handler holds a number and not a reference to the row.
        // The two template buttons pass 0 and 1.
        const int tag = row.Value;
        QObject::connect(button, &QPushButton::clicked, &form, [&form, tag] { form.Host().EditDefaultsFile(tag); });
        return button;
    }
    }
    // All the kinds return from the switch above, so this is reached only by a value outside the
    // enumeration.
    return nullptr;
}

// The control with what stands beside it: a field's caption before it and
// its unit after it; a naming edit with its sample and the help link.
QLayoutItem* placeControl(QWidget* parent, const TSectionRow& row, QWidget* control)
{
    // The line has no parent widget while it is being filled, so the widgets made below are given
    // their parent explicitly. Ownership of the line goes to the caller, who adds it to the layout
    // of a page or a box.
    auto* line = new QHBoxLayout;
    switch (row.Kind) {
    case K::Naming: {
        // Here the row's caption becomes the title of a box of its own, so a naming row needs no
        // Group.
        auto* box = new QGroupBox(text(row.Caption), parent);
        auto* inner = new QVBoxLayout(box);
        // makeControl created the edit and its sample under the outer parent. Both are moved into
        // the new box, which from then on holds them and deletes them.
        control->setParent(box);
        inner->addWidget(control);
        // This relies on makeControl having set the property for this kind of row. The pointer is
        // used without a test, so a naming edit made any other way must carry its label too.
        auto* sample = control->property(kNamingProperty).value<QLabel*>();
        sample->setParent(box);
        auto* sampleLine = new QHBoxLayout;
        sampleLine->addWidget(new QLabel(QStringLiteral("Sample:"), box));
        sampleLine->addWidget(sample, 1);
        inner->addLayout(sampleLine);
        // The link target only turns the text into something clickable. The handler ignores it and
        // opens the one fixed help topic, whichever naming edit the link belongs to.
        auto* help = new QLabel(QStringLiteral("<a href=\"help\">Help on Format Variables</a>"), box);
        help->setObjectName(text(row.Control) + QStringLiteral("Help"));
        QObject::connect(help, &QLabel::linkActivated, box,
                         [] { ShowHelpTopic(QStringLiteral("Guide to Automatic Folder Naming")); });
        inner->addWidget(help);
        line->addWidget(box);
        return line;
    }
    case K::Number:
    case K::Twin:
    case K::Colour:
    case K::Font:
    case K::TimeOfDay:
    case K::Text:
        // The first character is read directly, so a caption may be empty but not null. Fields
        // such as spVaultTimeout pass "" because the button in the row before already says what
        // the number means, and then no empty label is added.
        if (*row.Caption) {
            auto* caption = new QLabel(text(row.Caption), parent);
            // This is a minimum, so a longer caption widens its own line instead of being cut off.
            caption->setMinimumWidth(kCaptionWidth);
            line->addWidget(caption);
        }
        line->addWidget(control);
        if (row.Suffix)
            line->addWidget(new QLabel(text(row.Suffix), parent));
        // The stretch takes the spare width, which keeps the field and its unit together at the
        // left.
        line->addStretch(1);
        return line;
    // Check boxes, radio buttons, labels and push buttons show their caption themselves, so
    // nothing is put beside them.
    default:
        line->addWidget(control);
        line->addStretch(1);
        return line;
    }
}

// It is called for each section page and looks controls up by name. A rule whose controls are not
// on the page finds null and does nothing, so there is no need to test the page number. The
// controls must already exist and have their names.
void wireEnableRules(QWidget* page)
{
    // findChild searches the whole tree below the page, so controls inside group boxes are found
    // as well. Renaming a control in the table without changing it here would switch its rule off
    // without any message.
    const auto find = [page](const char* name) { return page->findChild<QWidget*>(text(name)); };
    if (auto* alarmAs = qobject_cast<QCheckBox*>(find("cbTaskAlarmDateAs"))) {
        // cbTaskAlarmDateAsClick: the four reminder choices follow the box.
        std::vector<QWidget*> choices;
        for (const char* name : {"rbTaskAlarmAsDueDate", "rbTaskAlarmAsStartDate", "rbTaskAlarmBestGuess",
                                 "rbTaskAlarmAsCustom"})
            if (QWidget* w = find(name)) {
                // toggled reports only changes, so the starting state is copied from the box once.
                // Later changes, including those made when options are loaded, come through the
                // connection.
                w->setEnabled(alarmAs->isChecked());
                choices.push_back(w);
            }
        // The list is a local variable, so the handler takes a copy of it. The widgets are
        // children of the page, which is also the context, so the connection does not outlive
        // them.
        QObject::connect(alarmAs, &QCheckBox::toggled, page, [choices](bool on) {
            for (QWidget* w : choices)
                w->setEnabled(on);
        });
    }
    auto* timed = qobject_cast<QRadioButton*>(find("rbVaultLockTimed"));
    if (QWidget* seconds = find("spVaultTimeout"); timed && seconds) {
        // rbVaultLockAlwaysClick: the seconds count only for the timed lock.
        seconds->setEnabled(timed->isChecked());
        // Choosing rbVaultLockAlways unchecks this button, as the two share a box, and the
        // resulting toggled(false) disables the field. One connection therefore covers both
        // directions.
        QObject::connect(timed, &QRadioButton::toggled, seconds, &QWidget::setEnabled);
    }
    auto* rich = qobject_cast<QRadioButton*>(find("rbReplySameFormat"));
    auto* plain = qobject_cast<QRadioButton*>(find("rbReplyPlainFormat"));
    if (rich && plain) {
        // The two lists hold the font face, size and colour of each message format, so that only
        // the set belonging to the chosen format can be edited.
        std::vector<QWidget*> richFont, plainFont;
        for (const char* name : {"melstFonts", "mespFontSize", "meColorPickerButton1"})
            if (QWidget* w = find(name))
                richFont.push_back(w);
        for (const char* name : {"ptlstFonts", "ptspFontSize", "ptColorPickerButton1"})
            if (QWidget* w = find(name))
                plainFont.push_back(w);
        // Both buttons are read afresh on each run instead of relying on the signal's argument. A
        // switch from one format to the other emits toggled twice, and the last run leaves both
        // sets right whichever signal came first.
        const auto follow = [rich, plain, richFont, plainFont] {
            for (QWidget* w : richFont)
                w->setEnabled(rich->isChecked());
            for (QWidget* w : plainFont)
                w->setEnabled(plain->isChecked());
        };
        // The first call sets the starting state. With neither button checked yet, both font sets
        // are disabled until a format is loaded or chosen.
        follow();
        QObject::connect(rich, &QRadioButton::toggled, page, follow);
        QObject::connect(plain, &QRadioButton::toggled, page, follow);
        // rbReplySameFormatClick: a click on any format button offers the
        // plain text beside a rich message; the box stays the user's after.
        auto* includePlain = qobject_cast<QCheckBox*>(find("cbIncludePlainMsg"));
        // The buttons are watched through clicked, which setChecked does not emit, so loading the
        // options leaves the stored state of cbIncludePlainMsg alone. The value always follows the
        // reply format: clicking a preview button while the rich format is chosen checks the box,
        // even if it was the plain preview button.
        for (const char* name : {"rbPreferRichPreview", "rbPreferPlainPreview", "rbReplySameFormat",
                                 "rbReplyPlainFormat"})
            if (auto* button = qobject_cast<QRadioButton*>(find(name)); button && includePlain)
                QObject::connect(button, &QRadioButton::clicked, page,
                                 [rich, includePlain] { includePlain->setChecked(rich->isChecked()); });
    }
    // No starting state is needed for this rule. A new button is unchecked and the time field was
    // made with the twelve-hour display, so the two agree already.
    auto* use24 = qobject_cast<QRadioButton*>(find("rbTaskUse24HourFormat"));
    auto* time = qobject_cast<QTimeEdit*>(find("teTaskReminderTime"));
    if (use24 && time)
        // rbTaskUse24HourFormatClick: the reminder time shown as the clock chosen.
        QObject::connect(use24, &QRadioButton::toggled, time, [time](bool on) {
            // Only the display changes; the time held by the field, and so the value to be stored,
            // stays the same. Choosing twelve hours arrives here as toggled(false) on the other
            // button.
            time->setDisplayFormat(text(on ? kTwentyFourHours : kTwelveHours));
        });
}

// One pass over the table builds the page: each matching row is made, named, then placed in the
// current box or directly on the page. The rows of other pages are skipped before they can affect
// the current box, so a page's rows need not be next to each other in the table.
void makeSectionPage(TSettingsForm& form, QWidget* page, int number)
{
    auto* layout = new QVBoxLayout(page);
    QGroupBox* box = nullptr;
    QVBoxLayout* boxLayout = nullptr;
    const char* boxCaption = nullptr;
    for (const TSectionRow& row : kRows) {
        if (row.Page != number)
            continue;
        // Forgetting the box here is what ends a group. On the Contacts page the naming edit and
        // the reminder fields go straight on the page, and " Dialer " then opens a box for its
        // three rows.
        if (!row.Group)
            box = nullptr;
        else if (!box || std::strcmp(boxCaption, row.Group) != 0) {
            // The caption is compared only when there is a current box, so boxCaption is always
            // set by the time strcmp reads it.
            box = new QGroupBox(text(row.Group), page);
            boxLayout = new QVBoxLayout(box);
            boxCaption = row.Group;
            layout->addWidget(box);
        }
        // The box has to be the parent, not just the place in the layout. Were the page the
        // parent, the radio buttons of " Start of Week " and " Time Format " would form one choice
        // and clear each other.
        QWidget* parent = box ? static_cast<QWidget*>(box) : page;
        QWidget* control = makeControl(form, parent, row);
        // The name comes straight from the row, the same text that SectionSettingsBindings puts in
        // the binding. That shared text is the whole link between the two.
        control->setObjectName(text(row.Control));
        QLayoutItem* placed = placeControl(parent, row, control);
        if (box)
            boxLayout->addItem(placed);
        else
            layout->addItem(placed);
    }
    layout->addStretch(1);
    // This comes last because the rules look for controls by the names given in the loop.
    wireEnableRules(page);
}

}  // namespace

// The maker holds only the page number and reads the table when it is called, so nothing is built
// until then. A number without rows gives an empty maker, which the caller has to test for.
TSettingsPageMaker SectionSettingsPageMaker(int Page)
{
    if (!hasPage(Page))
        return {};
    return [Page](TSettingsForm& Form, QWidget* Widget) { makeSectionPage(Form, Widget, Page); };
}

// The bindings of all section pages are made in one go from the table alone, without any widget,
// so this can run before a page is built. Most rows give one binding; the buttons of a choice
// share one, and labels and push buttons give none.
std::vector<TSettingsBinding> SectionSettingsBindings()
{
    std::vector<TSettingsBinding> bindings;
    // The radio buttons of one key make one choice.
    std::set<std::pair<int, std::string>> seenChoices;
    for (const TSectionRow& row : kRows) {
        const QString control = text(row.Control);
        // The rows without a Key are the "none" button of a OneOf group and the push buttons and
        // labels. None of them uses this empty key.
        const QString key = row.Key ? text(row.Key) : QString();
        switch (row.Kind) {
        case K::Check:
            // A nonzero Value selects the numeric form, with Value for checked and Off for
            // unchecked. With the default 0 the option is handled as a Boolean.
            bindings.push_back(row.Value ? CheckValueSetting(row.Page, row.Taken, control, key, row.Value, row.Off)
                                         : BoolSetting(row.Page, row.Taken, control, key));
            break;
        case K::Flag:
            bindings.push_back(BoolSetting(row.Page, row.Taken, control, key));
            break;
        case K::Choice: {
            // The first row of a key collects all the buttons, and later rows find the pair
            // already in the set. For dnStartOfWeek the Monday row makes one binding with seven
            // choices, and the other six rows add nothing. The page is part of the pair, so the
            // same key on another page would get its own binding.
            if (!seenChoices.insert({row.Page, row.Key}).second)
                break;
            std::vector<TSettingsChoice> choices;
            for (const TSectionRow& other : kRows)
                if (other.Kind == K::Choice && other.Page == row.Page && std::strcmp(other.Key, row.Key) == 0)
                    choices.push_back({text(other.Control), other.Value});
            // Page and Taken come from the first row of the key, so the rows of one choice must
            // agree on Taken; a different value in a later row would have no effect.
            bindings.push_back(ChoiceSetting(row.Page, row.Taken, key, std::move(choices)));
            break;
        }
        case K::Number:
        case K::Colour:
            // A colour is an integer too. Its rows leave Scale at 1, so it is stored unscaled.
            bindings.push_back(IntSetting(row.Page, row.Taken, control, key, row.Scale));
            break;
        case K::Twin:
            // One field stands for two options here: the mail timeout goes to POP3ConnectTimeout
            // and SMTPConnectTimeout alike, with the same scale for both.
            bindings.push_back(TwinIntSetting(row.Page, row.Taken, control, key, text(row.Key2), row.Scale));
            break;
        case K::OneOf: {
            // These buttons have different keys or none, so the group caption identifies the set.
            // Captions share the set with the choice keys above, and a caption equal to a choice
            // key on the same page would be taken as already seen.
            if (!seenChoices.insert({row.Page, row.Group}).second)
                break;
            std::vector<TSettingsFlag> flags;
            QString none;
            for (const TSectionRow& other : kRows)
                if (other.Kind == K::OneOf && other.Page == row.Page && std::strcmp(other.Group, row.Group) == 0) {
                    // For " Web Images " this gives three flags, for always, contact and
                    // whitelist, and rbGetMailerImagesNever as the button for none of them. A
                    // second row without a Key in the same group would replace the first.
                    if (other.Key)
                        flags.push_back({text(other.Control), text(other.Key)});
                    else
                        none = text(other.Control);
                }
            bindings.push_back(OneOfFlagsSetting(row.Page, row.Taken, std::move(flags), none));
            break;
        }
        case K::Naming:
        case K::Text:
        case K::Font:
            // A naming template is stored as typed, not as its sample shows it, and a font is
            // stored by its face name as text.
            bindings.push_back(TextSetting(row.Page, row.Taken, control, key));
            break;
        case K::TimeOfDay:
            bindings.push_back(TimeOfDaySetting(row.Page, row.Taken, control, key));
            break;
        case K::Label:
        case K::Button:
            break;
        }
    }
    return bindings;
}
