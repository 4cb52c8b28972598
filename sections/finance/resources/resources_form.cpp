// The resources window (see resources_form.h).
#include "sections/finance/resources/resources_form.h"

#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"
#include "app/navigator/navigator_tree.h"
#include "app/settings/app_options.h"
#include "app/settings/database_state.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/cardgrid/contact_grid.h"
#include "foundation/folders/folders.h"
#include "sections/finance/frame/card_view_commands.h"
#include "sections/finance/frame/item_entry_texts.h"
#include "sections/finance/frame/item_list_statement.h"
#include "sections/finance/frame/item_section_parts.h"
#include "sections/finance/frame/preview_card.h"
#include "sections/finance/frame/rating_bands.h"
#include "sections/finance/resources/resource_editor_form.h"
#include "sections/finance/resources/resource_entries.h"
#include "sections/finance/resources/resource_list_model.h"
#include "sections/finance/resources/resource_preview.h"
#include "sections/finance/resources/resource_records.h"
#include "sections/finance/resources/tax_rates_form.h"
#include "sections/notes/editor/note_edit_form.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {

// The order of the tests matters: each pointer is checked before it is followed. Code that goes on
// to use dm->Resources relies on this answer.
bool resourcesOpen() { return dm && dm->Resources && dm->Resources->GetActive(); }

// The list reads the columns of its entries (resource_entries.h), the
// picture only for cards that show it: the table has over a hundred.
const TItemListShape& resourceShape(bool Pictures)
{
    // Built once, on the first call, and kept for the life of the program, so the reference
    // returned stays valid. The column text has to come before the two shapes, which are made from
    // it.
    static const std::string columns =
        "id, FolderId, EntryID, Caption, ShortDesc, SerialNum, URL, StartDate, LastVisit, LastCheck, flag1, flag2, "
        "flag3, flag4, flag5, Email, ContactName, Otherref1, Status, InStock, Customvalue1, ExpiryDate, Visible, "
        "ImageIndex, GenericType, GenericCategory, ItemType";
    static const TItemListShape plain{"Resources", "FolderId", "Caption", columns};
    static const TItemListShape pictured{"Resources", "FolderId", "Caption", columns + ", ThumbImage"};
    return Pictures ? pictured : plain;
}

// InitNavigatorTree and FirstShow both take the folder's name and icons from here, so the two
// cannot drift apart.
TSectionFolders resourceFolders()
{
    return {QString::fromLatin1(kResourceTopFolderName), kResourceTopFolderImage, kResourceFolderImage};
}

// The data module's action Name, run when it exists; otherwise the user is
// told that What is not there yet.
void runModuleAction(const char* Name, const QString& What)
{
    QAction* action = dm ? dm->Action(QString::fromLatin1(Name)) : nullptr;
    // A disabled action is treated like a missing one: trigger() does nothing on it, and the click
    // would go unanswered.
    if (action && action->isEnabled()) {
        action->trigger();
        return;
    }
    DynaMessOK(mkInformation, What + QStringLiteral(" is not available yet."));
}

}  // namespace

TItemSectionInstance TResourcesForm::ResourcesInstance()
{
    // This runs while the base class is still being constructed, so it may use constants and its
    // own local value, but no member of the form.
    TItemSectionInstance i = NamedItemSectionInstance(kResourcesSection, QStringLiteral("Resources"),
                                                      QStringLiteral("Resource"));
    i.Settings.HasThumbnails = true;
    i.DetailsName = QStringLiteral("rveResource");
    i.TopFolderType = kResourceTopFolderType;
    i.FolderType = kResourceFolderType;
    i.ItemTable = QStringLiteral("Resources");
    i.ExpandedNodesKey = QStringLiteral("ResourcesTreeExpandedNodes");
    i.HasCardView = true;
    i.AddRight = kAddResources;
    i.EditRight = kEditResources;
    i.DeleteRight = kDeleteResources;
    i.RootRight = kAccessResourcesRoot;
    // The order fixes the tab numbers used elsewhere in this file: 0 for the card, 1 for the
    // comments, 2 for the links, whose caption is rewritten with their count.
    i.RecordTabCaptions = {QStringLiteral("Resource &Details"), QStringLiteral("&Comments"),
                           QStringLiteral("All &Related Links")};
    // These are pointers to members, tied to no object, so they can be set even when there is no
    // data module yet.
    i.ViewMode = &TAppOptions::CurrentResourceListViewMode;
    i.CurrentFolder = &TDatabaseStateOptions::LastResourceFolderId;
    i.ItemTableObject = &Tdm::Resources;
    // The frame's further parts: quick search, flags, rating and colour
    // (a row at a time), the card-view commands, comments and links.
    i.HasQuickSearch = i.HasItemFlags = i.HasFolderFlags = i.HasRating = true;
    i.CommentsFieldCaption = QStringLiteral("Resource Comments");
    i.RatingName = QStringLiteral("actResourceRating");
    i.RatingCaption = QStringLiteral("Rating of Resource");
    i.ColorName = QStringLiteral("actChangeColorOfResource");
    i.ColorCaption = QStringLiteral("Change Resource Background Color...");
    i.RatingColorsName = QStringLiteral("actResourceatingColors");
    i.HasCardViewCommands = i.HasCommentsEditor = true;
    i.ShowImageCaption = QStringLiteral("Show Thumbnail in Card View");
    i.CommentsColumn = QStringLiteral("Notes");
    // The same type that links are made with in actCreateLinkTo and counted by in
    // RenderPreviewCard; with a different one the count would miss them.
    i.LinkItemType = kResourceLinkType;
    i.UrlColumn = kResourceUrlColumn;
    return i;
}

TResourcesForm::TResourcesForm(QWidget* Owner) : TItemSectionForm(ResourcesInstance(), Owner)
{
    FModel = new TResourceListModel(this);
    // A function and not a date, so a list left open past midnight can ask for the new day.
    FModel->Today = [] { return Today(); };
    FModel->FlagName = ItemFlagName;
    if (dm) {
        FModel->FlagImages = dm->ImageListFlagMarkers;
        FModel->UserImages = dm->ImageListUsers;
        // The model gets the address of the options, not a copy, so the data module has to live as
        // long as the model may read them.
        FModel->Options = &dm->Options;
    }
    // A tree view takes its columns from its model, so the model is set before the columns are
    // laid out.
    SetListModel(FModel);
    std::vector<TItemColumnLayout> columns;
    for (int column = 0; column < kResourceColumnCount; ++column)
        columns.push_back({ResourceColumnInfo(column).Width, ResourceColumnInfo(column).Visible});
    // The rating is asked for by row when needed; -1 answers for a row that has no entry.
    LayOutItemColumns(*List, columns, kResourceRatingColumn, [this](int Row) {
        const TResourceNodeData* entry = FModel->EntryAt(Row);
        return entry ? entry->Rating : -1;
    });
    // The default width goes to the grid and the settings together, and before LoadWindowSettings,
    // so that it cannot overwrite anything loaded there.
    Grid->DefCellWidth = FSettings.CardWidth = 200;
    Grid->OnLaunchHyperLink = [this](TcgGridModel&, const QString& URL, TcgCellObject*, TcgCellData*) {
        GridLaunchHyperLink(URL);
    };
    FPreviewDocument = InstallPreviewDocument(*DetailsView, QString::fromLatin1(kResourceImageSource));
    // The paths are only put together here. Whether a template exists is checked each time a card
    // is rendered, so a missing one does not stop the window from opening.
    const QString cards = ProgramFolder() + QStringLiteral("/System/PreviewCards/Resources/");
    DetailsTemplatePath = cards + QStringLiteral("Details.html");
    ProductTemplatePath = cards + QStringLiteral("ProductDetails.html");
    ServiceTemplatePath = cards + QStringLiteral("ServiceDetails.html");
    RecordTabs->SetTabStyle(tsSingleSlant);
    JumpBar->SetTabStyle(tsSingleSlant);
    // UpdateOwnActions uses the actions without checking for null, so they are made before the
    // settings and the navigator are loaded.
    buildResourceActions();
    LoadWindowSettings();
    InitNavigatorTree();
}

// This body runs before the base classes destroy their child widgets, so the grid and its cards
// still exist while the entries are dropped.
TResourcesForm::~TResourcesForm()
{
    // The entries point into the grid's cards: they go first.
    FModel->Clear();
}

// ---- Building

void TResourcesForm::buildResourceActions()
{
    const auto make = [this](const char* Name, const QString& Caption, const QString& Keys, const QString& Hint) {
        auto* action = new QAction(Caption, this);
        action->setObjectName(QString::fromLatin1(Name));
        if (!Keys.isEmpty()) {
            action->setShortcut(QKeySequence(Keys));
            // The shortcut works only while the focus is inside this window, so other windows can
            // use the same keys, such as Ctrl+N, for their own actions.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        if (!Hint.isEmpty())
            action->setToolTip(Hint);
        // An action in a menu alone would not do: with this shortcut context Qt looks at the
        // widget the action was added to, here the form.
        addAction(action);
        return action;
    };
    actAddResource = make("actAddResource", QStringLiteral("Add Resource"), QStringLiteral("Ctrl+N"),
                          QStringLiteral("Add a New Resource"));
    connect(actAddResource, &QAction::triggered, this,
            [] { runModuleAction("actAddNewResource", QStringLiteral("The resource editor")); });
    actEditResource = make("actEditResource", QStringLiteral("Edit Resource"), QStringLiteral("Ctrl+E"),
                           QStringLiteral("Edit Current Resource"));
    connect(actEditResource, &QAction::triggered, this, [this] { EditFocusedItem(); });
    actDeleteResource = make("actDeleteResource", QStringLiteral("Delete Resource"), QStringLiteral("Del"),
                             QStringLiteral("Delete Selected Resources"));
    connect(actDeleteResource, &QAction::triggered, this, [this] { actDeleteResourceExecute(); });
    // Del belongs to the list: in the navigator it deletes the folder.
    actDeleteResource->setShortcutContext(Qt::WidgetShortcut);
    List->addAction(actDeleteResource);
    actMoveResources = make("actMoveResources", QStringLiteral("Move to..."), QStringLiteral("Ctrl+M"),
                            QStringLiteral("Move selected Resources to a different folder"));
    connect(actMoveResources, &QAction::triggered, this, [this] { actMoveResourcesExecute(); });
    actLaunchURL = make("actLaunchURL", QStringLiteral("Open Selected Resources in Browser..."),
                        QStringLiteral("Ctrl+G"), QString());
    connect(actLaunchURL, &QAction::triggered, this, [this] { actLaunchURLExecute(); });
    actCreateLinkTo = make("actCreateLinkTo", QStringLiteral("Link to..."), QStringLiteral("Ctrl+L"),
                           QStringLiteral("Link Selected Resource to a Different Record"));
    connect(actCreateLinkTo, &QAction::triggered, this, [this] {
        // Checked again at the click, since a shortcut can arrive before the enabled states are
        // brought up to date. Right 23 is the one that also hides the action in UpdateOwnActions.
        if (!dm || !dm->Folders || !dm->Folders->GetActive() || CurrentItemId() < 0 ||
            !dm->HasPermission(23))
            return;
        // The link lists are refreshed only when a link was made; a choice given up changes
        // nothing.
        if (dm->ChooseAndLinkItem(kResourceLinkType, CurrentItemId()))
            dm->RefreshAllRelatedLinks();
    });

    // One menu object serves both the Resources menu and the list's popup, so it has to exist
    // before either is filled.
    smAddOtherLinkedItem = MakeAddOtherLinkedItemMenu(this);

    auto* file = new QMenu(QStringLiteral("&File"), this);
    file->setObjectName(QStringLiteral("smResourcesFile"));
    QMenu* import = file->addMenu(QStringLiteral("Import"));
    SpTBXItem27 = import->addAction(QStringLiteral("Import Resources from file..."));
    SpTBXItem27->setObjectName(QStringLiteral("SpTBXItem27"));
    connect(SpTBXItem27, &QAction::triggered, this, [this] { ImportResourcesClick(); });
    QMenu* exporting = file->addMenu(QStringLiteral("Export"));
    SpTBXItem51 = exporting->addAction(QStringLiteral("List of Resources to file..."));
    SpTBXItem51->setObjectName(QStringLiteral("SpTBXItem51"));
    connect(SpTBXItem51, &QAction::triggered, this, [this] { ExportResourcesClick(); });
    file->addSeparator();
    smPrintPreview = file->addMenu(QStringLiteral("Print Preview"));
    smPrint = file->addMenu(QStringLiteral("Print"));
    // The order of the rows is part of the rule: the first three go under Print Preview and the
    // rest under Print. A new row has to go into its own group, and the 3 in the loop has to
    // follow.
    const struct {
        const char* Name;
        const char* Caption;
        void (TResourcesForm::*Run)(int);
    } prints[] = {
        {"SpTBXItem69", "List of Resources", &TResourcesForm::PrintResourceList},
        {"SpTBXItem70", "Resource Details", &TResourcesForm::PrintResourceDetails},
        {"SpTBXItem71", "Resource Comments", &TResourcesForm::PrintResourceComments},
        {"SpTBXItem73", "List of Resources", &TResourcesForm::PrintResourceList},
        {"SpTBXItem74", "Resource Details", &TResourcesForm::PrintResourceDetails},
        {"SpTBXItem75", "Resource Comments", &TResourcesForm::PrintResourceComments},
    };
    int count = 0;
    for (const auto& each : prints) {
        // Mode 0 previews and 1 prints. SpTBXItem71 is reached with count 2 and gets 0;
        // SpTBXItem73 is reached with count 3 and gets 1.
        const int mode = count++ < 3 ? 0 : 1;
        QAction* item = (mode == 0 ? smPrintPreview : smPrint)->addAction(QString::fromLatin1(each.Caption));
        item->setObjectName(QString::fromLatin1(each.Name));
        // The method pointer and the mode are captured by value, because the table and the loop
        // variable are gone by the time of the click.
        connect(item, &QAction::triggered, this, [this, run = each.Run, mode] { (this->*run)(mode); });
    }
    // On an empty menu bar value(0) gives null, and insertMenu then appends.
    tbMainMenu()->insertMenu(tbMainMenu()->actions().value(0), file);

    auto* resources = new QMenu(QStringLiteral("&Resources"), this);
    resources->setObjectName(QStringLiteral("smResources"));
    resources->addAction(actAddResource);
    resources->addAction(actEditResource);
    resources->addAction(actDeleteResource);
    resources->addAction(actMoveResources);
    resources->addAction(actLaunchURL);
    resources->addSeparator();
    resources->addAction(actCreateLinkTo);
    resources->addMenu(smAddOtherLinkedItem);
    resources->addSeparator();
    // This menu and the two parts after it are made outside this method and may be null, so each
    // is added only if it is there.
    if (SpTBXSubmenuItem11)
        resources->addMenu(SpTBXSubmenuItem11);
    if (actChangeColor)
        resources->addAction(actChangeColor);
    if (pmFlagItems)
        resources->addMenu(pmFlagItems);
    tbMainMenu()->addMenu(resources);
    // The enabled states are brought up to date just before a menu opens, so it does not show
    // those of an earlier selection.
    for (QMenu* menu : {file, resources})
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateFrameActions(); });
    // Taken once, before the loop. Inserting each action before this same one keeps them in the
    // order written, above what the popup already held.
    QAction* first = pmList->actions().value(0);
    for (QAction* action : {actAddResource, actEditResource, actDeleteResource, actMoveResources, actLaunchURL,
                            actCreateLinkTo})
        pmList->insertAction(first, action);
    pmList->insertMenu(first, smAddOtherLinkedItem);
    tbList->addAction(actAddResource);
    tbList->addAction(actLaunchURL);
}

// ---- The navigator

void TResourcesForm::InitNavigatorTree() { EnsureSectionFolders(Instance(), resourceFolders()); }

// ---- The list and the cards

int TResourcesForm::CurrentItemId() const { return dm ? dm->DatabaseState.CurrentResID : -1; }

// The current resource is kept in the data module, not in the form. Without a data module the id
// is dropped, and CurrentItemId goes on answering -1.
void TResourcesForm::SetCurrentItemId(int Id)
{
    if (dm)
        dm->DatabaseState.CurrentResID = Id;
}

TcgCellObject* TResourcesForm::CardOfRow(int Row) const
{
    const TResourceNodeData* entry = FModel->EntryAt(Row);
    // Null has two causes: no entry at that row, or an entry without a card, as when the list was
    // loaded with the card view hidden.
    return entry ? entry->Card : nullptr;
}

void TResourcesForm::CardViewChanged(bool Cards)
{
    // AddResourceNode makes no cards while the card view is hidden, so the first switch to it has
    // to read the list again. Cards already there are kept, and with no entries there is nothing
    // to read.
    if (Cards && Grid->Cells.empty() && FModel->Count() > 0)
        ReloadItemList();
}

QString TResourcesForm::typeName(bool Category, int Id) const
{
    QString name;
    // Ids of 0 and below mean no type or category; they give an empty name without a lookup.
    if (dm && Id > 0)
        dm->GetTypeName(Category ? dm->ResourceCategories.get() : dm->ResourceTypes.get(), Id, name, false);
    return name;
}

bool TResourcesForm::thumbnailsShown() const
{
    // LoadItemList uses this to choose the columns, and AddResourceNode asks again for each row.
    // The answer has to stay the same during a load, or a row would be asked for a ThumbImage that
    // the query did not select.
    return CardViewShown() && CardViewCommands && CardViewCommands->actCardViewShowImage->isChecked();
}

void TResourcesForm::AddResourceNode(const TVelmDBQuery& Query)
{
    const bool cards = CardViewShown();
    const bool thumbnails = thumbnailsShown();
    QByteArray thumbnail;
    // The null pointer tells the reader to leave the picture alone; the plain shape does not
    // select that column.
    std::unique_ptr<TResourceNodeData> entry = ReadResourceEntry(Query, thumbnails ? &thumbnail : nullptr);
    if (dm) {
        if (entry->TypeId > 0)
            dm->GetTypeName(dm->ResourceTypes.get(), entry->TypeId, entry->TypeName, true);
        if (entry->CategoryId > 0)
            dm->GetTypeName(dm->ResourceCategories.get(), entry->CategoryId, entry->CategoryName, true);
        entry->FlagImage = ItemFlagImage(entry->FlagId);
    }
    // A list shown without its cards spends nothing on them.
    if (cards) {
        // Each option falls back to false or null without a data module, so cards can still be
        // made.
        TItemCardOptions options;
        options.ShowThumbnail = thumbnails;
        options.RatingColors = dm && dm->Options.UseListRatingTextColor;
        options.Options = dm ? &dm->Options : nullptr;
        options.LineImages = dm ? dm->ImageListSmall : nullptr;
        options.FlagImages = dm ? dm->ImageListFlagMarkers : nullptr;
        // The card is made from the entry, so the type and category names and the flag's image
        // have to be filled in by now.
        AddResourceCard(*Grid, *entry, thumbnail, options);
    }
    // Only the owning pointer moves. The entry keeps its address when FLoading grows, so pointers
    // to it stay good. The rows wait here until LoadItemList hands them to the model together.
    FLoading.push_back(std::move(entry));
}

void TResourcesForm::LoadItemList(const TNavNodeData* FolderNode)
{
    if (!FolderNode)
        return;
    // A copy, so the steps after the read do not depend on the tree's node still being there.
    const TNavNodeData node = *FolderNode;
    const std::optional<int> loaded = ReadItemRows(
        *this, node, resourceShape(thumbnailsShown()), FQuery,
        [this] {
            // Rows left from a load that was broken off would otherwise appear in the new list.
            FLoading.clear();
            FModel->Clear();
        },
        [this](const TVelmDBQuery& Row) { AddResourceNode(Row); });
    // No value means that no list was read, so there is no count to pass on and nothing to sort or
    // finish.
    if (!loaded)
        return;
    // Keeps the list from painting the rows in the query's order before they are sorted.
    List->setUpdatesEnabled(false);
    FModel->Load(std::move(FLoading));
    // A vector that was moved from holds unspecified content; clearing it makes it empty for
    // certain before the next load.
    FLoading.clear();
    // The rows arrive in the query's order; this applies the column and direction the list is set
    // to.
    FModel->Sort(SortColumn(), SortAscending());
    List->setUpdatesEnabled(true);
    FinishItemList(*this, node, *loaded);
}

QString TResourcesForm::QuickSearchCellText(int Row, int Column) const
{
    TResourceNodeData* entry = FModel->EntryAt(Row);
    // The flag names go through the same function that the constructor gave the model.
    return entry ? ResourceCellText(*entry, Column, Today(), FModel->FlagName) : QString();
}

QString TResourcesForm::ItemUrlOfRow(int Row) const
{
    const TResourceNodeData* entry = FModel->EntryAt(Row);
    return entry ? entry->URL : QString();
}

void TResourcesForm::ItemValueChanged(int Row, TItemValueKind Kind, int Value)
{
    TResourceNodeData* entry = FModel->EntryAt(Row);
    if (!entry)
        return;
    switch (Kind) {
    case TItemValueKind::Flag:
        // The entry remembers its flag's name, so the old name and its known mark go together with
        // the old id. Clearing the name alone would leave an empty text that counts as known.
        entry->FlagId = Value;
        entry->FlagName.clear();
        entry->FlagNameKnown = false;
        entry->FlagImage = ItemFlagImage(Value);
        if (entry->Card)
            entry->Card->HeaderImageIndex = entry->FlagImage;
        break;
    case TItemValueKind::Rating:
        // The cards keep their frame colours until the list is loaded again.
        entry->Rating = Value;
        break;
    case TItemValueKind::Color:
        entry->Colour = Value;
        // The card is coloured only for a value that IsItemColor accepts; the entry takes the
        // value in either case.
        if (entry->Card && IsItemColor(Value))
            ColorItemCard(*entry->Card, Value, entry->Rating, false, nullptr);
        break;
    }
    // Reached by each kind of change, since the cases alter only the entry and its card; this
    // tells the list to show the row anew.
    FModel->RowChanged(Row);
}

void TResourcesForm::actLaunchURLExecute()
{
    const QModelIndex focused = List->currentIndex();
    // Qt can keep a current index while nothing is selected, so both are asked for. Only the
    // focused row's address is opened, however many rows are selected.
    TResourceNodeData* entry = focused.isValid() && !SelectedRows().empty() ? FModel->EntryAt(focused.row()) : nullptr;
    if (!entry || entry->URL.isEmpty() || !dm)
        return;
    // The visit shows in the list only; the row keeps what it holds.
    entry->LastVisit = Now();
    ++entry->Visits;
    FModel->RowChanged(focused.row());
    dm->OpenLink(entry->URL, false);
    // Comes after the visit is noted and the link opened, so the details are read again last.
    RefreshDetails();
}

void TResourcesForm::LaunchItemUrl() { actLaunchURLExecute(); }

void TResourcesForm::GridLaunchHyperLink(const QString& URL)
{
    if (!dm || URL.isEmpty())
        return;
    // The grid hands over only the address and not a row, so LastVisit and Visits stay untouched
    // here, unlike in actLaunchURLExecute.
    dm->OpenLink(URL, true);
    RefreshDetails();
}

void TResourcesForm::EditFocusedItem()
{
    // No id is passed on; the form only starts the data module's action, or tells the user that
    // there is none.
    runModuleAction("actEditResource", QStringLiteral("The resource editor"));
}

// ---- The record card

QString TResourcesForm::TemplatePathOf(int ItemType) const
{
    switch (ItemType) {
    case kResourcePerson: return DetailsTemplatePath;
    case kResourceProduct: return ProductTemplatePath;
    case kResourceService: return ServiceTemplatePath;
    // An unknown kind, say 10, has no path, and RenderPreviewCard then shows an empty card.
    default: return {};
    }
}

void TResourcesForm::ShowItemPreview(int ItemId)
{
    // Puts the plain caption back first, so the former record's link count does not stay when
    // nothing can be shown. RenderPreviewCard adds the new count.
    if (RecordTabs->TabItems()->Count() > 2)
        RecordTabs->TabItems()->Items(2)->SetCaption(QStringLiteral("All &Related Links"));
    // On the comments tab the card is left alone; on the others the old picture and text go before
    // the new record is looked up.
    if (RecordTabsTag != 1) {
        FPreviewDocument->Thumbnail.clear();
        FPreviewDocument->clear();
    }
    // Locate moves the table to the record, and all that follows reads the current row: the kind
    // here, then the card's fields and the picture. So nothing may be rendered before it succeeds.
    if (ItemId > 0 && resourcesOpen() && dm->Resources->Locate("id", TVariant::FromInteger(ItemId)))
        RenderPreviewCard(TemplatePathOf(dm->Resources->GetAsInteger("ItemType")), ItemId);
}

QString TResourcesForm::GetPreviewFieldText(const QString& Name) const
{
    if (!resourcesOpen())
        return {};
    // Reads the row the table stands on, so it gives the right record only after ShowItemPreview
    // has located it. Type and category ids are turned into names through typeName.
    return ResourcePreviewFieldText(*dm->Resources, Name,
                                    [this](bool Category, int Id) { return typeName(Category, Id); });
}

void TResourcesForm::RenderPreviewCard(const QString& TemplatePath, int Id)
{
    if (Id <= 0) {
        FPreviewDocument->clear();
        if (CommentsEditor)
            CommentsEditor->LoadFromXMLStringClean(std::string());
        // -1 marks that the emptied editor belongs to no record.
        CommentsItemId = -1;
        return;
    }
    if (RecordTabs->TabItems()->Count() > 2 && dm) {
        // Counted before the tab is looked at, so the caption is right whichever tab is open.
        // Three links give "(3)"; none gives the plain caption.
        const int links = dm->CountLinks(Id, kResourceLinkType);
        RecordTabs->TabItems()->Items(2)->SetCaption(
            links >= 1 ? QStringLiteral("All &Related Links (%1)").arg(links) : QStringLiteral("All &Related Links"));
    }
    // Only the open tab is filled: the comments here, the card below for tab 0, and nothing for
    // other tabs.
    if (RecordTabsTag == 1) {
        LoadCommentsOf(Id);
        return;
    }
    if (RecordTabsTag != 0)
        return;
    // A kind without a card shows an empty one.
    if (TemplatePath.isEmpty()) {
        FPreviewDocument->clear();
        return;
    }
    if (!QFile::exists(TemplatePath)) {
        // The former record's picture must not stay behind the page that reports the missing
        // template.
        FPreviewDocument->Thumbnail.clear();
        FPreviewDocument->SetCardHtml(MissingPreviewTemplatePage(TemplatePath));
        return;
    }
    // The picture is set before the page, whose HTML refers to it by the source name given in the
    // constructor.
    FPreviewDocument->Thumbnail = ItemBlobBytes(*dm->Resources, "ThumbImage");
    const QString html = FillResourcePreview(ReadPreviewTemplateLines(TemplatePath),
                                             [this](const QString& Name) { return GetPreviewFieldText(Name); });
    FPreviewDocument->SetCardHtml(html);
}

// ---- Printing

void TResourcesForm::PrintResourceList(int Mode)
{
    if (dm)
        dm->PrintTreeList(List, Mode);
}

void TResourcesForm::PrintResourceDetails(int Mode)
{
    // RenderPreviewCard fills the card only while tab 0 is open, so printing from another tab has
    // to switch first.
    RecordTabs->SetTabIndex(0);
    if (dm)
        dm->PrintRichView(DetailsView, Mode);
}

void TResourcesForm::PrintResourceComments(int Mode)
{
    // The comments are loaded only on their own tab, hence the switch. The editor and its view are
    // checked because either may be missing.
    RecordTabs->SetTabIndex(1);
    if (dm && CommentsEditor && CommentsEditor->rve)
        dm->PrintRichView(CommentsEditor->rve, Mode);
}

// ---- Settings, look, showing

void TResourcesForm::LoadOwnSettings(TvelmRegistry&) {}

// The window has nothing of its own to store. Its view mode and last folder are named to the frame
// in ResourcesInstance.
void TResourcesForm::SaveOwnSettings(TvelmRegistry&) {}

void TResourcesForm::UpdateOwnActions()
{
    // Selected and focused are separate conditions: opening links and moving need a selection,
    // while editing, deleting and linking need a focused row. Adding needs only a focused folder
    // in the navigator.
    const bool selected = !SelectedRows().empty();
    const bool focused = List->currentIndex().isValid();
    const bool folder = NavTree->FocusedNode() != nullptr;
    actAddResource->setEnabled(folder);
    actEditResource->setEnabled(focused);
    actLaunchURL->setEnabled(selected);
    actDeleteResource->setEnabled(focused && MayDeleteResources());
    actMoveResources->setEnabled(selected && MayMoveResources());
    SpTBXItem27->setEnabled(MayImportResources());
    SpTBXItem51->setEnabled(MayExportResources());
    const bool mayLink = dm && dm->HasPermission(23);
    // Without right 23 the action is not shown at all; with it, the action is shown but greyed
    // until a row is focused and a current resource is known.
    actCreateLinkTo->setVisible(mayLink);
    actCreateLinkTo->setEnabled(mayLink && focused && CurrentItemId() >= 0);
}

void TResourcesForm::UpdateLook()
{
    // The base goes first, so that the colours of the quick search choosers are set last and stay.
    TItemSectionForm::UpdateLook();
    ColourQuickSearchChoosers(*this);
}

void TResourcesForm::FirstShow()
{
    // The frame's own first showing is finished before the section's folders are shown in it.
    TItemSectionForm::FirstShow();
    ShowSectionFolders(*this, resourceFolders());
}

void RegisterResourcesWindow()
{
    // Each call makes a new window without an owner, so whoever asked for it has to take it over.
    // The number passed in is not used.
    RegisterSectionWindow(kResourcesSection, [](int) -> TBaseSubForm* { return new TResourcesForm; });
    RegisterTaxRatesDialog();
    RegisterResourceEditor();
}
