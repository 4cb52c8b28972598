// The statistics window and "Import CSV as Table..." on a note of the notes
// window, on a local file and on the MariaDB test server alike: the note's
// figures, a CSV file inserted as a table, the note written as another node
// is selected and read back, and the figures of what came back.
#include "app/datamodule/dm_mysql_test_main.h"
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/richtext/document/document_text.h"
#include "sections/notes/editor/csv_import_form.h"
#include "sections/notes/editor/document_statistics_form.h"
#include "sections/notes/window/notes_and_journals_form.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives one note through insert, save and reload as a list of text lines, so that two database
// engines can be compared by comparing strings. The scenario gathers the note's figures before and
// after a CSV table goes in, reselects the note to force a reload, and adds the reloaded text and
// table shape. The test runs it once per engine, then checks the lines against each other and
// against fixed values.
QStringList statisticsOf(RichView* Editor)
{
    TDocumentStatisticsForm form(Editor, nullptr);
    form.AnalyseDocument();
    QStringList figures;
    for (const char* caption : {"Total Word Count", "Total Unique Words", "Number of Sentences", "Paragraphs"})
        figures << QString::fromLatin1(caption) + QLatin1Char('=') + form.FigureText(QString::fromLatin1(caption));
    return figures;
}

QStringList noteScenario(Tdm& Module)
{
    QStringList out;
    QStringList told;
    // Each message dialog is answered with 1 and its text kept. The texts join the result last, so
    // an unexpected message shows up as an extra line and fails the comparison.
    TScopedDynaMessPresenter presenter([&told](TteDynaMess& Dialog) {
        told << Dialog.MessageLabel->text();
        return 1;
    });
    auto* window = new TNotesAndJournalsForm();
    Module.SectionWindows[4] = window;
    window->resize(900, 600);
    window->show();
    const TNavNode* rootNode = window->vstNJTree->FocusedNode();
    const int root = rootNode && rootNode->HasData() ? rootNode->Data()->Id : -1;
    window->AddNavigatorNode(TNotesAdd::Notebook, QStringLiteral("Trips"));
    TNavNode* note = window->AddNavigatorNode(TNotesAdd::Note, QStringLiteral("Oslo"));
    if (!note || root < 0)
        return {QStringLiteral("no note")};
    // The note is remembered by its id, which is what the later reselection takes.
    const int oslo = note->Data()->Id;
    TvelmRichViewEdit* editor = window->GetEditor();
    editor->insertText(QStringLiteral("The cat sat. Casa water banana."));
    editor->insertBreak(false);
    out << statisticsOf(editor);

    QTemporaryDir dir;
    const QString csv = dir.path() + QStringLiteral("/towns.csv");
    {
        // The inner block closes the file, and so flushes it, before the import form reads it. The
        // quoted fields hold a comma and a line break, and the last record ends in an empty field.
        QFile file(csv);
        file.open(QIODevice::WriteOnly);
        file.write("Town,Note\r\n\"Oslo, Norway\",\"fjord\r\nand harbour\"\r\nLeeds,\r\n");
    }
    {
        TCSVImportForm dialog;
        dialog.Editor = editor;
        dialog.LoadCsvFile(csv);
        out << QStringLiteral("inserted=%1").arg(dialog.InsertTable());
    }
    // Moving to the root and back makes the text below come from the stored note. The editor is
    // then asked for again instead of trusting the earlier pointer.
    Module.LoadAndSelectNodeById(window->vstNJTree, root);
    Module.LoadAndSelectNodeById(window->vstNJTree, oslo);
    editor = window->GetEditor();
    QString text = plainText(editor->document());
    out << QStringLiteral("text=") + text.replace(QStringLiteral("\r\n"), QStringLiteral("|"));
    for (const RichItem& item : editor->document().items.items())
        if (item.kind == ItemKind::Table)
            out << QStringLiteral("table=%1x%2 padding=%3").arg(item.table->rows()).arg(item.table->cols()).arg(
                       item.table->cellPadding);
    out << statisticsOf(editor);
    out << told;
    window->close();
    // Delivers pending deleteLater calls now, without waiting for an event loop, before the
    // scenario returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return out;
}

TEST(DocumentToolsMySQL, StatisticsAndACsvTableMatchTheLocalEngine)
{
    REQUIRE_MARIADB_SERVER();
    QStringList local, server;
    ASSERT_NO_FATAL_FAILURE(RunOnBothEngines(noteScenario, local, server));
    EXPECT_EQ(local.join('\n').toStdString(), server.join('\n').toStdString());
    // The table adds eight words to the first six, giving 14. Its six non-empty lines, with the
    // quoted break counting as two, raise the paragraphs from 1 to 7; empty cells add none.
    const QStringList expected{"Total Word Count=6 ", "Total Unique Words=6 ", "Number of Sentences=2 ",
                               "Paragraphs=1 ", "inserted=1",
                               "text=The cat sat. Casa water banana.|Town|Note|Oslo, Norway|fjord|and harbour|Leeds||",
                               "table=3x2 padding=2", "Total Word Count=14 ", "Total Unique Words=14 ",
                               "Number of Sentences=2 ", "Paragraphs=7 "};
    EXPECT_EQ(local.join('\n').toStdString(), expected.join('\n').toStdString());
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }
