// The list export: the file read back by Python's csv module and by
// LibreOffice, a tree list with collapsed folders, hidden columns and rows
// the model fetches late, the save dialog and its remembered folder, and a
// file that cannot be written.
#include "app/datamodule/dm_test_support.h"
#include "app/datamodule/list_export.h"
#include "foundation/dialogs/dyna_mess.h"
#include "testing/support/python_reference.h"
#include "platform/richtext/probe/libreoffice_support.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStandardItemModel>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// A list of N rows that hands them out in pages of three, as models that
// load from the database on demand do.
class TPagedModel : public QAbstractListModel {
public:
    // The model starts with no rows loaded, so a reader that trusts the first rowCount sees an
    // empty list and has to go through canFetchMore and fetchMore to reach the rest.
    explicit TPagedModel(int Rows) : total_(Rows) {}
    int rowCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : loaded_; }
    QVariant data(const QModelIndex& Index, int Role) const override
    {
        return Role == Qt::DisplayRole ? QVariant(QStringLiteral("row %1").arg(Index.row() + 1)) : QVariant();
    }
    QVariant headerData(int, Qt::Orientation, int Role) const override
    {
        return Role == Qt::DisplayRole ? QVariant(QStringLiteral("Name")) : QVariant();
    }
    // Only the root is paged. This turns false once loaded_ reaches total_, which is what ends a
    // caller's fetch loop.
    bool canFetchMore(const QModelIndex& Parent) const override { return !Parent.isValid() && loaded_ < total_; }
    void fetchMore(const QModelIndex& Parent) override
    {
        if (Parent.isValid())
            return;
        // The last page may be short: 8 rows come as 3, 3 and 2. Callers must ask canFetchMore
        // first, since with nothing left the range given to beginInsertRows would end before it
        // starts.
        const int more = std::min(3, total_ - loaded_);
        beginInsertRows(Parent, loaded_, loaded_ + more - 1);
        // The count changes between the begin and end calls, as Qt requires, so that views see the
        // old count before the insertion and the new one after it.
        loaded_ += more;
        endInsertRows();
    }

private:
    int total_;
    int loaded_ = 0;
};

// The items are allocated here without an owner; appendRow on the model or on a parent item takes
// them over.
QList<QStandardItem*> rowOf(const QStringList& Texts)
{
    QList<QStandardItem*> row;
    for (const QString& text : Texts)
        row << new QStandardItem(text);
    return row;
}

// Columns "Subject", "" (hint "Priority"), "Notes" and a hidden "Owner";
// a folder "Work" holding two tasks and a sub-folder with one more, then a
// top-level task. Every folder is collapsed.
void fillTaskTree(QStandardItemModel& Model)
{
    Model.setColumnCount(4);
    Model.setHorizontalHeaderLabels({QStringLiteral("Subject"), QString(), QStringLiteral("Notes"),
                                     QStringLiteral("Owner")});
    // The second column has no label, so the export is expected to use its tooltip as the header.
    // The first column has both, and there the label must win over "not used".
    Model.setHeaderData(1, Qt::Horizontal, QStringLiteral("Priority"), Qt::ToolTipRole);
    Model.setHeaderData(0, Qt::Horizontal, QStringLiteral("not used"), Qt::ToolTipRole);
    QList<QStandardItem*> work = rowOf({"Work", "", "", ""});
    work[0]->appendRow(rowOf({"say \"hi\" to \"Bob\"", "High", "", "ann"}));
    // The Cyrillic text checks the encoding; the quotes, the line break and the comma in the other
    // rows check the quoting.
    work[0]->appendRow(rowOf({QStringLiteral("Привет, мир"), "Low", QStringLiteral("Ёжик; «ёлка»"), "bob"}));
    QList<QStandardItem*> sub = rowOf({"Sub", "", "", ""});
    sub[0]->appendRow(rowOf({"deep", "Normal", "line one\nline two", ""}));
    work[0]->appendRow(sub);
    Model.appendRow(work);
    Model.appendRow(rowOf({"last", "Normal", "a,b", "cy"}));
}

// The order is depth first: a folder's row comes before its children and nothing marks the depth,
// so "last" follows directly after "deep". All four columns are expected, the hidden "Owner" too.
const std::vector<std::vector<std::string>> kTaskTreeRows = {
    {"Subject", "Priority", "Notes", "Owner"},
    {"Work", "", "", ""},
    {"say \"hi\" to \"Bob\"", "High", "", "ann"},
    {"Привет, мир", "Low", "Ёжик; «ёлка»", "bob"},
    {"Sub", "", "", ""},
    {"deep", "Normal", "line one\nline two", ""},
    {"last", "Normal", "a,b", "cy"},
};

// Output of the reading scripts below: each field ends in the unit
// separator, each row in the record separator, so line breaks inside fields
// come back as they are.
std::vector<std::vector<std::string>> splitRecords(const std::string& Output)
{
    // A mark ends a field instead of standing between two, so an empty last field survives: "a",
    // 0x1f, 0x1f, 0x1e gives the row {"a", ""}. Text after the last record mark is dropped.
    std::vector<std::vector<std::string>> rows;
    std::string field;
    std::vector<std::string> row;
    for (char c : Output) {
        if (c == '\x1f') {
            row.push_back(field);
            field.clear();
        } else if (c == '\x1e') {
            rows.push_back(row);
            row.clear();
        } else {
            field += c;
        }
    }
    return rows;
}

// The rows of a separated file as Python's csv module reads it
// ("utf-8-sig"), one list of fields per row.
std::vector<std::vector<std::string>> readWithPython(const QString& File, char Separator)
{
    TestTempDir scratch;
    const std::string script = scratch.file("read.py");
    // The stream is a temporary closed at the end of this statement, so the script is complete on
    // disk before Python starts. newline='' leaves line breaks inside quoted fields to the csv
    // reader, and utf-8-sig takes off the byte order mark that would otherwise stick to the first
    // header.
    std::ofstream(script) << "import csv, sys\n"
                             "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                             "    rows = list(csv.reader(f, delimiter=sys.argv[2]))\n"
                             "out = ''.join(''.join(field + '\\x1f' for field in row) + '\\x1e' for row in rows)\n"
                             "sys.stdout.buffer.write(out.encode('utf-8'))\n";
    const ProgramResult result =
        RunProgram({"/usr/bin/python3", script, File.toStdString(), std::string(1, Separator)});
    // A gtest ASSERT needs a function returning void, so a failed script is only recorded here and
    // the caller still compares whatever was read.
    EXPECT_EQ(result.exitCode, 0);
    return splitRecords(result.output);
}

// The cells of File opened by LibreOffice (converted to ods with the CSV
// filter for Separator and UTF-8, then read from the package's content),
// as readWithPython gives them; empty when soffice is not installed.
std::vector<std::vector<std::string>> readWithLibreOffice(const QString& File, char Separator)
{
    TestTempDir scratch;
    if (!libreOfficeAvailable())
        return {};
    // The separator goes in as its character code: a comma gives "CSV:44,34,76,1" and a tab
    // "CSV:9,34,76,1".
    const QString filter = QStringLiteral("CSV:%1,34,76,1").arg(int(Separator));
    const QString outDir = QString::fromStdString(scratch.path());
    if (!convertWithLibreOffice({File}, "ods", outDir, {"--infilter=" + filter})) {
        // Recording the failure keeps a broken conversion apart from a machine without
        // LibreOffice, which returns no rows and does not fail the test.
        ADD_FAILURE() << "soffice did not convert " << File.toStdString();
        return {};
    }
    const std::string script = scratch.file("cells.py");
    // A cell's text may be several paragraphs, which the script joins with line breaks again.
    // Equal neighbouring cells can be stored once with a repeat count, so they are expanded to
    // keep the columns in place; then trailing empty cells and wholly empty rows are dropped.
    std::ofstream(script)
        << "import sys, zipfile, xml.etree.ElementTree as ET\n"
           "T = '{urn:oasis:names:tc:opendocument:xmlns:table:1.0}'\n"
           "P = '{urn:oasis:names:tc:opendocument:xmlns:text:1.0}p'\n"
           "root = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read('content.xml'))\n"
           "out = ''\n"
           "for row in root.iter(T + 'table-row'):\n"
           "    cells = []\n"
           "    for cell in row:\n"
           "        text = '\\n'.join(''.join(p.itertext()) for p in cell.iter(P))\n"
           "        cells += [text] * int(cell.get(T + 'number-columns-repeated', '1'))\n"
           "    while cells and not cells[-1]: cells.pop()\n"
           "    if cells: out += ''.join(c + '\\x1f' for c in cells) + '\\x1e'\n"
           "sys.stdout.buffer.write(out.encode('utf-8'))\n";
    const QString ods = outDir + "/" + QFileInfo(File).completeBaseName() + ".ods";
    const ProgramResult result = RunProgram({"/usr/bin/python3", script, ods.toStdString()});
    EXPECT_EQ(result.exitCode, 0);
    return splitRecords(result.output);
}

// kTaskTreeRows as LibreOffice shows them: a row's trailing empty cells are
// not cells of the sheet.
std::vector<std::vector<std::string>> withoutTrailingEmptyCells(std::vector<std::vector<std::string>> Rows)
{
    // {"Work", "", "", ""} shrinks to {"Work"}, while the empty field between "High" and "ann"
    // stays, since popping stops at the first filled cell from the end.
    for (auto& row : Rows)
        while (!row.empty() && row.back().empty())
            row.pop_back();
    return Rows;
}

// Plays the user's part: both dialog presenters are replaced by lambdas that record what would
// have been shown and answer at once, so the tests run the real export command without a dialog on
// screen.
class TdmListExport : public TdmTestBase {
protected:
    void SetUp() override
    {
        TdmTestBase::SetUp();
        presenter_ = std::make_unique<TScopedDynaMessPresenter>([this](TteDynaMess& Dialog) {
            messages << Dialog.MessageLabel->text();
            // The cursor is sampled while the message is up; a check after the command returns
            // could not tell whether the busy cursor was still there at that moment.
            cursorWhileAsked = QApplication::overrideCursor() != nullptr;
            return 1;
        });
        oldFiles_ = SetFileDialogPresenter([this](TFileDialog& Dialog) {
            // The copy is taken before the answer is filled in, so it holds the title, filter and
            // folder as the command set them.
            shown.push_back(Dialog);
            // An empty answer stands for Cancel.
            if (answer.isEmpty())
                return false;
            Dialog.FileName = answer;
            return true;
        });
    }
    void TearDown() override
    {
        // Both lambdas capture this fixture, so they are taken down before it goes, in the reverse
        // order of SetUp.
        SetFileDialogPresenter(oldFiles_);
        presenter_.reset();
        TdmTestBase::TearDown();
    }
    QByteArray fileBytes(const QString& File)
    {
        QFile file(File);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString answer;
    std::vector<TFileDialog> shown;
    QStringList messages;
    bool cursorWhileAsked = false;

private:
    std::unique_ptr<TScopedDynaMessPresenter> presenter_;
    TFileDialogPresenter oldFiles_;
};

TEST_F(TdmListExport, ATreeListIsWrittenWholeAndReadBackByPython)
{
    QStandardItemModel model;
    fillTaskTree(model);
    QTreeView view;
    view.setModel(&model);
    // Hidden columns and collapsed folders are the view's state. The export reads the model, so
    // neither may change the file.
    view.setColumnHidden(3, true);
    view.collapseAll();
    module->Options.LastExportCSVListPath = dir.path();
    answer = dir.path() + "/out/tasks.csv";
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/out"));

    ASSERT_TRUE(module->ExportTreeListToCSV(&view, 1));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Title, "Velm Zentavo  - Export List as...");
    EXPECT_EQ(shown[0].DefaultExt, "csv");
    EXPECT_EQ(shown[0].Filter, "Comma Separated Values files (*.csv)|*.csv");
    EXPECT_EQ(shown[0].FilterIndex, 1);
    // The dialog opened in the folder remembered before; the chosen file's folder replaces it for
    // the next export.
    EXPECT_EQ(shown[0].InitialDir, dir.path());
    EXPECT_EQ(module->Options.LastExportCSVListPath, dir.path() + "/out");
    EXPECT_EQ(module->sd.InitialDir, dir.path() + "/out");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    const QByteArray bytes = fileBytes(answer);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF\"Subject\",\"Priority\",\"Notes\",\"Owner\"\r\n"));
    // Fields are quoted and a quote inside one is doubled, so this subject ends in three quotes:
    // two for the one in the text and one that closes the field.
    EXPECT_TRUE(bytes.contains("\"say \"\"hi\"\" to \"\"Bob\"\"\",\"High\",\"\",\"ann\"\r\n"));
    EXPECT_TRUE(bytes.endsWith("\"last\",\"Normal\",\"a,b\",\"cy\"\r\n"));
    EXPECT_EQ(readWithPython(answer, ','), kTaskTreeRows);
    if (libreOfficeAvailable()) {
        EXPECT_EQ(readWithLibreOffice(answer, ','), withoutTrailingEmptyCells(kTaskTreeRows));
    }
}

TEST_F(TdmListExport, KindTwoWritesTabsIntoTheChosenCsvFile)
{
    QStandardItemModel model;
    fillTaskTree(model);
    QTreeView view;
    view.setModel(&model);
    answer = dir.path() + "/tabs.csv";
    ASSERT_TRUE(module->ExportTreeListToCSV(&view, 2));
    const QByteArray bytes = fileBytes(answer);
    EXPECT_TRUE(bytes.contains("\"Subject\"\t\"Priority\"\t\"Notes\"\t\"Owner\"\r\n"));
    // The pattern is a comma between two quotes, so the comma inside "a,b" does not trip it.
    EXPECT_FALSE(bytes.contains("\",\""));
    EXPECT_EQ(readWithPython(answer, '\t'), kTaskTreeRows);
    if (libreOfficeAvailable()) {
        EXPECT_EQ(readWithLibreOffice(answer, '\t'), withoutTrailingEmptyCells(kTaskTreeRows));
    }
}

TEST_F(TdmListExport, AListWithoutRowsGivesTheHeaderAlone)
{
    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({"Name", "When"});
    QTreeView view;
    view.setModel(&model);
    answer = dir.path() + "/empty.csv";
    // Any kind other than 2 gives commas, 0 included.
    ASSERT_TRUE(module->ExportTreeListToCSV(&view, 0));
    EXPECT_EQ(fileBytes(answer), QByteArray("\xEF\xBB\xBF\"Name\",\"When\"\r\n"));
}

TEST_F(TdmListExport, RowsTheModelHoldsBackAreFetched)
{
    TPagedModel model(8);
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(WriteListExport(model, QLatin1Char(','), buffer));
    // The file ends in a line break, which would leave an empty last part if it were not skipped.
    // The 9 lines are the header and the 8 rows.
    const QStringList lines = QString::fromUtf8(buffer.data()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines.last(), "\"row 8\"");
}

TEST_F(TdmListExport, CancellingWritesNothingAndKeepsTheFolder)
{
    QStandardItemModel model;
    fillTaskTree(model);
    QTreeView view;
    view.setModel(&model);
    module->Options.LastExportCSVListPath = "/kept/folder";
    answer.clear();
    EXPECT_FALSE(module->ExportTreeListToCSV(&view, 1));
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(module->Options.LastExportCSVListPath, "/kept/folder");
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.csv"}).isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(TdmListExport, AFileThatCannotBeWrittenIsReportedWithTheCursorRestored)
{
    QStandardItemModel model;
    fillTaskTree(model);
    QTreeView view;
    view.setModel(&model);
    // QSaveFile does not create missing folders, so opening fails and the command takes its error
    // path.
    answer = dir.path() + "/missing/folder/tasks.csv";
    EXPECT_FALSE(module->ExportTreeListToCSV(&view, 1));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("The list could not be written to " + answer + ": ")) << messages[0].toStdString();
    EXPECT_FALSE(cursorWhileAsked);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
