// The driver's resource editor commands (see drive.h):
//   resource new             "Add New Resource"; "RESOURCE editor -1"
//   resource linked KIND ID  a new editor whose resource, at its first save,
//                            is linked from item ID of link kind KIND
//   resource edit ID         "Edit Resource Details" of resource ID (an
//                            open editor brought forward); "RESOURCE editor
//                            ID" or "RESOURCE none"
//   resource card ID         the resources window's card of ID: "CARD <id>
//                            picture=<w>x<h>" (0x0 without one), or "CARD none"
// The folder chooser a save may open is cancelled ("CHOOSER cancelled")
// unless "choosefolder" answered it.
// And the "editor" commands on the newest resource editor (when it is the
// active window, or no other editor takes them):
//   editor set NAME VALUE    the control of that object name as the user
//                            sets it: text; numbers; times HH:MM; dates
//                            YYYY-MM-DD[ HH:MM] (empty for none); boxes 0|1.
//                            Besides: kind N, folder ID (the folder button,
//                            answered by "choosefolder ID"), flag ID, type ID,
//                            category ID, icon N, picture FILE,
//                            taxcode LINE, department ROW ENTRY, unit N ENTRY
//   editor page N            the page of number N (0 Details .. 6 Locations)
//   editor save              "&Save": "EDITOR saved ID" or "EDITOR not-saved"
//   editor close             "EDITOR closed" or "EDITOR open"
//   editor show              "FIELD name=value" per control, then "KIND",
//                            "FOLDER", "FLAG", "TAXCODE", "PICTURE WxH",
//                            "PAGES n n ..." and "CAPTION"
//   editor permissions       the Permissions page's lists: "RIGHT <code> on|off"
//                            per right, "FOLDER <group>\t<name>\t<id>" per
//                            assigned folder ("-" for the top level),
//                            "CALENDAR <name> on|off" per calendar, then
//                            "ACCESS <status> user=<user name>"
//   editor access admin|manager|user|none  that access type clicked
//   editor right CODE on|off the right's box clicked (when it differs)
//   editor assign-folder SECTION ID  "Assign Folder"'s menu item SECTION
//                            ("Contacts" ...), its chooser answered ID
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "base/datetime/datetime.h"
#include "base/datetime/datetime_format.h"
#include "platform/cardgrid/cardgrid_cell.h"
#include "sections/finance/resources/resource_editor_form.h"
#include "sections/finance/resources/resource_list_model.h"
#include "sections/finance/resources/resource_permissions.h"
#include "sections/finance/resources/resources_form.h"
#include "sections/tasks/editor/task_date_box.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using namespace Qt::StringLiterals;

// Walks the list from its back, so it relies on OpenResourceEditors giving the editors in the
// order they were opened. A hidden editor is passed over even when it is the newest; with none
// visible the result is null.
TResourceItemEditor2Form* newestEditor()
{
    const QList<TResourceItemEditor2Form*> editors = OpenResourceEditors();
    for (auto it = editors.rbegin(); it != editors.rend(); ++it)
        if ((*it)->isVisible())
            return *it;
    return nullptr;
}

// Keeps a value on one output line by writing each carriage return or line feed as a backslash and
// a letter.
QString escaped(QString Text)
{
    Text.replace(u"\r"_s, u"\\r"_s);
    Text.replace(u"\n"_s, u"\\n"_s);
    return Text;
}

// Values up to 1 count as no date and give an empty text, which setDate in turn takes as clearing
// the box. In this format "nn" is the minutes, because "mm" is the month.
QString dateText(TDateTime Value)
{
    if (Value <= 1)
        return {};
    return QString::fromStdString(FormatDateTime("yyyy-mm-dd hh:nn", Value));
}

// Accepts what dateText prints, so a shown date can be set again. On false the box is left as it
// was.
bool setDate(TTaskDateBox& Box, const QString& Text)
{
    if (Text.trimmed().isEmpty()) {
        Box.Clear();
        return true;
    }
    // A colon decides the format, because fromString must match the whole text: "2024-03-05 14:30"
    // is read with its time, "2024-03-05" as the start of that day.
    const QDateTime value = QDateTime::fromString(Text.trimmed(), Text.contains(QLatin1Char(':')) ? u"yyyy-MM-dd HH:mm"_s
                                                                                               : u"yyyy-MM-dd"_s);
    if (!value.isValid())
        return false;
    const QDate date = value.date();
    const QTime time = value.time();
    // A TDateTime counts days and holds the time as a fraction, so the two parts can be added:
    // noon adds 0.5 to the day's number.
    Box.SetValue(EncodeDate(date.year(), date.month(), date.day()) + EncodeTime(time.hour(), time.minute(), 0, 0));
    if (Box.OnChange)
        Box.OnChange();
    return true;
}

// Works in two stages. The short names come first and go to the editor's own methods, so a control
// with one of them as its object name would not be reached; other names are looked up among the
// child widgets and handled by widget class. False makes the caller report the failure.
bool setResourceEditorControl(TResourceItemEditor2Form& Editor, const QString& Name, const QString& Value)
{
    const QString value = Value;
    // The comma operator ignores what the call returns and reports success, here and in the
    // similar branches below. Text that is no number becomes 0.
    if (Name == QLatin1String("kind"))
        return Editor.ChooseKind(value.toInt()), true;
    if (Name == QLatin1String("folder")) {
        // "Choose a folder", answered by a "choosefolder ID" before it.
        Editor.ChooseFolderClick();
        // Success is judged by the folder the editor ends up with, so a cancelled chooser gives
        // false unless that folder was already set.
        return Editor.FolderId() == value.toInt();
    }
    if (Name == QLatin1String("flag"))
        return Editor.ChooseFlag(value.toInt()), true;
    if (Name == QLatin1String("type"))
        return Editor.ChooseType(value.toInt()), true;
    if (Name == QLatin1String("category"))
        return Editor.ChooseCategory(value.toInt()), true;
    if (Name == QLatin1String("icon"))
        return Editor.ChooseIcon(value.toInt()), true;
    if (Name == QLatin1String("picture")) {
        Editor.LoadPictureFile(value.trimmed());
        return !Editor.Picture().isNull();
    }
    if (Name == QLatin1String("taxcode"))
        return Editor.ChooseTaxLine(value.trimmed()), true;
    // Only the first blank separates, so the entry may contain blanks: "2 Garden tools" gives row
    // 2 and the entry "Garden tools".
    if (Name == QLatin1String("department"))
        return Editor.ChooseDepartment(value.section(QLatin1Char(' '), 0, 0).toInt(), value.section(QLatin1Char(' '), 1)),
               true;
    if (Name == QLatin1String("unit"))
        return Editor.ChooseUnit(value.section(QLatin1Char(' '), 0, 0).toInt(), value.section(QLatin1Char(' '), 1)), true;
    // A name that is not found needs no test of its own: every cast below turns null into null,
    // and the last return gives false.
    QWidget* control = Editor.findChild<QWidget*>(Name);
    if (auto* box = dynamic_cast<TTaskDateBox*>(control))
        return setDate(*box, value);
    if (auto* time = qobject_cast<QTimeEdit*>(control)) {
        const QTime parsed = QTime::fromString(value.trimmed(), u"HH:mm"_s);
        if (!parsed.isValid())
            return false;
        time->setTime(parsed);
        return true;
    }
    if (auto* number = qobject_cast<QDoubleSpinBox*>(control)) {
        bool ok = false;
        const double parsed = value.trimmed().toDouble(&ok);
        if (ok)
            number->setValue(parsed);
        return ok;
    }
    if (auto* whole = qobject_cast<QSpinBox*>(control)) {
        bool ok = false;
        const int parsed = value.trimmed().toInt(&ok);
        if (ok)
            whole->setValue(parsed);
        return ok;
    }
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        // A click emits the clicked signal, which setChecked does not. It also flips the box, so
        // it is made only when the state differs. Any text other than "1" means off.
        if (box->isChecked() != (value.trimmed() == QLatin1String("1")))
            box->click();
        return true;
    }
    if (auto* choice = qobject_cast<QRadioButton*>(control)) {
        // The value is not looked at: a radio button is switched on by a click, and off by
        // choosing another of its group.
        choice->click();
        return true;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // Moving the focus first lets the control used before see it leave, as when a user goes on
        // to the next field.
        edit->setFocus();
        edit->setText(value);
        // setText emits textChanged but not textEdited, so the signal that stands for typing is
        // sent by hand.
        emit edit->textEdited(value);
        return true;
    }
    return false;
}

// Reads the live controls and not the stored record, so values not yet saved are shown too.
void showEditor(TDriveContext& Context, TResourceItemEditor2Form& Editor)
{
    auto print = [&](const QString& Name, const QString& Value) {
        Context.Print(u"FIELD %1=%2"_s.arg(Name, escaped(Value)));
    };
    // A name is added only once its line is printed, so a widget of a class not handled here does
    // not hide a later control of the same name.
    QStringList seen;
    for (QWidget* control : Editor.findChildren<QWidget*>()) {
        const QString name = control->objectName();
        if (name.isEmpty() || seen.contains(name))
            continue;
        // The line edit branch at the end of this chain has extra tests. Spin, time and date boxes
        // hold a line edit of their own, whose text would repeat the box's value, and an edit with
        // another echo mode, such as a password field, must not be printed. Decimal numbers get up
        // to 12 significant digits, so 0.1 + 0.2 reads 0.3.
        if (auto* box = dynamic_cast<TTaskDateBox*>(control))
            print(name, dateText(box->Value()));
        else if (auto* time = qobject_cast<QTimeEdit*>(control))
            print(name, time->time().toString(u"HH:mm"_s));
        else if (auto* number = qobject_cast<QDoubleSpinBox*>(control))
            print(name, QString::number(number->value(), 'g', 12));
        else if (auto* whole = qobject_cast<QSpinBox*>(control))
            print(name, QString::number(whole->value()));
        else if (auto* box = qobject_cast<QCheckBox*>(control))
            print(name, box->isChecked() ? u"1"_s : u"0"_s);
        else if (auto* choice = qobject_cast<QRadioButton*>(control))
            print(name, choice->isChecked() ? u"1"_s : u"0"_s);
        else if (auto* edit = qobject_cast<QLineEdit*>(control);
                 edit && edit->echoMode() == QLineEdit::Normal && !qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) &&
                 !dynamic_cast<TTaskDateBox*>(edit->parentWidget()->parentWidget()))
            print(name, edit->text());
        else
            continue;
        seen << name;
    }
    for (QToolButton* button : Editor.findChildren<QToolButton*>())
        if (button->objectName().startsWith(u"smiLocation"_s))
            print(button->objectName(), button->text());
    // The number is filled in before the text, here and below, so a "%1" inside the text is not
    // taken for a place to fill.
    Context.Print(u"KIND %1 %2"_s.arg(Editor.ItemType()).arg(Editor.smiResourceKind->text()));
    Context.Print(u"FOLDER %1 %2"_s.arg(Editor.FolderId()).arg(Editor.eb_ItemFolder->text()));
    Context.Print(u"FLAG %1 %2"_s.arg(Editor.FlagId()).arg(Editor.TBXSubmenuItem31->text()));
    Context.Print(u"TAXCODE "_s + Editor.cbTaxCode->text());
    Context.Print(u"PICTURE %1x%2"_s.arg(Editor.Picture().width()).arg(Editor.Picture().height()));
    QStringList pages;
    // The pages keep the order of the editor's page list, which need not be that of their numbers.
    for (int page : Editor.PageListPages())
        pages << QString::number(page);
    Context.Print(u"PAGES "_s + pages.join(QLatin1Char(' ')));
    Context.Print(u"CAPTION "_s + Editor.windowTitle());
}

void showPermissions(TDriveContext& Context, TResourceItemEditor2Form& Editor)
{
    // Rows without a check box are skipped; the others carry the right's code in the user data of
    // column 0.
    for (QTreeWidgetItemIterator it(Editor.vstPerms); *it; ++it)
        if ((*it)->flags() & Qt::ItemIsUserCheckable)
            Context.Print(u"RIGHT %1 %2"_s.arg((*it)->data(0, Qt::UserRole).toInt())
                              .arg((*it)->checkState(0) == Qt::Checked ? u"on"_s : u"off"_s));
    // A row without an id in its user data reads as 0 and is skipped, though its caption can still
    // appear as the group of the folders below it.
    for (QTreeWidgetItemIterator it(Editor.vstFolders); *it; ++it)
        if (const int id = (*it)->data(0, Qt::UserRole).toInt(); id > 0)
            Context.Print(u"FOLDER %1\t%2\t%3"_s.arg((*it)->parent() ? (*it)->parent()->text(0) : u"-"_s,
                                                      (*it)->text(0))
                              .arg(id));
    for (QTreeWidgetItemIterator it(Editor.vstCalendars); *it; ++it)
        Context.Print(u"CALENDAR %1 %2"_s.arg((*it)->text(0),
                                              (*it)->checkState(0) == Qt::Checked ? u"on"_s : u"off"_s));
    Context.Print(u"ACCESS %1 user=%2"_s.arg(Editor.AccessType()).arg(Editor.edUsername->text()));
}

// True means the command belongs here, even if its arguments were bad and Fail was called; false
// leaves the caller to try or report it.
bool permissionsCommand(TDriveContext& Context, TResourceItemEditor2Form& Editor, const QString& Command,
                        const QString& Rest)
{
    const QStringList words = Rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (Command == QLatin1String("permissions")) {
        showPermissions(Context, Editor);
    } else if (Command == QLatin1String("access")) {
        // The position in this list is the status number given to the editor: none 0, admin 1,
        // manager 2, user 3. A missing or unknown word gives -1.
        static const QStringList names{u"none"_s, u"admin"_s, u"manager"_s, u"user"_s};
        const int status = names.indexOf(words.value(0));
        if (status < 0)
            Context.Fail(u"editor access needs admin, manager, user or none"_s);
        else
            Editor.ChooseAccessType(status);
    } else if (Command == QLatin1String("right")) {
        QTreeWidgetItem* node = Editor.RightNode(words.value(0).toInt());
        if (!node || words.size() != 2)
            return Context.Fail(u"editor right needs a right's code and on or off"_s), true;
        const Qt::CheckState wanted = words[1] == QLatin1String("on") ? Qt::Checked : Qt::Unchecked;
        // setCheckState would change a row even in a disabled list, which a user cannot do, so
        // that case is only reported.
        if (!Editor.vstPerms->isEnabled())
            Context.Print(u"RIGHT disabled"_s);
        else if (node->checkState(0) != wanted)
            node->setCheckState(0, wanted);
    } else if (Command == QLatin1String("assign-folder")) {
        const std::vector<TAssignFolderSection>& sections = AssignFolderSections();
        int section = -1;
        // AssignFolder takes the section's index in this list, so the caption is turned into its
        // position; the comparison is case-sensitive.
        for (size_t n = 0; n < sections.size(); ++n)
            if (words.value(0) == QLatin1String(sections[n].Caption))
                section = int(n);
        const TDriveHandler chooser = FindDriveCommand(u"choosefolder"_s);
        if (section < 0 || words.size() != 2 || !chooser)
            return Context.Fail(u"editor assign-folder needs a section (Contacts ...) and a folder id"_s), true;
        // The answer must be in place first, because AssignFolder opens the chooser.
        chooser(Context, words[1]);
        Editor.AssignFolder(section);
    } else {
        return false;
    }
    return true;
}

// False means there is no editor here to take the command, so another editor's handler may have
// it. Once an editor is found the result is true, also for a failed command.
bool resourceEditorCommand(TDriveContext& Context, const QString& Argument, bool OnlyWhenActive)
{
    TResourceItemEditor2Form* editor = newestEditor();
    if (!editor || (OnlyWhenActive && QApplication::activeWindow() != editor))
        return false;
    const QString command = Argument.section(QLatin1Char(' '), 0, 0);
    // Only the first blank separates, so values keep their own: "set edName Garden chair" leaves
    // "edName Garden chair", which splits again into the name and "Garden chair".
    const QString rest = Argument.section(QLatin1Char(' '), 1);
    if (command == QLatin1String("set")) {
        const QString name = rest.section(QLatin1Char(' '), 0, 0);
        if (!setResourceEditorControl(*editor, name, rest.section(QLatin1Char(' '), 1)))
            Context.Fail(u"editor set: no control or value for "_s + name);
    } else if (command == QLatin1String("page")) {
        editor->SelectPage(rest.trimmed().toInt());
    } else if (command == QLatin1String("save")) {
        // Success is seen from this count changing, as the editor may no longer exist after the
        // click and must not be asked.
        const int before = ResourceSaveCount();
        editor->TeButton1Click();
        QApplication::processEvents();
        // The editor frees itself as it closes after a save.
        if (ResourceSaveCount() != before)
            Context.Print(u"EDITOR saved %1"_s.arg(LastSavedResourceId()));
        else
            Context.Print(u"EDITOR not-saved"_s);
    } else if (command == QLatin1String("close")) {
        // A QPointer turns null when its object is destroyed, so the test below works whether the
        // editor was freed, only hidden, or refused to close.
        QPointer<TResourceItemEditor2Form> guard(editor);
        editor->close();
        QApplication::processEvents();
        Context.Print(guard.isNull() || !guard->isVisible() ? u"EDITOR closed"_s : u"EDITOR open"_s);
    } else if (command == QLatin1String("show")) {
        showEditor(Context, *editor);
    } else if (permissionsCommand(Context, *editor, command, rest)) {
    } else {
        // Reached only when permissionsCommand returned false; its call in the condition above
        // does the work as well as the test, which is why that branch is empty.
        Context.Fail(u"editor: unknown command "_s + command);
    }
    return true;
}

// Initialising this constant registers the handler at program start; its value is not used.
[[maybe_unused]] const bool resourceEditorRegistered = RegisterDriveEditorHandler(resourceEditorCommand);

}  // namespace

ZT_DRIVE_COMMAND(resource)
{
    if (!dm)
        return Context.Fail(u"resource: the data module is gone"_s);
    // Installed only when no answer is set yet. It stays after this command ends, because the save
    // that may open the chooser comes with a later command, so Context has to live as long as the
    // hook is in use.
    if (!dm->RunChooseFolderDialog)
        dm->RunChooseFolderDialog = [&Context](QDialog&) {
            Context.Print(u"CHOOSER cancelled"_s);
            return int(QDialog::Rejected);
        };
    const QStringList words = Argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString command = words.value(0);
    if (command == QLatin1String("new")) {
        // Refreshes the actions first, so that the enabled state tested below is the current one.
        dm->UpdateActions();
        QAction* add = dm->Action(u"actAddNewResource"_s);
        // Triggering a disabled action does nothing, so without this test the command would report
        // an editor that never opened.
        if (!add || !add->isEnabled())
            return Context.Fail(u"resource new: \"Add New Resource\" is not enabled"_s);
        add->trigger();
        QApplication::processEvents();
        Context.Print(u"RESOURCE editor -1"_s);
        return;
    }
    if (command == QLatin1String("linked") && words.size() == 3) {
        TNewItemSetup setup;
        // KIND fills the first two members and ID the third: "linked 3 15" gives {3, 3, 15,
        // 71000}.
        setup.Link = {words[1].toInt(), words[1].toInt(), words[2].toInt(), 71000};
        QWidget* editor = dm->OpenNewItemEditor(u"TResourceItemEditor2Form"_s, true, setup);
        QApplication::processEvents();
        Context.Print(editor ? u"RESOURCE editor -1"_s : u"RESOURCE none"_s);
        return;
    }
    if (command == QLatin1String("edit") && words.size() == 2) {
        // EditItem is given no id, so the resource to edit is passed through this shared state and
        // must be set before the call.
        dm->DatabaseState.CurrentResID = words[1].toInt();
        QWidget* editor = dm->EditItem(Tdm::TEditCommand::Resource);
        QApplication::processEvents();
        Context.Print(editor ? u"RESOURCE editor "_s + words[1] : u"RESOURCE none"_s);
        return;
    }
    if (command == QLatin1String("card") && words.size() == 2) {
        auto* window = dynamic_cast<TResourcesForm*>(dm->SectionWindow(13));
        // Each step guards the next: no window gives row -1, and row -1 gives no card, so both end
        // in "CARD none".
        const int row = window ? window->Model()->RowOfId(words[1].toInt()) : -1;
        TcgCellObject* card = row >= 0 ? window->CardOfRow(row) : nullptr;
        if (!card) {
            Context.Print(u"CARD none"_s);
            return;
        }
        // The card's switch counts, not only its picture: with ShowPicture off the size is 0x0.
        const QSize size = card->ShowPicture ? card->Picture.size() : QSize(0, 0);
        Context.Print(u"CARD %1 picture=%2x%3 selected=%4"_s.arg(words[1])
                          .arg(size.width())
                          .arg(size.height())
                          .arg(window->CurrentItemId() == words[1].toInt() ? 1 : 0));
        return;
    }
    // Also reached by a known command with the wrong number of words, such as "edit" without an
    // ID, since the count is part of each test above.
    Context.Fail(u"resource needs new, linked KIND ID, edit ID or card ID"_s);
}
