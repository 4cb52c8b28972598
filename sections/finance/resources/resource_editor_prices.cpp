// The resource editor's Prices, Levels and Locations pages: the price, cost
// and location recalculations as the user types, the tax code and
// department menus and the stock levels (see resource_editor_form.h).
#include "sections/finance/resources/resource_editor_form.h"

#include "app/datamodule/dm.h"
#include "sections/finance/resources/tax_rates.h"
#include "sections/tasks/editor/task_date_box.h"

#include <QBoxLayout>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>

#include <functional>
#include <limits>

namespace {

// Makes a right-aligned number field without arrows. The wide range replaces Qt's default of 0 to
// 99.99, which would clamp ordinary prices and negative profits. The field rounds whatever it is
// given to Decimals places, so a value read back may differ slightly from the one set. ReadOnly
// stops typing only; setValue still works.
QDoubleSpinBox* numberField(QWidget* Parent, const QString& Name, bool ReadOnly, int Decimals = 2)
{
    auto* field = new QDoubleSpinBox(Parent);
    field->setObjectName(Name);
    field->setRange(-1e12, 1e12);
    field->setDecimals(Decimals);
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    field->setReadOnly(ReadOnly);
    field->setAlignment(Qt::AlignRight);
    return field;
}

// A menu of the non-empty entries of a list (value: the entry's position),
// the entry equal to Current shown as the default one.
void fillEntryMenu(QMenu* Menu, const QStringList& Entries, const QString& Current,
                   const std::function<void(const QString&)>& Choose)
{
    // The menu is refilled each time it opens. Clearing deletes the actions the menu owns, and
    // their connections go with them.
    Menu->clear();
    int position = 0;
    for (const QString& entry : Entries) {
        // An empty entry gets no item but still uses up a position, so the data stays an index
        // into the list: "A", "", "B" gives the positions 0 and 2.
        if (entry.isEmpty()) {
            ++position;
            continue;
        }
        // A single ampersand in a menu text marks a shortcut letter, so it is doubled to show as
        // itself. The tooltip and the choice use the plain entry.
        QAction* item = Menu->addAction(QString(entry).replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setToolTip(entry);
        item->setData(position++);
        if (entry == Current)
            Menu->setDefaultAction(item);
        // Choose and entry are captured by copy because the click comes long after this function
        // and its references are gone.
        QObject::connect(item, &QAction::triggered, Menu, [Choose, entry] { Choose(entry); });
    }
}

// The order is that of RowTotals and of the rows in TResourceCosts::Locations: row 0 feeds the
// Storage total, row 3 the Dispatch total.
const char* const kRowCaptions[4] = {"Storage", "Production", "Advertising", "Dispatch"};
// Stems of the object names, completed with the row number from 1, as in "edSalesCost1".
const char* const kCellNames[4] = {"edSalesCost", "edReplacementCost", "edFreeCost", "edSpecialCost"};

}  // namespace

// Builds the price and cost groups and wires the inputs to the recalculations. The positions in
// edCustomvalues are fixed as net price, tax rate, tax value, gross price and gross profit; Costs
// and ShowCosts rely on them. The page is created without a parent, so the caller has to place it
// in one.
QWidget* TResourceItemEditor2Form::buildPricesPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("PagePrices"));
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(8, 4, 8, 4);

    auto* price = new QGroupBox(QStringLiteral(" Price "), page);
    auto* prices = new QFormLayout(price);
    const char* priceLabels[5] = {"Net Selling Price", "Tax Rate (%)", "Tax Value", "Gross Selling Price", "Gross Profit"};
    // The tax rate alone gets three decimals, because tax lines hold thousandths of a percent:
    // 17.125 would be rounded at two places. Gross profit is a pure result and cannot be typed
    // into.
    for (int n = 0; n < 5; ++n)
        edCustomvalues[size_t(n)] =
            numberField(price, QStringLiteral("edCustomvalue%1").arg(n + 1), n == 4, n == 1 ? 3 : 2);
    cbTaxCode = new QToolButton(price);
    cbTaxCode->setObjectName(QStringLiteral("cbTaxCode"));
    cbTaxCode->setText(QStringLiteral("Standard, 17.5%"));
    cbTaxCode->setPopupMode(QToolButton::InstantPopup);
    cbTaxCode->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    TaxCodeMenu = new QMenu(cbTaxCode);
    cbTaxCode->setMenu(TaxCodeMenu);
    // The list is read again at each opening, so rates edited in the meantime appear without
    // rebuilding the page.
    connect(TaxCodeMenu, &QMenu::aboutToShow, this, [this] { cbTaxCodePopup(); });
    cxSpinEdit6 = numberField(price, QStringLiteral("cxSpinEdit6"), true);
    prices->addRow(QLatin1String(priceLabels[0]), edCustomvalues[0]);
    prices->addRow(QStringLiteral("Tax Code"), cbTaxCode);
    // Starts at 1 because the net price already has its row, placed above the tax code.
    for (int n = 1; n < 5; ++n)
        prices->addRow(QLatin1String(priceLabels[n]), edCustomvalues[size_t(n)]);
    prices->addRow(QStringLiteral("Profit Margin (%)"), cxSpinEdit6);
    layout->addWidget(price, 1, Qt::AlignTop);

    auto* costs = new QGroupBox(QStringLiteral(" Costs "), page);
    auto* costForm = new QFormLayout(costs);
    // These four repeat the row sums of the Locations page, hence read-only; recalculateLocations
    // brings them up to date.
    edStorageCost = numberField(costs, QStringLiteral("edStorageCost"), true);
    edProductionCost = numberField(costs, QStringLiteral("edProductionCost"), true);
    edAdvertisingCost = numberField(costs, QStringLiteral("edAdvertisingCost"), true);
    edDispatchCost = numberField(costs, QStringLiteral("edDispatchCost"), true);
    edComponentCosts = numberField(costs, QStringLiteral("edComponentCosts"), false);
    edOtherCosts1 = numberField(costs, QStringLiteral("edOtherCosts1"), false);
    edOtherCosts2 = numberField(costs, QStringLiteral("edOtherCosts2"), false);
    edGrossPurchasePrice = numberField(costs, QStringLiteral("edGrossPurchasePrice"), false);
    edTotalProductCost = numberField(costs, QStringLiteral("edTotalProductCost"), true);
    costForm->addRow(QStringLiteral("Storage"), edStorageCost);
    costForm->addRow(QStringLiteral("Production"), edProductionCost);
    costForm->addRow(QStringLiteral("Advertising"), edAdvertisingCost);
    costForm->addRow(QStringLiteral("Dispatch"), edDispatchCost);
    costForm->addRow(QStringLiteral("Component's Cost"), edComponentCosts);
    costForm->addRow(QStringLiteral("Other Costs 1"), edOtherCosts1);
    costForm->addRow(QStringLiteral("Other Costs 2"), edOtherCosts2);
    costForm->addRow(QStringLiteral("Gross Purchase Price"), edGrossPurchasePrice);
    costForm->addRow(QStringLiteral("Total Cost of Product"), edTotalProductCost);
    layout->addWidget(costs, 1, Qt::AlignTop);

    // Net price and tax rate drive the price calculation. valueChanged also fires on setValue, not
    // just on typing, which is why the recalculations need their FRecalculating guard.
    for (QDoubleSpinBox* field : {edCustomvalues[0], edCustomvalues[1]})
        connect(field, &QDoubleSpinBox::valueChanged, this, [this] { recalculatePrices(); });
    // The typed parts of the total cost. The four row totals need no connection, as the location
    // recalculation carries on into the total itself.
    for (QDoubleSpinBox* field : {edComponentCosts, edOtherCosts1, edOtherCosts2, edGrossPurchasePrice})
        connect(field, &QDoubleSpinBox::valueChanged, this, [this] { recalculateCosts(); });
    return page;
}

QWidget* TResourceItemEditor2Form::buildLevelsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("PageLevels"));
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral(" Stock Levels "), page);
    auto* form = new QFormLayout(group);
    // edStock follows the columns' order; the form the screen's.
    const char* names[5] = {"edInStock", "edReorderLevel", "edMinimumLevel", "edMaximumLevel", "edAllocatedStock"};
    for (int n = 0; n < 5; ++n) {
        auto* field = new QSpinBox(group);
        field->setObjectName(QLatin1String(names[n]));
        // The whole int range, since the default of 0 to 99 would clamp larger or negative stock
        // figures when they are set.
        field->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        field->setButtonSymbols(QAbstractSpinBox::NoButtons);
        field->setAlignment(Qt::AlignRight);
        edStock[size_t(n)] = field;
    }
    form->addRow(QStringLiteral("Quantity In Stock"), edStock[0]);
    form->addRow(QStringLiteral("Minimum Level"), edStock[2]);
    form->addRow(QStringLiteral("Maximum Level"), edStock[3]);
    form->addRow(QStringLiteral("Re-order Level"), edStock[1]);
    form->addRow(QStringLiteral("Allocated Stock"), edStock[4]);
    edLastStockTake = new TTaskDateBox(group, QStringLiteral("edLastStockTake"), true);
    form->addRow(QStringLiteral("Last Stock Take"), edLastStockTake);
    layout->addWidget(group);
    layout->addStretch(1);
    return page;
}

// Builds the grid of four cost rows by four cost columns. Grid row 0 holds the headers and grid
// column 0 the captions, so cell (row, cell) sits at (row + 1, cell + 2), with the department
// button between caption and costs.
QWidget* TResourceItemEditor2Form::buildLocationsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("PageLocations"));
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral(" Department/Location Related Costs "), page);
    auto* grid = new QGridLayout(group);
    const char* headers[5] = {"Department", "Sales Cost", "Replacement", "Free Cost", "Special Cost"};
    for (int column = 0; column < 5; ++column)
        grid->addWidget(new QLabel(QLatin1String(headers[column]), group), 0, column + 1);
    for (int row = 0; row < 4; ++row) {
        grid->addWidget(new QLabel(QLatin1String(kRowCaptions[row]), group), row + 1, 0);
        auto* department = new QToolButton(group);
        department->setObjectName(QStringLiteral("smiLocation%1").arg(row + 1));
        department->setText(QLatin1String(kDefaultDepartment));
        department->setPopupMode(QToolButton::InstantPopup);
        department->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* menu = new QMenu(department);
        department->setMenu(menu);
        // Captures row by value, since the loop variable is gone by the time the menu opens.
        connect(menu, &QMenu::aboutToShow, this, [this, row] { fillDepartmentMenu(row); });
        smiLocations[size_t(row)] = department;
        grid->addWidget(department, row + 1, 1);
        for (int cell = 0; cell < 4; ++cell) {
            QDoubleSpinBox* field =
                numberField(group, QStringLiteral("%1%2").arg(QLatin1String(kCellNames[cell])).arg(row + 1), false);
            edLocationCells[size_t(row)][size_t(cell)] = field;
            // Every cell recalculates at once, not only four of them.
            connect(field, &QDoubleSpinBox::valueChanged, this, [this] { recalculateLocations(); });
            grid->addWidget(field, row + 1, cell + 2);
        }
    }
    layout->addWidget(group);
    layout->addStretch(1);
    return page;
}

// ---- Values

TResourceCosts TResourceItemEditor2Form::Costs() const
{
    // The snapshot comes from the fields, so calculations start from the figures as shown, already
    // rounded to each field's decimals.
    TResourceCosts c;
    c.NetPrice = edCustomvalues[0]->value();
    c.TaxRate = edCustomvalues[1]->value();
    c.TaxValue = edCustomvalues[2]->value();
    c.GrossPrice = edCustomvalues[3]->value();
    c.GrossProfit = edCustomvalues[4]->value();
    c.ProfitMargin = cxSpinEdit6->value();
    // Same order as kRowCaptions and as the rows of edLocationCells.
    c.RowTotals = {edStorageCost->value(), edProductionCost->value(), edAdvertisingCost->value(), edDispatchCost->value()};
    c.Components = edComponentCosts->value();
    c.Other1 = edOtherCosts1->value();
    c.Other2 = edOtherCosts2->value();
    c.GrossPurchase = edGrossPurchasePrice->value();
    c.TotalCost = edTotalProductCost->value();
    for (size_t row = 0; row < 4; ++row)
        for (size_t cell = 0; cell < 4; ++cell)
            c.Locations[row][cell] = edLocationCells[row][cell]->value();
    return c;
}

// Writes every figure back to the fields as one step. The fields emit valueChanged one by one
// while only some hold new values; without the guard, the first would start a recalculation from a
// mixture of old and new figures.
void TResourceItemEditor2Form::ShowCosts(const TResourceCosts& c)
{
    const bool recalculating = FRecalculating;
    FRecalculating = true;
    edCustomvalues[0]->setValue(c.NetPrice);
    edCustomvalues[1]->setValue(c.TaxRate);
    edCustomvalues[2]->setValue(c.TaxValue);
    edCustomvalues[3]->setValue(c.GrossPrice);
    edCustomvalues[4]->setValue(c.GrossProfit);
    cxSpinEdit6->setValue(c.ProfitMargin);
    edStorageCost->setValue(c.RowTotals[0]);
    edProductionCost->setValue(c.RowTotals[1]);
    edAdvertisingCost->setValue(c.RowTotals[2]);
    edDispatchCost->setValue(c.RowTotals[3]);
    edComponentCosts->setValue(c.Components);
    edOtherCosts1->setValue(c.Other1);
    edOtherCosts2->setValue(c.Other2);
    edGrossPurchasePrice->setValue(c.GrossPurchase);
    edTotalProductCost->setValue(c.TotalCost);
    for (size_t row = 0; row < 4; ++row)
        for (size_t cell = 0; cell < 4; ++cell)
            edLocationCells[row][cell]->setValue(c.Locations[row][cell]);
    // Puts back the earlier value rather than false, so a caller that had already set the guard
    // keeps it.
    FRecalculating = recalculating;
}

// ---- The recalculations (none while loading or while one writes)

void TResourceItemEditor2Form::recalculatePrices()
{
    // Filling the fields from a record must neither mark it as changed nor replace its stored
    // figures, and writes made by ShowCosts must not start another round.
    if (FLoading || FRecalculating)
        return;
    markChanged();
    TResourceCosts costs = Costs();
    RecalculatePrices(costs);
    ShowCosts(costs);
}

// Runs when a typed cost changes. Tax and gross price stay as they are; total cost, gross profit
// and margin follow.
void TResourceItemEditor2Form::recalculateCosts()
{
    if (FLoading || FRecalculating)
        return;
    markChanged();
    TResourceCosts costs = Costs();
    RecalculateCosts(costs);
    ShowCosts(costs);
}

// Runs when any of the sixteen cells changes: all four row totals are summed again, then the total
// cost, profit and margin.
void TResourceItemEditor2Form::recalculateLocations()
{
    if (FLoading || FRecalculating)
        return;
    markChanged();
    TResourceCosts costs = Costs();
    RecalculateLocations(costs);
    ShowCosts(costs);
}

// ---- Menus

void TResourceItemEditor2Form::cbTaxCodePopup()
{
    // Without a data module the folder is passed as an empty string; TaxRatesList falls back to
    // the default lines if loading fails.
    TaxRateLines = TaxRatesList(dm ? dm->DefaultsFolder() : QString());
    TaxCodeMenu->clear();
    QAction* edit = TaxCodeMenu->addAction(QStringLiteral("Edit Tax Rates"));
    edit->setToolTip(QStringLiteral("Edit Tax Rates"));
    connect(edit, &QAction::triggered, this, [this] { EditTaxRates(); });
    TaxCodeMenu->addSeparator();
    int position = 0;
    for (const QString& line : TaxRateLines) {
        // Positions count empty lines too, so an item's data is its index in TaxRateLines. The
        // edit command and the separator are not counted.
        if (line.isEmpty()) {
            ++position;
            continue;
        }
        QAction* item = TaxCodeMenu->addAction(QString(line).replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setToolTip(line);
        item->setData(position++);
        // Hands over the original line, not the menu text with its doubled ampersands, since
        // ChooseTaxLine has to parse it.
        connect(item, &QAction::triggered, this, [this, line] { ChooseTaxLine(line); });
    }
}

// Takes name and rate from a tax line and recalculates the prices. With a net price of 200 and a
// line of 17.5%, the tax value becomes 35 and the gross price 235. A line that cannot be read
// leaves the code and rate alone.
void TResourceItemEditor2Form::ChooseTaxLine(const QString& Line)
{
    QString name;
    double rate = 0;
    if (TaxCodeOfLine(Line, name, rate)) {
        FTaxCodeName = name;
        cbTaxCode->setText(name);
        const bool recalculating = FRecalculating;
        // Holds back the recalculation that setValue would start, so that it runs once, below.
        FRecalculating = true;
        edCustomvalues[1]->setValue(rate);
        FRecalculating = recalculating;
    }
    markChanged();
    // Called outright because choosing a line with the rate already shown changes no value and
    // would emit no signal.
    recalculatePrices();
}

void TResourceItemEditor2Form::EditTaxRates()
{
    // The data module's "Tax Rates": the dialog's list filled, then shown
    // modally; nothing in the editor changes.
    if (dm)
        dm->actEditTaxRatesExecute();
}

// The button's own text is the current choice and decides which entry is shown as the default. Row
// indexes the array directly, so it has to be 0 to 3.
void TResourceItemEditor2Form::fillDepartmentMenu(int Row)
{
    fillEntryMenu(smiLocations[size_t(Row)]->menu(), Departments, smiLocations[size_t(Row)]->text(),
                  [this, Row](const QString& Entry) { ChooseDepartment(Row, Entry); });
}

// The choice is kept as the button's text alone; no cost depends on it, so nothing is
// recalculated. A row outside 0 to 3 is ignored.
void TResourceItemEditor2Form::ChooseDepartment(int Row, const QString& Entry)
{
    if (Row < 0 || Row > 3)
        return;
    smiLocations[size_t(Row)]->setText(Entry);
    markChanged();
}

// Works like the department menu, except that the current unit is read from its own field in
// edMeasureUnits, not from the button. Measure has to be 0 to 3.
void TResourceItemEditor2Form::fillUnitMenu(int Measure)
{
    fillEntryMenu(smiMeasures[size_t(Measure)]->menu(), MeasureUnits, edMeasureUnits[size_t(Measure)]->text(),
                  [this, Measure](const QString& Entry) { ChooseUnit(Measure, Entry); });
}

void TResourceItemEditor2Form::ChooseUnit(int Measure, const QString& Entry)
{
    if (Measure < 0 || Measure > 3)
        return;
    edMeasureUnits[size_t(Measure)]->setText(Entry);
    markChanged();
}

// Row and Column count from 0. Anything outside the four by four grid gives a null pointer, which
// the caller has to expect.
QDoubleSpinBox* TResourceItemEditor2Form::LocationCell(int Row, int Column) const
{
    return Row >= 0 && Row < 4 && Column >= 0 && Column < 4 ? edLocationCells[size_t(Row)][size_t(Column)] : nullptr;
}
