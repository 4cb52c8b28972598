// TPlainTextForm: the "Plain Text Viewer" window, one for the whole program,
// made on first use and kept until the user closes it (closing frees it). It
// shows a text read-only in a rich view (rv): a message's source, a mail
// attachment in plain text or RTF. Its web and mail addresses and item links
// become links that a click follows through the data module's link handler;
// nothing the text holds is run.
//
// Commands (toolbar and context menu): copy the selection, select all,
// select all and copy, word wrapping, save the text or the selection as a
// text file through the data module's save dialog. The status bar shows the
// line count and the text's size. Placement and "NoWrapping" live in
// section "PlainTextForm" of the settings file, read at creation and written
// when the window closes. The document rules are in plain_text_rules.h.
//
// ShowPlainText and ShowPlainTextStream fill the shared viewer and show it
// without blocking.
#pragma once

#include "foundation/forms/win_magnet_form.h"

#include <QString>

class QAction;
class QIODevice;
class QLabel;
class QMenu;
class QToolBar;
class TvelmRichView;

class TPlainTextForm : public TWinMagnetForm {
public:
    // A window of its own (no owner: a taskbar entry of its own), its
    // settings read from the program's settings file.
    explicit TPlainTextForm(QWidget* Owner = nullptr);
    ~TPlainTextForm() override;

    // The text shown, as plain paragraphs, replacing what was shown.
    // TextSize becomes ByteCount, or the text's UTF-8 size when it is
    // negative.
    void SetText(const QString& Text, qint64 ByteCount = -1);
    // A stream with no bytes leaves the view as it is. Otherwise the view is
    // themed and the stream read from its start as our own rich form, RTF,
    // or text (see LoadViewerDocument), and TextSize becomes its byte count.
    // False for a null stream or one that cannot be read.
    bool LoadFromStream(QIODevice* Stream);
    // The text shown: as it came for plain text, else the document's text.
    QString Text() const { return FText; }
    // The byte count of the text shown (the status bar's size).
    qint64 TextSize = 0;

    // The status bar's texts, the links marked, the commands' enabling.
    // Called when the window is shown with a new text.
    void UpdateStatus();
    void ScanLinks();
    void UpdateCommands();

    // Commands. The two saves ask for a file (title "Velm Zentavo  - Export
    // Text as File", extension "txt") and write the text, replacing the file;
    // the dialog then starts in the chosen file's folder. True when written.
    void CopySelection();
    void SelectAll();
    void SelectAllAndCopy();
    void SetWordWrap(bool Wrap);
    bool WordWrap() const;
    bool SaveAs();
    bool SaveSelectionAs();

    TvelmRichView* rv = nullptr;
    QToolBar* Toolbar = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* actCopy = nullptr;
    QAction* actSelectAll = nullptr;
    QAction* actSelectAllCopy = nullptr;
    QAction* actWordWrap = nullptr;
    QAction* actSaveAs = nullptr;
    QAction* actSaveSelectionAs = nullptr;
    QAction* actCancel = nullptr;  // the context menu's last entry: closes it
    QLabel* StatusLines = nullptr;
    QLabel* StatusSize = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape closes the window (and writes its settings) rather than hiding it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildCommands();
    void loadSettings();
    void saveSettings();
    bool saveText(const QString& Text);
    void textChanged();

    QString FText;
    bool FSaved = false;
};

// The shared viewer, made on first use (null when none is open and
// Create is false).
TPlainTextForm* PlainTextForm(bool Create = false);

// Shows Text in the shared viewer (made on first use), not modally; 8-bit
// text is widened by the caller, ByteCount (when not negative) is the size
// the status bar shows. True when it is shown.
bool ShowPlainText(const QString& Text, qint64 ByteCount = -1);
// Shows what Stream holds in the shared viewer (LoadFromStream). False for a
// null stream; nothing is shown for an empty one.
bool ShowPlainTextStream(QIODevice* Stream);
