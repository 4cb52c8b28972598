// TBaseRichEditForm: the one rich-text editor window of the program. It is
// never shown by itself: the embedded note editor (note_edit_form.h), the
// single-note window and the mail message window derive from it. It owns the
// editor `rve` with its ruler, the toolbars over the standard rich-text
// actions, the right-hand tool panel behind its splitter (editor_tool_panel.h:
// the Table and Hyperlinks pages and the colour bar), the template recent
// list, and the document storage operations (rich_document_store.h), which
// every window loads and saves its document through. Around the text it
// scans typed addresses into links, launches them by the user's click mode,
// shows hints, handles its keys and shapes its exports
// (base_rich_edit_form_links.cpp; the rules in editor_link_rules.h).
//
// A descendant that stands alone is a top-level window with its own taskbar
// entry; the embedded editor is a child of its host's panel (Embedded). The
// window frees itself when closed. Main thread only.
#pragma once

#include "app/links/editor_link_rules.h"
#include "sections/notes/editor/rich_document_store.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QHelpEvent;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QPainter;
class QTimer;
struct HtmlHooks;
struct ItemHit;
class TEditorToolPanel;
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

    // ---- Links, hints, keys and the tool panels (base_rich_edit_form_links.cpp,
    // editor_tool_panel.h).
    // Turns the scanner's links back into plain text and, unless ClearOnly,
    // marks the addresses of the document as links again; caret and scroll
    // position kept. Nothing while there is a selection. A pass that changes
    // the document is one undo step; one that changes nothing keeps the
    // history as it was.
    void ScanURLandMails(bool ClearOnly);
    // The scanner's style callback (editor_link_rules.h LinkScanStyle over
    // the "DefURLFont..." settings).
    int URLScanEvent(int StyleNo, bool ToHypertext);
    // The Hyperlinks page rebuilt from the document; the Table page filled
    // from the table at the caret.
    void RefreshHyperlinkList();
    void UpdateTableTools();
    // The colour bar's colours on the selection (or the typing style),
    // remembered as the last colours used.
    void ApplyTextColor(TColor Color);
    void ApplyTextBackColor(TColor Color);
    // Opens a link target of the document through the data module (a link
    // to a program is refused with a message first).
    void LaunchTarget(const QString& Target);
    // The hint at a point of the editor's client area, in the two-part form.
    QString ItemHintAt(const QPoint& ClientPoint);
    QString ItemHint(const ItemHit& Hit);
    // The hooks every HTML export and copy of this window writes through,
    // pictures going to Folder.
    HtmlHooks ExportHtmlHooks(const QString& Folder) const;
    // The link timer (2,000 ms, single shot) and its clock.
    QTimer* HyperlinksTimer = nullptr;
    TLinkScanTiming LinkTiming;
    // Tests: called inside each scan pass (a slow pass is made here).
    std::function<void()> OnScanPass;
    // Shows the "Insert Common Phrase" menu at a screen point (tests and the
    // driver look at it); unset: the menu runs modally there.
    std::function<void(QMenu* Menu, const QPoint& At)> PopupPhraseMenu;
    // Alt+Enter on an annotation at the caret: opens (or closes) the note of
    // the caret level's item ItemNo (OpenAnnotationItem); tests may replace it.
    std::function<void(int ItemNo)> OpenAnnotation;
    void OpenAnnotationItem(int ItemNo);
    // "Change Annotation Icon": picture Index of the large (Tag 16) or small
    // (Tag 10) palette for the marker the menu was opened on.
    void ChangeAnnotationIcon(int Tag, int Index);
    // The menu of annotation markers ("Change Annotation Icon").
    QMenu* pmAnnotation = nullptr;
    // How many scans ran (a pass that started, after the selection test).
    int ScanCount = 0;
    TEditorToolPanel* ToolPanel = nullptr;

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
    // The marker widget of an annotation item (null for any other item).
    QWidget* CreateAnnotationWidget(const RichItem& Item, QWidget* Parent);
    void MakeAnnotationMenu();
    void installLinkHandlers();
    bool editorKey(QKeyEvent* Event);
    void editorMouseUp(const ItemHit& Hit, QMouseEvent* Event, bool AfterDoubleClick);
    bool showItemTooltip(QHelpEvent* Event);
    void paintHelperMargins(QPainter& Painter, const QRect& Area);

    std::unique_ptr<TRichDocumentStore> FStore;
    QWidget* FBody = nullptr;
    int FToolsWidth = 182;
    bool FIsModified = false;
};

// The settings file all windows keep their layouts in.
QString RichEditorSettingsFile();
