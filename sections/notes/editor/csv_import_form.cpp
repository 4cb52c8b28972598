// The "Import CSV as a New Table" dialog; see csv_import_form.h.
#include "sections/notes/editor/csv_import_form.h"

#include "app/datamodule/dm.h"
#include "foundation/controls/palette.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/launch/help_launcher.h"
#include "foundation/settings/fast_ini_file.h"
#include "foundation/folders/folders.h"
#include "platform/richtext/edit/rich_edit.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "sections/notes/editor/base_rich_edit_form.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QRegularExpression>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr const char* kCaption = "Zentavo - Import CSV as a New Table";
constexpr const char* kNoColumnsText =
    "Please define which columns data goes to which field by clicking on the column headers.";

}  // namespace

// Builds the dialog in code. The fields and colour buttons must exist before SetLook fills them,
// and the saved placement is read last so that it overrides the default size.
TCSVImportForm::TCSVImportForm(QWidget* Owner)
    : TWinMagnetForm(Owner), FCaption(QString::fromLatin1(kCaption))
{
    setObjectName(QStringLiteral("CSVImportForm"));
    setWindowTitle(FCaption);
    setSizeGripEnabled(true);
    setMinimumSize(480, 343);

    auto* layout = new QVBoxLayout(this);
    vst = new QTreeWidget(this);
    vst->setObjectName(QStringLiteral("vst"));
    vst->setRootIsDecorated(false);
    vst->setColumnCount(0);
    // The widths the user drags here become the table's column widths, so very narrow columns are
    // allowed.
    vst->header()->setMinimumSectionSize(5);
    // A stretched last column would take its width from the dialog's size and carry it into the
    // table.
    vst->header()->setStretchLastSection(false);
    layout->addWidget(vst, 1);
    lblLimits = new QLabel(this);
    lblLimits->setObjectName(QStringLiteral("lblLimits"));
    lblLimits->setWordWrap(true);
    lblLimits->hide();
    layout->addWidget(lblLimits);

    auto* look = new QGroupBox(QStringLiteral("Table"), this);
    auto* columns = new QHBoxLayout(look);
    auto* numbers = new QFormLayout;
    auto* more = new QFormLayout;
    // Every number field shares the range 0 to 1000; the spin box itself holds back anything
    // outside it.
    auto spin = [this](const char* Name) {
        auto* box = new QSpinBox(this);
        box->setObjectName(QString::fromLatin1(Name));
        box->setRange(0, 1000);
        return box;
    };
    edBorderWidth = spin("edBorderWidth");
    edCellBorderWidth = spin("edCellBorderWidth");
    edCellPadding = spin("edCellPadding");
    edBorderVSpacing = spin("edBorderVSpacing");
    edBorderHSpacing = spin("edBorderHSpacing");
    edCellVSpacing = spin("edCellVSpacing");
    edCellHSpacing = spin("edCellHSpacing");
    numbers->addRow(QStringLiteral("Border width"), edBorderWidth);
    numbers->addRow(QStringLiteral("Border width of cells"), edCellBorderWidth);
    numbers->addRow(QStringLiteral("Cell padding"), edCellPadding);
    numbers->addRow(QStringLiteral("Border vertical spacing"), edBorderVSpacing);
    more->addRow(QStringLiteral("Border horizontal spacing"), edBorderHSpacing);
    more->addRow(QStringLiteral("Cell vertical spacing"), edCellVSpacing);
    more->addRow(QStringLiteral("Cell Horizontal spacing"), edCellHSpacing);
    auto picker = [this](const char* Name) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(Name));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setText(QStringLiteral("more..."));
        // The button is captured so that one handler serves all three pickers.
        connect(button, &QToolButton::clicked, this, [this, button] { chooseColour(button); });
        return button;
    };
    cpBorderColor = picker("cpBorderColor");
    cpCellBorderColor = picker("cpCellBorderColor");
    cpTableColor = picker("cpTableColor");
    more->addRow(QStringLiteral("Border color"), cpBorderColor);
    more->addRow(QStringLiteral("Cells border color"), cpCellBorderColor);
    more->addRow(QStringLiteral("Table color"), cpTableColor);
    columns->addLayout(numbers);
    columns->addLayout(more);
    layout->addWidget(look);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* help = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    help->setObjectName(QStringLiteral("btnHelp"));
    ok->setDefault(true);
    // OK does not accept the dialog directly: InsertTable does so once the table is in the
    // document, and after a failure the dialog stays open for another try.
    connect(ok, &QPushButton::clicked, this, [this] { InsertTable(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] {
        if (dm && dm->HelpOutlet)
            dm->HelpOutlet(QString());
        else
            ShowHelpTopic(QString());
    });
    layout->addWidget(buttons);

    SetLook(TCsvTableLook());
    resize(640, 440);
    TFastIniFile settings(MainSettingsFile());
    // Starts as the current geometry, which stays in force if the settings change nothing.
    QRect placement = geometry();
    ReadCsvImportPlacement(settings, placement);
    setGeometry(placement);
}

TCSVImportForm::~TCSVImportForm() = default;

// The "colour" property is the only place where the choice is stored; the icon merely shows it.
// Look and chooseColour read it back as the same unsigned type.
void TCSVImportForm::showColour(QToolButton* Picker, TColor Color)
{
    Picker->setProperty("colour", QVariant::fromValue<uint>(Color));
    QPixmap swatch(16, 16);
    swatch.fill(ToQColor(Color));
    Picker->setIcon(QIcon(swatch));
}

void TCSVImportForm::chooseColour(QToolButton* Picker)
{
    // The data module's dialog takes a signed number by reference; the casts there and back leave
    // the bits as they are.
    int32_t colour = int32_t(Picker->property("colour").toUInt());
    bool chosen = false;
    if (dm) {
        chosen = dm->ExecuteColorDialog(colour, this);
    } else {
        const QColor picked = QColorDialog::getColor(ToQColor(TColor(colour)), this);
        // Qt returns an invalid colour when the user cancels, and the old colour then stays.
        chosen = picked.isValid();
        if (chosen)
            colour = int32_t(RGBColor(picked.red(), picked.green(), picked.blue()));
    }
    if (chosen)
        showColour(Picker, TColor(colour));
}

// The counterpart of SetLook: collects the numbers from the fields and the colours from the
// buttons' properties.
TCsvTableLook TCSVImportForm::Look() const
{
    TCsvTableLook look;
    look.BorderWidth = edBorderWidth->value();
    look.CellBorderWidth = edCellBorderWidth->value();
    look.CellPadding = edCellPadding->value();
    look.BorderVSpacing = edBorderVSpacing->value();
    look.BorderHSpacing = edBorderHSpacing->value();
    look.CellVSpacing = edCellVSpacing->value();
    look.CellHSpacing = edCellHSpacing->value();
    look.BorderColor = TColor(cpBorderColor->property("colour").toUInt());
    look.CellBorderColor = TColor(cpCellBorderColor->property("colour").toUInt());
    look.TableColor = TColor(cpTableColor->property("colour").toUInt());
    return look;
}

void TCSVImportForm::SetLook(const TCsvTableLook& Value)
{
    // A copy is brought into range, so the caller's value is left untouched.
    TCsvTableLook look = Value;
    look.Clamp();
    edBorderWidth->setValue(look.BorderWidth);
    edCellBorderWidth->setValue(look.CellBorderWidth);
    edCellPadding->setValue(look.CellPadding);
    edBorderVSpacing->setValue(look.BorderVSpacing);
    edBorderHSpacing->setValue(look.BorderHSpacing);
    edCellVSpacing->setValue(look.CellVSpacing);
    edCellHSpacing->setValue(look.CellHSpacing);
    showColour(cpBorderColor, look.BorderColor);
    showColour(cpCellBorderColor, look.CellBorderColor);
    showColour(cpTableColor, look.TableColor);
}

// Fills the preview and remembers the file for InsertTable. A path that is not a file leaves an
// earlier preview as it was.
void TCSVImportForm::LoadCsvFile(const QString& FileName)
{
    if (!QFileInfo(FileName).isFile())
        return;
    FPreview = ReadCsvPreview(FileName);
    vst->clear();
    QStringList headers;
    for (int column = 0; column < FPreview.Columns; ++column)
        headers << QStringLiteral("Column %1").arg(column + 1);
    vst->setColumnCount(FPreview.Columns);
    vst->setHeaderLabels(headers);
    for (int column = 0; column < FPreview.Columns; ++column)
        vst->setColumnWidth(column, 100);
    QList<QTreeWidgetItem*> items;
    for (const QStringList& row : FPreview.Rows) {
        auto* item = new QTreeWidgetItem;
        // A row may have fewer fields than there are columns; its remaining cells stay blank.
        for (int column = 0; column < row.size(); ++column)
            // A line break inside a field shows as a space in the preview.
            item->setText(column, QString(row[column]).replace(QRegularExpression(QStringLiteral("\r\n|\r|\n")),
                                                               QStringLiteral(" ")));
        items << item;
    }
    // The tree takes ownership of the items, and adding them in one call avoids an update for each
    // row.
    vst->addTopLevelItems(items);
    if (FPreview.LinesOverColumnLimit > 0) {
        // The second arg fills both places marked %2.
        lblLimits->setText(QStringLiteral("%1 lines have more than %2 fields: only their first %2 fields go into the table.")
                               .arg(FPreview.LinesOverColumnLimit)
                               .arg(kCsvMostColumns));
        lblLimits->show();
    } else {
        lblLimits->hide();
    }
}

// Checks editor, file and columns in turn, each failure with its own message and false, then
// builds the table and closes the dialog. The file is tested again because it can vanish while the
// dialog is open.
bool TCSVImportForm::InsertTable()
{
    if (!Editor || Editor->isReadOnly()) {
        DynaMessOK(mkWarning, QStringLiteral("This document is read-only: no table can be inserted."));
        return false;
    }
    // The name is empty until LoadCsvFile has read a file, so OK without a preview stops here as
    // well.
    if (FPreview.FileName.isEmpty() || !QFileInfo(FPreview.FileName).isFile()) {
        DynaMessOK(mkWarning, FPreview.FileName + QStringLiteral("\r\n\r\nThis file cannot be found any more."));
        return false;
    }
    if (FPreview.Columns == 0) {
        DynaMessOK(mkWarning, QString::fromLatin1(kNoColumnsText));
        return false;
    }
    QFile file(FPreview.FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        DynaMessOK(mkError, FPreview.FileName + QStringLiteral("\r\n\r\nThis file cannot be read."));
        return false;
    }
    // Must be paired with the restore below; a return added in between would leave the wait cursor
    // on the whole program.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The file is read again for the whole text of each field; the table
    // keeps the preview's rows and columns.
    std::vector<QStringList> records = ParseCsvText(DecodeCsvBytes(file.readAll()));
    // Cuts the records to the number of rows in the preview. If the file has become shorter
    // meanwhile, empty records fill the gap.
    records.resize(FPreview.Rows.size());
    std::vector<int> widths;
    // The widths are read at this moment, so columns the user has resized keep their size in the
    // table.
    for (int column = 0; column < FPreview.Columns; ++column)
        widths.push_back(vst->columnWidth(column));
    std::unique_ptr<RichTable> table =
        MakeCsvTable(records, FPreview.Columns, Look(), widths, [this](int Row) {
            setWindowTitle(QStringLiteral("Importing...%1").arg(Row));
            // Lets the new title be painted during a long import. User input is held back, so a
            // second click on OK cannot start another import inside this one.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    const bool inserted = Editor->insertTable(std::move(table));
    // Cursor and title are put back before the result is looked at, so the error message appears
    // with both in order.
    QApplication::restoreOverrideCursor();
    setWindowTitle(FCaption);
    if (!inserted) {
        DynaMessOK(mkError, QStringLiteral("The table could not be inserted here."));
        return false;
    }
    // Ends in done(), which saves the dialog's placement.
    accept();
    return true;
}

// QDialog brings both accept and reject through here, so the placement is saved however the dialog
// ends.
void TCSVImportForm::done(int Result)
{
    TFastIniFile settings(MainSettingsFile());
    // For a maximized dialog the normal geometry is stored beside the flag; otherwise the
    // full-screen size would become its ordinary size.
    WriteCsvImportPlacement(settings, isMaximized() ? normalGeometry() : geometry(), isMaximized());
    try {
        settings.UpdateFile();
    } catch (const std::exception&) {
        // The dialog's place is a convenience; its result stands.
    }
    TWinMagnetForm::done(Result);
}

// Runs the dialog modally on the form's editor. A file that does not exist still opens it, with an
// empty preview, and OK then shows the warning.
bool ImportCsvFileAsTable(TBaseRichEditForm& Form, const QString& FileName)
{
    TCSVImportForm dialog(&Form);
    dialog.Editor = Form.rve;
    dialog.LoadCsvFile(FileName);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Only an inserted table changes what the table tools should offer, so a cancelled dialog
    // skips this.
    Form.UpdateTableTools();
    return true;
}

bool ImportCsvAsTable(TBaseRichEditForm& Form)
{
    TFileDialog open(TFileDialog::TKind::Open);
    open.Title = QStringLiteral("Import CSV file as a Table");
    open.Filter = QStringLiteral("Comma Separated Values files (*.csv)|*.csv");
    open.DefaultExt = QStringLiteral("csv");
    open.FileMustExist = open.PathMustExist = true;
    if (dm)
        open.InitialDir = dm->Options.LastImportTextPath;
    if (!open.Execute())
        return false;
    // The folder is remembered as soon as a file is chosen, even if the import is cancelled
    // afterwards.
    if (dm)
        dm->Options.LastImportTextPath = QFileInfo(open.FileName).absolutePath();
    return ImportCsvFileAsTable(Form, open.FileName);
}
