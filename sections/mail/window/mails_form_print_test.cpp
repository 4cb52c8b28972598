// The mail window's senders as contacts, printing and exporting without a
// screen: the list's printed texts as a table, the list handed to printing
// and exporting with those texts and the save dialog's separator, "Add
// Sender To Contacts..." answered "&Cancel" at a duplicate (the contact
// made before stays, no summary) and with the chooser cancelled, and the
// ".eml" export of the selected messages through the save dialog.
#include "sections/mail/window/mail_window_test_support.h"

#include "app/navigator/choose_item_folder_form.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/winutils/desktop_checks.h"
#include "foundation/winutils/print_dialogs.h"
#include "sections/mail/engine/mail_sender_contacts.h"
#include "sections/mail/window/mail_list_model.h"

#include <QAction>
#include <QTreeWidget>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTreeView>

using namespace mailtest;

namespace {

// Runs one row through the combinations that matter. The attachments text depends on printing
// alone, while the star before the sender needs printing, the marking option and a known contact
// together.
TEST(MailPrintedTexts, AttachmentsAndKnownContactsReadShorterOnPaper)
{
    mail::TMailNodeData row;
    row.SentFrom = QStringLiteral("Ann Example <ann@example.org>");
    row.RawFrom = QStringLiteral("ann@example.org");
    row.HasAttachments = true;
    struct Case {
        bool Printing, Mark, Known;
        const char* Attachments;
        const char* From;
    };
    // The second case has marking and a known contact but no printing, and so no star; the third
    // and fourth each lack one of the other two conditions.
    const Case cases[] = {
        {false, false, true, "Contains Attachments", "Ann Example"},
        {false, true, true, "Contains Attachments", "Ann Example"},
        {true, false, true, "Att.", "Ann Example"},
        {true, true, false, "Att.", "Ann Example"},
        {true, true, true, "Att.", "* Ann Example"},
    };
    for (const Case& c : cases) {
        mail::TMailTextContext context;
        context.Printing = c.Printing;
        context.MarkKnownContacts = c.Mark;
        row.IsKnownContact = c.Known;
        // Trimmed, so spaces around a column's text don't count in the comparison.
        EXPECT_EQ(mail::MailColumnText(row, mail::mcAttachments, context).trimmed(), c.Attachments);
        EXPECT_EQ(mail::MailColumnText(row, mail::mcFrom, context).trimmed(), c.From);
    }
}

// The tests store their messages first, then open the window and show the inbox. Select and
// ColumnTexts work on the open window and can't be used before that.
class MailPrintWindowTest : public MailWindowTest {
protected:
    // Builds a small message, stores it in the inbox and returns its list id. The counter becomes
    // the hour after a fixed 0, so the first message is dated 01:00 and the second 02:00. That
    // gives valid times for up to nine messages in a test.
    int Store(const QByteArray& From, const QByteArray& Subject, bool Attachment = false)
    {
        const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
        // Dated in the order stored, so the list (by date sent) keeps it.
        QByteArray bytes = "From: " + From + "\r\nTo: me@example.org\r\nSubject: " + Subject +
                           "\r\nDate: Tue, 01 Dec 2026 0" + QByteArray::number(++stored_) + ":00:00 +0000\r\n";
        // With an attachment the message has two parts, a text and a file named a.txt; otherwise
        // it is a single plain body that repeats the subject.
        if (Attachment)
            bytes += "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n"
                     "text\r\n--b\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; filename=a.txt\r\n"
                     "\r\nfile\r\n--b--\r\n";
        else
            bytes += "\r\nbody of " + Subject + "\r\n";
        mail::TStored stored;
        EXPECT_TRUE(mail::StoreReceivedMessage(*module_, stored, inbox, -1, false, 0,
                                               MimeMessage::parse(bytes, MimeMode::Raw), 0, {}));
        return stored.ListId;
    }
    // Selects whole rows as a user would, the first id replacing the old selection and the others
    // joining it. The current row moves along, so the last id given ends up focused.
    void Select(const std::vector<int>& Ids)
    {
        QItemSelectionModel* selection = window_->vstMailsList->selectionModel();
        bool first = true;
        for (int id : Ids) {
            const QModelIndex index = window_->ListModel()->index(window_->ListModel()->RowOfId(id), mail::mcSubject);
            selection->setCurrentIndex(index, (first ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
                                                  QItemSelectionModel::Rows);
            first = false;
        }
        // The actions are brought up to date at once, because triggering a disabled action does
        // nothing.
        window_->UpdateMailActions();
    }
    // Number of messages stored so far in this test, used for their dates.
    int stored_ = 0;
    // The texts of column Column of every row as the list's model gives them.
    QStringList ColumnTexts(int Column)
    {
        QStringList texts;
        TMailListModel* model = window_->ListModel();
        // Reads through the model's display role, so the result follows the printing state at the
        // moment of the call.
        for (int row = 0; row < model->Count(); ++row)
            texts << model->index(row, Column).data().toString().trimmed();
        return texts;
    }
    // A contacts top folder and one user folder below it; the user folder's id.
    int ContactsFolder()
    {
        const int top = module_->AddFolder(0, 600, {}, 0, 0, 0, QStringLiteral("Contacts"));
        return module_->AddFolder(top, 601, {}, 1, 0, 0, QStringLiteral("People"));
    }
    // The folder chooser answered with Folder (-1: cancelled).
    void AnswerChooser(int Folder)
    {
        // Stands in for the modal dialog. It opens the real chooser, lets waiting events run,
        // selects the folder in its tree and clicks its own OK button, so the form itself decides
        // the result. Folder is captured by value and stays valid after this method returns.
        module_->RunChooseFolderDialog = [Folder](QDialog& Dialog) {
            if (Folder < 0)
                return int(QDialog::Rejected);
            auto& form = static_cast<TChooseItemFolderForm&>(Dialog);
            form.show();
            QApplication::processEvents();
            // Nodes are matched by folder id. When none fits, the answer is the same as a cancel,
            // and a test expecting new contacts fails on their absence.
            TNavNode* node =
                WalkNavigatorNodes(*form.vst, true, [Folder](TNavNode* Node) { return Node->Data()->Id == Folder; });
            if (!node)
                return int(QDialog::Rejected);
            form.vst->FocusAndSelect(node);
            form.btnOK->click();
            return form.result();
        };
    }
};

TEST_F(MailPrintWindowTest, TheListIsPrintedWithItsPrintedTextsAndExportedWithTheDialogsSeparator)
{
    slice().EnsureDefaultMailFolders();
    const int ann = Store("Ann <ann@example.org>", "Files", true);
    Store("Bob <bob@example.net>", "Plain");
    // Ann gets a contact and Bob none, so the printed senders show one name with a star and one
    // without.
    ASSERT_GT(mail::AddContactFromMail(*module_, 1, "ann@example.org", "Ann <ann@example.org>"), 0);
    open();
    show(mail::SpecialMailFolderId(*module_, mail::kMailInbox));
    Select({ann});
    // Turns the marks on for printing, whatever the state of the window's own display option.
    window_->SetMarkKnownContactsWhenPrinting(true);
    QStringList printedFrom, printedAttachments;
    int printMode = -1;
    bool printingFlag = false;
    // The texts and the flag are read inside the hook because the printed state ends when the
    // command returns. The start values, -1 and false, show whether the hook ran at all.
    module_->PrintTreeListHook = [&](QAbstractItemView* List, int Mode) {
        EXPECT_EQ(List, window_->vstMailsList);
        printMode = Mode;
        printingFlag = window_->Printing();
        printedFrom = ColumnTexts(mail::mcFrom);
        printedAttachments = ColumnTexts(mail::mcAttachments);
    };
    // Stops the test if the right or the focused row is missing; the trigger would then do
    // nothing.
    ASSERT_TRUE(window_->actPrint->isEnabled());
    window_->actPrint->trigger();
    EXPECT_EQ(printMode, 1);
    EXPECT_TRUE(printingFlag);
    const int annRow = window_->ListModel()->RowOfId(ann);
    EXPECT_EQ(printedFrom.value(annRow), "* Ann");
    // The list has two rows, so 1 minus Ann's row is Bob's: row 0 gives 1 and row 1 gives 0.
    EXPECT_EQ(printedFrom.value(1 - annRow), "Bob");
    EXPECT_EQ(printedAttachments.value(annRow), "Att.");
    // Afterwards the list reads as before.
    EXPECT_FALSE(window_->Printing());
    EXPECT_EQ(ColumnTexts(mail::mcFrom).value(annRow), "Ann");
    // Outside printing the column's cell has no text, and the words are found in its tooltip.
    EXPECT_EQ(ColumnTexts(mail::mcAttachments).value(annRow), "");
    EXPECT_EQ(window_->ListModel()->index(annRow, mail::mcAttachments).data(Qt::ToolTipRole).toString().trimmed(),
              "Contains Attachments");
    window_->actPrintPreview->trigger();
    EXPECT_EQ(printMode, 0);

    // The export takes the separator the shared save dialog's filter holds.
    std::vector<int> separators;
    module_->ExportTreeListToCSVHook = [&](QAbstractItemView* List, int Separator) {
        EXPECT_EQ(List, window_->vstMailsList);
        separators.push_back(Separator);
    };
    // The filter number has to arrive unchanged. The order 2, 1 also shows that it is read at each
    // export and not kept from the first.
    for (int index : {2, 1}) {
        module_->sd.FilterIndex = index;
        window_->actExportList->trigger();
    }
    EXPECT_EQ(separators, (std::vector<int>{2, 1}));
}

TEST_F(MailPrintWindowTest, CancelAtADuplicateKeepsWhatWasMadeAndSaysNoMore)
{
    slice().EnsureDefaultMailFolders();
    const int folder = ContactsFolder();
    const int ann = Store("Ann <ann@example.org>", "one");
    const int bob = Store("Bob <bob@example.net>", "two");
    const int carl = Store("carl@example.net", "three");
    // Bob's contact exists beforehand, which makes him the duplicate in the middle of the three
    // senders.
    ASSERT_GT(mail::AddContactFromMail(*module_, folder, "bob@example.net", "Bob <bob@example.net>"), 0);
    open();
    show(mail::SpecialMailFolderId(*module_, mail::kMailInbox));
    QStringList said;
    std::deque<int> answers;
    // Notes each question and takes the next prepared answer; once the queue is empty the answer
    // is yes. The presenter is in force until it goes out of scope at the end of the test.
    TScopedDynaMessPresenter presenter([&](TteDynaMess& Dialog) {
        said << Dialog.MessageLabel->text();
        const int answer = answers.empty() ? int(mrYesSlot) : answers.front();
        if (!answers.empty())
            answers.pop_front();
        return answer;
    });
    // The chooser cancelled: nothing is made and nothing more asked.
    AnswerChooser(-1);
    Select({ann, bob, carl});
    window_->actAddSenderToContacts->trigger();
    // Only the opening question was asked, and it was answered yes, so it was the cancelled
    // chooser that ended the command.
    EXPECT_EQ(said, QStringList{mail::AddSendersQuestion()});
    EXPECT_EQ(slice().FindContactIdByAddress("ann@example.org"), -1);
    // "&Cancel" at Bob: Ann's contact stays, Carl gets none, no summary.
    said.clear();
    AnswerChooser(folder);
    // The first answer accepts the opening question, the second cancels at Bob. No question comes
    // up for Ann, who had no contact yet.
    answers = {int(mrYesSlot), int(mrCancelSlot)};
    window_->actAddSenderToContacts->trigger();
    EXPECT_EQ(said, (QStringList{mail::AddSendersQuestion(), mail::DuplicateContactQuestion("bob@example.net")}));
    EXPECT_GT(slice().FindContactIdByAddress("ann@example.org"), 0);
    EXPECT_EQ(slice().FindContactIdByAddress("carl@example.net"), -1);
    TMailListModel* model = window_->ListModel();
    EXPECT_TRUE(model->RowAt(model->RowOfId(ann))->IsKnownContact);
    // Bob counts as known because his contact was found, although nothing was added for him. Carl
    // comes after the cancel and stays unmarked.
    EXPECT_TRUE(model->RowAt(model->RowOfId(bob))->IsKnownContact);
    EXPECT_FALSE(model->RowAt(model->RowOfId(carl))->IsKnownContact);
}

TEST_F(MailPrintWindowTest, SelectedMessagesGoIntoEmlFilesOfTheirOwn)
{
    slice().EnsureDefaultMailFolders();
    const int one = Store("Ann <ann@example.org>", "one");
    const int two = Store("Bob <bob@example.net>", "two");
    open();
    show(mail::SpecialMailFolderId(*module_, mail::kMailInbox));
    Select({one, two});
    const QString chosen = dir_.path() + "/mail.eml";
    QString title, filter;
    // Fills in what a user would choose and returns true for an accepted dialog. Filter 2 asks for
    // ".eml" files. The former presenter is returned and kept.
    TFileDialogPresenter before = SetFileDialogPresenter([&](TFileDialog& Dialog) {
        title = Dialog.Title;
        filter = Dialog.Filter;
        Dialog.FileName = chosen;
        Dialog.FilterIndex = 2;
        return true;
    });
    window_->actExportMessages->trigger();
    // Put back before the checks, because a failing ASSERT leaves the test at once and would skip
    // it.
    SetFileDialogPresenter(before);
    EXPECT_EQ(title, "Velm Zentavo  - Export Selected Mail Messages to a File");
    EXPECT_EQ(filter, "Plain text files (*.txt)|*.txt|EMail message files (*.eml)|*.eml");
    // The first message takes the chosen name; the second gets " (2)" before the extension, so
    // neither overwrites the other.
    for (const auto& [name, id] : {std::pair{QStringLiteral("/mail.eml"), one}, std::pair{QStringLiteral("/mail (2).eml"), two}}) {
        QFile file(dir_.path() + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        // Each file has to hold its message's stored bytes exactly, with nothing added or
        // converted.
        EXPECT_EQ(file.readAll(), mail::StoredMessageBytes(*module_, id));
    }
}

TEST_F(MailPrintWindowTest, MessagesLaidOutForPrintingLeaveTheReadMarkAndTheAttachmentsAlone)
{
    slice().EnsureDefaultMailFolders();
    const int plain = Store("Ann <ann@example.org>", "plain");
    const int files = Store("Bob <bob@example.net>", "files", true);
    open();
    show(mail::SpecialMailFolderId(*module_, mail::kMailInbox));
    // The last one selected is the focused one, shown in the preview.
    Select({files, plain});
    // The starting state has to be known: the read mark waits for the plain message, and its
    // attachments list is empty. The other message has an attachment, so laying it out would show
    // if the list were touched.
    ASSERT_EQ(window_->ReadPendingMailId(), plain);
    ASSERT_EQ(window_->vstAttachments->topLevelItemCount(), 0);
    // While the print dialog asks, both messages are laid out: the read mark
    // still waits for the focused one and its attachments list is unchanged.
    int asked = 0, pending = 0, attachments = -1;
    bool printing = false;
    {
        // Called when the print dialog would open, after both messages are laid out and while the
        // printing mark still holds. Returning false declines the dialog, so nothing is printed.
        TScopedPrintPresenters presenters([&](TPrintDialog&, QPrinter&) {
            ++asked;
            pending = window_->ReadPendingMailId();
            attachments = window_->vstAttachments->topLevelItemCount();
            printing = window_->Printing();
            return false;
        });
        window_->actPrintMessages->trigger();
    }
    // Two messages still bring up a single dialog, as they form one document.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(printing);
    EXPECT_EQ(pending, plain);
    EXPECT_EQ(attachments, 0);
    EXPECT_FALSE(window_->Printing());
    // The focused message is back in the preview after the printing.
    EXPECT_EQ(window_->Preview().HeaderLines.empty(), false);
    // Without anything to print with, only the message.
    SetPdfPrintingAvailable(false);
    QStringList said;
    {
        TScopedDynaMessPresenter presenter([&](TteDynaMess& Dialog) {
            said << Dialog.MessageLabel->text();
            return int(mrYesSlot);
        });
        window_->actPrintMessages->trigger();
    }
    // Switched back before the check, so later tests find PDF printing available again.
    SetPdfPrintingAvailable(true);
    // The text is expected only on a machine without a default printer; where there is one,
    // turning PDF printing off doesn't leave the program without a printer.
    if (!DefaultPrinterExists()) {
        EXPECT_EQ(said, QStringList{"A default printer must be defined first. Please consult the Windows help on "
                                    "setting up a default printer."});
    }
}

}  // namespace
