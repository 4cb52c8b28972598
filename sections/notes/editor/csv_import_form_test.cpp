// "Import CSV as Table..." on a note editor: the command's file question and
// dialog, the table inserted at the caret checked in the saved note's XML
// (read by Python) against Python's csv module on the same file, the
// refusals that keep the dialog open, the dialog's place surviving close
// and reopen, and a screenshot checked for the preview it shows.
#include "sections/notes/editor/csv_import_form.h"

#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "base/dataset/streams.h"
#include "foundation/folders/folders.h"
#include "sections/notes/editor/editor_window_test_support.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/notes/editor/rich_edit_commands.h"
#include "testing/support/modal_answer.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Drives the CSV import from the editor command down to the stored note, with every window
// answered in code. The fixture replaces the message box and the file dialog with presenters that
// record what was asked into messages and asked, so a test can compare the exact wording. The
// first test goes through the command, and its step runs inside the dialog's modal loop; the
// others build TCSVImportForm directly, and those that insert set Editor and call LoadCsvFile
// before InsertTable. Files are written to the fixture's folder, and Python reads the saved note
// and the settings file as an independent check.
class CsvImportWindow : public NoteEditorHostTest {
protected:
    // The base SetUp runs first, then the presenters go in. Both capture this, so they may not
    // outlive the fixture, and TearDown takes them out before anything else.
    void SetUp() override
    {
        NoteEditorHostTest::SetUp();
        SetDynaMessPresenter([this](TteDynaMess& Dialog) {
            messages << Dialog.MessageLabel->text();
            // The message text is recorded and the box is answered with 1 at once, so a refusal
            // never waits for a user.
            return 1;
        });
        SetFileDialogPresenter([this](TFileDialog& Dialog) {
            // The filter itself holds a bar, so one entry reads as title, filter name, pattern and
            // starting folder.
            asked << Dialog.Title + QLatin1Char('|') + Dialog.Filter + QLatin1Char('|') + Dialog.InitialDir;
            // An empty answer acts as a cancelled dialog; a test that wants a file chosen has to
            // set answer before the command runs.
            if (answer.isEmpty())
                return false;
            Dialog.FileName = answer;
            return true;
        });
    }
    void TearDown() override
    {
        SetDynaMessPresenter({});
        SetFileDialogPresenter({});
        NoteEditorHostTest::TearDown();
    }
    // Uses EXPECT and not ASSERT because gtest's ASSERT macros cannot be used in a function that
    // returns a value. The QFile is closed when the function returns, so the bytes are on disk
    // before a caller reads the path.
    QString writeFile(const QString& Name, const QByteArray& Bytes)
    {
        const QString path = dir.path() + QLatin1Char('/') + Name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
        return path;
    }
    // The note as stored, written to a file.
    QString savedNote()
    {
        TMemoryStream stream;
        EXPECT_TRUE(editor->SaveToXMLStream(&stream));
        const QString path = dir.path() + QStringLiteral("/note.xml");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ReadWholeStream(stream));
        return path;
    }
    // Runs Step inside the dialog's modal loop once it shows.
    ModalAnswer whenDialogShows(std::function<void(TCSVImportForm&)> Step)
    {
        // Step is captured by value, so the callback holds its own copy after this function has
        // returned.
        return AnswerModal<TCSVImportForm>([Step](TCSVImportForm* form) { Step(*form); });
    }

    QStringList messages, asked;
    QString answer;
};

// Takes the whole route: file question, dialog, insertion, saved note. The four records cover a
// byte-order mark, commas and a line break inside quotes, an empty middle field, doubled quotes,
// letters outside ASCII and a last line with only two of three fields.
TEST_F(CsvImportWindow, TheCommandInsertsTheFileAsATableAtTheCaret)
{
    // The literal is split after \xB8 because a hex escape takes every hex digit that follows, and
    // the b and e of the next letters would be read as part of it.
    const QString file = writeFile(
        "people.csv",
        "\xEF\xBB\xBFname,address,note\r\n\"Smith, John\",\"1 High St, Leeds\",\"two\r\nlines\"\r\n"
        "Ann,,\"say \"\"hi\"\"\"\r\nZo\xC3\xAB,K\xC3\xB8" "benhavn\r\n");
    editor->rve->document().items.addParagraph(QStringLiteral("Before the table"), 0);
    editor->rve->documentLoaded();
    // Cleared after the setup text goes in, so that IsModified() further down can only come from
    // the import.
    editor->setIsModified(false);
    // The starting folder differs from the file's own folder, so the later check can tell that the
    // option was rewritten and not just left alone.
    module->Options.LastImportTextPath = dir.path() + "/start";
    answer = file;
    TRichEditCommands* commands = TRichEditCommands::Of(editor);
    ASSERT_NE(commands, nullptr);
    QAction* command = commands->Action(QStringLiteral("tnaImportCSVasTable"));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->text(), "Import CSV as Table...");
    editor->rve->setFocus();
    QApplication::processEvents();
    // The enabled state is refreshed after the editor has focus and the pending events have run,
    // and is then checked, because trigger() does nothing on a disabled action.
    commands->UpdateActions();
    ASSERT_TRUE(command->isEnabled());

    QStringList headers;
    // Has to be set up before trigger(), since the checks after it already read the headers
    // collected in the step.
    const ModalAnswer importAnswer = whenDialogShows([&headers](TCSVImportForm& Dialog) {
        for (int column = 0; column < Dialog.vst->columnCount(); ++column)
            headers << Dialog.vst->headerItem()->text(column);
        // 6 differs from the default padding of 2, so finding 6 in the saved table shows that the
        // box's value reached it.
        Dialog.edCellPadding->setValue(6);
        Dialog.InsertTable();
    });
    command->trigger();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], "Import CSV file as a Table|Comma Separated Values files (*.csv)|*.csv|" + dir.path() + "/start");
    EXPECT_EQ(module->Options.LastImportTextPath, dir.path());
    EXPECT_EQ(headers, (QStringList{"Column 1", "Column 2", "Column 3"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(editor->IsModified());

    // The stored note holds the table; its cells are what Python's csv
    // module reads from the file, row by row.
    const QString check = QStringLiteral(
        "import csv, json, sys, xml.etree.ElementTree as ET\n"
        "rows = list(csv.reader(open(sys.argv[2], newline='', encoding='utf-8-sig')))\n"
        "root = ET.parse(sys.argv[1]).getroot()\n"
        "tables = list(root.iter('table'))\n"
        "assert len(tables) == 1, len(tables)\n"
        "t = tables[0]\n"
        "assert (t.get('rows'), t.get('cols')) == (str(len(rows)), '3'), (t.get('rows'), t.get('cols'))\n"
        "assert t.get('padding') == '6' and t.get('borderstyle') == 'color' and t.get('width') == '-100', t.attrib\n"
        "def text(cell):\n"
        "    paras = []\n"
        "    for p in cell.findall('p'):\n"
        "        paras.append(''.join(x.get('text', '') for x in p.findall('text')))\n"
        "    return '\\r\\n'.join(paras)\n"
        "cells = {(int(c.get('row')), int(c.get('col'))): text(c) for c in t.findall('cell')}\n"
        "for r, row in enumerate(rows):\n"
        "    for c in range(3):\n"
        "        want = row[c] if c < len(row) else ''\n"
        "        assert cells[(r, c)] == want, (r, c, cells[(r, c)], want)\n"
        "print('ok', len(rows))\n");
    const QString note = savedNote();
    QFile xml(note);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QByteArray stored = xml.readAll();
    // The stored form writes other letters as character references; Python
    // reads them back.
    EXPECT_TRUE(stored.contains("Smith, John")) << stored.left(400).toStdString();
    // Python opens the CSV with newline='' to keep the CR LF inside a field, and joins a cell's
    // paragraphs with CR LF, so the two paragraphs "two" and "lines" compare equal to the one
    // field. A field missing from a short row is expected as empty text.
    EXPECT_EQ(EditorPython(check, {note, file}), "ok 4");
}

// The blocks share one messages list, so the expected count grows from 1 to 3, one message for
// each refusal.
TEST_F(CsvImportWindow, RefusalsKeepTheDialogOpenAndSayWhy)
{
    editor->rve->documentLoaded();
    // An empty file: no columns.
    {
        TCSVImportForm dialog;
        dialog.Editor = editor->rve;
        // Empty text gives no records at all, so the column count stays 0 and there is nothing to
        // insert.
        dialog.LoadCsvFile(writeFile("empty.csv", ""));
        EXPECT_FALSE(dialog.InsertTable());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], "Please define which columns data goes to which field by clicking on the column headers.");
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    // The file gone between the preview and OK.
    {
        const QString file = writeFile("gone.csv", "a,b\r\n");
        TCSVImportForm dialog;
        dialog.Editor = editor->rve;
        dialog.LoadCsvFile(file);
        EXPECT_EQ(dialog.vst->columnCount(), 2);
        // The preview is already filled with two columns here, so the refusal has to come from the
        // missing file and not from an empty preview.
        QFile::remove(file);
        EXPECT_FALSE(dialog.InsertTable());
        ASSERT_EQ(messages.size(), 2);
        EXPECT_TRUE(messages[1].contains("cannot be found")) << messages[1].toStdString();
    }
    // A read-only note takes no table.
    {
        TCSVImportForm dialog;
        dialog.Editor = editor->rve;
        dialog.LoadCsvFile(writeFile("ok.csv", "a,b\r\n"));
        // Set only after the file is loaded and taken back right after the attempt, because the
        // editor belongs to the fixture and not to this block.
        editor->rve->setReadOnly(true);
        EXPECT_FALSE(dialog.InsertTable());
        editor->rve->setReadOnly(false);
        EXPECT_EQ(messages.size(), 3);
    }
    // A missing file fills nothing.
    TCSVImportForm dialog;
    dialog.LoadCsvFile(dir.path() + "/missing.csv");
    EXPECT_EQ(dialog.vst->columnCount(), 0);
    EXPECT_EQ(dialog.windowTitle(), "Zentavo - Import CSV as a New Table");
    EXPECT_EQ(dialog.minimumSize(), QSize(480, 343));
}

// The first line holds the numbers 1 to 60 and the second a single field, so exactly one line is
// over the limit of 50.
TEST_F(CsvImportWindow, LinesOverTheLimitAreNamedAndTheTableTakesFifty)
{
    QByteArray wide;
    for (int n = 1; n <= 60; ++n)
        wide += (n > 1 ? "," : "") + QByteArray::number(n);
    const QString file = writeFile("wide.csv", wide + "\r\nshort\r\n");
    TCSVImportForm dialog;
    dialog.Editor = editor->rve;
    dialog.LoadCsvFile(file);
    EXPECT_EQ(dialog.vst->columnCount(), 50);
    EXPECT_FALSE(dialog.lblLimits->isHidden());
    EXPECT_TRUE(dialog.lblLimits->text().contains("1 lines have more than 50 fields")) << dialog.lblLimits->text().toStdString();
    ASSERT_TRUE(dialog.InsertTable());
    const RichTable* table = nullptr;
    for (const RichItem& item : editor->rve->document().items.items())
        if (item.kind == ItemKind::Table)
            table = item.table.get();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->cols(), 50);
    // Columns count from 0, so column 49 holds the fiftieth field, "50"; the fields 51 to 60 are
    // left out.
    EXPECT_EQ(table->cell(0, 49).items[0].text, "50");
    EXPECT_EQ(table->cell(1, 0).items[0].text, "short");
}

// The first dialog is closed and destroyed in its own block, so the second can only learn the
// place from the settings file.
TEST_F(CsvImportWindow, ThePlaceSurvivesCloseAndReopen)
{
    {
        TCSVImportForm dialog;
        dialog.show();
        dialog.setGeometry(40, 50, 610, 420);
        QApplication::processEvents();
        dialog.reject();
    }
    // optionxform=str keeps the upper and lower case of the keys, which configparser would
    // otherwise turn to lower case, and strict=False accepts repeated sections and keys.
    EXPECT_EQ(EditorPython(QStringLiteral("import configparser,sys\n"
                                          "p=configparser.RawConfigParser(strict=False)\np.optionxform=str\n"
                                          "p.read(sys.argv[1],encoding='utf-8')\n"
                                          "s=p['CSVTableImport']\n"
                                          "print(s['MainWindow.Width'], s['MainWindow.Height'])\n"),
                           {MainSettingsFile()}),
              "610 420");
    TCSVImportForm again;
    // The second dialog is never shown, so the stored place must already be applied when it is
    // constructed.
    EXPECT_EQ(again.geometry().size(), QSize(610, 420));
    EXPECT_EQ(again.geometry().topLeft(), QPoint(40, 50));
}

TEST_F(CsvImportWindow, ScreenshotShowsThePreview)
{
    const QString file = writeFile("towns.csv", "Town,Country\r\nOslo,Norway\r\nLeeds,England\r\n");
    TCSVImportForm dialog;
    dialog.Editor = editor->rve;
    dialog.LoadCsvFile(file);
    dialog.show();
    QApplication::processEvents();
    // The file's first line counts as data: three lines give three items, and "Oslo" is at index
    // 1.
    ASSERT_EQ(dialog.vst->topLevelItemCount(), 3);
    EXPECT_EQ(dialog.vst->topLevelItem(1)->text(0), "Oslo");
    EXPECT_EQ(dialog.vst->topLevelItem(2)->text(1), "England");
    // QImage::save does not create folders, so the path is made first.
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    const QImage shot = dialog.grab().toImage();
    EXPECT_TRUE(shot.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/csv_table_import.png")));
    // The first preview line's text is drawn in its row.
    const QRect row = dialog.vst->visualItemRect(dialog.vst->topLevelItem(1));
    ASSERT_FALSE(row.isEmpty());
    // visualItemRect answers in the viewport's coordinates while the picture covers the whole
    // dialog, so the row's corner is mapped before pixels are counted.
    const QPoint origin = dialog.vst->viewport()->mapTo(&dialog, row.topLeft());
    // Only the first 90 pixels of the row are searched, where the text of the first column starts.
    EXPECT_GT(DarkPixels(shot, QRect(origin, QSize(90, row.height()))), 5);
    EXPECT_EQ(dialog.edBorderWidth->value(), 1);
    EXPECT_EQ(dialog.edCellPadding->value(), 2);
}

}  // namespace
