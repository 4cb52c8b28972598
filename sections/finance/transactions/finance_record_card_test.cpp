// The finance window's record card over the list fixture written by SQL
// and a few rows of its own: which template a row gets and what it shows,
// the lines each kind of row lists, the quantity and unit cost of a line,
// names with "&", group rows, unknown tokens, a contact without an address,
// a description with markup, a missing template, a spreadsheet's card and
// comments with the question when leaving changed comments; the two
// screenshots of a sales card and its lines.
#include "sections/finance/transactions/finance_form_test_support.h"

#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/richtext/document/document_text.h"
#include "foundation/controls/tabset/tabset.h"
#include "sections/finance/frame/preview_card.h"
#include "sections/finance/transactions/transaction_card.h"
#include "sections/finance/transactions/transaction_lines.h"
#include "sections/notes/editor/note_edit_form.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QTreeView>

namespace {

// The fixture's rows by the order they are written in.
enum : int {
    kHeaderOne = 1,
    kLineOne = 2,
    kGeneralStamps = 7,
    kBankDeposit = 12,
    kHalfLine = 14,
    kBankTwin = 15,
    kMarkup = 16,
    kSheetFolder = 109,
};

std::string cardSql()
{
    return FinanceFixtureSql() +
           "INSERT INTO FinanceTransTypes (id, Name, Position) VALUES (603, 'R&D', 3);"
           "INSERT INTO FinanceTransCategories (id, Name, Position) VALUES (802, 'Tax & Fees', 2);"
           "INSERT INTO FinanceTrans (FolderId, FinanceType, TransactionRef, NetAmount, TaxAmount, GrossAmount, "
           "Quantity, TransType, TransCategory, Description) VALUES (102, 1, '123-A', 50, 5, 55, 2.5, 603, 802, "
           "'Half line');"
           "INSERT INTO FinanceTrans (FolderId, FinanceType, TransactionRef, GrossAmount, Description) VALUES "
           "(104, 3, 'K1', 9, 'Second deposit');"
           "INSERT INTO FinanceTrans (FolderId, TransactionRef, NetAmount, Description) VALUES "
           "(105, 'M1', 1, '<b>bold</b> & \"q\" ''s');"
           "INSERT INTO Folders (id, ParentId, FolderType, Name, ImageIndex) VALUES (109, 101, 1740, 'Budget', 58);"
           "INSERT INTO SpreadSheets (FolderId, SpreadSheetId, Name, Author, Notes) VALUES "
           "(101, 109, 'Budget sheet', 'Ann', 'Plan notes');";
}

class FinanceRecordCard : public FinanceWindowTest {
protected:
    void SetUp() override
    {
        FinanceWindowTest::SetUp();
        ztsql(cardSql());
        openModule();
        for (const QString& id : QString::fromStdString(ztsqlOpen("SELECT id FROM FinanceTrans ORDER BY id"))
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            ids_.push_back(id.toInt());
        ASSERT_EQ(ids_.size(), 16u);
        open();
        const QString cards = QStringLiteral(ZT_BINARY_DIR "/bin/System/PreviewCards/Finance/");
        for (QString& path : window_->PreviewCardPaths)
            path = cards + QFileInfo(path).fileName();
    }
    // The id of the n-th row written.
    int id(int N) const { return ids_[size_t(N - 1)]; }
    QStringList idsOf(std::initializer_list<int> Rows) const
    {
        QStringList out;
        for (int row : Rows)
            out << QString::number(id(row));
        out.sort();
        return out;
    }
    std::vector<int> ids_;
    // The row of Id selected in the list of Folder.
    void selectRow(int Folder, int Row)
    {
        select(Folder);
        ASSERT_TRUE(module_->LocateFinanceTransNode(window_->List, id(Row)).isValid()) << Row;
        QApplication::processEvents();
    }
    void tab(int Tab)
    {
        window_->RecordTabs->SetTabIndex(Tab);
        QApplication::processEvents();
        ASSERT_EQ(window_->RecordTabsTag, Tab);
    }
    QStringList lineIds()
    {
        QStringList ids;
        for (const TTransLineNode& line : window_->LinesModel->Lines())
            ids << QString::number(line.Id);
        ids.sort();
        return ids;
    }
    const TTransLineNode* line(int Row)
    {
        for (const TTransLineNode& each : window_->LinesModel->Lines())
            if (each.Id == id(Row))
                return &each;
        return nullptr;
    }
};

TEST_F(FinanceRecordCard, CardsAndLinesAsOneTableOfCases)
{
    struct Case {
        const char* Name;
        int Folder, Id;
        QString CardHolds;     // in the details view's text
        std::initializer_list<int> Lines;  // the rows the lines list shows
    };
    const Case cases[] = {
        {"a sales header: the sales card, its lines without itself", kFixSales, kHeaderOne,
         QStringLiteral("Sales 123-A"), {kHalfLine, kLineOne}},
        {"a general row without FinanceType lists itself", kFixGeneral, kGeneralStamps, QStringLiteral("Stamps"),
         {kGeneralStamps}},
        {"a bank line lists every bank line of its reference", kFixBanking, kBankDeposit,
         QStringLiteral("Deposit (CR)"), {kBankDeposit, kBankTwin}},
        {"a description holding markup shows as text", kFixGeneral, kMarkup,
         QStringLiteral("<b>bold</b> & \"q\" 's"), {kMarkup}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        tab(0);
        selectRow(c.Folder, c.Id);
        EXPECT_EQ(module_->DatabaseState.CurrentFinanceTransID, id(c.Id));
        EXPECT_TRUE(window_->CardText().contains(c.CardHolds)) << window_->CardText().toStdString();
        tab(1);
        EXPECT_EQ(lineIds(), idsOf(c.Lines));
        EXPECT_EQ(window_->RecordTabs->TabItems()->Items(1)->Caption(), QStringLiteral("&Transactions"));
    }
    // The markup reached the view as text, never as a bold run of its own.
    tab(0);
    EXPECT_TRUE(window_->DetailsView->document()->toHtml().contains(QStringLiteral("&lt;b&gt;bold&lt;/b&gt;")));
}

TEST_F(FinanceRecordCard, LineTextsQuantityUnitCostAndNames)
{
    selectRow(kFixSales, kHeaderOne);
    tab(1);
    const TTransLineNode* half = line(kHalfLine);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(window_->LinesModel->CellText(*half, 5), QStringLiteral("2"));
    EXPECT_EQ(window_->LinesModel->CellText(*half, 6), QStringLiteral("$25.00"));
    EXPECT_EQ(window_->LinesModel->CellText(*half, 7), QStringLiteral("10%"));
    // "&" shows once: names are shown as stored.
    EXPECT_EQ(window_->LinesModel->CellText(*half, 0), QStringLiteral("R&D"));
    EXPECT_EQ(window_->LinesModel->CellText(*half, 1), QStringLiteral("Tax & Fees"));
    EXPECT_EQ(window_->LinesModel->CellText(*half, 10), QStringLiteral("$55.00"));
    // Columns 11 .. 14 wait until the user shows them.
    for (int column = 0; column < kTransLineColumnCount; ++column)
        EXPECT_EQ(window_->vstTrans->isColumnHidden(column), column >= kTransLineShownColumns) << column;
    EXPECT_EQ(TTransLinesListModel::Caption(13), QStringLiteral("Withdrawal (DB)"));
    // The lines follow the list's selection.
    selectRow(kFixBanking, kBankDeposit);
    EXPECT_EQ(lineIds(), idsOf({kBankDeposit, kBankTwin}));
}

TEST_F(FinanceRecordCard, TokensContactAddressGroupRowsAndMissingTemplate)
{
    selectRow(kFixSales, kHeaderOne);
    // A contact without a business address: its name and five line breaks.
    EXPECT_EQ(window_->GetTransactionFieldText(QStringLiteral("ContactNameAddress")),
              QStringLiteral("Ann Archer<br/><br/><br/><br/><br/>"));
    EXPECT_EQ(window_->GetTransactionFieldText(QStringLiteral("ContactName")), QStringLiteral("Ann Archer"));
    EXPECT_EQ(window_->GetTransactionFieldText(QStringLiteral("NoSuchName")), QStringLiteral("Unknown Field:NoSuchName"));
    EXPECT_EQ(window_->GetTransactionFieldText(QStringLiteral("FolderName")), QStringLiteral("Sales"));
    EXPECT_EQ(window_->GetTransactionFieldText(QStringLiteral("NetAmount")), QStringLiteral("$100.00"));
    // "Field" in any case, quoted names, markup escaped, the address as markup.
    const QString page = FillFinanceCard(
        {QStringLiteral("<p>|~FIELD=Bogus~| |~field='ContactNameAddress'| |~Field=Description~|</p>")},
        [this](const QString& Name) { return window_->GetTransactionFieldText(Name); });
    EXPECT_EQ(page, QStringLiteral("<p>Unknown Field:Bogus Ann Archer<br/><br/><br/><br/><br/> Order one</p>"));
    EXPECT_EQ(FillFinanceCard({QStringLiteral("|~Field=X~|")}, [](const QString&) { return QStringLiteral("a<b>&'\""); }),
              QStringLiteral("a&lt;b&gt;&amp;&#39;&quot;"));
    // A group row clears the card.
    window_->SetGroupColumn(3);
    QApplication::processEvents();
    const QModelIndex group = window_->Model()->index(0, 0);
    ASSERT_TRUE(window_->Model()->NodeOf(group)->IsGroup());
    window_->List->setCurrentIndex(group);
    QApplication::processEvents();
    EXPECT_EQ(module_->DatabaseState.CurrentFinanceTransID, kFinanceGroupRowId);
    EXPECT_TRUE(window_->CardText().trimmed().isEmpty());
    window_->SetGroupColumn(-1);
    // A missing template shows its full path.
    const QString missing = dir_.path() + QStringLiteral("/gone/TransactionDetailsSales.html");
    window_->PreviewCardPaths[kSalesCard] = missing;
    selectRow(kFixGeneral, kGeneralStamps);
    selectRow(kFixSales, kHeaderOne);
    EXPECT_TRUE(window_->CardText().contains(QStringLiteral("Preview Card file"))) << window_->CardText().toStdString();
    EXPECT_TRUE(window_->CardText().contains(missing));
}

TEST_F(FinanceRecordCard, SpreadsheetCardCommentsAndTheQuestion)
{
    QStringList asked;
    TScopedDynaMessPresenter answers([&](TteDynaMess& Dialog) {
        asked << Dialog.MessageLabel->text();
        return int(mrYesSlot);
    });
    tab(0);
    select(kSheetFolder);
    EXPECT_EQ(window_->RecordTabs->TabItems()->Items(0)->Caption(), QStringLiteral("Spreadsheet &Details"));
    EXPECT_TRUE(window_->CardText().contains(QStringLiteral("Budget sheet"))) << window_->CardText().toStdString();
    EXPECT_EQ(window_->GetSpreadsheetFieldText(QStringLiteral("Author")), QStringLiteral("Ann"));
    EXPECT_EQ(window_->GetSpreadsheetFieldText(QStringLiteral("Nope")), QStringLiteral("Unknown Field:Nope"));
    tab(2);
    ASSERT_NE(window_->GetCommentsEditor(), nullptr);
    EXPECT_EQ(window_->CommentsSpreadSheetId, kSheetFolder);
    EXPECT_EQ(plainText(window_->GetCommentsEditor()->document()).trimmed(), QStringLiteral("Plan notes"));
    EXPECT_FALSE(window_->GetCommentsEditor()->isReadOnly());
    // Changed comments, then a transaction chosen: the question, then saved.
    window_->GetCommentsEditor()->insertText(QStringLiteral("Edited "));
    window_->CommentsEditor->setIsModified(true);
    EXPECT_TRUE(asked.isEmpty());
    selectRow(kFixGeneral, kGeneralStamps);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], QStringLiteral("Do you want to save changes to the SpreadSheet Comments"));
    EXPECT_EQ(window_->CommentsSpreadSheetId, -1);
    const std::string notes = ztsqlOpen("SELECT Notes FROM SpreadSheets WHERE SpreadSheetId = 109");
    EXPECT_NE(notes.find("Edited"), std::string::npos) << notes;
    // A transaction's comments page is empty and read-only.
    EXPECT_TRUE(plainText(window_->GetCommentsEditor()->document()).trimmed().isEmpty());
    EXPECT_TRUE(window_->GetCommentsEditor()->isReadOnly());
}

TEST_F(FinanceRecordCard, Screenshots)
{
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    tab(0);
    selectRow(kFixSales, kHeaderOne);
    EXPECT_TRUE(window_->CardText().contains(QStringLiteral("Ann Archer")));
    EXPECT_TRUE(window_->grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/finance-card-lines.png")));
    tab(1);
    EXPECT_EQ(window_->LinesTranscript().size(), 2);
    EXPECT_TRUE(window_->grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/finance-lines.png")));
}

}  // namespace
