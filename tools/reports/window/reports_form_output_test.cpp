// The reports window's document leaving the program: the six export filters
// (report_probe export) read back by independent tools, the export dialog's
// name rules, printing to a PDF file through the print dialog's seam
// (report_probe print) with the report's header, footer and margins, and the
// window's picture.
#include "tools/reports/window/reports_form_test_support.h"

#include "foundation/dialogs/file_dialog.h"
#include <QRegularExpression>
#include <QTreeView>

namespace {

using ReportsOutput = ReportsWindowTest;

QString python(const QString& Script, const QString& File)
{
    return RunProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), Script, File}).Out.trimmed();
}

// report_probe runs the report in a reports window and exports it through
// the window's command, one filter at a time.
TEST_F(ReportsOutput, EveryExportFilterWritesAFileItsReaderTakes)
{
    for (int n = 0; n < 6; ++n)
        addTask(QStringLiteral("Gather the quarterly figures for the accounts department and file them %1").arg(n),
                EncodeDate(2026, 12, 17), false, 1);
    module_.reset();
    const QString maxLine = QStringLiteral(
        "import sys\nt = open(sys.argv[1], 'rb').read().decode('%1')\n"
        "lines = t.replace('\\r\\n', '\\n').split('\\n')\n"
        "print(max(len(l) for l in lines), 'Pay the rent' in t, t.startswith('\\ufeff'))");
    const struct {
        int Filter;
        const char* Name;
        const char* Written;
    } cases[] = {
        {refNative, "out", "out.ztn"},        {refRtf, "out.doc", "out.rtf"},      {refAnsiText, "ansi", "ansi.txt"},
        {refUnicodeText, "wide", "wide.txt"}, {refHtml, "plain", "plain.htm"},     {refHtmlCss, "styled.HTML", "styled.HTML"},
    };
    for (const auto& c : cases) {
        const TProbeResult probe = RunReportProbe({QStringLiteral("export"), SettingsFile(), QStringLiteral("2"),
                                                   Path(QStringLiteral("reports.zt3")), QString::number(c.Filter),
                                                   Path(QString::fromLatin1(c.Name)), QStringLiteral("--today"),
                                                   QStringLiteral("2026-12-16")});
        ASSERT_EQ(probe.ExitCode, 0) << probe.Out.toStdString();
        const QString path = Path(QString::fromLatin1(c.Written));
        ASSERT_TRUE(QFileInfo(path).size() > 0) << c.Written;
        switch (c.Filter) {
        case refNative:
            EXPECT_TRUE(RunProgram(QStringLiteral(RICHDOC_PROBE), {QStringLiteral("text"), path}).Out.contains("Pay the rent"));
            break;
        case refRtf: {
            const TProbeResult text = RunProgram(QStringLiteral("unrtf"), {QStringLiteral("--text"), path});
            EXPECT_EQ(text.ExitCode, 0);
            EXPECT_TRUE(text.Out.contains("Call the plumber")) << text.Out.toStdString();
            break;
        }
        case refAnsiText: {
            const QString read = python(maxLine.arg("cp1252"), path);
            EXPECT_EQ(read.section(' ', 1), "True False");
            EXPECT_LE(read.section(' ', 0, 0).toInt(), 80) << read.toStdString();
            break;
        }
        case refUnicodeText: {
            // utf-16 takes the byte-order mark; its lines stay within 80.
            EXPECT_EQ(python(maxLine.arg("utf-16-le"), path).section(' ', 1), "True True");
            const QString read = python(maxLine.arg("utf-16"), path);
            EXPECT_LE(read.section(' ', 0, 0).toInt(), 80) << read.toStdString();
            break;
        }
        case refHtml:
        case refHtmlCss: {
            const TProbeResult lint =
                RunProgram(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--noout"), path});
            EXPECT_EQ(lint.ExitCode, 0) << c.Name;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QString html = QString::fromUtf8(file.readAll());
            EXPECT_TRUE(html.contains("<title>All Tasks</title>")) << html.left(400).toStdString();
            EXPECT_EQ(html.contains("<style"), c.Filter == refHtmlCss);
            EXPECT_TRUE(html.contains("Water the plants"));
            break;
        }
        }
    }
}

TEST_F(ReportsOutput, TheExportDialogNamesTheFileAfterTheReport)
{
    TReportsForm* window = open();
    ASSERT_TRUE(window->SelectReportNode(1));
    window->CompileReport();
    TFileDialog seen{TFileDialog::TKind::Save};
    const QString target = Path("weekly");
    const TFileDialogPresenter previous = SetFileDialogPresenter([&](TFileDialog& Dialog) {
        seen = Dialog;
        Dialog.FileName = target;
        Dialog.FilterIndex = refHtml;
        return true;
    });
    window->ExportReport();
    SetFileDialogPresenter(previous);
    EXPECT_EQ(seen.Title, "Export Report to File");
    EXPECT_EQ(seen.DefaultExt, "ztn");
    EXPECT_EQ(seen.FileName, "Due This Week");
    EXPECT_TRUE(seen.Filter.startsWith("Zentavo Note Document (*.ztn)|*.ztn|RTF Files (*.rtf)|*.rtf|"));
    EXPECT_TRUE(seen.Filter.endsWith("HTML with stylesheet (*.htm;*.html)|*.htm;*.html|"));
    EXPECT_TRUE(QFileInfo::exists(target + ".htm"));
}

// report_probe prints the report through the window's print command to a
// PDF file.
TEST_F(ReportsOutput, PrintingPutsTheHeaderAndFooterOnEveryPageWithinTheReportsMargins)
{
    for (int n = 0; n < 150; ++n)
        addTask(QStringLiteral("Chore number %1").arg(n, 3, 10, QLatin1Char('0')), EncodeDate(2026, 12, 18), false, 1);
    module_.reset();
    const QString pdf = Path("report.pdf");
    const TProbeResult probe = RunReportProbe({QStringLiteral("print"), SettingsFile(), QStringLiteral("1"),
                                               Path(QStringLiteral("reports.zt3")), pdf, QStringLiteral("--today"),
                                               QStringLiteral("2026-12-16")});
    ASSERT_EQ(probe.ExitCode, 0) << probe.Out.toStdString();
    const QString info = RunProgram(QStringLiteral("pdfinfo"), {pdf}).Out;
    const int pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
    ASSERT_GE(pages, 2) << info.toStdString();
    for (int page = 1; page <= pages; ++page) {
        const QString text = RunProgram(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page),
                                                                      QStringLiteral("-l"), QString::number(page), pdf,
                                                                      QStringLiteral("-")})
                                 .Out;
        EXPECT_TRUE(text.contains(QStringLiteral("12:00 - Tasks due this week"))) << page << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages))) << page;
    }
    // Nothing stands left of the left margin of 25 mm (72 points an inch),
    // and the body's words begin at it.
    const QString boxes = RunProgram(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"),
                                                                   QStringLiteral("1"), QStringLiteral("-l"),
                                                                   QStringLiteral("1"), pdf, QStringLiteral("-")})
                              .Out;
    double left = 1e9;
    const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\""));
    for (auto match = word.globalMatch(boxes); match.hasNext();)
        left = std::min(left, match.next().captured(1).toDouble());
    EXPECT_NEAR(left, 25 * 72 / 25.4, 6.0) << boxes.left(600).toStdString();
}

TEST_F(ReportsOutput, TheWindowsPictureShowsATasksReportWithItsParametersAndLastRun)
{
    TReportsForm* window = open();
    ASSERT_TRUE(window->SelectReportNode(1));
    window->CompileReport();
    window->vstRepParams->expandAll();
    QApplication::processEvents();
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    const QString shot = QStringLiteral(ZT_BINARY_DIR "/screenshots/reports-window.png");
    const QImage picture = window->grab().toImage();
    ASSERT_TRUE(picture.save(shot));
    EXPECT_GT(picture.width(), 1000);
    // What the picture shows: the report selected, its columns listed, its
    // table in the view.
    EXPECT_EQ(window->vstReps->currentIndex().data().toString(), "Due This Week");
    EXPECT_TRUE(window->vstRepParams->isExpanded(window->ParamIndex(pnkColumns)));
    EXPECT_TRUE(window->tmprve->isVisible());
    EXPECT_TRUE(DocumentText().contains("Call the plumber"));
    EXPECT_TRUE(window->lbLastRun->text().startsWith("Last Run: "));
}

}  // namespace
