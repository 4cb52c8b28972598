// The HTML writers: Python's html.parser, PIL and xmllint check the pages of
// the "all" sample from both writers; the inline declarations per item; file
// names from hostile documents; the picture and head hooks; escaping.
#include "platform/richtext/html/rich_html.h"

#include "platform/richtext/document/document_text.h"
#include "platform/richtext/probe/samples.h"
#include "testing/support/python_reference.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs a program (no shell); standard error joins the output.
ProgramResult run(const QString& program, const QStringList& args)
{
    // The command runs as positional parameters of sh: the program becomes $0 and the arguments
    // $@, so names with spaces or quotes reach it unchanged. The shell is there only for the 2>&1
    // redirection, and exec then replaces it, so the exit code is the program's own.
    std::vector<std::string> command{"sh", "-c", "exec \"$0\" \"$@\" 2>&1", program.toStdString()};
    for (const QString& arg : args)
        command.push_back(arg.toStdString());
    return RunProgram(command);
}

// The assertion returns from this helper only, so the calling test goes on after a failed open.
// The file is closed when the helper returns, which puts all bytes on disk before another program
// reads the page.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The owner's image list of the tests: a 8 x 8 picture for every index.
QImage testImageList(const QString&, int index)
{
    QImage image(8, 8, QImage::Format_RGB32);
    // The red channel tells the indexes apart: index 3 gives 60. Channel values end at 255, so
    // indexes 0 to 12 (240) give a valid colour.
    image.fill(QColor(index * 20, 0, 0));
    return image;
}

// What a page can show of the document's plain text (the writers replace
// characters HTML cannot carry).
QString shownText(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A complete surrogate pair has to be recognised before the test for single surrogates
        // below, or each half would be replaced. The second half is consumed here by the ++i.
        // Every other unit gives exactly one unit of output, so the length never changes: a,
        // U+0001, b becomes a, U+FFFD, b, while tabs and line ends stay.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else if ((c.unicode() < 0x20 && !c.isSpace()) || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF || c.isSurrogate()) {
            out += QChar(0xFFFD);
        } else {
            out += c;
        }
    }
    return out;
}

// Appends the link targets in document order, going into tables row by row and through nested
// tables with the same list. The choice between tag and text repeats the writer's default for
// links, so the result is what the href attributes should hold when no hyperlinkTarget hook is
// set.
void collectTargets(const RichDocument& doc, const RichItems& items, QStringList& out)
{
    for (const RichItem& item : items.items()) {
        const bool link = (item.kind == ItemKind::Text && doc.style.textStyle(item.styleNo).hyperlink)
                          || item.kind == ItemKind::HotPicture || item.kind == ItemKind::Hotspot;
        if (link)
            out << (item.tag.isEmpty() ? item.text : item.tag);
        if (item.kind == ItemKind::Table)
            for (int r = 0; r < item.table->rows(); ++r)
                for (int c = 0; c < item.table->cols(); ++c)
                    collectTargets(doc, item.table->cell(r, c).items, out);
    }
}

HtmlOptions exportOptions(const QString& folder)
{
    HtmlOptions o;
    o.folder = folder;
    o.imageSizes = true;
    o.noLinkedImageBorders = true;
    o.overwriteImages = true;
    o.checkpointAnchors = true;
    // The title holds an angle bracket pair, an ampersand and quotes, so a page shows whether
    // titles are escaped. The css, inlineCss and contentOnly switches keep their false defaults
    // here and are left to the tests.
    o.title = QStringLiteral("Sample <all> & \"more\"");
    return o;
}

// Each case writes the page, the text it should show and the link targets into one folder and
// hands all three to the Python script, whose exit code is the verdict. Substring checks on the
// raw bytes then cover details such as anchors, page breaks and borders.
TEST(RichHtml, BothWritersPagesAndContentReadBackByIndependentTools)
{
    const RichDocument doc = *makeSample(QStringLiteral("all"));
    QStringList targets;
    collectTargets(doc, doc.items, targets);
    // Guards the comparison of targets: with an empty list, a page without links could agree with
    // it and prove nothing.
    ASSERT_GE(targets.size(), 3);
    HtmlHooks hooks;
    hooks.imageList = testImageList;
    struct Case {
        bool css, contentOnly, inlineCss;
    };
    // The order is css, contentOnly, inlineCss. The plain writer runs as page and as content, the
    // CSS writer also with declarations in attributes, which is tried on a whole page only.
    const Case cases[] = {{false, false, false}, {false, true, false}, {true, false, false},
                          {true, true, false},   {true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("css %1 content %2 inline %3").arg(c.css).arg(c.contentOnly).arg(c.inlineCss).toStdString());
        // A new folder for each case keeps its page and pictures apart from those of the case
        // before, although every case uses the same file names.
        QTemporaryDir dir;
        HtmlOptions o = exportOptions(dir.path());
        o.css = c.css;
        o.contentOnly = c.contentOnly;
        o.inlineCss = c.inlineCss;
        const HtmlResult r = writeHtml(doc, o, hooks);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // png, jpeg (as png), gif, hot picture, bullet, hotspot; the pcx has no decoder.
        EXPECT_EQ(r.writtenFiles.size(), 6);
        const QString page = dir.filePath(QStringLiteral("page.html"));
        writeFile(page, r.html);
        writeFile(dir.filePath(QStringLiteral("expected.txt")), shownText(plainText(doc)).toUtf8());
        writeFile(dir.filePath(QStringLiteral("hrefs.txt")), targets.join(QLatin1Char('\n')).toUtf8());
        QStringList args{QStringLiteral(ZT_TEST_DATA_DIR "/check_html.py"), page, dir.filePath(QStringLiteral("expected.txt")),
                         dir.filePath(QStringLiteral("hrefs.txt"))};
        if (!c.contentOnly)
            args << QStringLiteral("--page");
        const ProgramResult python = run(QStringLiteral("/usr/bin/python3"), args);
        EXPECT_EQ(python.exitCode, 0) << python.output;
        // rfind with position 0 can match only at the very start, so this asks whether the
        // script's output begins with "images 6", the same number as the picture files written
        // above.
        EXPECT_EQ(python.output.rfind("images 6", 0), 0u) << python.output;
        if (!c.contentOnly) {
            // Only whole pages go to xmllint. With --noout it prints nothing but its complaints,
            // and run() joins standard error to the output, so an empty output means that the
            // parser had nothing to report, warnings included.
            const ProgramResult lint = run(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--noout"), page});
            EXPECT_EQ(lint.exitCode, 0) << lint.output;
            EXPECT_EQ(lint.output, std::string()) << lint.output;
            EXPECT_TRUE(r.html.contains("<title>Sample &lt;all&gt; &amp; &quot;more&quot;</title>"));
        }
        // Checkpoints as anchors, also inside cells.
        EXPECT_TRUE(r.html.contains("<a name=\"start\"></a>"));
        EXPECT_TRUE(r.html.contains("<a name=\"in-cell\"></a>"));
        // A page break before.
        EXPECT_TRUE(r.html.contains("page-break-before: always"));
        // Pictures inside links have no border.
        EXPECT_TRUE(r.html.contains(c.css ? "style=\"border: none\"" : "border=\"0\""));
        // A sheet is expected for just one of the five cases, the CSS writer's whole page without
        // inline declarations. The opening bracket in the search text keeps style attributes from
        // counting.
        EXPECT_EQ(r.html.contains("<style"), c.css && !c.inlineCss && !c.contentOnly);
    }
}

// Declarations the inline form must hold for an item of the "all" sample,
// found by a text the item's element holds.
TEST(RichHtml, InlineCssPutsStylesIntoAttributes)
{
    const RichDocument doc = *makeSample(QStringLiteral("all"));
    HtmlOptions o;
    o.css = true;
    o.inlineCss = true;
    const QString html = QString::fromUtf8(writeHtml(doc, o).html);
    struct Expect {
        // The pattern needs exactly one capturing group, around the value of the style attribute
        // under test, because the loop below reads group 1. Further groups must be non-capturing,
        // as those around the optional anchors are.
        const char* element;  // a regular expression matching the opening tags before the text
        const char* text;
        QStringList declarations;
    };
    // The values the sample sets (samples.cpp), written out here.
    const Expect expects[] = {
        {"<p style=\"([^\"]*)\"><span[^>]*>", "Every kind of item",
         {QStringLiteral("text-align: center"), QStringLiteral("margin: 6px 0px 4px 0px")}},
        {"<span style=\"([^\"]*)\">", "Every kind of item",
         {QStringLiteral("font-family: 'Tahoma'"), QStringLiteral("font-size: 16pt"), QStringLiteral("color: #204080"),
          QStringLiteral("background-color: #f0f0f0"), QStringLiteral("font-weight: bold")}},
        {"<span style=\"([^\"]*)\">", "fancy text",
         {QStringLiteral("font-family: 'Times New Roman'"), QStringLiteral("font-size: 11pt"), QStringLiteral("font-style: italic"),
          QStringLiteral("text-decoration: underline line-through overline"), QStringLiteral("text-transform: uppercase"),
          QStringLiteral("vertical-align: super")}},
        {"<p style=\"([^\"]*)\">(?:<a name=\"start\"></a>)?<span[^>]*>", "Plain text, ",
         {QStringLiteral("text-align: justify"), QStringLiteral("text-indent: 12px"), QStringLiteral("10px 0px 20px"),
          QStringLiteral("line-height: 150%"), QStringLiteral("background-color: #ffffe0"), QStringLiteral("padding: 3px 4px 5px 2px"),
          QStringLiteral("border: 3px double #800000")}},
        {"<span style=\"([^\"]*)\">", " a link", {QStringLiteral("color: #0000ff"), QStringLiteral("text-decoration: underline")}},
        {"<span style=\"([^\"]*)\">", "2</span>", {QStringLiteral("vertical-align: sub")}},
        {"<table style=\"([^\"]*)\">\\s*<tr>\\s*<td[^>]*>\\s*<p[^>]*><span[^>]*>", "Cell 0,0",
         {QStringLiteral("width: 80%"), QStringLiteral("border: 2px solid #101010"), QStringLiteral("border-spacing: 1px 2px"),
          QStringLiteral("background-color: #eeeeff")}},
        {"<td colspan=\"2\" style=\"([^\"]*)\">\\s*<p[^>]*><span[^>]*>", "Cell 0,0",
         {QStringLiteral("border: 1px inset #010203"), QStringLiteral("border-top: none"), QStringLiteral("border-right: none"),
          QStringLiteral("padding: 3px"), QStringLiteral("vertical-align: middle"), QStringLiteral("background-color: #ccddee"),
          QStringLiteral("width: 50%"), QStringLiteral("height: 30px")}},
        {"<td rowspan=\"2\" style=\"([^\"]*)\">\\s*<p[^>]*><span[^>]*>", "Cell 1,2",
         {QStringLiteral("border: 1px inset #202020"), QStringLiteral("padding: 3px")}},
        {"<p style=\"([^\"]*)\">(?:<a name=\"in-cell\"></a>)?<span[^>]*>", "Second paragraph",
         {QStringLiteral("text-align: right"), QStringLiteral("direction: rtl"), QStringLiteral("white-space: nowrap")}},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.text);
        // Only the text is escaped, since it is meant literally; the element part stays a pattern.
        // match() returns the first place where the tags stand directly before the text, so the
        // text must pick out the intended element.
        const QRegularExpression re(QLatin1String(e.element) + QRegularExpression::escape(QLatin1String(e.text)));
        const QRegularExpressionMatch m = re.match(html);
        ASSERT_TRUE(m.hasMatch());
        QString got = m.captured(1);  // attribute entities undone
        // The ampersand entity has to be undone last. If it went first, an escaped ampersand
        // followed by "quot;" would turn into a quote entity and then into a quote, which the
        // attribute never held.
        got.replace(QStringLiteral("&#39;"), QStringLiteral("'")).replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        // The declarations are looked up as substrings, so an entry may be a fragment. "10px 0px
        // 20px" matches the last three values of a longer list, whatever property name and first
        // value stand before them.
        for (const QString& d : e.declarations)
            EXPECT_TRUE(got.contains(d)) << got.toStdString() << " lacks " << d.toStdString();
    }
}

TEST(RichHtml, PictureNamesFromDocumentsStayInsideTheFolder)
{
    RichDocument doc;
    doc.items.addParagraph(QStringLiteral("Pictures"), 0);
    // Three of the six names reduce to x.png, with either kind of slash, so they also test that
    // names are made unique. The name of two dots reduces to nothing and must fall back to prefix
    // and number.
    const QString names[] = {QStringLiteral("../../x.png"), QStringLiteral("/etc/y.png"), QStringLiteral("a:b?.png"),
                             QStringLiteral(".."), QStringLiteral("x.png"), QStringLiteral("..\\..\\x.png")};
    for (const QString& name : names) {
        RichItem p = RichItem::makePicture(samplePng(4, 3));
        p.name = name;
        doc.items.append(std::move(p), false);
    }
    QTemporaryDir outer;
    // The folder lies two levels below the temporary one, so a name that climbs two levels would
    // still land inside outer. There, and in the level between, the checks further down can see
    // it.
    const QString folder = outer.filePath(QStringLiteral("a/b"));
    ASSERT_TRUE(QDir().mkpath(folder));
    HtmlOptions o;
    o.folder = folder;
    o.useItemPictureNames = true;
    const HtmlResult r = writeHtml(doc, o);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.writtenFiles.size(), 6);
    QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    // The sorted listing gives a fixed order whatever the order of writing. The names sharing
    // x.png become x.png, x_2.png and x_3.png. The picture without a usable name gets img1.png
    // although it is the fourth, because the running number counts only where it is used.
    EXPECT_EQ(files, (QStringList{QStringLiteral("ab.png"), QStringLiteral("img1.png"), QStringLiteral("x.png"),
                                  QStringLiteral("x_2.png"), QStringLiteral("x_3.png"), QStringLiteral("y.png")}));
    for (const QString& path : r.writtenFiles)
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath()) << path.toStdString();
    // Nothing above the folder.
    EXPECT_EQ(QDir(outer.path()).entryList(QDir::Files), QStringList());
    EXPECT_EQ(QDir(outer.filePath(QStringLiteral("a"))).entryList(QDir::Files), QStringList());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/etc/y.png")));

    // Without overwriting, files already there keep their names taken.
    const HtmlResult again = writeHtml(doc, o);
    ASSERT_TRUE(again.ok);
    // The second write finds all six names taken and adds six files, which makes 12. The third
    // write, with overwriting on, goes back to existing names, so the count stays at 12.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 12);
    o.overwriteImages = true;
    ASSERT_TRUE(writeHtml(doc, o).ok);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 12);

    struct Clean {
        const char* in;
        const char* out;
    };
    // An empty result is a valid answer and tells the caller to number the file. In " .hidden. "
    // the dots lie inside the spaces, so trimming must take both kinds together: removing dots
    // first and spaces after would leave the dots.
    const Clean cleans[] = {{"../../x.png", "x.png"}, {"/etc/y.png", "y.png"}, {"a:b?.png", "ab.png"}, {"..", ""},
                            {".", ""},                 {"c:\\dir\\z.gif", "z.gif"}, {" .hidden. ", "hidden"},
                            {"a\x01<>|*\".png", "a.png"}};
    for (const Clean& c : cleans)
        EXPECT_EQ(cleanPictureFileName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(RichHtml, PictureHookWritesNoFileAndHeadHookStandsOnce)
{
    const RichDocument doc = *makeSample(QStringLiteral("all"));
    QTemporaryDir dir;
    HtmlOptions o = exportOptions(dir.path());
    // The hook captures this counter by reference, and the loop sets it back to 0 for each writer.
    // Both writers therefore hand out cid:1 to cid:6, and its final value is the number of
    // pictures that went through the hook.
    int next = 0;
    QStringList seenFormats;
    HtmlHooks hooks;
    hooks.imageList = testImageList;
    hooks.picture = [&](const HtmlPicture& p) {
        seenFormats << p.picture.format;
        EXPECT_NE(p.item, nullptr);
        return QStringLiteral("cid:%1").arg(++next);
    };
    hooks.extraHead = [] { return QStringLiteral("<meta name=\"GENERATOR\" content=\"Zentavo\">"); };
    for (bool css : {false, true}) {
        next = 0;
        o.css = css;
        const HtmlResult r = writeHtml(doc, o, hooks);
        ASSERT_TRUE(r.ok);
        EXPECT_TRUE(r.writtenFiles.isEmpty());
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(next, 6);
        const QString html = QString::fromUtf8(r.html);
        // Each location must stand in exactly one img. The closing quote in the search text keeps
        // a number from matching the start of a longer one, as 1 would in 10.
        for (int n = 1; n <= next; ++n)
            EXPECT_EQ(html.count(QStringLiteral("<img src=\"cid:%1\"").arg(n)), 1) << n;
        EXPECT_EQ(html.count(QStringLiteral("name=\"GENERATOR\"")), 1);
        // A missing head line gives -1 here, which fails the first comparison, so the two checks
        // prove both presence and position.
        const qsizetype head = html.indexOf(QStringLiteral("GENERATOR"));
        EXPECT_GT(head, html.indexOf(QStringLiteral("<head>")));
        EXPECT_LT(head, html.indexOf(QStringLiteral("</head>")));
    }
    // The list gathers formats from both writers. A GIF reaches the hook as it is, while the
    // sample's JPEG has been turned into PNG before the hook is called, so its own format must not
    // appear.
    EXPECT_TRUE(seenFormats.contains(QStringLiteral("gif")));
    EXPECT_FALSE(seenFormats.contains(QStringLiteral("jpeg")));
    // Content only has no head to stand in.
    o.contentOnly = true;
    // The options still have css set from the last round, so this call uses the CSS writer.
    EXPECT_FALSE(writeHtml(doc, o, hooks).html.contains("GENERATOR"));
}

TEST(RichHtml, DocumentContentNeverBecomesMarkup)
{
    RichDocument doc;
    TextStyle link;
    link.hyperlink = true;
    const int linkNo = doc.style.addTextStyle(link);
    TextStyle odd;
    // Each hostile value is aimed at one place in the output. A quote and a closing bracket would
    // end an attribute if written raw, so they stand in the font name, the link tag and the
    // checkpoint; the paragraph and the title try the same in text.
    odd.fontName = QStringLiteral("A\"><script>x</script>");
    const int oddNo = doc.style.addTextStyle(odd);
    doc.items.addParagraph(QStringLiteral("<script>alert('x')</script> & more"), 0);
    const int l = doc.items.addText(QStringLiteral("link"), linkNo);
    // addText returns the index of the new item, which is used at once to set its tag and
    // checkpoint. The tag becomes the href and the checkpoint the anchor's name, so both end up in
    // attribute values.
    doc.items[l].tag = QStringLiteral("javascript:\"><script>y</script>");
    doc.items[l].checkpoint = QStringLiteral("\"><b>");
    doc.items.addText(QStringLiteral("odd font"), oddNo);
    // An empty tag: the text is the target.
    doc.items.addText(QStringLiteral("https://example.org/<x>"), linkNo);
    for (int mode = 0; mode < 3; ++mode) {
        HtmlOptions o;
        // Mode 0 is the plain writer, 1 the CSS writer with a sheet and 2 the CSS writer with
        // style attributes, so the font name passes through every form of output.
        o.css = mode > 0;
        o.inlineCss = mode == 2;
        o.checkpointAnchors = true;
        o.title = QStringLiteral("</title><script>");
        HtmlHooks hooks;
        const QByteArray html = writeHtml(doc, o, hooks).html;
        EXPECT_FALSE(html.contains("<script")) << html.toStdString();
        // No style in this document sets bold, so such a tag could come only from the checkpoint's
        // name.
        EXPECT_FALSE(html.contains("<b>")) << html.toStdString();
        EXPECT_TRUE(html.contains("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; more"));
        EXPECT_TRUE(html.contains("href=\"https://example.org/&lt;x&gt;\""));
    }
    // The host's target hook decides the target (Part of mail: "mailto:").
    HtmlHooks hooks;
    hooks.hyperlinkTarget = [](const RichItem& item) { return QStringLiteral("mailto:") + item.text; };
    // The first link has a tag, but the hook looks at the text alone. Finding "mailto:link" shows
    // that the hook's answer replaces the default instead of adding to it.
    EXPECT_TRUE(writeHtml(doc, {}, hooks).html.contains("href=\"mailto:link\""));
}

TEST(RichHtml, ProbeWritesBothForms)
{
    QTemporaryDir dir;
    const QString probe = QStringLiteral(ZT_BINARY_DIR "/tests/richdoc_probe");
    for (const char* form : {"html", "css"}) {
        const QString out = dir.filePath(QStringLiteral("all-%1.html").arg(QLatin1String(form)));
        // Both forms get the same switches, --inline-css included, so the plain form has to accept
        // that switch too. The exit code is asserted first because the checks after it read the
        // file the probe wrote.
        const ProgramResult r = run(probe, {QStringLiteral("sample"), QStringLiteral("all"), out, QStringLiteral("--to"),
                                            QLatin1String(form), QStringLiteral("--title"), QStringLiteral("T"),
                                            QStringLiteral("--anchors"), QStringLiteral("--inline-css")});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray html = file.readAll();
        EXPECT_TRUE(html.contains("<title>T</title>"));
        EXPECT_TRUE(html.contains("<a name=\"start\">"));
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("img1.png"))));
    }
    const QString content = dir.filePath(QStringLiteral("content.html"));
    // The exit code is asserted before the file is opened, so a failed run is reported as such and
    // not as missing content.
    ASSERT_EQ(run(probe, {QStringLiteral("sample"), QStringLiteral("all"), content, QStringLiteral("--to"), QStringLiteral("css"),
                          QStringLiteral("--content-only")})
                  .exitCode,
              0);
    QFile file(content);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("<head>"));
}

}  // namespace

// Alignment of paragraphs and list items in the plain writer: <li> has no
// align attribute readers honour, so its alignment is a declaration.
TEST(RichHtml, PlainWriterAlignsParagraphsAndListItems)
{
    RichDocument doc;
    // The style starts as a copy of the document's first paragraph style, so alignment and name
    // are all that differ, and the output can be traced to the alignment.
    ParaStyle centred = doc.style.paraStyles[0];
    centred.alignment = ParaAlignment::Center;
    centred.name = QStringLiteral("Centred");
    const int centre = doc.style.addParaStyle(centred);
    ListStyle list;
    list.name = QStringLiteral("Bullets");
    list.levels.push_back(ListLevel());
    const int listNo = doc.style.findOrAddListStyle(list);
    doc.items.addParagraph(QStringLiteral("centred paragraph"), 0, centre);
    // The marker opens the new paragraph and carries the centred style; the text added next
    // continues that paragraph, so the alignment of the list item has to come from the marker's
    // paragraph.
    doc.items.append(RichItem::makeListMarker(listNo, 0, 1), true, centre);
    doc.items.addText(QStringLiteral("centred item"), 0);
    HtmlOptions options;
    options.contentOnly = true;
    const QString html = QString::fromUtf8(writeHtml(doc, options).html);
    EXPECT_TRUE(html.contains(QStringLiteral("<p align=\"center\">"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<li style=\"text-align: center\">"))) << html.toStdString();
}
