// The data module's note display: plain notes and stored documents shown in
// a read-only view (text that is no document falls back to plain text), and
// a stored document inserted at an editor's caret with the editor's styles.
#include "app/datamodule/dm.h"

#include "engine/components/session.h"
#include "testing/support/scoped_environment.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/edit/rich_edit.h"
#include "platform/richtext/view/rich_view.h"
#include "platform/richtext/xml/rich_xml.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The fixture gives each test a module built over a running engine, with its home in a temporary
// directory. It opens no database, since the display calls work only on the view or editor passed
// to them.
class TdmNoteDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
        ruv::StartDatabaseEngine();
        module_ = std::make_unique<Tdm>();
    }
    void TearDown() override
    {
        // The module goes before the engine it was built under is stopped.
        module_.reset();
        ruv::StopDatabaseEngine();
    }
    // Builds the stored XML from plain text with the library's own writer, so the tests need no
    // hand-written document.
    static QString Stored(const QString& Text)
    {
        RichDocument document;
        appendPlainText(document.items, Text);
        return QString::fromLatin1(saveRichXml(document));
    }
    // Line ends are reduced to "\n", so expected texts need not follow the document's own form.
    static QString Shown(const RichView& View) { return plainText(View.document()).replace("\r\n", "\n"); }

    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    std::unique_ptr<Tdm> module_;
};

TEST_F(TdmNoteDisplay, NotesShowAsTheirDocumentOrAsPlainText)
{
    RichView view;
    // The damaged case stops in the middle of a tag, so loading fails and ShowNoteXML hands the
    // raw text on to ShowPlainNoteText.
    struct Case {
        const char* name;
        QString text;
        bool xml;
        QString shown;
    } cases[] = {
        {"a stored document", Stored("Line one\r\nLine two"), true, "Line one\nLine two"},
        {"a damaged document falls back to its text", "<?xml version=\"1.0\"?><rvxml><broken", true,
         "<?xml version=\"1.0\"?><rvxml><broken"},
        {"plain text", "Buy milk\r\nand bread", false, "Buy milk\nand bread"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The view is shared and plain text is appended, so without clearing, a case would show
        // the previous one's lines too.
        view.document().clear();
        if (c.xml)
            module_->ShowNoteXML(&view, c.text);
        else
            module_->ShowPlainNoteText(&view, c.text);
        EXPECT_EQ(Shown(view), c.shown);
    }
    // An empty plain text adds nothing; a missing view is ignored.
    module_->ShowPlainNoteText(&view, {});
    // This expects the text of the table's last case, so a row added after it changes the result
    // here.
    EXPECT_EQ(Shown(view), "Buy milk\nand bread");
    module_->ShowNoteXML(nullptr, Stored("x"));
}

TEST_F(TdmNoteDisplay, AStoredDocumentIsInsertedAtTheCaret)
{
    RichEdit editor;
    appendPlainText(editor.document().items, "Before");
    editor.format();
    module_->InsertRichXMLAtCaret(&editor, Stored("Inserted"));
    // Checking only that both texts are present leaves open where the caret stood and how the
    // pieces are joined.
    EXPECT_TRUE(Shown(editor).contains("Inserted"));
    EXPECT_TRUE(Shown(editor).contains("Before"));
    const QString before = Shown(editor);
    // The empty text returns before the editor is touched, while "no document" does reach
    // insertStored, which must leave the content as it was.
    module_->InsertRichXMLAtCaret(&editor, {});
    module_->InsertRichXMLAtCaret(&editor, "no document");
    EXPECT_EQ(Shown(editor), before);
}

}  // namespace
