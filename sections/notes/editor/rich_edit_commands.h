// TRichEditCommands: the rich-text editor window's own commands beside the
// standard rich-text actions: inserting templates, embedded notes, date and
// time stamps, quick bullets, smileys, screen captures, horizontal lines and
// field markers and a CSV file as a new table (csv_import_form.h); "Copy
// as HTML", the spelling and link-scan switches, launching the link at the
// caret, printing and composing mail from the note; the menus "Insert", "Spelling" and "Format" that hosts link into
// their own menus, and the editor's context menu pmFullEditorMenu with its
// web research entry. It also gives the standard actions the program's
// settings (new tables, lines, pictures, export) and makes InsertHyperlink
// show the item hyperlink dialog (rich_hyperlink_form.h).
//
// Every editor window makes one (TBaseRichEditForm's constructor); Of()
// finds it. The plain rules are editor_command_texts.h. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "platform/richtext/clipboard/rich_clipboard.h"

class QAction;
class QImage;
class QMenu;
class QPoint;
class QToolButton;
class RichEdit;
class SpellingActions;
class TBaseRichEditForm;
class TVelmPngImageList;

// The text colour buttons' picture: Base (16 x 16 when null) with a bar of
// three pixels at its bottom in Color (the palette's window colour for none).
QImage ColourBarPicture(const QImage& Base, uint32_t Color);

// A filter of Qt's dialogs ("Pictures (*.png *.jpg);;All (*)") in the form
// of the program's file dialogs ("Pictures|*.png;*.jpg|All|*").
QString FileDialogFilter(const QString& QtFilter);

class TRichEditCommands : public QObject {
public:
    explicit TRichEditCommands(TBaseRichEditForm& Form);
    ~TRichEditCommands() override;
    // The commands of Form's window; null when it has none.
    static TRichEditCommands* Of(const TBaseRichEditForm* Form);
    // The window is going: no update reaches into it any more.
    void Detach();

    // A command by name: the program's own ("tnaInsertDate", "actPrint",
    // ...) or a standard action of the window ("FontBold"); null when none.
    QAction* Action(const QString& Name) const;
    QStringList Names() const;
    // Enabled, checked and visible states from the editor now.
    void UpdateActions();

    // ---- The menus.
    QMenu* smInsert = nullptr;    // "Insert"
    QMenu* smSpelling = nullptr;  // "Spelling"
    QMenu* smFormat = nullptr;    // "Format"
    QMenu* pmFullEditorMenu = nullptr;
    QMenu *smInsertDate = nullptr, *smInsertTime = nullptr, *smDBField = nullptr, *smTemplates = nullptr;
    QMenu *smSmiley = nullptr, *smSmileyToolbar = nullptr, *smQuickBullet = nullptr, *smHLine = nullptr;
    QMenu *smResearch = nullptr, *smCommonPhrase = nullptr, *smView = nullptr;
    QToolButton* QuickBulletButton = nullptr;
    // The context menu's items set for its next opening (the research
    // entry's caption, hint and visibility from the selection).
    void PrepareContextMenu();
    // Opens the context menu at a point of the editor.
    void ShowContextMenu(const QPoint& ClientPoint);
    // The research submenu rebuilt from the research list; the address of
    // an entry opened for the selection.
    void FillResearchMenu();
    void Research(const QString& Address);
    // The "Date" and "Time" submenus rebuilt (each format applied to now,
    // the chosen one checked, then "Cancel"); the field marker submenu.
    void FillDateMenu(QMenu* Menu, bool Time);
    void FillFieldMarkerMenu();
    void FillTemplateMenu();

    // ---- The commands (each answers whether it changed the document).
    bool InsertDate();
    bool InsertTime();
    bool InsertDateAndTime();
    // Bullet Index of the note bullet list; -1: the last quick bullet.
    bool InsertQuickBullet(int Index = -1);
    // A click on the quick bullet palette's cell.
    bool QuickBulletCellClicked(int Column, int Row);
    bool InsertSmiley(int Index);
    bool InsertHLine(int Number);  // 1 .. 5
    bool InsertFieldMarker(const QString& Name);
    bool InsertEmbeddedNote();
    bool InsertAnnotation();
    // The template dialog, then InsertTemplateFile.
    bool InsertTemplate();
    // FromRecent: chosen from the recent list (a missing file has its own
    // message).
    bool InsertTemplateFile(const QString& FileName, bool FromRecent);
    void InsertOle();
    bool InsertScreenCapture();
    void CopyAsHtml();
    void LaunchHyperlink();
    // A new mail message whose body is the document.
    void ComposeMailFromNote();
    // The HTML "Copy as HTML" puts on the clipboard.
    QString SelectionAsHtml() const;

    // Hooks of other parts of the window; a command whose hook is empty
    // says it is not available.
    std::function<void(bool ClearOnly)> ScanLinks;
    std::function<TVelmPngImageList*()> NoteBullets;
    std::function<void(QMenu*)> CommonPhrases;
    // The windows minimised around a screen capture (the section host and
    // the open item editors); by default the program's top-level windows
    // other than this one's that are not minimised.
    std::function<QList<QWidget*>()> CaptureWindows;

    SpellingActions* Spelling = nullptr;

private:
    QAction* add(const char* Name, const char* Caption, const char* Shortcut, std::function<void()> Run);
    void makeActions();
    void makeMenus();
    void makeContextMenu();
    void makePalettes();
    void setupStandardActions();
    RichEdit& editor() const;
    bool editorFocused() const;
    bool writable() const;
    std::optional<PasteKind> askPasteKind(RichEdit& Edit);
    bool insertPictureBytes(const QByteArray& Bytes, const QString& Format);
    void notAvailable(const QString& Caption);
    void paintColourBars();

    TBaseRichEditForm& FForm;
    std::map<QString, QAction*> FActions;
    QStringList FOrder;
    QString FResearchText;
    // The window's parts go before this object as the window is destroyed.
    QPointer<QWidget> FEditorAlive, FFontNameAlive, FFontSizeAlive;
};
