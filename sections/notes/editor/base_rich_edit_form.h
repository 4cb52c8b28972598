// TBaseRichEditForm: the one rich-text editor window of the program. It is
// never shown by itself: the embedded note editor (note_edit_form.h), the
// single-note window and the mail message window derive from it. It owns the
// editor `rve` with its ruler, the toolbars over the standard rich-text
// actions, the right-hand tool panel behind its splitter, the template recent
// list, and the document storage operations (rich_document_store.h), which
// every window loads and saves its document through.
//
// A descendant that stands alone is a top-level window with its own taskbar
// entry; the embedded editor is a child of its host's panel (Embedded). The
// window frees itself when closed. Main thread only.
#pragma once

#include "sections/notes/editor/rich_document_store.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

class QComboBox;
class QToolBar;
class RichEditActions;
class RichRuler;
class TStream;
class TvelmRichViewEdit;
class TvelmTabset;
class TVelmDBTable;
class TVelmPngImageList;
class TVelmSplitter;

// At most this many recent template files are kept.
inline constexpr int kTemplateListLimit = 20;

class TBaseRichEditForm : public QWidget {
public:
    // Embedded: a child window for a host panel; else a top-level window of
    // its own. FormCreate runs here.
    explicit TBaseRichEditForm(QWidget* Parent = nullptr, bool Embedded = false);
    // FormDestroy: the document is cleared, any failure ignored.
    ~TBaseRichEditForm() override;

    // ---- Fields (with their start values).
    uint32_t LastDblClickTick = 0;
    bool AfterDblClick = false;
    bool SyncingFontBoxes = false;
    // A link scan or a table change runs: editor changes are not counted.
    bool Busy = false;
    QString ProgramName;
    // Set by hosts after creating the window.
    int EditorFormat = 2;  // 0 rich text, 1 plain text, 2 not set
    bool ExportImagesAsJpeg = false;
    bool AllowOle = true, AllowEmbeddedNotes = true, AllowFlash = true, AllowAnnotations = true;
    bool AllowFieldMarkers = true, AllowItemLinks = true;

    // The published flag: unsaved changes exist. Descendants override the
    // setter (a single-note window updates its caption there).
    bool IsModified() const { return FIsModified; }
    void setIsModified(bool Value) { SetIsModified(Value); }

    // ---- The seven storage operations (rich_document_store.h).
    bool SaveToXMLStream(TStream* Stream) { return FStore->SaveToXMLStream(Stream); }
    bool LoadFromXMLStream(TStream* Stream) { return FStore->LoadFromXMLStream(Stream); }
    bool LoadFromStream(TStream* Stream) { return FStore->LoadFromStream(Stream); }
    void LoadFromBlobField(TVelmDBTable* Table, const std::string& FieldName)
    {
        FStore->LoadFromBlobField(Table, FieldName);
    }
    void LoadFromXMLString(const std::string& Text) { FStore->LoadFromXMLString(Text); }
    void LoadFromXMLStringClean(const std::string& Text) { FStore->LoadFromXMLStringClean(Text); }
    void SaveToXMLString(QString& Text) { FStore->SaveToXMLString(Text); }
    TRichDocumentStore& Store() { return *FStore; }

    // The hyperlinks list and the table tools come with the tool-panel
    // issue; the notes window calls them by name.
    void RefreshHyperlinkList() {}
    void UpdateTableTools() {}

    // ---- Parts of the window.
    QWidget* PanelMsgEditor = nullptr;
    TvelmRichViewEdit* rve = nullptr;
    RichRuler* RVRuler1 = nullptr;
    QWidget* RVEDockTop = nullptr;
    QWidget* RVEDockBottom = nullptr;
    QToolBar* tbrveFontFormat = nullptr;
    QToolBar* tbrveParagraph = nullptr;
    QToolBar* tbrveTable = nullptr;
    QToolBar* tbrveInsertTools = nullptr;
    QComboBox* cbFontName = nullptr;
    QComboBox* cbFontSize = nullptr;
    TVelmSplitter* ExSplitter3 = nullptr;
    QWidget* PanelRichTools = nullptr;
    TvelmTabset* ToolsTabSet = nullptr;
    RichEditActions* RichEditActionList = nullptr;
    // The recent template files, newest first.
    QStringList MRUTemplates;

    // The toolbars in the order the layout stores them.
    QList<QToolBar*> Toolbars() const;
    // Shows or hides the ruler (the host's choice) and lays the body out.
    void SetRulerVisible(bool Visible);
    bool RulerVisible() const;
    // The tool panel's width while it is shown.
    int ToolsPanelWidth() const { return FToolsWidth; }
    void SetToolsPanelWidth(int Width);

    // Template recent list from and to section "BaseRichTextEditor".
    void LoadTemplateList();
    void SaveTemplateList();
    // The same list under another settings section (the layouts' own).
    void LoadTemplateListFrom(const QString& Section);
    void SaveTemplateListTo(const QString& Section);
    // FormCloseQuery: the template list is written; never refuses.
    virtual bool FormCloseQuery();

    // Sets the font boxes from the caret's text style (SyncingFontBoxes on
    // meanwhile) and enables them while the editor is not read-only.
    void SyncFontBoxes();
    // The FontEx action without its dialog: a name, or a size (8 when Text
    // is not a number), applied to the selection or the typing style.
    void ApplyFontName(const QString& Name);
    void ApplyFontSize(const QString& Text);

    // Text style 0 ("Normal") takes the note defaults of the settings
    // ("DefScribFontName", "DefScribFontSize", "DefScribFontColor").
    void ApplyNoteDefaultStyle();

    // Once per program, at start-up: the embedded-note control class and
    // the picture kinds the layer draws become known to the readers.
    static void RegisterDocumentClasses();

protected:
    virtual void SetIsModified(bool Value);
    void closeEvent(QCloseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    // The body is placed again whenever its layout gives it a new size.
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void layoutBody();

private:
    void makeToolbars();
    void editorChanged();

    std::unique_ptr<TRichDocumentStore> FStore;
    QWidget* FBody = nullptr;
    int FToolsWidth = 182;
    bool FIsModified = false;
};

// The settings file all windows keep their layouts in.
QString RichEditorSettingsFile();
