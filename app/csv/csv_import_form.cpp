// The "Import from CSV" dialog (see csv_import_form.h).
#include "app/csv/csv_import_form.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/help_launcher.h"
#include "foundation/settings/fast_ini_file.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "app/csv/csv_line_reader.h"
#include "app/csv/csv_row_writer.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <exception>

namespace {

// Previews a CSV file in a grid, lets the user tie each column to a target field through a menu on
// its header, and then imports the lines. ReadFile serves both passes: the first fills the columns
// and the preview, the second reads the file again and hands each line to a row writer. The column
// list is shared by the grid's model, the menu handlers, the saved map and the import, so the
// model must be told when it changes. Fields and target table belong in place before the first
// show, which builds the menu and queues the preview.
constexpr int kBlockSize = 32025;
// This and the next limit cut only what the preview keeps; an import passes on the values as the
// reader delivers them.
constexpr int kPreviewValues = 200;
constexpr int kPreviewValueLength = 255;
constexpr int kMenuEntries = 19;
constexpr int kSubmenuEntries = 20;
constexpr int kFieldIndexRole = Qt::UserRole + 1;
const char* const kPlacementSection = "ImportCSVForm";

QString fileNameOnly(const QString& Path) { return QFileInfo(Path).fileName(); }

// Gives an empty text for no long lines, so the status line can append the result without a test.
QString longLinesNote(int Count)
{
    if (Count <= 0)
        return QString();
    return Count == 1 ? QStringLiteral("; 1 line had more fields than the header, its extra fields were ignored")
                      : QStringLiteral("; %1 lines had more fields than the header, their extra fields were ignored")
                            .arg(Count);
}

// The rows of Rows, the first ten and "..." after them.
QString unreadDatesNote(const std::vector<int>& Rows)
{
    if (Rows.empty())
        return QString();
    QStringList numbers;
    for (size_t i = 0; i < Rows.size() && i < 10; ++i)
        numbers << QString::number(Rows[i]);
    // With 12 rows the text lists ten numbers and the dots, while the count in the sentence still
    // says 12.
    if (Rows.size() > 10)
        numbers << QStringLiteral("...");
    return Rows.size() == 1
               ? QStringLiteral("; 1 row had a date that could not be read (row %1), it came in without it")
                     .arg(numbers.join(QStringLiteral(", ")))
               : QStringLiteral("; %1 rows had a date that could not be read (rows %2), they came in without it")
                     .arg(Rows.size())
                     .arg(numbers.join(QStringLiteral(", ")));
}

} // namespace

// The preview grid: the file's rows as read, the columns' captions, hints
// and colours from the dialog's column list.
class TCsvPreviewModel : public QAbstractTableModel {
public:
    // The model keeps a reference to the dialog's column list, not a copy. Changed captions are
    // therefore seen at once, but the view learns of them only through the model's signals, and
    // the list must outlive the model.
    TCsvPreviewModel(const std::vector<TCsvColumn>& Columns, QObject* Parent)
        : QAbstractTableModel(Parent), FColumns(Columns)
    {
    }
    int rowCount(const QModelIndex& Parent = {}) const override { return Parent.isValid() ? 0 : int(Rows.size()); }
    int columnCount(const QModelIndex& Parent = {}) const override
    {
        return Parent.isValid() ? 0 : int(FColumns.size());
    }
    QVariant data(const QModelIndex& Index, int Role) const override
    {
        if (Role != Qt::DisplayRole || !Index.isValid())
            return {};
        const QStringList& row = Rows[size_t(Index.row())];
        // A line may hold fewer values than there are columns; its missing cells show as empty
        // instead of being read past the end.
        return Index.column() < row.size() ? row[Index.column()] : QString();
    }
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override
    {
        if (Orientation != Qt::Horizontal || Section < 0 || Section >= int(FColumns.size()))
            return QAbstractTableModel::headerData(Section, Orientation, Role);
        const TCsvColumn& column = FColumns[size_t(Section)];
        switch (Role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: return column.Caption;
        case Qt::BackgroundRole:
            // Mapped columns get the window colour and unused ones the button face; TCsvHeaderView
            // asks for this role when it fills the section.
            return ToQColor(column.FieldIndex > 0 ? ThemePalette.Window : ThemePalette.BtnFace);
        case Qt::DecorationRole: return HeaderIcon.isNull() ? QVariant() : QVariant(HeaderIcon);
        default: return {};
        }
    }
    // The column count is read live from the dialog's list, so that list is filled before this
    // call; the reset then makes the view ask for rows and columns anew.
    void Reset(std::vector<QStringList> NewRows)
    {
        beginResetModel();
        Rows = std::move(NewRows);
        endResetModel();
    }
    void Refresh()
    {
        beginResetModel();
        endResetModel();
    }
    void HeadersChanged()
    {
        // Without columns the last section would be -1, which is no valid range to announce.
        if (!FColumns.empty())
            emit headerDataChanged(Qt::Horizontal, 0, int(FColumns.size()) - 1);
    }

    std::vector<QStringList> Rows;
    QIcon HeaderIcon;

private:
    const std::vector<TCsvColumn>& FColumns;
};

// The grid's header draws each column in its colour (mapped or not), the
// caption at the left and the header picture right of it.
class TCsvHeaderView : public QHeaderView {
public:
    explicit TCsvHeaderView(QWidget* Parent) : QHeaderView(Qt::Horizontal, Parent) {}

protected:
    // Draws the whole section itself without calling the base class, taking colour, caption and
    // picture from the model. The painter is shared with the other sections, hence the save and
    // restore around the changes.
    void paintSection(QPainter* Painter, const QRect& Rect, int Index) const override
    {
        if (!Rect.isValid() || !model())
            return;
        Painter->save();
        Painter->fillRect(Rect, model()->headerData(Index, Qt::Horizontal, Qt::BackgroundRole).value<QColor>());
        Painter->setPen(palette().color(QPalette::Mid));
        Painter->drawLine(Rect.topRight(), Rect.bottomRight());
        Painter->drawLine(Rect.bottomLeft(), Rect.bottomRight());
        const QIcon icon = model()->headerData(Index, Qt::Horizontal, Qt::DecorationRole).value<QIcon>();
        const int iconSize = icon.isNull() ? 0 : 16;
        // Room for the picture is taken off the right: in a section 100 wide with a 16 pixel icon,
        // the text gets 100 - 4 - 24 = 72.
        const QRect textRect = Rect.adjusted(4, 0, -(iconSize + 8), 0);
        const QString text = model()->headerData(Index, Qt::Horizontal, Qt::DisplayRole).toString();
        Painter->setPen(ToQColor(ThemePalette.BtnText));
        Painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                          fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
        if (!icon.isNull()) {
            // The picture follows the caption, capped at the text's room. In that section of 100,
            // a caption 30 wide puts it at 4 + 30 + 4 = 38, and a shortened one at 80, so it ends
            // at 96 and still fits.
            const int textWidth = std::min(fontMetrics().horizontalAdvance(text), textRect.width());
            icon.paint(Painter, QRect(textRect.left() + textWidth + 4, Rect.center().y() - iconSize / 2, iconSize,
                                      iconSize));
        }
        Painter->restore();
    }
    QSize sectionSizeFromContents(int Index) const override
    {
        QSize size = QHeaderView::sectionSizeFromContents(Index);
        // Keeps the header tall enough for the 16 pixel picture even with a small font.
        size.setHeight(std::max(size.height(), 22));
        return size;
    }
};

// Builds the controls in code and leaves the field menu empty, because fields and target table are
// not known yet. The model gets no Qt parent, since the unique_ptr already owns it and a parent
// would delete it a second time.
TImportCSVForm::TImportCSVForm(Tdm& Module, QWidget* Owner)
    : TWinMagnetForm(Owner ? Owner : QApplication::activeWindow(), Qt::Window), FModule(Module),
      FModel(std::make_unique<TCsvPreviewModel>(FColumns, nullptr))
{
    setObjectName(QStringLiteral("ImportCSVForm"));
    setWindowTitle(QStringLiteral("Import from CSV"));
    setModal(true);
    resize(720, 480);
    // The picture at index 199 needs a list of at least 200; with a shorter one the header simply
    // has no icon.
    if (FModule.ImageListSmall && FModule.ImageListSmall->Count() > 199)
        FModel->HeaderIcon = FModule.ImageListSmall->Icon(199);

    auto* layout = new QVBoxLayout(this);
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("PanelHeader"));
    header->setAutoFillBackground(true);
    QPalette headerPalette = header->palette();
    headerPalette.setColor(QPalette::Window, ToQColor(ThemePalette.GenHeaders));
    headerPalette.setColor(QPalette::WindowText, ToQColor(ThemePalette.WindowText));
    header->setPalette(headerPalette);
    auto* headerLayout = new QVBoxLayout(header);
    auto* title = new QLabel(QStringLiteral("Import Data From CSV"), header);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    headerLayout->addWidget(title);
    auto* intro = new QLabel(QStringLiteral("This will import the data in the CSV file into the current folder of the "
                                            "current section. After defining which column refers to which field, "
                                            "click on Begin importing to start adding the new records."),
                             header);
    intro->setWordWrap(true);
    headerLayout->addWidget(intro);
    layout->addWidget(header);

    vst = new QTableView(this);
    vst->setObjectName(QStringLiteral("vst"));
    vst->setModel(FModel.get());
    vst->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vst->verticalHeader()->hide();
    // The header must be replaced before it is fetched below: the view discards its default one,
    // and settings or connections made on that would be lost.
    vst->setHorizontalHeader(new TCsvHeaderView(vst));
    QHeaderView* columns = vst->horizontalHeader();
    columns->setSectionsClickable(true);
    columns->setSectionsMovable(false);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setMinimumSectionSize(25);
    columns->setHighlightSections(false);
    connect(columns, &QHeaderView::sectionClicked, this, &TImportCSVForm::headerClicked);
    layout->addWidget(vst, 1);

    auto* hint = new QLabel(QStringLiteral("You will need to tell Zentavo which column refers to which data field by "
                                           "clicking on the column's header and choose the relevant field from the "
                                           "list."),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto* status = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Reading...."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFormat(QStringLiteral("%p%"));
    ProgressBar1->setValue(0);
    status->addWidget(Label1, 1);
    status->addWidget(ProgressBar1, 1);
    layout->addLayout(status);

    auto* buttons = new QHBoxLayout;
    ButtonHelp = new QPushButton(QStringLiteral("&Help"), this);
    ButtonHelp->setObjectName(QStringLiteral("ButtonHelp"));
    btnOK = new QPushButton(QStringLiteral("&Begin Importing"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(ButtonHelp);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &TImportCSVForm::beginImporting);
    connect(btnCancel, &QPushButton::clicked, this, &TImportCSVForm::cancelClicked);
    connect(ButtonHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(QString()); });

    TBXPopupMenu1 = new QMenu(this);
    TBXPopupMenu1->setObjectName(QStringLiteral("TBXPopupMenu1"));
    // Read after the resize above, so a stored placement wins over the default of 720 by 480.
    readPlacement();
}

TImportCSVForm::~TImportCSVForm()
{
    // The view is a child widget and is destroyed by the base class, after the FModel member has
    // gone. Detaching it first keeps it from holding a dead model in between.
    vst->setModel(nullptr);
}

// A field's index is its place in the order of these calls, from 1, and the menu, the columns and
// the import all use it. An empty Caption falls back to the field name; once kMaxCsvFields are
// held, the call adds nothing and answers false.
bool TImportCSVForm::AddField(const QString& FieldName, const QString& Caption, int FieldKind)
{
    if (FFields.size() >= size_t(kMaxCsvFields))
        return false;
    FFields.push_back({Caption.isEmpty() ? FieldName : Caption, FieldName, FieldKind});
    return true;
}

// Searches from the end, so of several fields with the same name the last is found, the preference
// loading a saved map has too. 0 means no such field.
int TImportCSVForm::FieldIndexOf(const QString& FieldName) const
{
    for (int k = FieldCount(); k >= 1; --k)
        if (FFields[size_t(k - 1)].FieldName == FieldName)
            return k;
    return 0;
}

namespace {

// Walks the menu depth first, going down into the "More..." submenus. Entries without data are
// passed over: an invalid value reads as 0 and would otherwise be taken for the "Unused" entry,
// whose index is 0.
QAction* entryIn(const QMenu* Menu, int FieldIndex)
{
    for (QAction* action : Menu->actions()) {
        if (action->menu()) {
            if (QAction* found = entryIn(action->menu(), FieldIndex))
                return found;
        } else if (action->data().isValid() && action->data().toInt() == FieldIndex) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

QAction* TImportCSVForm::FieldMenuEntry(int FieldIndex) const { return entryIn(TBXPopupMenu1, FieldIndex); }

// Decides whether a field may be used with the current target table; without a table each valid
// index is accepted. The menu, the choice, the saved map and the import all ask here, so a barred
// field stays out whichever way its index got into a column.
bool TImportCSVForm::offered(int FieldIndex) const
{
    if (FieldIndex < 1 || FieldIndex > FieldCount())
        return false;
    if (!TargetTable)
        return true;
    return CsvColumnOffered(QString::fromStdString(TargetTable->GetTableName()),
                            FFields[size_t(FieldIndex - 1)].FieldName);
}

void TImportCSVForm::BuildFieldMenu()
{
    TBXPopupMenu1->clear();
    // The index goes into the action twice: captured by value for the click, and as data so that
    // FieldMenuEntry can find the entry.
    const auto addEntry = [this](QMenu* Menu, const QString& Caption, int Index) {
        QAction* action = Menu->addAction(Caption);
        action->setData(Index);
        connect(action, &QAction::triggered, this, [this, Index] { ChooseField(Index); });
    };
    addEntry(TBXPopupMenu1, QStringLiteral("Unused (Ignored on import)"), 0);
    QAction* reset = TBXPopupMenu1->addAction(QStringLiteral("Reset All Columns To Unused"));
    reset->setObjectName(QStringLiteral("TBXItem2"));
    connect(reset, &QAction::triggered, this, &TImportCSVForm::ResetColumns);
    TBXPopupMenu1->addSeparator();
    QMenu* menu = TBXPopupMenu1;
    int inMenu = 0;
    int limit = kMenuEntries;
    for (int index = 1; index <= FieldCount(); ++index) {
        if (!offered(index))
            continue;
        // Tested before an entry is added, so a submenu is opened only when something goes into
        // it. With 45 offered fields, 19 stand in the main menu, 20 in the first "More..." and 6
        // in another one nested inside that.
        if (inMenu == limit) {
            menu->addSeparator();
            menu = menu->addMenu(QStringLiteral("More..."));
            inMenu = 0;
            limit = kSubmenuEntries;
        }
        addEntry(menu, FFields[size_t(index - 1)].Caption, index);
        ++inMenu;
    }
    TBXPopupMenu1->addSeparator();
    // Has no handler and no data: picking it just closes the menu and leaves the column as it was.
    TBXPopupMenu1->addAction(QStringLiteral("&Cancel"));
}

void TImportCSVForm::headerClicked(int Column)
{
    // popup returns at once and the choice arrives later through ChooseField, which knows the
    // column only from this member.
    ClickedColumn = Column;
    TBXPopupMenu1->popup(QCursor::pos() - QPoint(20, 20));
}

void TImportCSVForm::ChooseField(int FieldIndex)
{
    if (ClickedColumn < 0 || ClickedColumn >= int(FColumns.size()))
        return;
    TCsvColumn& column = FColumns[size_t(ClickedColumn)];
    // Index 0 from the "Unused" entry, like one out of range or not offered, takes the else branch
    // and frees the column.
    if (FieldIndex >= 1 && FieldIndex <= FieldCount() && offered(FieldIndex)) {
        column.FieldIndex = FieldIndex;
        column.Caption = FFields[size_t(FieldIndex - 1)].Caption;
    } else {
        column.FieldIndex = 0;
        column.Caption = QStringLiteral("Unused (Ignored on import)");
    }
    FModel->HeadersChanged();
}

void TImportCSVForm::ResetColumns()
{
    // Any answer but the reset button leaves the columns untouched.
    if (DynaMessCustom2(mkWarning, QStringLiteral("Are you sure you want to reset all columns to Unused?"), QString(),
                        QStringLiteral("&Reset Columns"), QStringLiteral("&Cancel")) != mrYesSlot)
        return;
    for (TCsvColumn& column : FColumns) {
        column.FieldIndex = 0;
        column.Caption = QStringLiteral("Unused");
    }
    FModel->HeadersChanged();
}

int TImportCSVForm::PreviewRowCount() const { return int(FModel->Rows.size()); }

QString TImportCSVForm::PreviewValue(int Row, int Column) const
{
    if (Row < 0 || Row >= PreviewRowCount())
        return QString();
    // value gives an empty string for a column outside the row, so only Row needs a check of its
    // own.
    return FModel->Rows[size_t(Row)].value(Column);
}

void TImportCSVForm::LoadFieldMap()
{
    // The map is filed under the table's name, so without a target there is nothing to look up.
    if (!TargetTable)
        return;
    ::LoadFieldMap(CsvFieldMapFile(), QString::fromStdString(TargetTable->GetTableName()), FFields,
                   [this](int Index) { return offered(Index); }, FColumns);
    FModel->HeadersChanged();
}

void TImportCSVForm::SaveFieldMap()
{
    if (!TargetTable)
        return;
    ::SaveFieldMap(CsvFieldMapFile(), QString::fromStdString(TargetTable->GetTableName()), FFields, FColumns);
}

// For the two ways of closing by button: a failed save is reported but doesn't stop the dialog
// from closing, as the map is only a help for the next import.
void TImportCSVForm::saveMapTelling()
{
    try {
        SaveFieldMap();
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QStringLiteral("The column choices could not be saved.\n\n%1")
                                .arg(QString::fromUtf8(error.what())));
    }
}

// Reads the file once from start to end, for the preview or, with Import, into the target table. A
// missing file is passed over silently, while one that can't be opened or read throws. When an
// import breaks off, FImported and the status line still tell how many records came in.
void TImportCSVForm::ReadFile(const QString& File, bool Import)
{
    // Draws the dialog now, because the read below holds up the event loop.
    repaint();
    if (!QFileInfo(File).isFile())
        return;
    QFile file(File);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileStreamError(QStringLiteral("%1 cannot be read: %2").arg(File, file.errorString()).toStdString());
    const TCsvEncoding encoding = DetectCsvEncoding(file);
    // The detection works on the open file and can leave its position moved, so reading starts
    // over from the first byte.
    file.seek(0);
    Label1->setText((Import ? QStringLiteral("Adding Records from %1") : QStringLiteral("Reading %1"))
                        .arg(fileNameOnly(File)));
    // Progress counts in steps of 100 bytes, which keeps large files within int: 250,000 bytes
    // give a maximum of 2500. The lower bound of 1 matters for tiny files, since a maximum of 0
    // turns the bar into a busy indicator.
    ProgressBar1->setMaximum(int(std::max<qint64>(file.size() / 100, 1)));
    ProgressBar1->setValue(0);

    std::vector<QStringList> rows;
    std::unique_ptr<TCsvRowWriter> writer;
    if (Import) {
        FImported = 0;
        FUnreadDateRows.clear();
        std::vector<TCsvTarget> targets;
        for (int j = 0; j < int(FColumns.size()); ++j) {
            // Field indexes start at 1 and the vectors at 0: a column with FieldIndex 3 is paired
            // with FFields[2], while j stays the column's own zero-based place.
            const int index = FColumns[size_t(j)].FieldIndex;
            if (index >= 1 && index <= FieldCount() && offered(index))
                targets.push_back({j, FColumns[size_t(j)].Header, FFields[size_t(index - 1)].FieldName});
        }
        // Without a target table no writer is made; the lines of an import are then read and
        // dropped, and the count stays 0.
        if (TargetTable)
            writer = std::make_unique<TCsvRowWriter>(FModule, *TargetTable, FolderId, ResourceId, std::move(targets));
    }
    // Receives the lines as the reader completes them while blocks are fed. The writer takes them
    // directly during an import; otherwise they are shortened and collected for the grid.
    TCsvLineReader reader(Separator, encoding, [&](const std::vector<QString>& Values) {
        if (writer) {
            writer->WriteLine(Values);
            return;
        }
        if (Import)
            return;
        QStringList row;
        // A line of 300 values keeps its first 200 here, and each value its first 255 characters.
        const size_t count = std::min(Values.size(), size_t(kPreviewValues));
        row.reserve(qsizetype(count));
        for (size_t i = 0; i < count; ++i)
            row.append(Values[i].left(kPreviewValueLength));
        rows.push_back(std::move(row));
    });
    // Shared by the normal end and the failure path. It also copies the unread date rows out of
    // the writer, which is local to this call, so that beginImporting can still report them
    // afterwards.
    const auto finishStatus = [&] {
        const int count = Import ? (writer ? writer->Count() : 0) : reader.LineCount();
        if (writer)
            FUnreadDateRows = writer->UnreadDateRows();
        Label1->setText((Import ? QStringLiteral("Added %1 records") : QStringLiteral("Read %1 lines")).arg(count) +
                        longLinesNote(reader.LongLineCount()) + (Import ? unreadDatesNote(FUnreadDateRows) : QString()));
        ProgressBar1->setValue(0);
    };
    try {
        QByteArray block;
        while (!file.atEnd() && !reader.Stopped()) {
            ProgressBar1->setValue(int(file.pos() / 100));
            block = file.read(kBlockSize);
            // An empty block alone is not proof of a failure, so the file's error state decides
            // whether to throw.
            if (block.isEmpty() && file.error() != QFileDevice::NoError)
                throw EFileStreamError(
                    QStringLiteral("%1 cannot be read: %2").arg(File, file.errorString()).toStdString());
            reader.Feed(block.constData(), block.size());
        }
        // The reader ends before the writer, so that a line it still hands over reaches the writer
        // in time.
        reader.Finish();
        if (writer)
            writer->Finish();
    } catch (...) {
        // What was written before the failure is still brought to an end. A second failure in
        // doing so is swallowed, so the rethrow below passes on the first one, and FImported is
        // set for the message that beginImporting shows.
        if (writer) {
            try {
                writer->Finish();
            } catch (const std::exception&) {
                // The first failure is the one the caller is told about.
            }
            FImported = writer->Count();
        }
        finishStatus();
        throw;
    }
    file.close();
    if (Import) {
        FImported = writer ? writer->Count() : 0;
        finishStatus();
        SaveFieldMap();
        return;
    }
    // Only a preview gets this far. The columns are rebuilt from the file's header, which drops
    // earlier choices until the saved map is applied at the end.
    FColumns.clear();
    const QStringList& header = reader.Header();
    for (int i = 0; i < header.size() && i < kMaxCsvColumns; ++i) {
        TCsvColumn column;
        column.Header = header[i];
        column.Caption = UnusedColumnCaption(header[i]);
        column.Width = reader.Widths()[size_t(i)];
        FColumns.push_back(column);
    }
    FModel->Reset(std::move(rows));
    // Each column as wide as its values measured, and at least as wide as
    // its caption and picture, so the header can be read.
    const QFontMetrics metrics = vst->horizontalHeader()->fontMetrics();
    for (int i = 0; i < int(FColumns.size()); ++i) {
        const TCsvColumn& column = FColumns[size_t(i)];
        const int caption = metrics.horizontalAdvance(column.Caption) + 32;
        // A measured width of 60 and a caption of 90 give max(60, 90 + 32) = 122. The caption
        // measured is still the "Unused" one, as the saved map comes later.
        vst->horizontalHeader()->resizeSection(i, std::clamp(std::max(column.Width, caption), 25, kMaxCsvColumnWidth));
    }
    finishStatus();
    // Set only after a preview that went through. FileName is what beginImporting reads again, and
    // FPreviewed keeps the call queued by the first show from reading the file twice.
    FileName = File;
    FPreviewed = true;
    // Comes last because it needs the filled column list, and it replaces the "Unused" captions of
    // the columns it recognises.
    LoadFieldMap();
}

void TImportCSVForm::beginImporting()
{
    // Covers both a dialog that was never given a file and a file that has gone since the preview.
    if (!QFileInfo(FileName).isFile())
        return;
    bool mapped = false;
    // One mapped column is enough to go on; the unused ones are left out when ReadFile builds its
    // targets.
    for (const TCsvColumn& column : FColumns)
        mapped = mapped || (column.FieldIndex >= 1 && column.FieldIndex <= FieldCount());
    if (!mapped) {
        DynaMessOK(mkWarning, QStringLiteral("Please define which columns data goes to which field by clicking on the "
                                             "column headers."));
        return;
    }
    // Override cursors stack up, so each way out below restores this one exactly once, and before
    // a message appears that the user has to click.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        ReadFile(FileName, true);
    } catch (const std::exception& error) {
        QApplication::restoreOverrideCursor();
        DynaMessOK(mkError, QStringLiteral("The import stopped after %1 records.\n\n%2")
                                .arg(FImported)
                                .arg(QString::fromUtf8(error.what())));
        return;
    }
    QApplication::restoreOverrideCursor();
    // The dialog closes: what its status line says of unread dates is told.
    if (!FUnreadDateRows.empty())
        DynaMessOK(mkWarning, Label1->text() + QLatin1Char('.'));
    saveMapTelling();
    done(1);
}

void TImportCSVForm::cancelClicked()
{
    saveMapTelling();
    // The choices are kept on cancelling too. Result 2 is neither Accepted (1) nor Rejected (0),
    // so callers have to compare with 1 and not just test for nonzero.
    done(2);
}

void TImportCSVForm::showEvent(QShowEvent* Event)
{
    TWinMagnetForm::showEvent(Event);
    // Showing the dialog again must neither rebuild the menu nor read the file once more.
    if (FShownOnce)
        return;
    FShownOnce = true;
    // The target table is known now: its secret fields without protection
    // leave the menu.
    BuildFieldMenu();
    // Queued so that the show event can finish before the file is read. With the dialog as
    // context, the call is dropped if the dialog is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A caller that previewed the file already keeps its columns.
            if (FileName.isEmpty() || FPreviewed)
                return;
            // This runs straight from the event loop, where no caller could catch the exception,
            // so it ends here as a message.
            try {
                ReadFile(FileName, false);
            } catch (const std::exception& error) {
                DynaMessOK(mkError, QString::fromUtf8(error.what()));
            }
        },
        Qt::QueuedConnection);
}

// Restores the stored position and size only if all four values exist; with one missing, the
// constructor's defaults stand.
void TImportCSVForm::readPlacement()
{
    TvelmRegistry registry(MainSettingsFile());
    if (!registry.OpenKey(QLatin1String(kPlacementSection), false))
        return;
    const QString keys[] = {QStringLiteral("MainWindow.Top"), QStringLiteral("MainWindow.Left"),
                            QStringLiteral("MainWindow.Width"), QStringLiteral("MainWindow.Height")};
    for (const QString& key : keys)
        if (!registry.ValueExists(key))
            return;
    // setGeometry wants left before top, but the keys are listed top first, hence index 1 before
    // 0. A stored size of 50 by 40 is raised to 200 by 150.
    setGeometry(registry.ReadInteger(keys[1]), registry.ReadInteger(keys[0]),
                std::max(registry.ReadInteger(keys[2]), 200), std::max(registry.ReadInteger(keys[3]), 150));
}

void TImportCSVForm::writePlacement()
{
    if (FPlacementWritten)
        return;
    // Set before the attempt, so a failed write is not tried again by a later call.
    FPlacementWritten = true;
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (!registry.OpenKey(QLatin1String(kPlacementSection), true))
            return;
        // A maximized window stores just the flag, leaving the last normal position and size in
        // place.
        if (isMaximized()) {
            registry.WriteBool(QStringLiteral("MainWindow.Maximized"), true);
        } else {
            registry.WriteInteger(QStringLiteral("MainWindow.Top"), y());
            registry.WriteInteger(QStringLiteral("MainWindow.Left"), x());
            registry.WriteInteger(QStringLiteral("MainWindow.Width"), width());
            registry.WriteInteger(QStringLiteral("MainWindow.Height"), height());
        }
        registry.UpdateFile();
    } catch (const std::exception&) {
        // The window's place is a convenience; closing goes on.
    }
}

// Both buttons close through here. The placement is written before the base class ends the dialog,
// while the window still has its geometry.
void TImportCSVForm::done(int Result)
{
    writePlacement();
    TWinMagnetForm::done(Result);
}
