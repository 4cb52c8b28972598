// HTML in an editor window: a paste of HTML arrives as formatted text,
// "Paste As..." offers "HTML Text" and previews it in Verdana 10, and a
// picture the HTML names is left out without being read.
#include "sections/notes/editor/editor_html_import.h"

#include "engine/base/test_support.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/richtext/actions/rich_actions.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/view/rich_view.h"
#include "sections/notes/editor/note_edit_form.h"
#include "testing/support/modal_answer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Puts one HTML fragment on the clipboard and checks what a note editor makes of it by two routes,
// a direct paste and the Paste As dialog. The fixture prepares the home folder, the embedded
// editor and the clipboard before each test. Both tests then reduce a document to its plain text
// and the styles of its text runs, which tells the editor's import apart from the preview's by
// font size.
class EditorHtml : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The home folder has to exist and be named in the environment before the editor is
        // created, so that settings looked up during creation resolve to the scratch folder.
        QDir().mkpath(QString::fromStdString(folder_.File("home")));
        qputenv("ZENTAVO_HOME", QByteArray::fromStdString(folder_.File("home")));
        host_.resize(600, 300);
        editor_ = EmbedNoteEditor(&host_, QStringLiteral("NotesForm"));
        auto* data = new QMimeData;
        data->setHtml(QStringLiteral("<p>plain <b>bold</b> <a href=\"http://example.org/\">link</a>"
                                     "<img src=\"file:///etc/hostname\"></p>"));
        data->setText(QStringLiteral("plain bold link"));
        // The clipboard takes ownership of the data, so the fixture does not delete it.
        QApplication::clipboard()->setMimeData(data);
    }
    // The text styles of the editor's text items, in order.
    std::vector<TextStyle> runStyles(const RichDocument& document) const
    {
        std::vector<TextStyle> out;
        for (const RichItem& item : document.items.items())
            if (item.kind == ItemKind::Text && !item.text.isEmpty())
                out.push_back(document.style.textStyle(item.styleNo));
        return out;
    }
    // Members are destroyed in reverse order, so the host widget goes before the scratch folder
    // does.
    ruv::testsupport::ScratchFolder folder_;
    QWidget host_;
    TNoteEditForm* editor_ = nullptr;
};

TEST_F(EditorHtml, HtmlOnTheClipboardPastesAsFormattedText)
{
    editor_->rve->paste();
    const RichDocument& document = editor_->rve->document();
    EXPECT_EQ(plainText(document), QStringLiteral("plain bold link"));
    const std::vector<TextStyle> runs = runStyles(document);
    // The four runs are "plain ", "bold", the single space and "link". This is why the hyperlink
    // is looked for at index 3.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_FALSE(runs[0].bold);
    EXPECT_TRUE(runs[1].bold);
    EXPECT_EQ(runs[1].fontName, QStringLiteral("Verdana"));
    EXPECT_EQ(runs[1].size, 8);
    EXPECT_TRUE(runs[3].hyperlink);
    for (const RichItem& item : document.items.items())
        EXPECT_NE(item.kind, ItemKind::Picture);
}

TEST_F(EditorHtml, PasteAsListsHtmlTextAndPreviewsIt)
{
    bool driven = false;
    // The answer is set up before the action is triggered, because the trigger does not return
    // until the modal dialog closes.
    const ModalAnswer answer = AnswerModal<QDialog>([&](QDialog* dialog) {
        // Set on entry: a failed ASSERT in this lambda leaves only the lambda, so the flag tells
        // the test that the dialog appeared, not that it was completed.
        driven = true;
        auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("kinds"));
        ASSERT_NE(list, nullptr);
        QStringList titles;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            titles << list->topLevelItem(i)->text(0);
        EXPECT_EQ(titles, QStringList({"HTML Text", "Plain Text", "Unicode Text"}));
        list->setCurrentItem(list->topLevelItem(0));
        auto* preview = dialog->findChild<RichView*>(QStringLiteral("preview"));
        ASSERT_NE(preview, nullptr);
        // Visibility is asked relative to the dialog, so it does not depend on the dialog itself
        // being on screen.
        EXPECT_TRUE(preview->isVisibleTo(dialog));
        EXPECT_EQ(plainText(preview->document()), QStringLiteral("plain bold link"));
        const std::vector<TextStyle> runs = runStyles(preview->document());
        ASSERT_FALSE(runs.empty());
        for (const TextStyle& run : runs) {
            EXPECT_EQ(run.fontName, QStringLiteral("Verdana"));
            EXPECT_EQ(run.size, 10);
        }
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttons"));
        ASSERT_NE(buttons, nullptr);
        buttons->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(editor_->RichEditActionList->trigger(QStringLiteral("PasteSpecial")), RichEditActions::Result::Done);
    ASSERT_TRUE(driven);
    const RichDocument& document = editor_->rve->document();
    EXPECT_EQ(plainText(document), QStringLiteral("plain bold link"));
    const std::vector<TextStyle> runs = runStyles(document);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_TRUE(runs[1].bold);
    // Size 8 after a preview in size 10 shows that the accepted paste ran the editor's own import
    // and did not reuse the preview's document.
    EXPECT_EQ(runs[1].size, 8);
}

}  // namespace
