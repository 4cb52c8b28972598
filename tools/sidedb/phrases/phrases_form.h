// The "Quotes and Phrases" window (TCommonPhrasesForm): the tree of phrase
// folders, the phrases of the chosen folder with the focused one's text
// below, the quick search, and the "Phrase Text" dialog (TPhraseTextForm)
// that edits one phrase. Rows go through TPhrasesStore; placement, panes,
// columns and the last folder are kept in the settings sections
// "CommonPhrasesForm" and "PhraseTextForm".
#pragma once

#include "app/datamodule/phrase_chooser.h"
#include "foundation/forms/win_magnet_form.h"
#include "tools/sidedb/phrases/phrases_store.h"

#include <QDialog>
#include <QString>

#include <functional>

class QAction;
class QComboBox;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class Tdm;

class TPhraseTextForm : public QDialog {
public:
    TPhraseTextForm(const QString& SettingsFile, QWidget* Owner);
    QLineEdit* TeSEdit1;
    QPlainTextEdit* TeMemo1;
    QPushButton* SaveButton;
    QPushButton* CancelButton;
    QPushButton* HelpButton;
    bool Modified() const { return modified_; }
    void SetValues(const QString& Text, const QString& Author);

protected:
    void closeEvent(class QCloseEvent* Event) override;
    void reject() override;

private:
    void saveSettings();
    QString settingsFile_;
    bool modified_ = false;
};

class TCommonPhrasesForm : public TWinMagnetForm, public TPhraseChooser {
public:
    TCommonPhrasesForm(Tdm& Module, const QString& SettingsFile, QWidget* Owner = nullptr);
    ~TCommonPhrasesForm() override;

    // The focused phrase's text; empty when none is focused.
    QString GetSelectedPhrase() const override;
    // Shows the OK/Cancel bar for the chooser use.
    void ShowModalControlBar() override;

    // Asks for a phrase's text and author ("Phrase Text"); True on "&Save".
    // Tests and the driver replace it.
    std::function<bool(QString& Text, QString& Author)> EditPhraseText;
    // Runs the folder properties dialog (tests and the driver answer it).
    std::function<int(QDialog&)> RunPropertiesDialog;
    // A new folder's name opens for editing (the driver names it itself).
    bool EditNewFolderNames = true;

    int CurrentFolderId() const { return currentFolderId_; }
    // Focuses the folder node of Id (loading the nodes on its path).
    bool SelectFolder(int Id);
    // Focuses the phrase row of Id in the list.
    bool SelectPhrase(int Id);

    // The commands.
    void AddFolder(bool Sub);
    void RenameFolder(const QString& Name);
    void ShowFolderProperties();
    void MoveFolder(bool Up);
    void DeleteFolder();
    void MoveFolderTo(int FolderId, int TargetId);
    // The selected phrase rows filed under FolderId (a phrases folder).
    void MovePhrasesTo(int FolderId);
    void AddPhrase();
    void EditPhrase();
    void DeletePhrases();
    void CopyPhrase();
    void PasteAsNewPhrase();
    void AddPhraseText(const QString& Text);
    void MovePhrase(bool Up);
    void SetHomePageFolder();
    void SetFromMailFolder();
    void FindFirst();
    void FindNext();

    QTreeWidget* vst = nullptr;
    QTreeWidget* vstPHRASEsList = nullptr;
    QPlainTextEdit* rve = nullptr;
    QComboBox* cbSearchField = nullptr;
    QComboBox* cbSearchOperator = nullptr;
    QComboBox* cbGridFieldsSearchTerm = nullptr;
    QSplitter* ExSplitter1 = nullptr;
    QSplitter* ExSplitter2 = nullptr;
    QWidget* ModalControlBarPanel = nullptr;
    QAction *actAddFolder, *actAddSubFolder, *actRename, *actProperties, *actMoveUp, *actMoveDown, *actDelete;
    QAction *actAddPhrase, *actEditPhrase, *actDeletePhrase, *actCopyPhrase, *actPastePhrase, *actPhraseUp,
        *actPhraseDown, *actFocusSearch, *actFindFirst, *actFindNext, *actHomeFolder, *actFromMailFolder,
        *actImport, *actClose, *actHelp;

protected:
    void closeEvent(class QCloseEvent* Event) override;
    void done(int Result) override;
    bool eventFilter(QObject* Watched, class QEvent* Event) override;

private:
    void buildWindow();
    void buildRoot();
    QTreeWidgetItem* makeFolderNode(const TPhraseFolder& Folder, QTreeWidgetItem* Parent);
    void paintFolderNode(QTreeWidgetItem* Node, const TPhraseFolder& Folder);
    void loadChildren(QTreeWidgetItem* Node);
    QTreeWidgetItem* folderNode(int Id) const;
    // The node of Id with the nodes on its path loaded; null when missing.
    QTreeWidgetItem* revealFolder(int Id);
    void folderChanged();
    void showFolderPhrases();
    void phraseChanged();
    void updateActions();
    void search(bool FromStart);
    void renumberSiblings(QTreeWidgetItem* Node);
    void renumberPhrases();
    QTreeWidgetItem* nextNodeInTreeOrder(QTreeWidgetItem* Node);
    void loadSettings();
    void saveSettings();

    Tdm& dm_;
    TPhrasesStore store_;
    QString settingsFile_;
    int currentFolderId_ = -1;
    int sortColumn_ = -1;
    bool sortDescending_ = false;
    bool filling_ = false;
};

// Registers "TCommonPhrasesForm" with the data module's tool windows.
void RegisterPhrasesWindow();
