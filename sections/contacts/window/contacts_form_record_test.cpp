// The contacts window's record pane over contacts made in the test: the
// details card as one table of template and contact cases (what the view's
// plain text holds, which links it has, the submenus), the picture and its
// placeholder, the missing template, the comments with their question and
// "Save", printing three contacts one per page (pdfinfo, pdftotext), and the
// screenshot of the card.
#include "sections/contacts/window/contacts_form_test_support.h"

#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "testing/support/python_reference.h"
#include "foundation/winutils/print_dialogs.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/document/picture.h"
#include "sections/contacts/window/contact_columns.h"
#include "sections/notes/editor/note_edit_form.h"
#include "app/printing/print_test_support.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPrinter>
#include <QTreeView>

#include <regex>

namespace {

// Every link target and every picture of a document, cells included.
void walk(const RichItems& Items, QStringList& Links, std::vector<const RichItem*>& Pictures)
{
    // Depth first and in document order, so the links come out in the order a reader meets them.
    // The table of cases compares them as an ordered list.
    for (const RichItem& item : Items.items()) {
        if (item.kind == ItemKind::Text && !item.tag.isEmpty())
            Links << item.tag;
        // The pointers lead into the document itself and hold only until it is changed.
        if (item.kind == ItemKind::Picture || item.kind == ItemKind::HotPicture)
            Pictures.push_back(&item);
        // Cells hold item lists of their own, which may contain further tables, so the walk calls
        // itself for each cell.
        if (item.table)
            for (int r = 0; r < item.table->rows(); ++r)
                for (int c = 0; c < item.table->cols(); ++c)
                    walk(item.table->cell(r, c).items, Links, Pictures);
    }
}

// Gives each test a fixed clock and a folder "Friends" to put contacts in, with helpers that show
// a card, read it back and select contacts. The window is not opened here: a test calls open()
// itself, before or after making its contacts.
class ContactsRecordPane : public ContactsWindowTest {
protected:
    void SetUp() override
    {
        ContactsWindowTest::SetUp();
        // Noon on 14 March 2026, the 0.5 being half a day. The texts that count days depend on it.
        SetTestClock(EncodeDate(2026, 3, 14) + 0.5);
        top_ = topFolder();
        friends_ = folder(top_, "Friends", 1);
    }
    // A template of Lines in the private folder.
    QString writeTemplate(const QString& Lines)
    {
        // The counter gives each template its own file, card1.html, card2.html and so on, so no
        // case sees the file of an earlier one.
        const QString path = dir_.path() + QStringLiteral("/card%1.html").arg(++templates_);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(Lines.toUtf8());
        return path;
    }
    // The window shows contact Id's card made from TemplatePath.
    void showCard(const QString& TemplatePath, int Id)
    {
        // The path is set before anything is shown, so cards made along the way use it too. The
        // folder has to be shown before the contact can be located in its list.
        window_->SetPreviewTemplatePath(TemplatePath);
        show(friends_);
        module_->LocateContactNode(window_->vstContactsList, Id);
        QApplication::processEvents();
        // The direct call makes the card without relying on the selection to have done so, for
        // instance when the contact was already the current one.
        window_->ShowContactPreview(Id);
    }
    QString cardText() { return plainText(window_->rveContact->document()); }
    QStringList cardLinks()
    {
        QStringList links;
        std::vector<const RichItem*> pictures;
        walk(window_->rveContact->document().items, links, pictures);
        return links;
    }
    // The pointers refer to the view's document, which the next card replaces, so this is called
    // again after every showCard.
    std::vector<const RichItem*> cardPictures()
    {
        QStringList links;
        std::vector<const RichItem*> pictures;
        walk(window_->rveContact->document().items, links, pictures);
        return pictures;
    }
    // Joins caption and tool tip, so that "Mobile=5" checks the label and the full number of an
    // entry at once.
    static QStringList captions(QMenu* Menu)
    {
        QStringList texts;
        for (QAction* action : Menu->actions())
            texts << action->text() + QLatin1Char('=') + action->toolTip();
        return texts;
    }
    // Ids must not be empty, and its contacts must be in the list now shown, since their rows are
    // looked up in the model.
    void selectIds(const std::vector<int>& Ids)
    {
        QItemSelection selection;
        for (int id : Ids) {
            const int row = model().RowOfId(id);
            // Each range spans every column, so whole rows are selected.
            selection.select(model().index(row, 0), model().index(row, kContactColumnCount - 1));
        }
        QItemSelectionModel* list = window_->vstContactsList->selectionModel();
        // The current row is set without touching the selection. The whole set is then selected in
        // one step, so the window is told of all the contacts together and not one after another.
        list->setCurrentIndex(model().index(model().RowOfId(Ids.front()), 0), QItemSelectionModel::NoUpdate);
        list->select(selection, QItemSelectionModel::ClearAndSelect);
        // Lets work that the selection has queued run before the test looks at the window.
        QApplication::processEvents();
    }

    int top_ = 0, friends_ = 0, templates_ = 0;
};

// Each case makes a contact called "Card", shows it through its own template, compares the text,
// the links and the three submenus, and deletes the contact again.
TEST_F(ContactsRecordPane, TheCardAsOneTableOfCases)
{
    open();
    // Row may be left empty when the contact needs no more than its name. Shows lists texts that
    // must occur somewhere in the card, while the links and the submenu entries must match
    // completely and in order.
    struct TCase {
        const char* Name;
        const char* Template;
        std::function<void(TVelmDBTable&)> Row;
        QStringList Shows;
        QStringList Links;  // exactly the card's links
        QStringList Dial, Mail, URL;
    };
    // Among the less obvious cases, an unclosed placeholder stays as it was written, and a value
    // that itself looks like a placeholder is shown as it is: filled-in text is not searched
    // again.
    const std::vector<TCase> cases = {
        {"two placeholders in a line", "<p>|~Field=FileAs~| works at |~Field=CompanyName~|</p>",
         [](TVelmDBTable& Row) { Row.SetAsWideString("CompanyName", QStringLiteral("Velm Works")); },
         {QStringLiteral("Card works at Velm Works")}, {}, {}, {}, {}},
        {"the same placeholder twice", "<p>|~Field=CompanyName~| and |~Field=CompanyName~|</p>",
         [](TVelmDBTable& Row) { Row.SetAsWideString("CompanyName", QStringLiteral("Acme")); },
         {QStringLiteral("Acme and Acme")}, {}, {}, {}, {}},
        {"an unknown name", "<p>|~Field=Shoesize~|</p>", {}, {QStringLiteral("Unknown Field:Shoesize")}, {}, {}, {}, {}},
        {"no closing bar", "<p>Name |~Field=FileAs~ rest</p>", {}, {QStringLiteral("Name |~Field=FileAs~ rest")}, {},
         {}, {}, {}},
        {"an ampersand and a line break", "<p>|~Field=CompanyName~|</p><p>|~Field=BusinessAddressStreet~|</p>",
         [](TVelmDBTable& Row) {
             // The value passes through HTML on its way to the view, so the ampersand has to be
             // escaped and must come back as a single plain one.
             Row.SetAsWideString("CompanyName", QStringLiteral("Smith & Sons"));
             // HTML treats a raw line break as a space, so this one must be turned into markup to
             // arrive as a break in the card's text.
             Row.SetAsWideString("BusinessAddressStreet", QStringLiteral("1 Road\r\nFlat 2"));
         },
         {QStringLiteral("Smith & Sons"), QStringLiteral("1 Road\r\nFlat 2")}, {}, {}, {}, {}},
        {"a File As holding a placeholder", "<p>|~Field=CompanyName~|</p>",
         [](TVelmDBTable& Row) { Row.SetAsWideString("CompanyName", QStringLiteral("|~Field=FileAs~|")); },
         {QStringLiteral("|~Field=FileAs~|")}, {}, {}, {}, {}},
        {"markup and a script address stay text",
         "<p>|~Field=Department~|</p><table>|~Field=URLs~|</table><table>|~Field=TelephoneNumbers~|</table>"
         "<table>|~Field=EmailAddresses~|</table>",
         [](TVelmDBTable& Row) {
             Row.SetAsWideString("Department", QStringLiteral("<a href=\"ztsys://x\">x</a>"));
             // The script address is shown as plain text while the https one becomes a link in the
             // card. The URL submenu lists both.
             Row.SetWideMemo("URLs", QStringLiteral("Home\tjavascript:alert(1)\r\nWork\thttps://example.org/a"));
             // A single digit is long enough for the Dial submenu. The link keeps the number as
             // entered, with the space in "555 0101".
             Row.SetWideMemo("TelephoneNumbers", QStringLiteral("Mobile\t5\r\nWork\t555 0101"));
             // "b" gets a mailto link in the card but no entry in the Mail submenu, where its line
             // is too short.
             Row.SetWideMemo("EmailAddresses", QStringLiteral("a\tb\r\nHome\tann@example.org"));
         },
         {QStringLiteral("<a href=\"ztsys://x\">x</a>"), QStringLiteral("javascript:alert(1)")},
         {QStringLiteral("https://example.org/a"), QStringLiteral("dialer://5"), QStringLiteral("dialer://555 0101"),
          QStringLiteral("mailto:b"), QStringLiteral("mailto:ann@example.org")},
         {QStringLiteral("Mobile=5"), QStringLiteral("Work=555 0101")},
         {QStringLiteral("Home=ann@example.org")},
         {QStringLiteral("Home=javascript:alert(1)"), QStringLiteral("Work=https://example.org/a")}},
        {"short lines give no items", "<p>|~Field=FileAs~|</p>",
         [](TVelmDBTable& Row) {
             // Three characters with the tab, under the minimum for mail. The template names
             // neither this column nor the next: the submenus are filled from the row, whatever
             // the card shows.
             Row.SetWideMemo("EmailAddresses", QStringLiteral("a\tb"));
             // Four characters with the tab, still under the minimum for URLs.
             Row.SetWideMemo("URLs", QStringLiteral("a\tbc"));
         },
         {QStringLiteral("Card")}, {}, {}, {}, {}},
        {"extra fields without a line", "<table border=1>|~Field=ExtraFields~|</table><p>end</p>",
         [](TVelmDBTable& Row) { Row.SetWideMemo("ExtraFields", QStringLiteral("no tab here")); }, {QStringLiteral("end")},
         {}, {}, {}, {}},
    };
    for (const TCase& each : cases) {
        // The cases share the same checks below, so the name in the trace tells which one failed.
        SCOPED_TRACE(each.Name);
        const int id = contact(friends_, QStringLiteral("Card"), each.Row);
        showCard(writeTemplate(QString::fromLatin1(each.Template)), id);
        const QString text = cardText();
        for (const QString& shown : each.Shows)
            EXPECT_TRUE(text.contains(shown)) << text.toStdString() << " lacks " << shown.toStdString();
        // Compares the whole list, so an unexpected link fails the case just as a missing one
        // does.
        EXPECT_EQ(cardLinks(), each.Links);
        EXPECT_EQ(captions(window_->TBXSubmenuItem8), each.Dial);
        EXPECT_EQ(captions(window_->TBXSubmenuItem9), each.Mail);
        EXPECT_EQ(captions(window_->TBXSubmenuItem11), each.URL);
        // Each case starts without the contact of the one before.
        module_->Contacts->LocateAndDelete("id", TVariant::FromInteger(id));
    }
}

// A text without a tab has no name and value to split. The table then keeps one row of two cells,
// and the text itself does not appear in them.
TEST_F(ContactsRecordPane, ExtraFieldsWithoutALineGiveOneRowOfBlankCells)
{
    open();
    const int id = contact(friends_, QStringLiteral("Blank"),
                           [](TVelmDBTable& Row) { Row.SetWideMemo("ExtraFields", QStringLiteral("nothing")); });
    showCard(writeTemplate(QStringLiteral("<table>|~Field=ExtraFields~|</table>")), id);
    const RichTable* table = nullptr;
    for (const RichItem& item : window_->rveContact->document().items.items())
        if (item.table)
            table = item.table.get();
    // Stops the test here, since the checks below would follow a null pointer if the card had no
    // table.
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows(), 1);
    EXPECT_EQ(table->cols(), 2);
    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE(plainText(table->cell(0, c).items).trimmed().isEmpty());
}

// The page for a missing template names the path that was looked for, so a user can see which file
// to restore.
TEST_F(ContactsRecordPane, TheMissingTemplateGivesThePageWithItsPath)
{
    open();
    const int id = contact(friends_, QStringLiteral("Nowhere"));
    const QString path = dir_.path() + QStringLiteral("/no/such/Details.html");
    showCard(path, id);
    const QString text = cardText();
    EXPECT_TRUE(text.contains(QStringLiteral("Preview Card file"))) << text.toStdString();
    EXPECT_TRUE(text.contains(path));
    EXPECT_TRUE(text.contains(QStringLiteral("cannot be found.")));
    // An id of 0 empties the view.
    window_->ShowContactPreview(0);
    // The view held the missing-file page just before, so blank text here shows that it was
    // cleared and not left alone.
    EXPECT_TRUE(cardText().trimmed().isEmpty());
}

TEST_F(ContactsRecordPane, ThePictureOrItsWhitePlaceholder)
{
    open();
    const QString card = writeTemplate(QStringLiteral("<p>|~Field=FileAs~|</p><p><img src=\"|~img=ContactImage~|\" "
                                                      "width=40 height=30></p>"));
    const int pictured = contact(friends_, QStringLiteral("Pictured"), [](TVelmDBTable& Row) {
        // The picture is stored as a BMP of 24 by 24, unlike the 40 by 30 in the template, so the
        // size found in the card tells the contact's picture from the placeholder.
        writeBlob(Row, "ContactImage", pictureFile(qRgb(200, 30, 30), QString(), 24, "BMP"));
    });
    // The blob begins like a BMP but cannot be decoded. As it is not empty, it gets past the first
    // test in rvhiContactImageRequired2 and fails at the decoding.
    const int damaged = contact(friends_, QStringLiteral("Damaged"),
                                [](TVelmDBTable& Row) { writeBlob(Row, "ContactImage", QByteArray("BMnot a picture")); });
    showCard(card, pictured);
    std::vector<const RichItem*> pictures = cardPictures();
    ASSERT_EQ(pictures.size(), 1u);
    QImage shown = decodePicture(pictures[0]->picture);
    ASSERT_FALSE(shown.isNull());
    // The contact's picture goes in unscaled, so its own 24 by 24 is found and not the template's
    // size.
    EXPECT_EQ(shown.size(), QSize(24, 24));
    // The mask drops the alpha byte, so only the colour is compared.
    EXPECT_EQ(shown.pixelColor(12, 12).rgb() & 0xFFFFFF, qRgb(200, 30, 30) & 0xFFFFFF);

    showCard(card, damaged);
    pictures = cardPictures();
    ASSERT_EQ(pictures.size(), 1u);
    shown = decodePicture(pictures[0]->picture);
    ASSERT_FALSE(shown.isNull());
    // The placeholder takes the size from the template, and the next check finds its middle white.
    EXPECT_EQ(shown.size(), QSize(40, 30));
    EXPECT_EQ(shown.pixelColor(20, 15).rgb() & 0xFFFFFF, 0xFFFFFFu);
    // The dotted frame along the edge.
    int dark = 0;
    // Counts the dark pixels of the top row. At least 10 of the 40 show that there is a frame, and
    // fewer than 40 that it is dotted and not a solid line.
    for (int x = 0; x < 40; ++x)
        dark += qGray(shown.pixel(x, 0)) < 128;
    EXPECT_GE(dark, 10);
    EXPECT_LT(dark, 40);
}

TEST_F(ContactsRecordPane, CommentsLoadAskBeforeTheyAreLeftAndSave)
{
    // The comments are stored as plain text, not XML, so loading them takes the plain-text path of
    // loadComments.
    const int first = contact(friends_, QStringLiteral("First"),
                              [](TVelmDBTable& Row) { Row.SetWideMemo("Body", QStringLiteral("Comments of First")); });
    const int second = contact(friends_, QStringLiteral("Second"),
                               [](TVelmDBTable& Row) { Row.SetWideMemo("Body", QStringLiteral("Comments of Second")); });
    open();
    show(friends_);
    // The comments tab is opened before a contact is selected, so that the selection loads
    // comments and not the card.
    window_->RecordTabs->SetTabIndex(1);
    selectIds({first});
    EXPECT_EQ(window_->CommentsContact(), first);
    TvelmRichViewEdit* editor = window_->GetCommentsEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(plainText(editor->document()).trimmed(), QStringLiteral("Comments of First"));
    EXPECT_FALSE(editor->isReadOnly());
    window_->UpdateContactActions();
    // Comments that were just loaded do not count as changed, so there is nothing to save yet.
    EXPECT_FALSE(window_->actSaveComments->isEnabled());

    // Typed comments, then another contact: the question, answered "&Save Comments".
    editor->selectAll();
    editor->insertText(QStringLiteral("Changed comments"));
    // The mark is set by hand, because the question and "Save" depend on it and the text was
    // inserted by code, not typed.
    window_->CommentsEditor->setIsModified(true);
    window_->UpdateContactActions();
    EXPECT_TRUE(window_->actSaveComments->isEnabled());
    std::vector<QString> asked;
    {
        // Answers the dialogs that appear within this block and notes their texts. The selection
        // has to happen inside it.
        TScopedDynaMessPresenter answer([&asked](TteDynaMess& Dialog) {
            asked.push_back(Dialog.MessageLabel->text());
            return int(mrYesSlot);
        });
        selectIds({second});
    }
    // Exactly one question: SaveComments clears the modified mark, so a further showing of the
    // second contact has nothing to ask about.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], QStringLiteral("Do you want to save changes to the Comments"));
    EXPECT_EQ(plainText(editor->document()).trimmed(), QStringLiteral("Comments of Second"));
    // The changed text must be in the first contact's row although the second is already selected.
    // This fails if CommentsContactId changes before the question is asked.
    ASSERT_TRUE(module_->Contacts->Locate("id", TVariant::FromInteger(first)));
    const QString stored = module_->Contacts->GetWideMemo("Body");
    // The comments began as plain text; saving stores them as the editor's XML.
    EXPECT_TRUE(stored.startsWith(QStringLiteral("<?xml"))) << stored.left(40).toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("Changed comments")));
    // Saving also sets LastIndexTime back to 0 and stamps LastModificationTime.
    EXPECT_EQ(module_->Contacts->GetAsDateTime("LastIndexTime"), 0.0);
    EXPECT_GT(module_->Contacts->GetAsDateTime("LastModificationTime"), 1.0);

    // "Save" itself, and a failing post keeps the editor modified.
    editor->insertText(QStringLiteral(" more"));
    window_->CommentsEditor->setIsModified(true);
    std::vector<QString> errors;
    {
        TScopedDynaMessPresenter answer([&errors](TteDynaMess& Dialog) {
            errors.push_back(Dialog.MessageLabel->text());
            return 1;
        });
        // The hook returns false for "Post Contacts" alone, so just that write fails.
        module_->Zentv->WriteFailureHook = [](const std::string& Operation) { return Operation != "Post Contacts"; };
        window_->SaveComments();
        // Removed before the second try below, which has to succeed.
        module_->Zentv->WriteFailureHook = nullptr;
    }
    EXPECT_EQ(errors.size(), 1u);
    // The failed save must leave the text marked as changed, or it could not be saved again.
    EXPECT_TRUE(window_->CommentsEditor->IsModified());
    // Brings the action up to date first, since triggering a disabled action does nothing.
    window_->UpdateContactActions();
    window_->actSaveComments->trigger();
    EXPECT_FALSE(window_->CommentsEditor->IsModified());
    // The save may have moved the table, so the row is located again before it is read.
    ASSERT_TRUE(module_->Contacts->Locate("id", TVariant::FromInteger(second)));
    EXPECT_TRUE(module_->Contacts->GetWideMemo("Body").contains(QStringLiteral("more")));
}

// Prints the details and then the comments of the same three contacts. Each page must hold its own
// contact and neither of the others.
TEST_F(ContactsRecordPane, ThreeSelectedContactsPrintOnePageEach)
{
    const char* names[] = {"Adams, Ann", "Brook, Ben", "Cole, Cleo"};
    std::vector<int> ids;
    for (const char* name : names)
        ids.push_back(contact(friends_, QString::fromLatin1(name), [name](TVelmDBTable& Row) {
            // The comments hold just the part before the comma, so "Adams, Ann" gets "Notes about
            // Adams" and each text points to one contact.
            Row.SetWideMemo("Body", QStringLiteral("Notes about %1").arg(QString::fromLatin1(name).section(',', 0, 0)));
        }));
    open();
    // With PDF as the format the test needs no real printer.
    module_->Printer().setOutputFormat(QPrinter::PdfFormat);
    window_->SetPreviewTemplatePath(QStringLiteral(ZT_BINARY_DIR "/bin/System/PreviewCards/Contact/Details.html"));
    show(friends_);
    selectIds(ids);
    QString pdf;
    int offered = 0;
    // Stands in for the print dialog: notes how many pages it offers, sends the output to a file
    // and accepts. pdf is captured by reference, so the name must be set before each command is
    // triggered.
    TScopedPrintPresenters printing([&](TPrintDialog& Dialog, QPrinter& Printer) {
        offered = Dialog.MaxPage;
        Printer.setOutputFormat(QPrinter::PdfFormat);
        Printer.setOutputFileName(pdf);
        return true;
    });
    pdf = dir_.path() + QStringLiteral("/details.pdf");
    window_->actPrintContactDetails->trigger();
    // One page is offered for each selected contact.
    EXPECT_EQ(offered, 3);
    // The loop below reads pages 1 to 3, so the test stops here if the count differs.
    ASSERT_EQ(PdfPageCount(pdf.toStdString()), 3);
    for (int page = 1; page <= 3; ++page) {
        const std::string text = PdfPageText(pdf.toStdString(), page);
        // Compares two yes-or-no answers: page 2 must contain "Brook, Ben" and must not contain
        // the other two names.
        for (int other = 0; other < 3; ++other)
            EXPECT_EQ(text.find(names[other]) != std::string::npos, other == page - 1) << page << ": " << text;
    }
    // The pane shows the last one afterwards.
    EXPECT_TRUE(cardText().contains(QString::fromLatin1(names[2])));
    // Printing directly must not have opened the preview.
    EXPECT_FALSE(module_->PrintPreviewOpen);

    pdf = dir_.path() + QStringLiteral("/comments.pdf");
    window_->actPrintContactComments->trigger();
    // The details were printed from the first tab, so the command itself must have switched to the
    // comments.
    EXPECT_EQ(window_->RecordTabs->TabIndex(), 1);
    ASSERT_EQ(PdfPageCount(pdf.toStdString()), 3);
    const char* notes[] = {"Notes about Adams", "Notes about Brook", "Notes about Cole"};
    for (int page = 1; page <= 3; ++page) {
        const std::string text = PdfPageText(pdf.toStdString(), page);
        // The same check as for the details, now on the comments: page 3 holds "Notes about Cole"
        // and no other note.
        for (int other = 0; other < 3; ++other)
            EXPECT_EQ(text.find(notes[other]) != std::string::npos, other == page - 1) << page << ": " << text;
    }
}

TEST_F(ContactsRecordPane, ScreenshotOfTheRecordPane)
{
    const int id = contact(friends_, QStringLiteral("Okafor, Cleo"), [](TVelmDBTable& Row) {
        Row.SetAsWideString("FullName", QStringLiteral("Cleo Okafor"));
        Row.SetAsWideString("JobTitle", QStringLiteral("Harbour Engineer"));
        Row.SetAsWideString("CompanyName", QStringLiteral("Velm Works"));
        Row.SetAsWideString("BusinessAddressStreet", QStringLiteral("12 Harbour Road"));
        Row.SetAsWideString("BusinessAddressCity", QStringLiteral("Port Velm"));
        Row.SetWideMemo("TelephoneNumbers",
                        QStringLiteral("Business\t555 0101\r\nMobile\t555 0199\r\nHome\t555 0142"));
        Row.SetWideMemo("EmailAddresses", QStringLiteral("Work\tcleo@velm.example\r\nHome\tcleo.o@example.org"));
        // With the clock at 14 March 2026 the next birthday is six days away, whatever the year of
        // birth, which gives the "Due in 6 days." expected below.
        Row.SetAsDateTime("Birthday", EncodeDate(1984, 3, 20));
        writeBlob(Row, "ContactImage", pictureFile(qRgb(60, 110, 170), QStringLiteral("CO"), 96, "PNG"));
    });
    {
        // A taller record pane, as a user drags it.
        TvelmRegistry registry(MainSettingsFile());
        registry.OpenKey(QStringLiteral("Contacts"), true);
        // Stored before the window is opened, so that the height is there when the window is
        // built.
        registry.WriteInteger(QStringLiteral("PanelContactsDet.height"), 560);
        registry.UpdateFile();
    }
    TContactsForm* window = open();
    window->resize(1200, 900);
    window->ShowCardView(false);
    window->SetPreviewTemplatePath(QStringLiteral(ZT_BINARY_DIR "/bin/System/PreviewCards/Contact/Details.html"));
    show(friends_);
    selectIds({id});
    QApplication::processEvents();
    const QString text = cardText();
    // Each text must come through the program's own template, the birthday line being worked out
    // and not stored.
    for (const char* shown : {"Okafor, Cleo", "Harbour Engineer", "555 0101", "555 0199", "555 0142",
                              "cleo@velm.example", "cleo.o@example.org", "Due in 6 days."})
        EXPECT_TRUE(text.contains(QString::fromLatin1(shown))) << shown << "\n" << text.toStdString();
    // The template shows the contact's picture once.
    EXPECT_EQ(cardPictures().size(), 1u);
    // Three telephone lines give three Dial entries, and the two mail lines give two Mail entries.
    EXPECT_EQ(captions(window->TBXSubmenuItem8).size(), 3);
    EXPECT_EQ(captions(window->TBXSubmenuItem9).size(), 2);
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    // Saving does not create folders, so this one has to exist first.
    QDir().mkpath(folder);
    // The test fails if the picture cannot be written. What it looks like is left to whoever opens
    // it.
    ASSERT_TRUE(window->grab().save(folder + "/contacts-record-pane.png"));
}

}  // namespace
