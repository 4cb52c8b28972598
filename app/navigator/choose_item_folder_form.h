// TChooseItemFolderForm: the modal "Choose A Folder" dialog in which the
// user picks the folder that moved items or a new note, mind map or
// spreadsheet go to. It shows one section's folder tree from its top folder,
// lets the user make a folder on the spot (named in place) and rename
// folders, and, for a new document, asks for its name. OK stays disabled
// until a folder that may take items is selected. Its placement is kept in
// section "ChooseItemFolderForm" of the settings file.
//
// The dialog reads the folders through TChooseFolderHost, which the data
// module implements (this layer cannot include it); the data module's
// Tdm::ChooseFolder and Tdm::ChooseFolderForNewItem make, run and read it.
// Its tree paints with the data module's shared handlers, and answers the
// rest (texts, levels, selection, renaming) itself.
#pragma once

#include "app/folders/folder_types.h"
#include "app/navigator/navigator_handlers.h"
#include "foundation/forms/win_magnet_form.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TNavigatorTree;
class TNavNode;
class TVelmPngImageList;
struct TNavNodeData;

// What the chooser asks of the data module.
class TChooseFolderHost {
public:
    virtual ~TChooseFolderHost() = default;
    // The Folders table is open.
    virtual bool ChooserFoldersOpen() = 0;
    // The id of the section's top folder of TopType (0 when none).
    virtual int ChooserTopFolderId(TFolderType TopType) = 0;
    virtual bool ChooserHasChildren(int FolderId) = 0;
    // Adds Node's children by the chooser's visibility rule.
    virtual void ChooserLoadChildren(TNavigatorTree* Tree, TNavNode* Node) = 0;
    // Whether the signed-in user may rename the folder, and the rename
    // (Name as typed); True when the row was written.
    virtual bool ChooserMayRename(const TNavNodeData& Data) = 0;
    virtual bool ChooserRename(TNavNode* Node, const QString& Name) = 0;
    // A new folder of Type at the end of Parent's children, named as new
    // folders of that type are, selected and open for naming; null when none
    // was made.
    virtual TNavNode* ChooserAddFolder(TNavigatorTree* Tree, TNavNode* Parent, TFolderType Type) = 0;
    // Loads the folders down to FolderId and selects it (null when absent).
    virtual TNavNode* ChooserSelectFolder(TNavigatorTree* Tree, int FolderId) = 0;
    // The handlers that paint the tree's nodes (the data module's), and the
    // folder and flag marker pictures.
    virtual TNavigatorHandlers* ChooserPaintHandlers() = 0;
    virtual TVelmPngImageList* ChooserFolderImages() = 0;
    virtual TVelmPngImageList* ChooserFlagImages() = 0;
};

class TChooseItemFolderForm : public TWinMagnetForm, public TNavigatorHandlers {
public:
    // TopType: the section's top folder type; NewFolderType: the type "Create
    // New Folder" makes; ChosenId: the preselected folder (-1 none). The
    // dialog's parent is the window active now.
    TChooseItemFolderForm(TChooseFolderHost& Host, TFolderType TopType, TFolderType NewFolderType, int ChosenId);
    ~TChooseItemFolderForm() override;

    // Asks for a new document's name: Caption on its label, Name in the
    // field.
    void AskItemName(const QString& Caption, const QString& Name);
    QString ItemName() const;

    // The chosen folder (-1 and -1 while none), its name and picture.
    int ChosenId() const { return FChosenId; }
    TFolderType ChosenType() const { return FChosenType; }
    QString ChosenName() const { return FChosenName; }
    int ChosenImageIndex() const { return FChosenImageIndex; }
    // A folder was made in the dialog.
    bool FoldersChanged() const { return FFoldersChanged; }

    // The controls, by their form names.
    QWidget* Panel2;
    QLabel* Label2;
    QWidget* PanelItemName;
    QLabel* Label3;
    QLineEdit* edtItemName;
    TNavigatorTree* vst;
    QPushButton* ButtonHelp;
    QPushButton* TeButton1;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    // "&Create New Folder" and "&OK".
    void TeButton1Click();
    void btnOKClick();

    // TNavigatorHandlers: the dialog's own tree handlers; painting goes to
    // the host's.
    void vstPlannersTreeInitNode(TNavigatorTree* Tree, TNavNode* Node) override;
    void vstPlannersTreeInitChildren(TNavigatorTree* Tree, TNavNode* Node) override;
    void vstPlannersTreeGetText(TNavigatorTree* Tree, TNavNode* Node, bool Static, QString& Text) override;
    void vstPlannersTreePaintText(TNavigatorTree* Tree, TNavNode* Node, bool Static, bool Selected, QFont& Font,
                                  QColor& Color) override;
    int vstPlannersTreeMeasureItem(TNavigatorTree* Tree, TNavNode* Node, const QFont& Font) override;
    int vstPlannersTreeGetImageIndex(TNavigatorTree* Tree, TNavNode* Node, TNavImageKind Kind) override;
    void vstPlannersTreeBeforeCellPaint(TNavigatorTree* Tree, TNavNode* Node, QPainter& Painter,
                                        const QRect& CellRect) override;
    int vstPlannersTreeCompareNodes(TNavigatorTree* Tree, const TNavNode* A, const TNavNode* B) override;
    void vstPlannersTreeCollapsed(TNavigatorTree* Tree, TNavNode* Node) override;
    void vstPlannersTreeChange(TNavigatorTree* Tree, TNavNode* Node) override;
    void vstPlannersTreeEditing(TNavigatorTree* Tree, TNavNode* Node, bool& Allowed) override;
    void vstPlannersTreeNewText(TNavigatorTree* Tree, TNavNode* Node, const QString& NewText) override;

protected:
    void showEvent(QShowEvent* Event) override;
    // Every way of closing writes the placement.
    void done(int Result) override;

private:
    void FormShow();
    void readPlacement();
    void writePlacement();

    TChooseFolderHost& FHost;
    TFolderType FTopType;
    TFolderType FNewFolderType;
    int FChosenId;
    TFolderType FChosenType = -1;
    QString FChosenName;
    int FChosenImageIndex = -1;
    bool FFoldersChanged = false;
    bool FShown = false;
};
