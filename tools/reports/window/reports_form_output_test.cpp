// The reports window's document leaving the program: the six export filters
// (report_probe export) read back by independent tools, the export dialog's
// name rules, printing to a PDF file through the print dialog's seam
// (report_probe print) with the report's header, footer and margins, and the
// window's picture.
#include "tools/reports/window/reports_form_test_support.h"

#include "foundation/dialogs/file_dialog.h"
#include "platform/richtext/html/rich_html.h"
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTreeView>

namespace {

using ReportsOutput = ReportsWindowTest;

// Hands File to the script as sys.argv[1] and returns what it printed without the surrounding
// white space. The exit code is not passed on, so a script that stops with an exception shows up
// only as text that differs from what the caller expects.
QString python(const QString& Script, const QString& File)
{
    return RunProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), Script, File}).Out.trimmed();
}

// What a browser makes of the page: the title, the font faces and sizes
    // (of <font> and of style declarations), the link targets.
QString browserView(const QString& File)
{
    // The parser sends style attributes and the text of a style element through the same css(), so
    // both ways of styling a page end up in one list. A font-family list is split at its commas
    // and each name freed of its quotes, written as chr(34) and chr(39) to avoid escaping them
    // here. Faces and sizes come out sorted and without duplicates, links in page order.
    const QString script = QStringLiteral(
        "import sys, re, json\nfrom html.parser import HTMLParser\n"
        "class P(HTMLParser):\n"
        "  def __init__(s):\n"
        "    super().__init__(); s.title=''; s.inTitle=False; s.faces=[]; s.sizes=[]; s.points=[]; s.links=[]\n"
        "  def handle_starttag(s, tag, attrs):\n"
        "    a = dict(attrs)\n"
        "    if tag == 'title': s.inTitle = True\n"
        "    if tag == 'font':\n"
        "      if 'face' in a: s.faces.append(a['face'])\n"
        "      if 'size' in a: s.sizes.append(int(a['size']))\n"
        "    if tag == 'a' and 'href' in a: s.links.append(a['href'])\n"
        "    s.css(a.get('style') or '')\n"
        "  def handle_endtag(s, tag):\n"
        "    if tag == 'title': s.inTitle = False\n"
        "  def handle_data(s, d):\n"
        "    if s.inTitle: s.title += d\n"
        "    if s.lasttag == 'style': s.css(d)\n"
        "  def css(s, t):\n"
        "    s.faces += [f.strip().strip(chr(34)+chr(39)) for m in re.findall(r'font-family:([^;}]*)', t) for f in m.split(',')]\n"
        "    s.points += [float(p) for p in re.findall(r'font-size:\\s*([0-9.]+)pt', t)]\n"
        "p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read())\n"
        "print(json.dumps({'title': p.title, 'faces': sorted(set(p.faces)), 'sizes': sorted(set(p.sizes)),"
        " 'points': sorted(set(p.points)), 'links': p.links}))");
    return python(script, File);
}

// report_probe runs the report in a reports window and exports it through
// the window's command, one filter at a time.
TEST_F(ReportsOutput, EveryExportFilterWritesAFileItsReaderTakes)
{
    // Each subject is 72 characters long, which leaves 8 characters for the other columns in a
    // line of 80. The width checks of the two text filters below therefore meet rows that come
    // close to the limit by their subject alone.
    for (int n = 0; n < 6; ++n)
        addTask(QStringLiteral("Gather the quarterly figures for the accounts department and file them %1").arg(n),
                EncodeDate(2026, 12, 17), false, 1);
    // The rows must be added before this point. The test lets go of its own module here, so that
    // it does not hold it while the probe works on reports.zt3 and the same settings file.
    module_.reset();
    // The codec is filled in by arg(). The script prints three fields: the longest line, whether a
    // known task is in the text, and whether the text starts with a byte-order mark. Line ends are
    // reduced to one character first, so a carriage return does not count towards the length.
    // section(' ', 0, 0) picks the length and section(' ', 1) the two flags.
    const QString maxLine = QStringLiteral(
        "import sys\nt = open(sys.argv[1], 'rb').read().decode('%1')\n"
        "lines = t.replace('\\r\\n', '\\n').split('\\n')\n"
        "print(max(len(l) for l in lines), 'Pay the rent' in t, t.startswith('\\ufeff'))");
    // Name is what is asked for and Written what must be on disk. A bare "out" gets the filter's
    // extension, "out.doc" becomes "out.rtf" and "paged.htm" becomes "paged.pdf", while
    // "styled.HTML" stays as typed because its extension already suits the filter, whatever its
    // case.
    const struct {
        int Filter;
        const char* Name;
        const char* Written;
    } cases[] = {
        {refNative, "out", "out.ztn"},        {refRtf, "out.doc", "out.rtf"},      {refAnsiText, "ansi", "ansi.txt"},
        {refUnicodeText, "wide", "wide.txt"}, {refHtml, "plain", "plain.htm"},     {refHtmlCss, "styled.HTML", "styled.HTML"},
        {refPdf, "paged.htm", "paged.pdf"},
    };
    for (const auto& c : cases) {
        // Runs report 2, "All Tasks", whose name the title checks below expect. The date is given
        // with --today, so the result does not hang on the day the test runs.
        const TProbeResult probe = RunReportProbe({QStringLiteral("export"), SettingsFile(), QStringLiteral("2"),
                                                   Path(QStringLiteral("reports.zt3")), QString::number(c.Filter),
                                                   Path(QString::fromLatin1(c.Name)), QStringLiteral("--today"),
                                                   QStringLiteral("2026-12-16")});
        ASSERT_EQ(probe.ExitCode, 0) << probe.Out.toStdString();
        const QString path = Path(QString::fromLatin1(c.Written));
        // QFileInfo gives a size of 0 for a file that does not exist, so this one check catches
        // both a missing file and an empty one, and with them a wrong extension.
        ASSERT_TRUE(QFileInfo(path).size() > 0) << c.Written;
        switch (c.Filter) {
        case refNative: {
            // The native format is read back as plain text by the program named in RICHDOC_PROBE,
            // outside the test process.
            EXPECT_TRUE(RunProgram(QStringLiteral(RICHDOC_PROBE), {QStringLiteral("text"), path}).Out.contains("Pay the rent"));
            break;
        }
        case refRtf: {
            const TProbeResult text = RunProgram(QStringLiteral("unrtf"), {QStringLiteral("--text"), path});
            EXPECT_EQ(text.ExitCode, 0);
            EXPECT_TRUE(text.Out.contains("Call the plumber")) << text.Out.toStdString();
            break;
        }
        case refAnsiText: {
            // A byte that cp1252 does not define makes the script stop before it prints, and the
            // comparison below then fails. "True False" means that the task was found and that no
            // byte-order mark leads the file.
            const QString read = python(maxLine.arg("cp1252"), path);
            EXPECT_EQ(read.section(' ', 1), "True False");
            EXPECT_LE(read.section(' ', 0, 0).toInt(), 80) << read.toStdString();
            break;
        }
        case refUnicodeText: {
            // utf-16 takes the byte-order mark; its lines stay within 80.
            EXPECT_EQ(python(maxLine.arg("utf-16-le"), path).section(' ', 1), "True True");
            // The decoding above leaves the mark in the text as a character, which proves that it
            // is there but would add one to the length of the first line. The width is therefore
            // measured on a second decoding.
            const QString read = python(maxLine.arg("utf-16"), path);
            EXPECT_LE(read.section(' ', 0, 0).toInt(), 80) << read.toStdString();
            break;
        }
        // Both HTML filters share these checks. They differ in how the page states its look: a
        // style element must be there for refHtmlCss and must be absent for refHtml.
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
            // For a browser: the desktop's face, nothing under the normal
            // size (HTML size 3, 11 points), no link into the program.
            const QJsonObject page = QJsonDocument::fromJson(browserView(path).toUtf8()).object();
            EXPECT_EQ(page.value("title").toString(), "All Tasks");
            const QJsonArray faces = page.value("faces").toArray();
            // The loop below passes over an empty list without checking anything, so the list must
            // first be shown to hold something. The same goes for the sizes further down.
            EXPECT_FALSE(faces.isEmpty()) << c.Name;
            for (const QJsonValue face : faces)
                EXPECT_FALSE(face.toString().startsWith("MS Shell Dlg", Qt::CaseInsensitive)) << c.Name;
            // Searches the raw text as well, since the parser collects faces only from font tags
            // and style declarations and would miss the name anywhere else.
            EXPECT_FALSE(html.contains("MS Shell Dlg")) << c.Name;
            // The plain page gives its sizes in the size attribute of font tags, the styled one in
            // points, so each filter is measured in its own unit: at least 3 for the first, at
            // least 11 for the second.
            const QJsonArray sizes = page.value(c.Filter == refHtml ? "sizes" : "points").toArray();
            EXPECT_FALSE(sizes.isEmpty()) << c.Name;
            for (const QJsonValue size : sizes)
                EXPECT_GE(size.toDouble(), c.Filter == refHtml ? 3 : 11) << c.Name;
            for (const QJsonValue link : page.value("links").toArray())
                EXPECT_TRUE(link.toString().startsWith("http")) << link.toString().toStdString();
            EXPECT_FALSE(html.contains("task://")) << c.Name;
            break;
        }
        case refPdf: {
            // Titled with the report's name, its rows as printing makes them.
            const QString info = RunProgram(QStringLiteral("pdfinfo"), {path}).Out;
            // With MultilineOption the anchors hold for a single line of pdfinfo's output, so the
            // title must be the report's name and nothing more.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^Title:\\s+All Tasks$"),
                                           QRegularExpression::MultilineOption)
                            .match(info)
                            .hasMatch())
                << info.toStdString();
            const QString text = RunProgram(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).Out;
            EXPECT_TRUE(text.contains("Water the plants")) << text.toStdString();
            EXPECT_TRUE(text.contains("Pay the rent"));
            // The pattern needs a dot after "paged.pdf", so it passes over the finished file and
            // finds only leftovers named after it, which the export must not leave beside its
            // target.
            EXPECT_TRUE(QDir(QFileInfo(path).absolutePath()).entryList({"paged.pdf.*"}).isEmpty());
            break;
        }
        }
    }
}

// The exports a reader outside the program opens: the HTML of a contacts
// report without the window's contact:// links, the PDF of a report with a
// page header whose date names the day once.
TEST_F(ReportsOutput, ExportsForReadersOutsideTheProgram)
{
    TReportsForm* window = open();
    // Answers the export dialog in place of a user: the presenter fills in name and filter, and
    // true stands for accepting. It holds references to the arguments of this call, so the
    // previous presenter is put back before the lambda returns.
    auto exportAs = [&](int Filter, const QString& Name) {
        const TFileDialogPresenter previous = SetFileDialogPresenter([&](TFileDialog& Dialog) {
            Dialog.FileName = Path(Name);
            Dialog.FilterIndex = Filter;
            return true;
        });
        window->ExportReport();
        SetFileDialogPresenter(previous);
    };
    ASSERT_TRUE(window->SelectReportNode(3));
    window->CompileReport();
    // Shows that the document itself has such links. Without this the checks for their absence
    // below would also pass on a report that never had any.
    EXPECT_TRUE(writeHtml(window->tmprve->document(), HtmlOptions()).html.contains("contact://"));
    for (const int filter : {refHtml, refHtmlCss}) {
        // The filter number goes into the file name, so the second export cannot be judged by the
        // file of the first.
        exportAs(filter, QStringLiteral("people%1.htm").arg(filter));
        const QString path = Path(QStringLiteral("people%1.htm").arg(filter));
        const QJsonObject page = QJsonDocument::fromJson(browserView(path).toUtf8()).object();
        EXPECT_EQ(page.value("title").toString(), "People") << filter;
        EXPECT_TRUE(page.value("links").toArray().isEmpty()) << filter;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray html = file.readAll();
        EXPECT_TRUE(html.contains("Ann Able")) << filter;
        EXPECT_FALSE(html.contains("contact://")) << filter;
        EXPECT_FALSE(html.contains("MS Shell Dlg")) << filter;
    }

    ASSERT_TRUE(window->SelectReportNode(1));
    window->CompileReport();
    // No extension is given; the PDF filter must add it, which is why weekly.pdf is read next.
    exportAs(refPdf, QStringLiteral("weekly"));
    const QString pdf = Path("weekly.pdf");
    const QString info = RunProgram(QStringLiteral("pdfinfo"), {pdf}).Out;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Title:\\s+Due This Week$"), QRegularExpression::MultilineOption)
                    .match(info)
                    .hasMatch())
        << info.toStdString();
    const QString text = RunProgram(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).Out;
    EXPECT_TRUE(text.contains("Pay the rent")) << text.toStdString();
    EXPECT_TRUE(text.contains("Call the plumber"));
    // This task belongs to the fixture but not to this report, so its absence shows that the PDF
    // holds the filtered rows and not the whole table.
    EXPECT_FALSE(text.contains("Renew the passport"));
    EXPECT_TRUE(text.contains("Page 1 of 1"));
    // The header as the window's page settings write it: the long date
    // (which names the day itself), the time, the report's title.
    const QString header = text.section(QLatin1Char('\n'), 0, 0);
    // "Wednesday" holds "Wed" once. If a short day name were put before the long date as well, the
    // count would be 2.
    EXPECT_EQ(header.count(QStringLiteral("Wed")), 1) << header.toStdString();
    EXPECT_TRUE(header.endsWith(QStringLiteral(" - Tasks due this week"))) << header.toStdString();
    EXPECT_TRUE(QDir(dir_.path()).entryList({QStringLiteral("weekly.pdf.*")}).isEmpty());
}

// The presenter takes a copy of the dialog as the window prepared it and then answers with another
// name and filter. The first group of checks is about what was offered, the last one about what
// was written.
TEST_F(ReportsOutput, TheExportDialogNamesTheFileAfterTheReport)
{
    TReportsForm* window = open();
    ASSERT_TRUE(window->SelectReportNode(1));
    window->CompileReport();
    TFileDialog seen{TFileDialog::TKind::Save};
    const QString target = Path("weekly");
    const TFileDialogPresenter previous = SetFileDialogPresenter([&](TFileDialog& Dialog) {
        // The copy must come before the two assignments, or seen would hold the test's answer and
        // not the window's proposal.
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
    EXPECT_TRUE(seen.Filter.endsWith("HTML with stylesheet (*.htm;*.html)|*.htm;*.html|PDF Files (*.pdf)|*.pdf|"));
    // The chosen filter decides the extension, not DefaultExt: "weekly" with refHtml becomes
    // weekly.htm, although the dialog was offered with "ztn".
    EXPECT_TRUE(QFileInfo::exists(target + ".htm"));
}

// report_probe prints the report through the window's print command to a
// PDF file.
TEST_F(ReportsOutput, PrintingPutsTheHeaderAndFooterOnEveryPageWithinTheReportsMargins)
{
    // Enough rows to need more than one page, which the page count below confirms. They are due on
    // the 18th, two days after the date given to the probe and in the same week, so that report 1
    // takes them in.
    for (int n = 0; n < 150; ++n)
        addTask(QStringLiteral("Chore number %1").arg(n, 3, 10, QLatin1Char('0')), EncodeDate(2026, 12, 18), false, 1);
    module_.reset();
    const QString pdf = Path("report.pdf");
    const TProbeResult probe = RunReportProbe({QStringLiteral("print"), SettingsFile(), QStringLiteral("1"),
                                               Path(QStringLiteral("reports.zt3")), pdf, QStringLiteral("--today"),
                                               QStringLiteral("2026-12-16")});
    ASSERT_EQ(probe.ExitCode, 0) << probe.Out.toStdString();
    const QString info = RunProgram(QStringLiteral("pdfinfo"), {pdf}).Out;
    // If pdfinfo prints no page count, captured(1) is empty and toInt() gives 0, so the next line
    // stops the test before the loop could pass without looking at a page.
    const int pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
    ASSERT_GE(pages, 2) << info.toStdString();
    for (int page = 1; page <= pages; ++page) {
        // The same number for first and last page limits the text to one page, so a header or
        // footer missing from any page is noticed.
        const QString text = RunProgram(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page),
                                                                      QStringLiteral("-l"), QString::number(page), pdf,
                                                                      QStringLiteral("-")})
                                 .Out;
        EXPECT_TRUE(text.contains(QStringLiteral("12:00 - Tasks due this week"))) << page << "\n" << text.toStdString();
        // The total in the footer must agree with pdfinfo's count: in a file of 3 pages the second
        // one has to read "Page 2 of 3".
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages))) << page;
    }
    // Nothing stands left of the left margin of 25 mm (72 points an inch),
    // and the body's words begin at it.
    const QString boxes = RunProgram(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"),
                                                                   QStringLiteral("1"), QStringLiteral("-l"),
                                                                   QStringLiteral("1"), pdf, QStringLiteral("-")})
                              .Out;
    // Starts far beyond any page width, so the first word replaces it. If no word is found the
    // value stays and the comparison at the end fails.
    double left = 1e9;
    const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\""));
    for (auto match = word.globalMatch(boxes); match.hasNext();)
        left = std::min(left, match.next().captured(1).toDouble());
    // 25 mm are 25 * 72 / 25.4 = 70.9 points, and the tolerance of 6 points is about 2 mm. The
    // smallest xMin on the page is compared, so a word too far left fails here, and so does a page
    // on which everything starts too far right.
    EXPECT_NEAR(left, 25 * 72 / 25.4, 6.0) << boxes.left(600).toStdString();
}

// Saves a picture of the window for people to look at and checks the state of the widgets rather
// than the pixels, so a change of font or style does not break the test.
TEST_F(ReportsOutput, TheWindowsPictureShowsATasksReportWithItsParametersAndLastRun)
{
    TReportsForm* window = open();
    ASSERT_TRUE(window->SelectReportNode(1));
    window->CompileReport();
    window->vstRepParams->expandAll();
    // Lets Qt handle the events still waiting after the run and the expansion, so that the picture
    // is taken of a window that has caught up.
    QApplication::processEvents();
    // QImage::save() does not create folders, so the folder must exist before the picture is
    // saved.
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
