// TRichDocumentStore: the seven operations through which every formatted text
// of the database is loaded into an editor and saved from it. The stored form
// is the ASCII-only XML of platform/richtext/xml; on loading, older and
// foreign content (the native form, RTF, plain text in 8 bits or UTF-16) is
// accepted through the generic loader, and the next save writes XML.
//
// The rich-text editor window (base_rich_edit_form.h) owns one store over
// its editor and its modified flag; tests build one over a bare editor. None
// of the operations shows a message: a load that fails leaves the editor as
// described per call, and the caller decides what the user is told.
//
// To reset means ApplyRichViewTheme on the editor: the document cleared, no
// background picture, the palette colours applied. Main thread only.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>

class RichEdit;
class TStream;
class TVelmDBTable;

class TRichDocumentStore {
public:
    // The store reads and writes Editor's document and keeps the window's
    // modified flag through the two calls (the window's IsModified).
    TRichDocumentStore(RichEdit& Editor, std::function<bool()> GetModified, std::function<void(bool)> SetModified);

    // The whole document as XML into Stream from position 0, styles no item
    // uses dropped first. True on success, then IsModified := False; False
    // (the flag unchanged) when Stream is null or anything fails.
    bool SaveToXMLStream(TStream* Stream);
    // Reset, then the XML read from position 0. True on success, then
    // IsModified := False; False when the bytes are no document of ours.
    bool LoadFromXMLStream(TStream* Stream);
    // Reset, then the generic load from position 0 (native form, RTF, else
    // text with UTF-16 detected). True and IsModified := False on success.
    bool LoadFromStream(TStream* Stream);
    // Reset and IsModified := False; when Table is given and active and the
    // field's bytes are not empty: XML, else the generic load as 8-bit text,
    // else as UTF-16 (a failure of the last is dropped). IsModified is False
    // at the end in every case.
    void LoadFromBlobField(TVelmDBTable* Table, const std::string& FieldName);
    // Reset; a non-empty Text is read as XML, and when that fails it is
    // inserted (Windows-1252 to UTF-16) as plain text through the editor's
    // editing operation, so the change event marks the window modified.
    void LoadFromXMLString(const std::string& Text);
    // LoadFromXMLString, then IsModified := False.
    void LoadFromXMLStringClean(const std::string& Text);
    // Text := the whole document as XML, each byte widened with the system
    // code page (the text is ASCII, so it is the same characters). The
    // modified flag is left to the caller, who clears it after storing.
    void SaveToXMLString(QString& Text);

    // The XML bytes SaveToXMLString widens (unused styles dropped first).
    QByteArray SaveToXMLBytes();
    // The reset every load starts with.
    void Reset();

    // Set by the last LoadFromXMLStream/LoadFromStream/LoadFromBlobField:
    // True when the bytes were read whole by one of the loaders.
    bool LastLoadComplete() const { return FLastLoadComplete; }

private:
    // Replaces the editor's document by one the loaders made, laid out,
    // the caret at the start.
    void takeDocument(class RichDocument&& Document);
    bool loadXml(const QByteArray& Bytes);
    bool loadGeneric(const QByteArray& Bytes, int Mode);

    RichEdit& FEditor;
    std::function<bool()> FGetModified;
    std::function<void(bool)> FSetModified;
    bool FLastLoadComplete = false;
};

// All bytes of Stream from position 0 (the position is left at the end).
QByteArray ReadWholeStream(TStream& Stream);
