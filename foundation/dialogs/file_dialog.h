// TFileDialog: an open or save dialog the program sets up and executes, in
// the manner of the common message dialog: Execute hands the set-up dialog to
// the current presenter (normally Qt's file dialog, modal), so tests and the
// scripted driver answer it. The data module keeps one of each kind (od, sd).
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TFileDialog {
public:
    enum class TKind { Open, Save };
    explicit TFileDialog(TKind Kind) : Kind(Kind) {}

    TKind Kind;
    QString Title;
    QString InitialDir;
    // "Description|*.a;*.b|Description|*.c": pairs of text and patterns.
    QString Filter;
    int FilterIndex = 1;  // 1-based, as the filter's pairs are counted
    // Without the dot; a name without extension gets the chosen filter's one
    // extension ("*.eml" gives "eml"), or this one when the filter has none
    // or several. Empty: no extension is added.
    QString DefaultExt;
    QString FileName;     // the proposal before, the choice after Execute
    bool FileMustExist = false;
    bool PathMustExist = false;
    bool OverwritePrompt = false;
    // An open dialog that lets the user choose several files; Files holds
    // every chosen one afterwards (FileName the first), in the dialog's
    // order. A presenter may set FileName alone: Files is then that one.
    bool AllowMultiSelect = false;
    QStringList Files;
    // An open dialog that chooses an existing folder in place of a file;
    // FileName is the folder afterwards (Filter is not used).
    bool ChooseFolder = false;

    // True with FileName set to the chosen file; False when cancelled.
    bool Execute();

    // The filter as Qt's dialogs take it ("Description (*.a *.b)"), one
    // entry per pair.
    QStringList QtFilters() const;
    // The extension a name without one gets under filter Index (1-based).
    QString ExtensionFor(int Index) const;
};

// Answers a set-up dialog: sets FileName and returns True, or returns False
// for Cancel.
using TFileDialogPresenter = std::function<bool(TFileDialog&)>;

// Installs a presenter; an empty one restores Qt's dialog. Returns the old one.
TFileDialogPresenter SetFileDialogPresenter(TFileDialogPresenter presenter);
