// The seven storage operations: what each loads, what the next save writes,
// and the modified flag after each, on BLOB and wide memo fields of the local
// engine.
#include "sections/notes/editor/rich_document_store.h"

#include "base/codepage/codepage.h"
#include "base/dataset/streams.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/edit/rich_edit.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/richtext/rtf/rich_rtf.h"
#include "platform/richtext/xml/rich_xml.h"
#include "sections/notes/editor/notes_editor_test_support.h"

#include <QStringConverter>

namespace {

// A bare editor whose change event marks the flag, as the window's does.
struct StoreFixture {
    // Declared before the store, which keeps a reference to it: members are built in this order
    // and destroyed in reverse.
    RichEdit editor;
    bool modified = false;
    // Both callbacks capture this, so a fixture must stay where it was built; a copy would still
    // write the flag of the first one.
    TRichDocumentStore store{editor, [this] { return modified; }, [this](bool v) { modified = v; }};
    StoreFixture()
    {
        editor.onChange = [this] { modified = true; };
    }
    // Trimmed because the plain text can carry line ends around the words that the comparisons do
    // not care about.
    QString text() const { return plainText(editor.document()).trimmed(); }
};

// A document holding text, in each stored form.
QByteArray formOf(const QString& form, const QString& text)
{
    RichEdit source;
    source.documentLoaded();
    source.insertText(text);
    if (form == "xml")
        return saveRichXml(source.document());
    if (form == "native")
        return saveRichNative(source.document());
    if (form == "rtf")
        return saveRichRtf(source.document());
    if (form == "ansi") {
        std::string bytes;
        // One byte for each character through the ANSI table, so this form suits only text whose
        // characters the code page has.
        for (QChar c : text)
            bytes.push_back(char(unicodeToAnsiChar(c.unicode())));
        return QByteArray::fromStdString(bytes);
    }
    // UTF-16 little-endian with its byte-order mark.
    QByteArray bytes("\xFF\xFE", 2);
    // utf16() gives two bytes for each unit in the machine's own order, which matches the mark on
    // a little-endian machine. The 17 characters used below make 34 bytes, 36 with the mark.
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

using StoreOnTable = BodyTableTest;

TEST_F(StoreOnTable, EveryStoredFormShowsItsTextAndTheNextSaveWritesXml)
{
    const QString words = QStringLiteral("Caf\u00e9 on the fjord");
    for (const char* form : {"xml", "native", "rtf", "ansi", "utf16"}) {
        SCOPED_TRACE(form);
        StoreFixture fixture;
        // Starts as modified, so the check after the load proves that the load cleared the flag.
        fixture.modified = true;
        TMemoryStream stream;
        const QByteArray bytes = formOf(QString::fromLatin1(form), words);
        stream.Write(bytes.constData(), bytes.size());
        // The notes window's order: XML first, else the generic loader.
        if (!fixture.store.LoadFromXMLStream(&stream)) {
            ASSERT_TRUE(fixture.store.LoadFromStream(&stream));
        }
        EXPECT_EQ(fixture.text(), words);
        EXPECT_FALSE(fixture.modified);
        TMemoryStream saved;
        ASSERT_TRUE(fixture.store.SaveToXMLStream(&saved));
        const QByteArray xml = ReadWholeStream(saved);
        // The XML opening is expected for all five forms: whatever was loaded, the save does not
        // return to the old form.
        EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n")) << xml.left(80).toStdString();
        RichDocument back;
        // Reads the saved bytes into a document without an editor, so the words are proved to be
        // in the XML and not just on show.
        ASSERT_TRUE(loadRichXml(xml, back));
        EXPECT_EQ(plainText(back).trimmed(), words);
    }
}

TEST_F(StoreOnTable, ModifiedFlagAfterEachOperation)
{
    const QByteArray xml = formOf("xml", QStringLiteral("stored"));
    AppendBody(xml);
    struct Case {
        const char* name;
        std::function<void(TRichDocumentStore&, TVelmDBTable*)> run;
        bool modifiedAfter;  // starting from True
        const char* text;
    };
    // Starting from True shows which operations clear the flag. A plain XML string load and a save
    // to a string leave it alone and so end with True; the clean variants and the BLOB load end
    // with False.
    const Case cases[] = {
        {"blob with xml", [](auto& s, auto* t) { s.LoadFromBlobField(t, "Body"); }, false, "stored"},
        {"blob of a missing table", [](auto& s, auto*) { s.LoadFromBlobField(nullptr, "Body"); }, false, ""},
        {"xml string", [&](auto& s, auto*) { s.LoadFromXMLString(xml.toStdString()); }, true, "stored"},
        {"xml string clean", [&](auto& s, auto*) { s.LoadFromXMLStringClean(xml.toStdString()); }, false, "stored"},
        {"empty string", [](auto& s, auto*) { s.LoadFromXMLString(""); }, true, ""},
        {"plain string clean", [](auto& s, auto*) { s.LoadFromXMLStringClean("just words"); }, false, "just words"},
        {"save to string", [](auto& s, auto*) { QString text; s.SaveToXMLString(text); }, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture fixture;
        fixture.modified = true;
        // Moves to the row AppendBody made, found by the last automatic id, so each case reads the
        // same body.
        ASSERT_TRUE(table_->Locate("id", TVariant::FromInteger(int32_t(table_->GetLastAutoIncValue("id")))));
        c.run(fixture.store, table_.get());
        EXPECT_EQ(fixture.modified, c.modifiedAfter);
        EXPECT_EQ(fixture.text(), QString::fromLatin1(c.text));
    }

    // Plain text through LoadFromXMLString arrives as an edit: the flag goes
    // from False to True through the change event.
    StoreFixture plain;
    // Byte E9 alone is no XML, so it takes the plain-text route and comes out as an e with an
    // acute accent.
    plain.store.LoadFromXMLString("caf\xe9");
    EXPECT_TRUE(plain.modified);
    EXPECT_EQ(plain.text(), QStringLiteral("caf\u00e9"));
    // An XML load leaves a clear flag clear.
    StoreFixture loaded;
    loaded.store.LoadFromXMLString(xml.toStdString());
    EXPECT_FALSE(loaded.modified);

    // A closed table: reset, flag clear, nothing read.
    table_->SetActive(false);
    StoreFixture closed;
    closed.modified = true;
    // Text put in beforehand shows that the reset happens even when the table cannot be read.
    closed.editor.insertText(QStringLiteral("old"));
    closed.store.LoadFromBlobField(table_.get(), "Body");
    EXPECT_FALSE(closed.modified);
    EXPECT_EQ(closed.text(), QString());
}

TEST_F(StoreOnTable, EmptyBodyOpensEmptyAndUnmodified)
{
    AppendBody(QByteArray());
    StoreFixture fixture;
    fixture.modified = true;
    // Without this text an editor that was simply left alone would pass as an empty note.
    fixture.editor.insertText(QStringLiteral("left over"));
    fixture.store.LoadFromBlobField(table_.get(), "Body");
    EXPECT_EQ(fixture.text(), QString());
    EXPECT_FALSE(fixture.modified);
    // No bytes to read counts as complete, unlike a body the loaders refuse.
    EXPECT_TRUE(fixture.store.LastLoadComplete());
}

TEST_F(StoreOnTable, MemoPathGivesTheStoredTextBackUnchanged)
{
    StoreFixture fixture;
    fixture.editor.documentLoaded();
    // The last two characters are outside Windows-1252, so they survive an 8-bit path only if the
    // XML writes them as ASCII references.
    fixture.editor.insertText(QStringLiteral("\u00c5lesund \u2013 \u65e5\u672c"));
    QString stored;
    fixture.store.SaveToXMLString(stored);
    const std::string bytes = stored.toStdString();
    // toStdString gives UTF-8, where a character beyond ASCII becomes bytes of 80 hex and above. A
    // stored text that was not pure ASCII would therefore be caught here.
    for (unsigned char c : bytes)
        ASSERT_LT(c, 0x80);
    table_->Append();
    table_->SetAsWideString("Memo", stored);
    table_->Post();
    ASSERT_TRUE(table_->Locate("id", TVariant::FromInteger(int32_t(table_->GetLastAutoIncValue("id")))));
    // The text is ASCII, so reading the wide column as an 8-bit string must give the same bytes.
    EXPECT_EQ(table_->GetAsString("Memo"), bytes);
    StoreFixture back;
    back.store.LoadFromXMLStringClean(table_->GetAsString("Memo"));
    EXPECT_EQ(back.text(), QStringLiteral("\u00c5lesund \u2013 \u65e5\u672c"));
    StoreFixture blob;
    // The same column read through the BLOB route must show the same text as the string route
    // above.
    blob.store.LoadFromBlobField(table_.get(), "Memo");
    EXPECT_EQ(blob.text(), QStringLiteral("\u00c5lesund \u2013 \u65e5\u672c"));
}

TEST(RichDocumentStore, DamagedBytesAreNoCompleteLoad)
{
    StoreFixture fixture;
    TMemoryStream stream;
    // RTF whose binary run claims more bytes than follow.
    const QByteArray damaged("{\\rtf1\\ansi Oslo \\bin999999 xx}");
    // The run announces 999999 bytes, while just "xx}" follows the space that ends the number, so
    // a reader that trusted the count would run past the data.
    stream.Write(damaged.constData(), damaged.size());
    EXPECT_FALSE(fixture.store.LoadFromXMLStream(&stream));
    EXPECT_FALSE(fixture.store.LoadFromStream(&stream));
    // The flag reports the last attempt, here the generic one, which must not pass off half a
    // document as whole.
    EXPECT_FALSE(fixture.store.LastLoadComplete());
    EXPECT_FALSE(fixture.store.SaveToXMLStream(nullptr));
}

}  // namespace
