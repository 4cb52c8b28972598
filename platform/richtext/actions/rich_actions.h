// The standard rich-text actions of a window: editing, character,
// paragraph, list and insertion commands bound to the window's focused
// rich-text editor (the editor with the focus, or the last one that had it).
// Every action's enabled and checked state follows that editor (read-only,
// selection, the caret's text and paragraph style, undo available). Hosts
// find the actions by their names ("FontBold", "AlignCenter", ...), set
// captions, shortcuts and icons of their own, and put them in menus and
// toolbars.
//
// The actions call the operations of platform/richtext/edit; dialogs are in
// rich_dialogs.h. Main thread only.
#pragma once

#include "platform/richtext/actions/rich_dialogs.h"
#include "platform/richtext/edit/document_formatting.h"
#include "platform/richtext/html/rich_html.h"
#include "platform/richtext/rtf/rich_rtf.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

class QAction;
class QTimer;
class RichEdit;
class TFastIniFile;

// The forms Export writes.
enum class ExportForm { Native, Rtf, Text, UnicodeText, Html, HtmlCss };
// Writes document to path in form, atomically (a temporary file renamed
// over the old one, which stays intact when writing fails); HTML pictures
// go beside it as imagePrefix + number. False with a message otherwise.
bool exportDocument(const RichDocument& document, const QString& path, ExportForm form, QString* error = nullptr,
                    const QString& imagePrefix = QStringLiteral("img"));
// What a host may choose beyond the form: the HTML page's title and writer
// options, and the width the two text forms wrap their lines at (0: not
// wrapped).
struct ExportOptions {
    QString imagePrefix = QStringLiteral("img");
    // The host's marks in HTML (made for the pictures' folder) and RTF.
    std::function<HtmlHooks(const QString& folder)> htmlHooks;
    RtfWriteHooks rtfHooks;
    QString title;
    bool overwriteImages = false;
    bool imageSizes = false;
    bool checkpointAnchors = false;
    bool noLinkedImageBorders = false;
    int textLineWidth = 0;
};
bool exportDocument(const RichDocument& document, const QString& path, ExportForm form, const ExportOptions& options,
                    QString* error = nullptr);

// A link target and its four colours (the hyperlink dialog's values).
struct HyperlinkChoice {
    QString target;
    LinkColors colors;
};

class RichEditActions : public QObject {
public:
    // The actions serve the rich-text editors inside window; they refresh
    // their state when the focus moves and on a short idle timer.
    explicit RichEditActions(QWidget* window);
    ~RichEditActions() override;

    // The action of a name, or null.
    QAction* action(const QString& name) const;
    QStringList names() const;

    RichEdit* target() const { return target_; }
    void setTarget(RichEdit* edit);
    // Enabled and checked states from the target now.
    void updateActions();

    // What trigger() did.
    enum class Result { Done, Unknown, Disabled, NeedsDialog };
    // Runs an action by name; with dialogs off an action that needs one
    // answers NeedsDialog and does nothing.
    Result trigger(const QString& name);
    bool dialogsShown() const { return dialogs_; }
    void setDialogsShown(bool on) { dialogs_ = on; }

    // ---- applied without dialogs (font boxes, colour bars) ----
    // FontEx: just the values given.
    bool applyFont(const FontChoice& values);
    bool applyTextColor(TColor color);
    bool applyTextBackColor(TColor color);  // clNone: none

    // ---- the find and replace dialogs' buttons without the dialogs ----
    // "Find Next": remembers the search (FindNext repeats it) and runs it on
    // the target; false when nothing was found (or no target).
    bool findFromDialog(const QString& text, const SearchOptions& options);
    // "Replace All": remembers the search and replaces every hit as one undo
    // step; the count (also in lastReplaced).
    int replaceAllFromDialog(const QString& text, const QString& replacement, const SearchOptions& options);

    // ---- settings and hooks ----
    // InsertHLine's width and colour (medium grey by default).
    int lineWidth = 1;
    TColor lineColor = RGBColor(128, 128, 128);
    // The colour FontColor, FontBackColor and ParaColor apply without their
    // dialogs.
    TColor textColor = RGBColor(0, 0, 0), textBackColor = clNone, paraColor = clNone;
    // PasteSpecial runs this when set (a host's own "Paste As"); otherwise it
    // shows PasteAsDialog (paste_as_dialog.h) and pastes the kind chosen with
    // its JPEG options.
    std::function<void(RichEdit& edit)> pasteAs;
    // The program's settings file: PasteAsDialog keeps its section there
    // ("PasteAsForm"); null: nothing kept.
    TFastIniFile* settings = nullptr;
    // InsertHyperlink hands this the current target and colours and makes
    // the link from what it returns; nothing: no link.
    std::function<std::optional<HyperlinkChoice>(QWidget* parent, const HyperlinkChoice& current)> hyperlinkDialog;
    // The colours of a new link.
    LinkColors linkColors;
    // A file to open (save false) or write (save true), or empty; by default
    // the system file dialogs.
    std::function<QString(QWidget* parent, const QString& title, const QString& filter, bool save)> chooseFile;
    // Export's file and form, or nothing; by default the system save dialog
    // titled exportTitle with one filter per form.
    std::function<std::optional<std::pair<QString, ExportForm>>(QWidget* parent, const QString& title)> chooseExport;
    QString exportTitle = QStringLiteral("Export");
    // The host's hooks Export writes HTML and RTF through (unset: none).
    std::function<HtmlHooks(const QString& folder)> htmlHooks;
    RtfWriteHooks rtfHooks;
    QString exportImagePrefix = QStringLiteral("img");
    // The filter of InsertPicture's dialog (the host's picture filter).
    QString pictureFilter = QStringLiteral("Pictures (*.png *.jpg *.jpeg *.gif *.bmp)");
    // PrintPreview, Print, QuickPrint and PageSetup hand the editor to these;
    // each action is disabled without its hook.
    std::function<void(RichEdit& edit)> printPreview, print, quickPrint, pageSetup;
    // The count the last Replace All replaced.
    int lastReplaced = 0;
    // New tables of InsertTable: best width (negative: percent), cell
    // padding, cell and border spacings.
    int newTableWidth = -100, newTablePadding = 4, newTableSpacing = 0;

private:
    struct Entry {
        QAction* action = nullptr;
        bool needsDialog = false;
        std::function<void()> run;
        std::function<bool(RichEdit&)> enabled;
        std::function<bool(RichEdit&)> checked;  // empty: not checkable
    };
    void add(const QString& name, const QString& caption, std::function<void()> run,
             std::function<bool(RichEdit&)> enabled = {}, std::function<bool(RichEdit&)> checked = {},
             bool needsDialog = false);
    void build();
    void buildTableActions();
    void buildSearchActions();
    void buildFileActions();
    QString askFile(const QString& title, const QString& filter, bool save);
    void runFindDialog(bool replace);
    void focusMoved(QWidget* now);
    bool operation(const std::function<std::optional<EditSelection>(DocumentEditor&, const EditSelection&)>& run);
    const TextStyle& caretTextStyle() const;
    const ParaStyle& caretParaStyle() const;
    int caretListKind() const;  // -1 none, 0 bullet, 1 numbered

    QWidget* window_;
    QPointer<RichEdit> target_;
    std::map<QString, Entry> entries_;
    QStringList order_;
    QTimer* timer_;
    bool dialogs_ = true;
    QString searchText_;
    SearchOptions searchOptions_;
};
