// The driver's contact editor commands (see drive.h):
//   contact new            "Add New Contact": a new editor
//   contact linked KIND ID a new editor whose contact, at its first save, is
//                          linked from item ID of kind KIND
//   contact edit ID        the editor of contact ID (an open one brought
//                          forward); "CONTACT editor ID" or "CONTACT none"
// The folder chooser a save may open is cancelled ("CHOOSER cancelled").
// The "editor" commands act on the newest open contact editor:
//   editor set NAME TEXT   the control of that object name gets TEXT (the rest
//                          of the line; "\n" is a line break; dates as
//                          YYYY-MM-DD, empty for none)
//   editor focus NAME      the control takes the focus (then "type", "key")
//   editor page N          record tab N (0 General .. 5 Custom Fields)
//   editor address N       address tab N (0 business, 1 home, 2 other)
//   editor list-add tel|mail|url|extra [LABEL] [VALUE]
//                          the page's Add, then the new row's label and value
//                          as typed in place (each may be in double quotes)
//   editor list-primary PAGE ROW  Make Primary on row ROW (1 the first)
//   editor file-as N       File As format N chosen from the menu
//   editor folder ID       the folder button's choice answered with ID
//   editor save            Save: "EDITOR saved ID" or "EDITOR not-saved"
//   editor close           "EDITOR closed" or "EDITOR open"
//   editor show            "FIELD name=value" for every field, "ROW page
//                          number label value [primary]" for every list row,
//                          "FILEAS text", "DATE label=text" for the shown
//                          date labels, "PICTURE none|WxH", "FLAG id caption",
//                          "COLOUR value|none", "COMMENTS text" and
//                          "CAPTION text"
//   editor vcard FILE      a new editor filled from the vCard FILE through
//                          the data module (no contact editor needed first):
//                          "CONTACT editor -1" or "CONTACT none"
//   editor smart-paste TEXT  TEXT on the clipboard, then "Smart Paste"
//   editor copy-address N, editor paste-address N  the address page N's
//                          "Copy Full Address" and "Paste Address"
//                          (0 business, 1 home, 2 other)
//   editor picture FILE    the picture file taken as "Add..." takes it:
//                          "PICTURE WxH" or "PICTURE refused"
//   editor flag ID         the flag marker ID chosen from the rebuilt menu
//                          (0 "Clear All Flags"): "FLAG id caption"
//   editor colour VALUE|none  the colour dialog answered with VALUE (decimal
//                          or 0x hexadecimal), or the palette's default entry
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/colorchoice/color_choice_button.h"
#include "platform/richtext/document/document_text.h"
#include "sections/contacts/contacts_slice.h"
#include "sections/contacts/editor/contact_editor_form.h"
#include "sections/notes/editor/note_edit_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QFile>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QTreeView>

namespace {

using namespace Qt::StringLiterals;

TdmContacts* contactsSlice() { return dm ? dynamic_cast<TdmContacts*>(dm->ContactsSlice()) : nullptr; }

TContactEditorForm* currentEditor()
{
    TdmContacts* slice = contactsSlice();
    if (!slice)
        return nullptr;
    const QList<TContactEditorForm*> editors = slice->Editors();
    for (auto it = editors.rbegin(); it != editors.rend(); ++it)
        if ((*it)->isVisible())
            return *it;
    return nullptr;
}

// The words of a line, double-quoted ones kept whole.
QStringList quotedWords(const QString& Text)
{
    QStringList words;
    static const QRegularExpression word(u"\"([^\"]*)\"|(\\S+)"_s);
    for (auto it = word.globalMatch(Text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        words << (match.capturedStart(1) >= 0 ? match.captured(1) : match.captured(2));
    }
    return words;
}

int listPage(const QString& Name)
{
    const QStringList names{u"tel"_s, u"mail"_s, u"url"_s, u"extra"_s};
    bool number = false;
    const int page = Name.toInt(&number);
    return number ? page : int(names.indexOf(Name));
}

QString escaped(QString Text)
{
    Text.replace(u"\r"_s, u"\\r"_s);
    Text.replace(u"\n"_s, u"\\n"_s);
    Text.replace(u"\t"_s, u"\\t"_s);
    return Text;
}

void showEditor(TDriveContext& Context, TContactEditorForm& Editor)
{
    const char* fields[] = {"TeSEdit8", "TeSEdit1", "TeSEdit2", "TeSEdit3", "TeSEdit9", "edtFullname", "edtTitle",
                            "edtCompany", "edtNetworkId", "edtMail", "edtWebAddress", "edtPhone1", "edtDept",
                            "edtOffice", "edtProfession", "edtManager", "edtAssistant", "edtNickname", "edtSpouse",
                            "edtBirthday", "edtAnniversary"};
    auto print = [&](const QString& Name, const QString& Value) {
        Context.Print(u"FIELD %1=%2"_s.arg(Name, escaped(Value)));
    };
    for (const char* name : fields) {
        QWidget* control = Editor.findChild<QWidget*>(QLatin1String(name));
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            print(QLatin1String(name), edit->text());
        else if (auto* date = qobject_cast<QDateEdit*>(control)) {
            const TDateTime value = TContactEditorForm::DateOf(date);
            print(QLatin1String(name), value > 1 ? date->date().toString(u"yyyy-MM-dd"_s) : QString());
        }
    }
    for (const auto& address : Editor.Address) {
        print(address.Street->objectName(), address.Street->toPlainText());
        for (QLineEdit* edit : {address.City, address.State, address.PostalCode, address.Country})
            print(edit->objectName(), edit->text());
    }
    print(u"Folder"_s, Editor.eb_ItemFolder->text());
    const char* pages[] = {"tel", "mail", "url", "extra"};
    for (int page = 0; page < 4; ++page) {
        const TContactListModel* model = Editor.ListModel(page);
        for (int row = 0; row < model->rowCount(); ++row)
            Context.Print(u"ROW %1 %2 %3 %4%5"_s.arg(QLatin1String(pages[page]))
                              .arg(row + 1)
                              .arg(escaped(model->Row(row).Label), escaped(model->Row(row).Value),
                                   model->IsPrimaryRow(row) ? u" primary"_s : QString()));
    }
    Context.Print(u"FILEAS "_s + Editor.FileAsText);
    for (QLabel* label : {Editor.BirthdayDaysDue, Editor.BirthdayAge, Editor.AnniversaryDaysDue, Editor.AnniversaryAge})
        if (!label->text().isEmpty())
            Context.Print(u"DATE %1=%2"_s.arg(label->objectName(), label->text()));
    Context.Print(Editor.HasImage ? u"PICTURE %1x%2"_s.arg(Editor.Picture().width()).arg(Editor.Picture().height())
                                  : u"PICTURE none"_s);
    Context.Print(u"FLAG %1 %2"_s.arg(Editor.FlagMarkerId).arg(Editor.tbiFlagMarker->text()));
    Context.Print(Editor.CardColor == kContactNoColor ? u"COLOUR none"_s : u"COLOUR %1"_s.arg(Editor.CardColor));
    Context.Print(u"COMMENTS "_s + escaped(plainText(Editor.CommentsEditor->rve->document())));
    Context.Print(u"CAPTION "_s + Editor.windowTitle());
}

// "editor vcard FILE": a new editor from the file, as the mail window hands
// an attachment over.
void openVCard(TDriveContext& Context, const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return Context.Fail(u"editor vcard: cannot read "_s + FileName);
    QWidget* editor = dm->NewContactFromVCard(file);
    QApplication::processEvents();
    Context.Print(editor ? u"CONTACT editor -1"_s : u"CONTACT none"_s);
}

bool setControl(TContactEditorForm& Editor, const QString& Name, const QString& Text)
{
    QWidget* control = Editor.findChild<QWidget*>(Name);
    QString text = Text;
    text.replace(u"\\n"_s, u"\n"_s);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setFocus();
        edit->setText(text);
        return true;
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
        memo->setFocus();
        memo->setPlainText(text);
        return true;
    }
    if (auto* date = qobject_cast<QDateEdit*>(control)) {
        const QDate value = QDate::fromString(text, u"yyyy-MM-dd"_s);
        if (!text.isEmpty() && !value.isValid())
            return false;
        date->setDate(value.isValid() ? value : date->minimumDate());
        return true;
    }
    return false;
}

} // namespace

ZT_DRIVE_COMMAND(contact)
{
    TdmContacts* slice = contactsSlice();
    if (!slice)
        return Context.Fail(u"contact: the contacts section is not registered"_s);
    // The folder chooser never waits for a user here: it is cancelled (the
    // script gives the folder with "editor folder ID").
    if (!dm->RunChooseFolderDialog)
        dm->RunChooseFolderDialog = [&Context](QDialog&) {
            Context.Print(u"CHOOSER cancelled"_s);
            return int(QDialog::Rejected);
        };
    const QStringList words = Argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString command = words.value(0);
    if (command == QLatin1String("new")) {
        slice->AddNewContact();
        QApplication::processEvents();
        Context.Print(u"CONTACT editor -1"_s);
        return;
    }
    if (command == QLatin1String("linked") && words.size() == 3) {
        slice->AddLinkedContact(1, words[1].toInt(), words[2].toInt());
        QApplication::processEvents();
        Context.Print(u"CONTACT editor -1"_s);
        return;
    }
    if (command == QLatin1String("edit") && words.size() == 2) {
        QWidget* editor = slice->EditContact(words[1].toInt());
        QApplication::processEvents();
        Context.Print(editor ? u"CONTACT editor "_s + words[1] : u"CONTACT none"_s);
        return;
    }
    Context.Fail(u"contact needs new, linked KIND ID or edit ID"_s);
}

ZT_DRIVE_COMMAND(editor)
{
    if (Argument.startsWith(u"vcard "_s)) {
        if (!contactsSlice())
            return Context.Fail(u"editor vcard: the contacts section is not registered"_s);
        return openVCard(Context, Argument.mid(6).trimmed());
    }
    if (RunDriveEditorHandlers(Context, Argument, true))
        return;
    TContactEditorForm* editor = currentEditor();
    if (!editor && RunDriveEditorHandlers(Context, Argument, false))
        return;
    if (!editor)
        return Context.Fail(u"editor: no contact editor is open"_s);
    const QString command = Argument.section(QLatin1Char(' '), 0, 0);
    const QString rest = Argument.section(QLatin1Char(' '), 1);
    const QStringList words = quotedWords(rest);
    if (command == QLatin1String("set")) {
        const QString name = rest.section(QLatin1Char(' '), 0, 0);
        if (!setControl(*editor, name, rest.section(QLatin1Char(' '), 1)))
            return Context.Fail(u"editor set: no control or value for "_s + name);
    } else if (command == QLatin1String("focus")) {
        QWidget* control = editor->findChild<QWidget*>(rest.trimmed());
        if (!control)
            return Context.Fail(u"editor focus: no control "_s + rest);
        editor->activateWindow();
        control->setFocus();
    } else if (command == QLatin1String("page")) {
        editor->SelectRecordTab(rest.toInt());
    } else if (command == QLatin1String("address")) {
        editor->SelectAddressTab(rest.toInt());
    } else if (command == QLatin1String("list-add")) {
        const int page = listPage(words.value(0));
        if (page < 0 || page > 3)
            return Context.Fail(u"editor list-add needs tel, mail, url or extra"_s);
        editor->SelectRecordTab(page + 2);
        editor->ListAdd(page);
        QApplication::processEvents();
        TContactListModel* model = editor->ListModel(page);
        const int row = model->rowCount() - 1;
        // The in-place edit the Add started ends as the user's Enter would.
        editor->ListView(page)->setFocus();
        QApplication::processEvents();
        if (words.size() > 1)
            model->setData(model->index(row, 2), words[1], Qt::EditRole);
        if (words.size() > 2)
            model->setData(model->index(row, 3), words[2], Qt::EditRole);
    } else if (command == QLatin1String("list-primary")) {
        const int page = listPage(words.value(0));
        const int row = words.value(1).toInt() - 1;
        if (page < 0 || page > 2 || row < 0 || row >= editor->ListModel(page)->rowCount())
            return Context.Fail(u"editor list-primary needs tel, mail or url and a row"_s);
        editor->ListView(page)->setCurrentIndex(editor->ListModel(page)->index(row, 2));
        editor->ListMakePrimary(page);
    } else if (command == QLatin1String("file-as")) {
        editor->smFileAsPopup();
        editor->ChooseFileAs(rest.toInt());
    } else if (command == QLatin1String("folder")) {
        editor->SetChosenFolder(rest.toInt());
        editor->SetModified(true);
    } else if (command == QLatin1String("smart-paste")) {
        QApplication::clipboard()->setText(rest);
        QApplication::processEvents();
        if (!editor->actSmartPasteFullName->isEnabled())
            return Context.Fail(u"editor smart-paste: the command is disabled"_s);
        editor->actSmartPasteFullName->trigger();
    } else if (command == QLatin1String("copy-address") || command == QLatin1String("paste-address")) {
        const int page = rest.trimmed().toInt();
        if (page < 0 || page > 2)
            return Context.Fail(u"editor "_s + command + u" needs 0, 1 or 2"_s);
        editor->SelectRecordTab(0);
        editor->SelectAddressTab(page);
        if (command == QLatin1String("copy-address"))
            editor->CopyFullAddress(page);
        else
            editor->PasteAddress(page);
    } else if (command == QLatin1String("picture")) {
        const bool taken = editor->AddImageFile(rest.trimmed());
        QApplication::processEvents();
        Context.Print(taken ? u"PICTURE %1x%2"_s.arg(editor->Picture().width()).arg(editor->Picture().height())
                            : u"PICTURE refused"_s);
        return;
    } else if (command == QLatin1String("flag")) {
        bool number = false;
        const int id = rest.trimmed().toInt(&number);
        if (!number)
            return Context.Fail(u"editor flag needs a flag marker id"_s);
        editor->tbiFlagMarkerPopup();
        editor->FlagMarkerClick(id);
        Context.Print(u"FLAG %1 %2"_s.arg(editor->FlagMarkerId).arg(editor->tbiFlagMarker->text()));
        return;
    } else if (command == QLatin1String("colour")) {
        const QString value = rest.trimmed();
        if (value == QLatin1String("none")) {
            editor->ColorPicker->ChooseAutomatic();
        } else {
            bool number = false;
            const int32_t colour = int32_t(value.toLongLong(&number, 0));
            if (!number)
                return Context.Fail(u"editor colour needs a value or none"_s);
            auto previous = dm->RunColorDialog;
            dm->RunColorDialog = [colour](int32_t& Color) {
                Color = colour;
                return true;
            };
            editor->ColorPickerClick();
            dm->RunColorDialog = previous;
        }
        Context.Print(editor->CardColor == kContactNoColor ? u"COLOUR none"_s : u"COLOUR %1"_s.arg(editor->CardColor));
        return;
    } else if (command == QLatin1String("save")) {
        TdmContacts* slice = contactsSlice();
        slice->LastSavedContactId = -1;
        editor->actSaveExecute();
        QApplication::processEvents();
        if (slice->LastSavedContactId >= 0)
            Context.Print(u"EDITOR saved %1"_s.arg(slice->LastSavedContactId));
        else
            Context.Print(u"EDITOR not-saved"_s);
        return;
    } else if (command == QLatin1String("close")) {
        QPointer<TContactEditorForm> guard(editor);
        editor->close();
        QApplication::processEvents();
        Context.Print(guard.isNull() || !guard->isVisible() ? u"EDITOR closed"_s : u"EDITOR open"_s);
        return;
    } else if (command == QLatin1String("show")) {
        showEditor(Context, *editor);
        return;
    } else {
        return Context.Fail(u"editor: unknown command "_s + command);
    }
    QApplication::processEvents();
}
