// The seven storage operations (see rich_document_store.h). Each load goes
// into a fresh document first and replaces the editor's only when a reader
// accepted the bytes, so a failed attempt never leaves half a document for
// the next attempt to start from.
#include "sections/notes/editor/rich_document_store.h"

#include "data/front/velm_db_table.h"
#include "base/codepage/codepage.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "base/dataset/streams.h"
#include "platform/richtext/edit/rich_edit.h"
#include "platform/richtext/formats/rich_formats.h"
#include "platform/richtext/xml/rich_xml.h"

// Moves formatted text between streams, table fields and strings on one side and an editor's
// document on the other. A load resets the editor, lets the private loaders try the bytes and
// installs an accepted document through takeDocument; the saves take their bytes from
// SaveToXMLBytes. The modified flag belongs to the owner and is reached through the callbacks, so
// it is cleared after a load, when change events have already run. ReadWholeStream rewinds first,
// gives an empty array for an empty stream, and shortens the result when fewer bytes arrive than
// Size promised.
QByteArray ReadWholeStream(TStream& Stream)
{
    Stream.Seek(0, TSeekOrigin::soBeginning);
    const int64_t size = Stream.Size();
    QByteArray bytes;
    if (size <= 0)
        return bytes;
    bytes.resize(qsizetype(size));
    const int64_t read = Stream.Read(bytes.data(), size);
    bytes.resize(qsizetype(read < 0 ? 0 : read));
    return bytes;
}

// The editor is held by reference, so it has to outlive the store, and so does whatever the two
// callbacks capture.
TRichDocumentStore::TRichDocumentStore(RichEdit& Editor, std::function<bool()> GetModified,
                                       std::function<void(bool)> SetModified)
    : FEditor(Editor), FGetModified(std::move(GetModified)), FSetModified(std::move(SetModified))
{
}

void TRichDocumentStore::Reset()
{
    ApplyRichViewTheme(FEditor);
    // The theme call changed the document beneath the editor, so the editor has to be told before
    // anything else uses it.
    FEditor.documentLoaded();
}

void TRichDocumentStore::takeDocument(RichDocument&& Document)
{
    // The loaded document brings its own sheet; the palette's selection
    // colours stay those the reset applied.
    const StyleSheet themed = FEditor.document().style;
    // The copy of the style sheet has to be taken before this point: target is the editor's own
    // document, and the assignment below overwrites its colours.
    RichDocument& target = FEditor.document();
    target = std::move(Document);
    target.style.selectionColor = themed.selectionColor;
    target.style.inactiveSelectionColor = themed.inactiveSelectionColor;
    target.style.selectedTextColor = themed.selectedTextColor;
    target.style.inactiveSelectedTextColor = themed.inactiveSelectedTextColor;
    // Done before documentLoaded, so the editor lays the text out with the final list of styles.
    target.removeUnusedStyles();
    FEditor.documentLoaded();
}

bool TRichDocumentStore::loadXml(const QByteArray& Bytes)
{
    // The loader works on a copy of the reset document. When it refuses the bytes the copy is
    // dropped, whatever was already read into it.
    RichDocument loaded = FEditor.document();
    if (!loadRichXml(Bytes, loaded))
        return false;
    takeDocument(std::move(loaded));
    return true;
}

bool TRichDocumentStore::loadGeneric(const QByteArray& Bytes, int Mode)
{
    RichDocument loaded = FEditor.document();
    if (!loadRichGeneric(Bytes, loaded, TextLoadMode(Mode)))
        return false;
    takeDocument(std::move(loaded));
    return true;
}

QByteArray TRichDocumentStore::SaveToXMLBytes()
{
    // This acts on the live document, so a save also trims the style list the editor is using.
    // Style numbers noted before a save should not be used after it.
    FEditor.document().removeUnusedStyles();
    return saveRichXml(FEditor.document());
}

bool TRichDocumentStore::SaveToXMLStream(TStream* Stream)
{
    if (!Stream)
        return false;
    try {
        const QByteArray xml = SaveToXMLBytes();
        Stream->Seek(0, TSeekOrigin::soBeginning);
        // A short write counts as a failure and returns before the flag is cleared, so the text
        // still counts as unsaved.
        if (Stream->Write(xml.constData(), xml.size()) != xml.size())
            return false;
    } catch (...) {
        return false;
    }
    FSetModified(false);
    return true;
}

bool TRichDocumentStore::LoadFromXMLStream(TStream* Stream)
{
    // Cleared before the first return, so each early way out reports an incomplete load. The reset
    // has run by then too, so a refused stream leaves an empty editor and not the former text.
    FLastLoadComplete = false;
    Reset();
    if (!Stream)
        return false;
    try {
        if (!loadXml(ReadWholeStream(*Stream)))
            return false;
    } catch (...) {
        return false;
    }
    FLastLoadComplete = true;
    FSetModified(false);
    return true;
}

bool TRichDocumentStore::LoadFromStream(TStream* Stream)
{
    FLastLoadComplete = false;
    Reset();
    if (!Stream)
        return false;
    try {
        if (!loadGeneric(ReadWholeStream(*Stream), int(TextLoadMode::Detect)))
            return false;
    } catch (...) {
        return false;
    }
    FLastLoadComplete = true;
    FSetModified(false);
    return true;
}

void TRichDocumentStore::LoadFromBlobField(TVelmDBTable* Table, const std::string& FieldName)
{
    FLastLoadComplete = false;
    Reset();
    // Clears the flag before the test of the table, so a missing or closed table also ends with an
    // unmodified editor.
    FSetModified(false);
    if (!Table || !Table->GetActive())
        return;
    QByteArray bytes;
    try {
        // The stream is a unique_ptr: it is freed on every way out.
        std::unique_ptr<TStream> stream = Table->CreateBlobStream(FieldName, TBlobStreamMode::bmRead);
        if (stream)
            bytes = ReadWholeStream(*stream);
    } catch (...) {
        bytes.clear();
    }
    // An empty field is a valid empty note: it counts as a complete load and the loaders are not
    // asked.
    if (bytes.isEmpty()) {
        FLastLoadComplete = true;
        return;
    }
    try {
        // The first loader that accepts the bytes ends the chain, so the order is the priority.
        // XML goes first because the later steps read text more freely and could show its markup
        // as words.
        FLastLoadComplete = loadXml(bytes) || loadGeneric(bytes, int(TextLoadMode::EightBit)) ||
                            loadGeneric(bytes, int(TextLoadMode::Utf16));
    } catch (...) {
        FLastLoadComplete = false;
    }
    FSetModified(false);
}

void TRichDocumentStore::LoadFromXMLString(const std::string& Text)
{
    Reset();
    // The editor is already cleared here, but the modified flag keeps the value it had before the
    // call.
    if (Text.empty())
        return;
    const QByteArray bytes(Text.data(), qsizetype(Text.size()));
    bool loaded = false;
    try {
        loaded = loadXml(bytes);
    } catch (...) {
        loaded = false;
    }
    if (loaded)
        return;
    // Plain text arrives as an edit, so the window's change handler marks
    // it modified. A read-only editor takes it too: it is the content the
    // caller asked to show.
    const bool readOnly = FEditor.isReadOnly();
    FEditor.setReadOnly(false);
    // Widening goes through the code page, so the single byte E9 arrives as U+00E9, an e with an
    // acute accent.
    FEditor.insertText(QString::fromStdU16String(ansiToUtf16(Text)));
    FEditor.setReadOnly(readOnly);
    FEditor.document().removeUnusedStyles();
    FEditor.format();
}

void TRichDocumentStore::LoadFromXMLStringClean(const std::string& Text)
{
    LoadFromXMLString(Text);
    // Has to follow the load, because the plain-text route sets the flag through the change event.
    FSetModified(false);
}

void TRichDocumentStore::SaveToXMLString(QString& Text)
{
    const QByteArray xml = SaveToXMLBytes();
    Text = QString::fromStdU16String(ansiToUtf16(std::string_view(xml.constData(), size_t(xml.size()))));
}
