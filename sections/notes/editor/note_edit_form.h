// TNoteEditForm: the rich-text editor window used as a borderless child of
// another window: the notes section's body editor and the comments editors of
// contacts, tasks, resources, vault items and appointments. Each host keeps
// the editor's layout (ruler, tool panel, toolbars, template recent list) in
// a settings section of its own ("NotesForm", "ContactEditorComments", ...)
// through LoadLayout and SaveLayout, and places the editor with
// EmbedNoteEditor, so every host embeds it the same way.
#pragma once

#include "sections/notes/editor/base_rich_edit_form.h"

#include <functional>

class TNoteEditForm : public TBaseRichEditForm {
public:
    // A child window (no taskbar entry of its own), caption "Note Editor".
    explicit TNoteEditForm(QWidget* Parent = nullptr);

    // Nothing for an empty Section. Otherwise the toolbars' visibility from
    // "<Section>\Toolbar_<name>", then, each only when stored,
    // "Ruler.visible", "Splitter.shrunken" and "PanelRichTools.width" (the
    // width the splitter restores to while the panel is collapsed), then the
    // template recent list of Section.
    void LoadLayout(const QString& Section);
    // Nothing for an empty Section. Otherwise the toolbars, "Ruler.visible",
    // "PanelRichTools.width" only while the panel is not collapsed (a
    // collapsed panel keeps the stored width), "Splitter.shrunken" and the
    // template recent list. Throws EFileStreamError when the file cannot be
    // written.
    void SaveLayout(const QString& Section);
};

// What a host chooses for its editor between creating and showing it.
using TNoteEditorSetup = std::function<void(TNoteEditForm& Editor)>;

// The embedding every host does, in this order: the editor made without a
// border at (0, 0) with the size of HostPanel, parented to it and kept at
// its size; Setup (EditorFormat, panels hidden, docks shown only to users
// who may edit, ...); shown; LoadLayout(Section). The editor belongs to the
// host panel and goes with it.
TNoteEditForm* EmbedNoteEditor(QWidget* HostPanel, const QString& Section, const TNoteEditorSetup& Setup = {});

// The setup of an editor window's comments editor (the contact and task
// editors): rich text, the side splitter and tool panel hidden, no ruler,
// no table and insert toolbars, the toolbars fixed in place.
void SetUpCommentsEditor(TNoteEditForm& Editor);

// The comments editor a section window embeds in its record card (contacts,
// resources, finance, bookmarks): rich text; the side splitter (collapsed),
// tool panel and docks only for a user who may edit, the ruler, table and
// insert toolbars hidden, the toolbars fixed in place, and the text
// read-only without the edit right. No layout of its own is kept.
TNoteEditForm* EmbedSectionCommentsEditor(QWidget* HostPanel, bool MayEdit);

// A wide-text comments column into Editor, the change mark cleared: the
// document's XML as the editors store it, else (an import's plain text)
// the text with every character it holds. Empty text empties the editor.
void LoadStoredComments(TNoteEditForm& Editor, const QString& Stored);
