// TResourcesForm: the resources section's window (code 13), the
// item-section frame's resources instance: the resource folders on the
// left, the people, products and services of the chosen folders as cards
// (with their pictures) or as a list of eighteen columns, and below them
// the record card with its three tabs: the resource's preview card, its
// comments and its related links.
//
// The loader, the entries, the cards and the preview are the plain code
// beside it (resource_entries.h, resource_list_model.h, resource_preview.h);
// the records' rules resource_records.h. Main thread only.
#pragma once

#include "sections/finance/frame/item_section_form.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class QAction;
class QMenu;
class TPreviewCardDocument;
class TResourceListModel;
class TVelmDBQuery;
struct TResourceNodeData;

// A target field of "Import Resources from file..." (the CSV dialog's
// column menu), in menu order.
struct TResourceImportField {
    const char* FieldName;
    const char* Caption;  // empty: the field name
};
const std::vector<TResourceImportField>& ResourceImportFields();

class TResourcesForm : public TItemSectionForm {
public:
    explicit TResourcesForm(QWidget* Owner = nullptr);
    ~TResourcesForm() override;

    static TItemSectionInstance ResourcesInstance();

    // ---- The frame's hooks.
    void LoadItemList(const TNavNodeData* FolderNode) override;
    void ShowItemPreview(int ItemId) override;
    int CurrentItemId() const override;
    void SetCurrentItemId(int Id) override;
    TcgCellObject* CardOfRow(int Row) const override;
    void LoadOwnSettings(TvelmRegistry& Registry) override;
    void SaveOwnSettings(TvelmRegistry& Registry) override;
    void UpdateOwnActions() override;
    void UpdateLook() override;
    void EditFocusedItem() override;
    QString QuickSearchCellText(int Row, int Column) const override;
    void ItemValueChanged(int Row, TItemValueKind Kind, int Value) override;
    void LaunchItemUrl() override;
    QString ItemUrlOfRow(int Row) const override;
    // The cards are made while the card view is shown: switching to it
    // with a list but no cards loads the folder again.
    void CardViewChanged(bool Cards) override;

    // ---- The resources window's operations.
    void LoadResourceList(const TNavNodeData* FolderNode) { LoadItemList(FolderNode); }
    void ShowResourcePreview(int ResourceId) { ShowItemPreview(ResourceId); }
    // REQUIRES: the data module's Resources table is on row Id.
    void RenderPreviewCard(const QString& TemplatePath, int Id);
    // The text of field Name of the positioned row for the preview.
    QString GetPreviewFieldText(const QString& Name) const;
    // One entry and its card from the current row of Query.
    void AddResourceNode(const TVelmDBQuery& Query);
    // The section's folders made when there are none ("Resources" with
    // "General", which becomes the current folder).
    void InitNavigatorTree();
    // "Open Selected Resources in Browser...": the focused resource's
    // address, its visit counted in the list only; the record card after.
    void actLaunchURLExecute();
    // A card's link line: opened with the visits counted; the record card after.
    void GridLaunchHyperLink(const QString& URL);
    // The resource commands (resource_commands.cpp). Each runs only with its
    // right: deleting 27, moving 26, importing 13 and 25, exporting 14.
    // "Delete Resource": refused (an Error, nothing asked) when it would
    // leave no resource or no administrator; else the warning with three
    // buttons, the question by count (under "ConfirmDeleteItem"), the
    // neighbour made current, the rows deleted, the folder listed again.
    void actDeleteResourceExecute();
    // "Move to...": the folder chooser, each selected row moved with the
    // folders' counts, then the target (with "FocuseDestinationFolderAfterDD")
    // or the current folder listed.
    void actMoveResourcesExecute();
    // "Import Resources from file...": the open dialog, then the CSV dialog
    // with ResourceImportFields() into the current folder (without the
    // sign-in fields for anybody but an administrator); the folder listed
    // again after an import.
    void ImportResourcesClick();
    // "List of Resources to file...": the list through the data module's
    // export with the save dialog's separator.
    void ExportResourcesClick();
    bool MayDeleteResources() const;
    bool MayMoveResources() const;
    bool MayImportResources() const;
    bool MayExportResources() const;
    // The File menu's print and preview items (Mode 0 preview, 1 print).
    void PrintResourceList(int Mode);
    void PrintResourceDetails(int Mode);
    void PrintResourceComments(int Mode);

    TResourceListModel* Model() const { return FModel; }
    TPreviewCardDocument* PreviewDocument() const { return FPreviewDocument; }
    // The three templates: person, product, service.
    QString DetailsTemplatePath, ProductTemplatePath, ServiceTemplatePath;
    // The template of a kind (empty for a kind without a card).
    QString TemplatePathOf(int ItemType) const;

    QAction *actAddResource = nullptr, *actEditResource = nullptr, *actLaunchURL = nullptr,
            *actCreateLinkTo = nullptr, *actDeleteResource = nullptr, *actMoveResources = nullptr;
    // File menu: "Import Resources from file..." and "List of Resources to file...".
    QAction *SpTBXItem27 = nullptr, *SpTBXItem51 = nullptr;
    QMenu* smAddOtherLinkedItem = nullptr;
    QMenu *smPrintPreview = nullptr, *smPrint = nullptr;

protected:
    void FirstShow() override;

private:
    void buildResourceActions();
    // The cards show and show their pictures.
    bool thumbnailsShown() const;
    QString typeName(bool Category, int Id) const;

    TResourceListModel* FModel = nullptr;
    TPreviewCardDocument* FPreviewDocument = nullptr;
    std::unique_ptr<TVelmDBQuery> FQuery;
    std::vector<std::unique_ptr<TResourceNodeData>> FLoading;
};

// Registers the window for the resources section (code 13) and the tax
// rates dialog; once at start.
void RegisterResourcesWindow();
