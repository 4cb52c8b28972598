// TVelmRVE: the embedded note, a rich-text editor (platform/richtext/edit)
// with a style sheet of its own that stands inside another document as a
// control of class "TVelmRVE", and the hidden text holder of mind-map cells.
//
// Inside a document the control's live object (EmbeddedNoteObject, made by
// the control registry once RegisterEmbeddedNoteClass ran) keeps the note's
// document; it is stored as the property "VelmRVDocument": a 32-bit
// little-endian length n, then n bytes of the note in the native form. A
// view or editor showing the outer document makes the note's widget with
// CreateEmbeddedNoteWidget (its control factory), which edits the object's
// document in place. The mind maps and the reader link this library.
// Main thread only.
#pragma once

#include "foundation/controls/panel.h"
#include "platform/richtext/edit/rich_edit.h"

#include <QByteArray>
#include <QImage>
#include <QMenu>
#include <QPointer>


inline constexpr const char* kEmbeddedNoteClass = "TVelmRVE";
inline constexpr const char* kEmbeddedNoteProperty = "VelmRVDocument";

class TVelmRVE : public RichEdit {
public:
    // Made with the note's options: selection, page breaks and checkpoints
    // shown, double click selects a word, right click deselects, laid out at
    // the client width; an empty document in its own sheet.
    explicit TVelmRVE(QWidget* parent = nullptr);

    // The stored property: length, then the document in the native form.
    QByteArray WriteDocument() const;
    // Reads the length n and exactly n bytes and loads them as the native
    // form; false (the document unchanged) when fewer bytes follow or they
    // are no document of that form.
    bool ReadDocument(const QByteArray& data);

    // What a mind-map cell sets on its text holder.
    void SetScrollBars(bool vertical, bool horizontal);
    void SetBorderStyle(TBorderStyle style);
    void SetColor(TColor color);
    void SetPopupMenu(QMenu* menu);
    QMenu* PopupMenu() const { return popupMenu_; }
    // The sheet's selection colours (active and inactive, back and text)
    // become none: a selection no longer shows.
    void ClearSelectionColors();
    // The control drawn into a picture of its client size (a hidden one too):
    // the document at the current scroll position, no caret.
    QImage PaintToImage();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QPointer<QMenu> popupMenu_;
};

// The live object of an embedded note inside a document: its document, and
// the widget editing it while a view shows it.
class EmbeddedNoteObject : public RichControl {
public:
    RichDocument document;
    QPointer<TVelmRVE> editor;
    // A stored value that was not read (damaged, or nested too deep), given
    // back unchanged until an editor shows the note.
    QByteArray unread;

    void readProperties(const ControlProperties& properties) override;
    ControlProperties writeProperties() const override;
};

// Registers the class name with the control registry (idempotent).
void RegisterEmbeddedNoteClass();

// The widget of an embedded-note item for a view's controlFactory: a
// TVelmRVE editing the item's live object; null for any other item.
QWidget* CreateEmbeddedNoteWidget(const RichItem& item, QWidget* parent);
