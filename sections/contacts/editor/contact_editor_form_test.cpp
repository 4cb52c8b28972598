// The contact editor window on a local database, offscreen: a new contact
// typed in and saved comes back as typed, the derived texts follow the
// name, the lists keep their rules, and each mended fault (comments-only
// changes, a cancelled folder choice, a row deleted meanwhile, a failing
// write, an imported File As, two editors' titles) as a case. Screenshots of
// the General page and of the telephone page.
#include "sections/contacts/editor/contact_editor_form.h"

#include "app/settings/list_files.h"
#include "data/front/velm_db_query.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/richtext/document/document_text.h"
#include "sections/contacts/editor/contact_store.h"
#include "sections/contacts/editor/contacts_editor_test_support.h"
#include "sections/notes/editor/note_edit_form.h"
#include "platform/richwrappers/rich_view_wrapper.h"

#include "foundation/controls/edits/mf_edits.h"

#include <QApplication>
#include <QPushButton>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTreeView>

namespace {

// Every message dialog's text, answered from Answers (then Default).
struct DialogLog {
    // The presenter lambda captures this, so a log has to stay where it was built. Default is the
    // answer once answers runs out: with mrNoSlot and answers {mrYesSlot}, the first dialog gets
    // Yes and the later ones No.
    explicit DialogLog(int Default = mrYesSlot)
        : presenter([this, Default](TteDynaMess& Dialog) {
              // The text is recorded before an answer is picked, so texts also shows dialogs
              // answered by Default, and an empty texts proves that no dialog came up.
              texts << Dialog.MessageLabel->text();
              if (answers.empty())
                  return Default;
              // Copied before the erase, which would leave a reference to the front element
              // dangling.
              const int answer = answers.front();
              answers.erase(answers.begin());
              return answer;
          })
    {
    }
    QStringList texts;
    // Used up from the front, one per dialog. Tests assign the whole vector anew, which also drops
    // an answer that no dialog took.
    std::vector<int> answers;
    // Declared last on purpose of order: members are destroyed in reverse, so the presenter goes
    // before the two lists its lambda writes to.
    TScopedDynaMessPresenter presenter;
};

// Gives the window tests a scripted folder chooser, a row count taken from the database and typing
// by key events. The editors work on module_, so a test can change the data behind an open window.
class ContactEditorWindow : public ContactEditorsTest {
protected:
    void SetUp() override
    {
        // Has to come first, because the next line already uses module_.
        ContactEditorsTest::SetUp();
        // The lambda reads chooserAnswer_ when the chooser is run, not here, so a test may set the
        // answer after its editor is open. The dialog itself is not executed.
        module_->RunChooseFolderDialog = [this](QDialog&) { return chooserAnswer_; };
    }
    // -1 stands for a cancelled choice, so a test that reaches the chooser without setting an
    // answer gets no folder.
    int chooserAnswer_ = -1;
    // Counts by walking a fresh query, so the result is what the database holds and not what an
    // editor believes it wrote. An empty table gives 0.
    int contactCount()
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText("SELECT id FROM Contacts");
        query.Open();
        int rows = 0;
        for (query.First(); !query.GetEof(); query.Next())
            ++rows;
        return rows;
    }
    // Sends one key at a time, so change handlers run per character as they do for a user; setText
    // would run them once. An empty Text only moves the focus.
    static void type(QWidget* Widget, const QString& Text)
    {
        Widget->setFocus();
        QTest::keyClicks(Widget, Text);
    }
};

TEST_F(ContactEditorWindow, ANewContactIsSavedAndComesBackAsTyped)
{
    // Noon on 5 January 2027: the whole part is the day, 0.5 half a day. The birthday label
    // checked below depends on this date.
    SetTestClock(EncodeDate(2027, 1, 5) + 0.5);
    DialogLog dialogs;
    TContactEditorForm* editor = newEditor();
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Add/Edit Contact"));
    EXPECT_EQ(editor->width(), 712);
    EXPECT_EQ(editor->eb_ItemFolder->text(), QStringLiteral("Friends"));
    type(editor->TeSEdit8, QStringLiteral("Mr."));
    type(editor->TeSEdit1, QStringLiteral("John"));
    // The full name follows the keys, and the parts still empty leave no extra blanks between
    // title and first name.
    EXPECT_EQ(editor->edtFullname->text(), QStringLiteral("Mr. John"));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Mr. John - Contact Details"));
    type(editor->TeSEdit3, QStringLiteral("Smith"));
    type(editor->edtCompany, QStringLiteral("Acme"));
    editor->Address[0].Street->setPlainText(QStringLiteral("1 Main St\nSuite 5"));
    type(editor->Address[0].City, QStringLiteral("Springfield"));
    editor->Address[0].Country->setText(QStringLiteral("United States"));
    type(editor->edtMail, QStringLiteral("john@acme.example"));
    // ASSERT, because Row(0) below needs the row to exist. Typing an address into the General page
    // with an empty e-mail list makes that row and its numbered label.
    ASSERT_EQ(editor->ListModel(1)->rowCount(), 1);
    EXPECT_EQ(editor->ListModel(1)->Row(0).Label, QStringLiteral("Mail 1"));
    EXPECT_EQ(editor->ListModel(1)->Row(0).Value, QStringLiteral("john@acme.example"));
    // Rows go straight into the model here, which avoids the cell editor that ListAdd opens.
    editor->ListModel(0)->AppendRow(QStringLiteral("Business"), QStringLiteral("555 0100"));
    editor->ListModel(0)->AppendRow(QStringLiteral("Home Fax"), QStringLiteral("555 0199"));
    editor->ListModel(2)->AppendRow(QStringLiteral("Business"), QStringLiteral("https://acme.example"));
    // The list pages follow the General and details tabs, so a list's tab is its page number plus
    // 2: URLs are page 2 and tab 4.
    editor->SelectRecordTab(4);
    // ListMakePrimary works on the view's current row, so this must be set first. Column 2 is the
    // label, column 3 the value.
    editor->ListView(2)->setCurrentIndex(editor->ListModel(2)->index(0, 2));
    editor->ListMakePrimary(2);
    EXPECT_EQ(editor->edtWebAddress->text(), QStringLiteral("https://acme.example"));
    editor->ListModel(3)->AppendRow(QStringLiteral("Height"), QStringLiteral("180"));
    // No keys are sent; the call only takes the focus to another edit.
    ContactEditorWindow::type(editor->edtNickname, QString());
    editor->SetDate(editor->edtBirthday, EncodeDate(1980, 1, 1));
    QApplication::processEvents();
    // The year of birth plays no part: 1 January of the clock's year is compared with 5 January, 5
    // - 1 = 4 days past, and the label does not count ahead to the next birthday.
    EXPECT_EQ(editor->BirthdayDaysDue->text(), QStringLiteral("Over by 4 days."));
    editor->SelectRecordTab(0);
    QApplication::processEvents();
    // No format has been chosen yet, so this is format 0 of a new contact, which shows the company
    // although a name is filled in.
    EXPECT_EQ(editor->FileAsText, QStringLiteral("Acme"));
    ASSERT_TRUE(editor->grab().toImage().save(shotPath("contact-editor")));
    // Looked up by its text, so the test does not depend on the order of the formats in their
    // list.
    editor->ChooseFileAs(editor->FileAsFormats().indexOf(QStringLiteral("LastName, FirstName MiddleName")));
    // The empty middle name leaves no trailing blank.
    EXPECT_EQ(editor->FileAsText, QStringLiteral("Smith, John"));

    // The window frees itself on closing, so a plain pointer would dangle after the save; the
    // QPointer turns null instead.
    QPointer<TContactEditorForm> guard(editor);
    editor->actSaveExecute();
    QApplication::processEvents();
    EXPECT_TRUE(dialogs.texts.isEmpty()) << dialogs.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(guard.isNull());  // a save closes the editor
    ASSERT_EQ(contactCount(), 1);

    TVelmDBQuery query(module_->Zentv.get());
    // No WHERE is needed, since the count above has just shown that the table holds a single row.
    query.GetSQL()->SetText("SELECT * FROM Contacts");
    query.Open();
    const int id = query.GetAsInteger("id");
    EXPECT_EQ(query.GetAsWideString("FullName"), QStringLiteral("Mr. John Smith"));
    EXPECT_EQ(query.GetAsWideString("FileAs"), QStringLiteral("Smith, John"));
    EXPECT_EQ(query.GetAsWideString("BusinessAddressStreet"), QStringLiteral("1 Main St\nSuite 5"));
    // A list is stored as text: label, tab, value, then CR LF, which closes the last row as well.
    // The street above keeps its bare line feed.
    EXPECT_EQ(query.GetAsWideString("EmailAddresses"), QStringLiteral("Mail 1\tjohn@acme.example\r\n"));
    EXPECT_EQ(query.GetAsWideString("PrimaryURL"), QStringLiteral("https://acme.example"));
    EXPECT_EQ(query.GetAsInteger("Folder"), folder_);
    EXPECT_EQ(query.GetAsDateTime("Birthday"), EncodeDate(1980, 1, 1));

    TContactEditorForm* again = openEditor(id);
    EXPECT_EQ(again->TeSEdit1->text(), QStringLiteral("John"));
    EXPECT_EQ(again->edtFullname->text(), QStringLiteral("Mr. John Smith"));
    EXPECT_EQ(again->FileAsText, QStringLiteral("Smith, John"));
    // Loading fills the name edits without running their change handlers, so the caption does not
    // take the name as it did while typing.
    EXPECT_EQ(again->windowTitle(), QStringLiteral("Add/Edit Contact"));
    EXPECT_EQ(again->ListModel(0)->rowCount(), 2);
    EXPECT_EQ(again->ListModel(2)->PrimaryRow(), 0);
    EXPECT_EQ(again->edtMail->text(), QStringLiteral("john@acme.example"));
    // Loading sets the controls under Loading and then leaves the mark cleared, so an untouched
    // contact can be closed without a question.
    EXPECT_FALSE(again->Modified());
    // isVisible is false for a label on a page that is not in front, so the label is required only
    // while the details tab (1) is shown.
    EXPECT_TRUE(again->BirthdayDaysDue->isVisible() || again->RecordTab() != 1);
    again->ListView(0)->setCurrentIndex(again->ListModel(0)->index(1, 2));
    again->ListMakePrimary(0);
    // Added after row 1 was made primary: the mark must stay on that row, and the tab caption must
    // count 2 loaded + 2 new = 4 rows.
    again->ListModel(0)->AppendRow(QStringLiteral("Private"), QStringLiteral("555 0111"));
    again->ListModel(0)->AppendRow(QStringLiteral("Business Mobile"), QStringLiteral("555 0123"));
    again->SelectRecordTab(2);
    QApplication::processEvents();
    EXPECT_EQ(again->RecordTabs->TabItems()->Items(2)->Caption(), QStringLiteral("&Telephone Numbers (4)"));
    EXPECT_EQ(again->ListModel(0)->PrimaryRow(), 1);
    EXPECT_EQ(again->edtPhone1->text(), QStringLiteral("555 0199"));
    ASSERT_TRUE(again->grab().toImage().save(shotPath("contact-editor-phones")));
    ClearTestClock();
}

TEST_F(ContactEditorWindow, NamesCaptionsAndTheNameCheck)
{
    DialogLog dialogs;
    TContactEditorForm* editor = newEditor();
    type(editor->TeSEdit1, QStringLiteral("x"));
    editor->TeSEdit1->clear();
    // A name typed and removed again does not bring back the caption of a fresh window; with no
    // name to show, the part before the dash goes too.
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Contact Details"));
    // The name check comes before any write. The refused save leaves the window open, and the same
    // editor is used for the second attempt below.
    editor->actSaveExecute();
    EXPECT_EQ(dialogs.texts, QStringList{QStringLiteral("Please enter a name for this contact.")});
    EXPECT_EQ(contactCount(), 0);
    // A company alone is a name: File As shows it and the save goes through.
    type(editor->edtCompany, QStringLiteral("Acme"));
    EXPECT_EQ(editor->FileAsText, QStringLiteral("Acme"));
    editor->actSaveExecute();
    EXPECT_EQ(contactCount(), 1);
}

TEST_F(ContactEditorWindow, ClosingAsksForCommentChangesToo)
{
    DialogLog dialogs(mrNoSlot);
    TContactEditorForm* editor = newEditor();
    // Marks the comments editor alone. Modified stays false because it covers the window's own
    // controls, so both saving and the question on closing have to go by SaveEnabled.
    editor->CommentsEditor->setIsModified(true);
    EXPECT_FALSE(editor->Modified());
    EXPECT_TRUE(editor->SaveEnabled());
    // close returns false when the close event is refused, here by the No that the log gives by
    // default.
    EXPECT_FALSE(editor->close());
    ASSERT_EQ(dialogs.texts.size(), 1);
    EXPECT_EQ(dialogs.texts[0],
              QStringLiteral("This contact hasn't been saved. Are you sure you want to cancel changes?"));
    EXPECT_TRUE(editor->isVisible());
}

TEST_F(ContactEditorWindow, ACancelledFolderChoiceKeepsTheWindowAsking)
{
    DialogLog dialogs(mrNoSlot);
    // Must be set before the editor is made, because a new contact takes its folder from here.
    // With 0 there is none, and the save has to ask for one.
    module_->DatabaseState.LastContactFolderId = 0;
    TContactEditorForm* editor = newEditor();
    type(editor->TeSEdit3, QStringLiteral("Smith"));
    chooserAnswer_ = -1;
    editor->actSaveExecute();
    EXPECT_EQ(contactCount(), 0);
    EXPECT_TRUE(editor->Modified());
    EXPECT_FALSE(editor->close());
    // The one text is the question asked by close; cancelling the folder choice brought no message
    // of its own.
    EXPECT_EQ(dialogs.texts.size(), 1);
}

TEST_F(ContactEditorWindow, ARowDeletedMeanwhileIsOfferedAsANewContact)
{
    TContactRecord record;
    record.Folder = folder_;
    record.LastName = QStringLiteral("Gone");
    record.FileAs = QStringLiteral("Gone");
    QString error;
    ASSERT_EQ(SaveContactRecord(*module_, record, {}, error), TContactSaveResult::Saved);
    TContactEditorForm* editor = openEditor(record.Id);
    type(editor->TeSEdit1, QStringLiteral("Ann"));
    // Removes the row behind the open editor, which still holds its id and the typed first name.
    ASSERT_TRUE(module_->Contacts->LocateAndDelete("id", TVariant::FromInteger(record.Id)));
    DialogLog dialogs;
    // Two dialogs follow: the message that the row is gone, then the one that decides. Yes to both
    // writes the contact as a new row; Yes and No, as further down, write nothing.
    dialogs.answers = {mrYesSlot, mrYesSlot};
    // Called directly and not through actSaveExecute, so the window stays open and its controls
    // and new ContactId can be checked.
    EXPECT_TRUE(editor->SaveContact());
    ASSERT_EQ(dialogs.texts.size(), 2);
    EXPECT_EQ(dialogs.texts[0], QStringLiteral("Unable to save this record because it no longer exists in the database."));
    EXPECT_EQ(contactCount(), 1);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->TeSEdit1->text(), QStringLiteral("Ann"));
    EXPECT_NE(editor->ContactId, record.Id);
    // Answered with Cancel, nothing is written and the input stays.
    ASSERT_TRUE(module_->Contacts->LocateAndDelete("id", TVariant::FromInteger(editor->ContactId)));
    type(editor->TeSEdit2, QStringLiteral("B"));
    dialogs.answers = {mrYesSlot, mrNoSlot};
    EXPECT_FALSE(editor->SaveContact());
    EXPECT_EQ(contactCount(), 0);
    EXPECT_TRUE(editor->Modified());
}

TEST_F(ContactEditorWindow, AFailingWriteKeepsTheWindowAndItsInput)
{
    DialogLog dialogs;
    TContactEditorForm* editor = newEditor();
    type(editor->TeSEdit3, QStringLiteral("Smith"));
    // Returning false makes an operation fail. Only the post to Contacts is hit; other writes go
    // through.
    module_->Zentv->WriteFailureHook = [](const std::string& Operation) { return Operation != "Post Contacts"; };
    editor->actSaveExecute();
    // Taken off before the ASSERT below, which would leave the test at once and keep the hook in
    // place.
    module_->Zentv->WriteFailureHook = nullptr;
    ASSERT_EQ(dialogs.texts.size(), 1);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->Modified());
    EXPECT_EQ(editor->TeSEdit3->text(), QStringLiteral("Smith"));
    EXPECT_EQ(contactCount(), 0);
    // The shared table object takes the next write.
    editor->actSaveExecute();
    EXPECT_EQ(contactCount(), 1);
}

TEST_F(ContactEditorWindow, AnImportedFileAsSurvivesUntilAFormatIsChosen)
{
    TContactRecord record;
    record.Folder = folder_;
    record.FirstName = QStringLiteral("John");
    record.LastName = QStringLiteral("Smith");
    // No format can build this text from John Smith: the first name is shortened and the record
    // has no company. That is what makes the editor keep it.
    record.FileAs = QStringLiteral("Smith, J. (Acme)");
    QString error;
    ASSERT_EQ(SaveContactRecord(*module_, record, {}, error), TContactSaveResult::Saved);
    TContactEditorForm* editor = openEditor(record.Id);
    EXPECT_EQ(editor->FileAsText, QStringLiteral("Smith, J. (Acme)"));
    editor->edtPhone1->setText(QStringLiteral("555 0100"));
    // A name change would normally rebuild the File As text; the stored one must outlast it.
    type(editor->TeSEdit2, QStringLiteral("Q"));
    EXPECT_EQ(editor->FileAsText, QStringLiteral("Smith, J. (Acme)"));
    editor->actSaveExecute();
    // Read back through the store, since the window is closed by the save and could show only its
    // own copy.
    TContactRecord loaded;
    ASSERT_TRUE(LoadContactRecord(*module_, record.Id, loaded));
    EXPECT_EQ(loaded.FileAs, QStringLiteral("Smith, J. (Acme)"));
    EXPECT_EQ(loaded.PrimaryTelephoneNumber, QStringLiteral("555 0100"));
    TContactEditorForm* chosen = openEditor(record.Id);
    // Choosing a format ends the special treatment: from here the text is built from the name
    // again.
    chosen->ChooseFileAs(chosen->FileAsFormats().indexOf(QStringLiteral("LastName")));
    EXPECT_EQ(chosen->FileAsText, QStringLiteral("Smith"));
}

TEST_F(ContactEditorWindow, TheListsRules)
{
    DialogLog dialogs(mrNoSlot);
    TContactEditorForm* editor = newEditor();
    editor->SelectRecordTab(3);
    editor->ListAdd(1);
    QApplication::processEvents();
    EXPECT_EQ(editor->ListModel(1)->Row(0).Label, QStringLiteral("Mail 1"));
    // Adding a row puts the cursor in its value column, ready for typing, since the label is
    // already filled in.
    EXPECT_EQ(editor->ListView(1)->currentIndex().column(), 3);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(editor->ValueEdit));
    // The first row's value is still empty and its cell is being edited. The second add must keep
    // that row and number the new one 2.
    editor->ListAdd(1);
    QApplication::processEvents();
    EXPECT_EQ(editor->ListModel(1)->Row(1).Label, QStringLiteral("Mail 2"));
    // Editing the primary URL row's value changes the primary edit.
    editor->SelectRecordTab(4);
    editor->ListModel(2)->AppendRow(QStringLiteral("Business"), QStringLiteral("a.example"));
    editor->ListView(2)->setCurrentIndex(editor->ListModel(2)->index(0, 3));
    editor->ListMakePrimary(2);
    // Goes through setData with EditRole, the path of a cell edit, so the window hears of the
    // change and carries it to the General page.
    editor->ListModel(2)->setData(editor->ListModel(2)->index(0, 3), QStringLiteral("b.example"), Qt::EditRole);
    EXPECT_EQ(editor->edtWebAddress->text(), QStringLiteral("b.example"));
    // Dropped text on the custom fields.
    EXPECT_TRUE(editor->DropText(editor->ListView(3),
                                 QStringLiteral("one\r\n") + QString(300, QLatin1Char('x')) + QStringLiteral("\ntwo")));
    EXPECT_EQ(editor->ListModel(3)->rowCount(), 2);
    EXPECT_EQ(editor->ListModel(3)->Row(1).Label, QStringLiteral("Item 2"));
    // Delete asks; No keeps the row.
    editor->SelectRecordTab(5);
    editor->ListView(3)->setCurrentIndex(editor->ListModel(3)->index(0, 2));
    editor->ListDelete(3);
    EXPECT_EQ(dialogs.texts.last(), QStringLiteral("Are you sure you want to delete the selected item?"));
    EXPECT_EQ(editor->ListModel(3)->rowCount(), 2);
    // Covers one dialog; after it the log falls back to No.
    dialogs.answers = {mrYesSlot};
    editor->ListDelete(3);
    EXPECT_EQ(editor->ListModel(3)->rowCount(), 1);
    // A new label is offered first next time, and reaches its file.
    editor->SelectRecordTab(2);
    editor->ListModel(0)->AppendRow(QStringLiteral("Telephone 1"), QStringLiteral("555"));
    editor->ListModel(0)->setData(editor->ListModel(0)->index(0, 2), QStringLiteral("Boat"), Qt::EditRole);
    EXPECT_EQ(editor->LabelChoices(0).first(), QStringLiteral("Boat"));
    // Adding to the history ignores case: boat finds Boat, so no second entry appears and the
    // first spelling stays, as the file check at the end shows.
    editor->ListModel(0)->setData(editor->ListModel(0)->index(0, 2), QStringLiteral("boat"), Qt::EditRole);
    EXPECT_EQ(editor->LabelChoices(0).filter(QStringLiteral("boat"), Qt::CaseInsensitive).size(), 1);
    // Remove Item From History matches case.
    editor->LabelCombo->clear();
    editor->LabelCombo->addItems(editor->LabelChoices(0));
    editor->LabelCombo->setEditText(QStringLiteral("BUSINESS"));
    dialogs.answers = {mrYesSlot};
    editor->RemoveLabelFromHistory();
    EXPECT_TRUE(editor->LabelChoices(0).contains(QStringLiteral("Business")));
    editor->LabelCombo->setEditText(QStringLiteral("Business"));
    // Assigned afresh, so there is exactly one Yes waiting whether or not the attempt with
    // BUSINESS asked anything.
    dialogs.answers = {mrYesSlot};
    editor->RemoveLabelFromHistory();
    EXPECT_FALSE(editor->LabelChoices(0).contains(QStringLiteral("Business")));
    // Without this, closing would ask, the default No would refuse it, and the window would stay
    // open.
    editor->SetModified(false);
    editor->close();
    QStringList stored;
    ASSERT_TRUE(ReadListFile(module_->DefaultsFolder() + QStringLiteral("/Contacts Telephone Labels.txt"), stored));
    EXPECT_TRUE(stored.contains(QStringLiteral("Boat")));
    EXPECT_FALSE(stored.contains(QStringLiteral("Business")));
}

TEST_F(ContactEditorWindow, TwoEditorsBothAddTheirTitles)
{
    TContactEditorForm* first = newEditor();
    // Both windows are open before either saves, so neither list holds the other's new title. The
    // second save must add to the file and not replace it with its own list.
    TContactEditorForm* second = newEditor();
    type(first->TeSEdit8, QStringLiteral("Capt."));
    type(first->TeSEdit3, QStringLiteral("Hook"));
    type(second->TeSEdit8, QStringLiteral("Rev."));
    type(second->TeSEdit3, QStringLiteral("Green"));
    first->actSaveExecute();
    second->actSaveExecute();
    EXPECT_EQ(contactCount(), 2);
    QProcess python;
    // A separate process reads the file as strict UTF-8. Bytes that do not decode end the script
    // without output, and the checks below then fail.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys\nprint('|'.join(open(sys.argv[1], encoding='utf-8').read().splitlines()))"),
                  module_->DefaultsFolder() + QStringLiteral("/Contacts Name Prefix List.txt")});
    ASSERT_TRUE(python.waitForFinished(30000));
    // trimmed removes the line end that print adds, which would otherwise stick to the last title.
    const QStringList titles = QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(QLatin1Char('|'));
    EXPECT_TRUE(titles.contains(QStringLiteral("Capt.")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Rev.")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Mr.")));
}

TEST_F(ContactEditorWindow, ChoiceMenusCountriesAndDates)
{
    TContactEditorForm* editor = newEditor();
    editor->TeSEdit8->setText(QStringLiteral("Mr."));
    editor->smiTitlePopup();
    const QList<QAction*> titles = editor->TitleMenu->actions();
    // 22 titles and two closing entries, the last of them Cancel.
    ASSERT_EQ(titles.size(), 22 + 2);
    EXPECT_EQ(titles.last()->text(), QStringLiteral("Cancel"));
    ASSERT_NE(editor->TitleMenu->defaultAction(), nullptr);
    EXPECT_EQ(editor->TitleMenu->defaultAction()->text(), QStringLiteral("Mr."));
    // Cleared so that the mark found after the loop can only come from the menu choice.
    editor->SetModified(false);
    for (QAction* action : titles)
        if (action->text() == QStringLiteral("Dr."))
            action->trigger();
    EXPECT_EQ(editor->TeSEdit8->text(), QStringLiteral("Dr."));
    EXPECT_EQ(editor->edtFullname->text(), QStringLiteral("Dr."));
    EXPECT_TRUE(editor->Modified());
    // Cursor Down opens the menu under the edit and is swallowed.
    editor->TeSEdit8->setFocus();
    QTest::keyClick(editor->TeSEdit8, Qt::Key_Down);
    EXPECT_TRUE(editor->TitleMenu->isVisible());
    editor->TitleMenu->hide();
    editor->smiSuffixPopup();
    EXPECT_EQ(editor->SuffixMenu->actions().size(), 8 + 2);

    // The File As menu of a last name alone.
    editor->TeSEdit8->clear();
    editor->TeSEdit3->setText(QStringLiteral("Smith"));
    editor->smFileAsPopup();
    QStringList items;
    for (QAction* action : editor->FileAsMenu->actions())
        if (!action->isSeparator())
            items << action->text();
    // Empty name parts leave a format's brackets, commas and inner blanks standing, while a blank
    // at the end is cut, as in the entry that ends with its comma. Two formats that give the same
    // text both keep their entry.
    EXPECT_EQ(items, (QStringList{QStringLiteral("( Smith)"), QStringLiteral("(Smith)"), QStringLiteral("Smith"),
                                  QStringLiteral("Smith ()"), QStringLiteral("Smith"), QStringLiteral("Smith,"),
                                  QStringLiteral("Cancel")}));

    // The countries drop down from the country edit.
    editor->SelectAddressTab(1);
    // Lets the newly selected page appear before its country edit is given the focus.
    QApplication::processEvents();
    QLineEdit* country = editor->Address[1].Country;
    country->setFocus();
    QTest::keyClick(country, Qt::Key_Down);
    ASSERT_TRUE(editor->CountryList->isVisible());
    EXPECT_EQ(editor->CountryList->count(), 243);
    EXPECT_EQ(editor->CountryList->currentRow(), 0);
    // value(0) gives null when nothing matches, which the next line catches.
    QListWidgetItem* norway = editor->CountryList->findItems(QStringLiteral("Norway"), Qt::MatchExactly).value(0);
    ASSERT_NE(norway, nullptr);
    // Emits the list's own signal in place of a mouse click, so no item position is needed.
    emit editor->CountryList->itemClicked(norway);
    EXPECT_EQ(country->text(), QStringLiteral("Norway"));
    EXPECT_FALSE(editor->CountryList->isVisible());
    // One filled field is enough for the home tab to get its image; the untouched third address
    // keeps -1, no image.
    EXPECT_EQ(editor->AddressTabs->TabItems()->Items(1)->ImageIndex(), 180);
    EXPECT_EQ(editor->AddressTabs->TabItems()->Items(2)->ImageIndex(), -1);

    // A birthday of day 0 or 1 is no date: both labels hidden, 0 stored.
    editor->SelectRecordTab(1);
    for (const TDateTime none : {0.0, 1.0}) {
        // A real date first in each round, so the labels are showing again; otherwise the second
        // round would pass on labels left hidden by the first.
        editor->SetDate(editor->edtBirthday, EncodeDate(1990, 5, 5));
        // isHidden tells whether the label itself was hidden, whatever page is in front.
        EXPECT_FALSE(editor->BirthdayAge->isHidden());
        editor->SetDate(editor->edtBirthday, none);
        EXPECT_TRUE(editor->BirthdayDaysDue->isHidden());
        EXPECT_TRUE(editor->BirthdayAge->isHidden());
        // Day 1 is turned into 0 as well, so a record built from the controls has a single value
        // for no date.
        EXPECT_EQ(editor->RecordFromControls().Birthday, 0);
    }
}

} // namespace
