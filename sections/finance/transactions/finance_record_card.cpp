// The finance window's record card (see finance_form.h): the four record
// tabs and their pages, the preview card of a transaction or a spreadsheet
// from the templates of the program folder (transaction_card.h), the lines
// list of the selected transaction (transaction_lines.h), the spreadsheet's
// comments and the related links with their count in tab 3's caption.
#include "sections/finance/transactions/finance_form.h"

#include "app/datamodule/dm.h"
#include "app/links/link_types.h"
#include "app/links/related_links_list.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/winutils/tree_nodes.h"
#include "sections/finance/frame/item_entry_texts.h"
#include "sections/finance/frame/item_section_parts.h"
#include "sections/finance/frame/preview_card.h"
#include "sections/finance/resources/resource_preview.h"
#include "sections/finance/transactions/finance_list_model.h"
#include "sections/finance/transactions/transaction_card.h"
#include "sections/finance/transactions/transaction_lines.h"
#include "sections/notes/editor/note_edit_form.h"

#include <QFile>
#include <QHeaderView>
#include <QStackedLayout>
#include <QTextBrowser>
#include <QTreeView>

#include <stdexcept>

namespace {

// The right asked for in three places: before changed comments are offered for saving, again
// before they are written, and when the comments editor is opened for typing or locked.
constexpr int kEditSpreadsheetsRight = 108;
// The caption without a number. It stands while no card has been counted yet and comes back when
// the count is 0, so the tab does not read "(0)".
const QString kLinksCaption = QStringLiteral("All &Related Links");

// The test made before a table is searched or read here. A table object may exist while it is
// closed, so its active state counts as well as the pointer.
bool tableUsable(const std::unique_ptr<TVelmDBTable>& Table) { return dm && Table && Table->GetActive(); }

// The page of the stack each tab shows: the frame made the details,
// comments and links pages; the lines page came after them.
int pageOfTab(int Tab)
{
    // Indexed by tab, giving the stack page: tab 1 (lines) shows page 3, tab 2 (comments) page 1
    // and tab 3 (links) page 2. A tab outside 0 to 3 falls back to the details page. Reordering
    // either the tabs or the pages means changing this table.
    static const int pages[] = {0, 3, 1, 2};
    return Tab >= 0 && Tab < 4 ? pages[Tab] : 0;
}

}  // namespace

// Has to run before a row or a tab is shown: the preview and lines methods use PreviewDocument and
// LinesModel without a null test. The lines model is a child of the form and is deleted with it.
void TFinanceForm::buildRecordCard()
{
    PreviewDocument = InstallPreviewDocument(*DetailsView, QString::fromLatin1(kResourceImageSource));
    LinesModel = new TTransLinesListModel(this);
    vstTrans->setModel(LinesModel);
    vstTrans->setSortingEnabled(false);
    vstTrans->setUniformRowHeights(true);
    vstTrans->setAllColumnsShowFocus(true);
    // The later columns are hidden rather than left out of the model, so they can be shown without
    // reloading. LinesTranscript follows the same hidden state.
    for (int column = kTransLineShownColumns; column < kTransLineColumnCount; ++column)
        vstTrans->setColumnHidden(column, true);
    // The tabs of this card stand in another order than the frame's pages.
    RecordTabs->OnChange = [this](TvelmTabset*, int NewTab, bool&) { FinanceRecordTabsChange(NewTab); };
}

void TFinanceForm::showRecordPage(int Tab)
{
    // The stack is not kept in a member but found as the layout of the first page's parent. If
    // that layout is of another kind the cast gives null and the page stays as it is.
    auto* stack = qobject_cast<QStackedLayout*>(PanelTabs[0]->parentWidget()->layout());
    // The index is capped at the last page, so with three pages in the stack tab 1 asks for page 3
    // and gets page 2.
    if (stack)
        stack->setCurrentIndex(std::min(pageOfTab(Tab), stack->count() - 1));
}

// Counts the links of one record and writes the number into tab 3's caption; 5 links give "All
// &Related Links (5)". Id and LinkType belong together, since a transaction and a spreadsheet may
// share the same number.
void TFinanceForm::setLinksCaption(int Id, int LinkType)
{
    if (RecordTabs->TabItems()->Count() <= 3)
        return;
    // An id of 0 or less stands for no record, so no count is asked for and the plain caption is
    // set.
    const int count = Id > 0 && dm ? dm->CountLinks(Id, LinkType) : 0;
    RecordTabs->TabItems()->Items(3)->SetCaption(count > 0 ? QStringLiteral("All &Related Links (%1)").arg(count)
                                                           : kLinksCaption);
}

// Fills the links list for whatever the selected folder shows: the sheet itself in a spreadsheet
// folder, otherwise the current transaction.
void TFinanceForm::loadRecordLinks()
{
    if (!dm)
        return;
    const bool sheet = IsSpreadsheetFolder();
    const int id = sheet ? dm->DatabaseState.CurrentSpreadSheetID : CurrentItemId();
    const int type = sheet ? ltSpreadsheet : ltFinanceTransaction;
    dm->ShowRelatedLinks(LinksList, id, type);
    setLinksCaption(id, type);
}

void TFinanceForm::FinanceRecordTabsChange(int NewTab)
{
    if (NewTab < 0 || NewTab >= RecordTabs->TabItems()->Count())
        return;
    // Stored before anything is loaded, because the preview and render methods read RecordTabsTag
    // to decide between the card, the comments and nothing at all.
    RecordTabsTag = NewTab;
    showRecordPage(NewTab);
    const bool sheet = IsSpreadsheetFolder();
    switch (NewTab) {
    case 1:
        // A spreadsheet folder has no transaction to list, so the lines model is left untouched
        // there.
        if (!sheet)
            FillTransactionLines(CurrentItemId());
        break;
    case 3: loadRecordLinks(); break;
    // Tabs 0 and 2 share this branch. The same preview call draws the card on tab 0 and fills the
    // comments page on tab 2.
    default:
        if (sheet && dm)
            ShowSpreadsheetPreview(dm->DatabaseState.CurrentSpreadSheetID);
        else
            ShowTransactionPreview(CurrentItemId());
    }
}

// Moves the card to the newly selected list row. The order matters: changed comments are saved
// while CommentsSpreadSheetId still names their sheet, then the current id, type and reference are
// set, and last the visible tab is refilled from them.
void TFinanceForm::ListChanged(int)
{
    const TFinanceListNode* node = FModel->NodeOf(List->currentIndex());
    if (!node || !dm)
        return;
    // Changed comments of a spreadsheet are offered for saving first.
    if (SpreadsheetCommentsModified() && dm->HasPermission(kEditSpreadsheetsRight) &&
        DynaMessCustom2(mkConfirmation, QStringLiteral("Do you want to save changes to the SpreadSheet Comments"),
                        QString(), QStringLiteral("&Save Comments"), QStringLiteral("Do &Not Save")) == mrYesSlot)
        SaveSpreadsheetComments();
    // A group row stands for several transactions, so it gets the marker id instead of one of its
    // own; the marker finds no record and the card stays empty.
    SetCurrentItemId(node->IsGroup() ? kFinanceGroupRowId : node->Id);
    dm->CurrentFinanceType = node->FinanceType;
    // From here the editor belongs to no sheet: SpreadsheetCommentsModified answers false, and
    // ShowTransactionPreview may empty the comments page.
    CommentsSpreadSheetId = -1;
    // FillTransactionLines selects by this reference, so it must be set before the switch below.
    FLinesReference = node->TransactionRef;
    if (RecordTabs->TabItems()->Count() > 0)
        RecordTabs->TabItems()->Items(0)->SetCaption(QStringLiteral("Transaction &Details"));
    switch (RecordTabsTag) {
    case 1: FillTransactionLines(CurrentItemId()); break;
    case 3: loadRecordLinks(); break;
    default: ShowTransactionPreview(CurrentItemId());
    }
    UpdateFrameActions();
}

// ---- The preview cards

void TFinanceForm::ShowTransactionPreview(int Id)
{
    // A negative id other than the group marker also resets the finance type; 0 and the marker
    // leave it as it was.
    if (Id < 0 && dm && Id != kFinanceGroupRowId)
        dm->CurrentFinanceType = 0;
    if (RecordTabs->TabItems()->Count() > 3)
        RecordTabs->TabItems()->Items(3)->SetCaption(kLinksCaption);
    // Picture and text are cleared before the lookup, so a group row or a record that is not found
    // leaves an empty card instead of the previous one.
    PreviewDocument->Thumbnail.clear();
    PreviewDocument->clear();
    // A transaction has no comments of its own: the page stays empty.
    if (RecordTabsTag == 2 && CommentsEditor && CommentsSpreadSheetId < 0) {
        LoadComments(QString());
        if (CommentsEditor->rve)
            CommentsEditor->rve->setReadOnly(true);
    }
    // Locate also makes the row current. The field texts are later read from the current row, so
    // the card must not be rendered without it.
    if (Id > 0 && tableUsable(dm->FinanceTrans) && dm->FinanceTrans->Locate("id", TVariant::FromInteger(Id)))
        RenderTransactionCard(PreviewCardPaths[size_t(TransactionCardTemplate(dm->CurrentFinanceType))], Id);
}

void TFinanceForm::ShowSpreadsheetPreview(int SpreadSheetId)
{
    if (RecordTabs->TabItems()->Count() > 3)
        RecordTabs->TabItems()->Items(3)->SetCaption(kLinksCaption);
    PreviewDocument->Thumbnail.clear();
    PreviewDocument->clear();
    // As with a transaction, the located row is the one from which the card's fields and the Notes
    // are read.
    if (tableUsable(dm->SpreadSheets) &&
        dm->SpreadSheets->Locate("SpreadSheetId", TVariant::FromInteger(SpreadSheetId)))
        RenderSpreadsheetCard(PreviewCardPaths[kSpreadSheetCard], SpreadSheetId);
}

namespace {

// The page of a template, or the page naming the missing file.
QString cardPage(const QString& TemplateFile, const std::function<QString(const QString&)>& FieldText)
{
    // The missing path is shown on the card itself, so no message box interrupts moving through
    // the list.
    if (!QFile::exists(TemplateFile))
        return MissingPreviewTemplatePage(TemplateFile);
    return FillFinanceCard(ReadPreviewTemplateLines(TemplateFile), FieldText);
}

}  // namespace

void TFinanceForm::RenderTransactionCard(const QString& TemplateFile, int TransId)
{
    if (TransId <= 0) {
        setLinksCaption(0, ltFinanceTransaction);
        PreviewDocument->clear();
        return;
    }
    // The count is refreshed before the tab is checked, because the caption is visible whichever
    // page is open.
    setLinksCaption(TransId, ltFinanceTransaction);
    // The template is read and filled just for the details tab; switching back to tab 0 renders
    // the card again.
    if (RecordTabsTag != 0 || !tableUsable(dm->FinanceTrans))
        return;
    // The resource's picture; the row stays the located one.
    const int resource = dm->FinanceTrans->GetAsInteger("ResourceId");
    PreviewDocument->Thumbnail.clear();
    if (resource > 0 && tableUsable(dm->Resources) && dm->Resources->Locate("id", TVariant::FromInteger(resource)))
        PreviewDocument->Thumbnail = ItemBlobBytes(*dm->Resources, "ThumbImage");
    TBusyCursor busy;
    PreviewDocument->SetCardHtml(
        cardPage(TemplateFile, [this](const QString& Name) { return GetTransactionFieldText(Name); }));
}

void TFinanceForm::RenderSpreadsheetCard(const QString& TemplateFile, int SpreadSheetId)
{
    if (SpreadSheetId <= 0) {
        setLinksCaption(0, ltSpreadsheet);
        PreviewDocument->clear();
        return;
    }
    setLinksCaption(SpreadSheetId, ltSpreadsheet);
    if (!tableUsable(dm->SpreadSheets))
        return;
    if (RecordTabsTag == 2) {
        // Remembers whose text the editor holds. Saving goes by this id, not by the folder
        // selected at that moment.
        CommentsSpreadSheetId = SpreadSheetId;
        LoadComments(dm->SpreadSheets->GetWideMemo("Notes"));
        if (CommentsEditor) {
            // Loading is not an edit. Without this reset the user could be asked to save comments
            // nobody has touched.
            CommentsEditor->setIsModified(false);
            if (CommentsEditor->rve)
                CommentsEditor->rve->setReadOnly(!dm->HasPermission(kEditSpreadsheetsRight));
        }
        return;
    }
    if (RecordTabsTag != 0)
        return;
    PreviewDocument->Thumbnail.clear();
    TBusyCursor busy;
    PreviewDocument->SetCardHtml(
        cardPage(TemplateFile, [this](const QString& Name) { return GetSpreadsheetFieldText(Name); }));
}

// Supplies the value of one template token from the current row of FinanceTrans, so the caller
// must have located the transaction first. A closed table gives an empty text.
QString TFinanceForm::GetTransactionFieldText(const QString& Name) const
{
    if (!tableUsable(dm->FinanceTrans))
        return {};
    return TransactionCardFieldText(*dm->FinanceTrans, Name, TransactionCardLookups(*dm));
}

QString TFinanceForm::GetSpreadsheetFieldText(const QString& Name) const
{
    return tableUsable(dm->SpreadSheets) ? SpreadsheetCardFieldText(*dm->SpreadSheets, Name) : QString();
}

// ---- The lines

void TFinanceForm::FillTransactionLines(int Id)
{
    // Emptied first, so each early return below, and a failed load, leaves an empty list rather
    // than the lines of the previous selection.
    LinesModel->Clear();
    if (RecordTabs->TabItems()->Count() > 3)
        RecordTabs->TabItems()->Items(3)->SetCaption(kLinksCaption);
    if (Id <= 0 || !dm || !dm->Zentv || !dm->Connected())
        return;
    // The lookups turn the ids stored in a line into names and resource details, so the loader
    // gets them through callbacks.
    TTransLineLookups lookups;
    lookups.TypeName = [](int Type) {
        QString name;
        dm->GetTypeName(dm->FinanceTransTypes.get(), Type, name, false);
        return name;
    };
    lookups.CategoryName = [](int Category) {
        QString name;
        dm->GetTypeName(dm->FinanceTransCategories.get(), Category, name, false);
        return name;
    };
    // False means the resource could not be read; Caption, Serial and Cost are then left as the
    // caller passed them.
    lookups.Resource = [](int Resource, QString& Caption, QString& Serial, double& Cost) {
        if (!tableUsable(dm->Resources) || !dm->Resources->Locate("id", TVariant::FromInteger(Resource)))
            return false;
        Caption = dm->Resources->GetAsWideString("Caption");
        Serial = dm->Resources->GetAsWideString("SerialNum");
        Cost = dm->Resources->GetAsFloat("Customvalue1");
        return true;
    };
    try {
        LinesModel->Locale = FModel->Locale;
        // Id decides whether anything is listed at all, but the rows are chosen by reference and
        // finance type, so one selected row can bring in others of the same transaction.
        LinesModel->SetLines(LoadTransactionLines(*dm->Zentv, FLinesReference, dm->CurrentFinanceType, lookups));
    } catch (const std::exception& e) {
        DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
    }
}

// ---- Comments

TvelmRichViewEdit* TFinanceForm::GetCommentsEditor() const { return CommentsEditor ? CommentsEditor->rve : nullptr; }

void TFinanceForm::LoadComments(const QString& Xml)
{
    if (CommentsEditor)
        LoadCommentsText(Xml);
}

QString TFinanceForm::GetCommentsXML() const
{
    QString document;
    if (CommentsEditor)
        CommentsEditor->SaveToXMLString(document);
    return document;
}

// Needs a sheet that owns the text as well as a changed editor; with the owner at -1 the editor's
// own flag has no effect.
bool TFinanceForm::SpreadsheetCommentsModified() const
{
    return CommentsSpreadSheetId >= 0 && CommentsEditor && CommentsEditor->IsModified();
}

// Writes the editor's text to the sheet it was loaded from, inside a transaction. The conditions
// are tested again here, so it may be called without asking first.
void TFinanceForm::SaveSpreadsheetComments()
{
    if (!SpreadsheetCommentsModified() || !dm->HasPermission(kEditSpreadsheetsRight) || !tableUsable(dm->SpreadSheets))
        return;
    TVelmDBTable& sheets = *dm->SpreadSheets;
    // The table may stand on another row by now, so the sheet is located again before it is
    // edited.
    if (!sheets.Locate("SpreadSheetId", TVariant::FromInteger(CommentsSpreadSheetId)))
        return;
    const QString document = GetCommentsXML();
    dm->StartTransaction();
    try {
        sheets.Edit();
        sheets.SetWideMemo("Notes", document);
        // A refused post is turned into an exception, so it takes the same cancel and rollback
        // path as a database error.
        if (!sheets.Post())
            throw std::runtime_error("The spreadsheet's comments were not written.");
    } catch (const std::exception& e) {
        // The open edit is dropped before the rollback, so the table is not left in edit mode with
        // the unsaved text.
        sheets.Cancel();
        dm->RollbackTransaction();
        DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
        return;
    }
    if (!dm->CommitTransaction()) {
        DynaMessOK(mkError, QStringLiteral("The spreadsheet's comments were not written."));
        return;
    }
    // Reached after a successful commit; each failure path returns earlier and leaves the text
    // marked as changed.
    CommentsEditor->setIsModified(false);
}

// ---- What the card shows

QString TFinanceForm::CardText() const { return DetailsView->document()->toPlainText(); }

// Gives one string per line: the id, then the visible columns separated by tabs, such as id 14
// followed by "R&D" and "Tax & Fees". Hiding a column shortens each row.
QStringList TFinanceForm::LinesTranscript() const
{
    QStringList rows;
    for (const TTransLineNode& line : LinesModel->Lines()) {
        QStringList cells{QString::number(line.Id)};
        for (int column = 0; column < kTransLineColumnCount; ++column)
            if (!vstTrans->isColumnHidden(column))
                cells << LinesModel->CellText(line, column);
        rows << cells.join(QLatin1Char('\t'));
    }
    return rows;
}
