// Export of one fixture note in the six forms, each file read by a reader
// this project did not write: the native reader script, unrtf and
// LibreOffice for RTF, Python's codecs for the two text forms and its HTML
// parser for the two pages with their pictures beside them. Also the file
// names each filter forces and the filters a selection offers.
#include "sections/notes/window/note_export.h"

#include "testing/support/python_reference.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/edit/rich_edit.h"
#include "platform/richtext/probe/samples.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Checks the export rules in two steps: a table of paths and filter indexes against the expected
// targets, with no file written, then a real export of one note in six forms that outside programs
// read back. The second test takes its targets from NoteExportTarget too, so an index leading to
// the wrong form shows up as a file its reader cannot use. This line is well over 80 characters,
// so the text forms have to wrap it.
const QString kLongLine = QStringLiteral(
    "The harbour of Bergen keeps its wooden houses along the quay, and every visitor walks past them at least "
    "once before the ferry leaves for the fjords in the north.");

TEST(NoteExport, FiltersNamesAndForcedExtensions)
{
    EXPECT_EQ(NoteExportFilter(true), QStringLiteral("Zentavo Note Document (*.ztn)|*.ztn|RTF Files (*.rtf)|*.rtf|"));
    // The selection's list has to be the start of the full one, because the same index goes to the
    // same target rules in both cases.
    EXPECT_TRUE(NoteExportFilter(false).startsWith(NoteExportFilter(true)));
    EXPECT_TRUE(NoteExportFilter(false).endsWith(QStringLiteral("HTML - Almost accurate (*.htm;*.html)|*.htm;*.html|")));
    // The colon, slash, angle brackets and question mark go without a replacement, so "2026/27"
    // closes up to "202627"; the spaces stay.
    EXPECT_EQ(NoteExportFileName(QStringLiteral("Plans: 2026/27 <draft>?")), QStringLiteral("Plans 202627 draft"));
    struct Case {
        QString path;
        int filter;
        bool selection;
        QString file;  // empty: refused
        ExportForm form;
    };
    // A known or unknown extension gives way to the forced one: "a.rtf" becomes "a.ztn" and "a.b"
    // becomes "a.txt". "a.html" stays, as it already holds ".htm". The last two rows are refused
    // for different reasons: 3 is outside the selection's list, 7 is outside the full list.
    const Case cases[] = {
        {"/x/a", 1, false, "/x/a.ztn", ExportForm::Native},
        {"/x/a.rtf", 1, false, "/x/a.ztn", ExportForm::Native},
        {"/x/a.ztn", 2, true, "/x/a.rtf", ExportForm::Rtf},
        {"/x/a.b", 3, false, "/x/a.txt", ExportForm::Text},
        {"/x/a", 4, false, "/x/a.txt", ExportForm::UnicodeText},
        {"/x/a", 5, false, "/x/a.htm", ExportForm::Html},
        {"/x/a.html", 6, false, "/x/a.html", ExportForm::HtmlCss},
        {"/x/a", 3, true, "", ExportForm::Native},
        {"/x/a", 7, false, "", ExportForm::Native},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " filter " + std::to_string(c.filter));
        const auto target = NoteExportTarget(c.path, c.filter, c.selection);
        // A mismatch ends the whole test here, so target is not read below when a file was
        // expected but none came. The form of a refused row is not compared.
        ASSERT_EQ(target.has_value(), !c.file.isEmpty());
        if (!target)
            continue;
        EXPECT_EQ(target->Path, c.file);
        EXPECT_EQ(target->Form, c.form);
    }
}

TEST(NoteExport, SixFormsReadByOutsideReaders)
{
    RichEdit edit;
    // The text goes straight into the document's items, not through the editor, so
    // documentLoaded() comes before the caret and picture calls that work on them.
    appendPlainText(edit.document().items, QStringLiteral("Bergen notes\n") + kLongLine + QStringLiteral("\nEnd of the note"));
    edit.documentLoaded();
    edit.setCaret(EditPlace{{}, 100000});
    ASSERT_TRUE(edit.insertPicture(samplePng(12, 8), 12, 8));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Both text filters force ".txt", so the two text files need different base names or the
    // second would overwrite the first. Each name already has the extension its filter gives, so
    // the readers below can use the names as written here.
    const struct {
        const char* file;
        int filter;
    } files[] = {{"note.ztn", 1}, {"note.rtf", 2}, {"note.txt", 3}, {"noteu.txt", 4}, {"plain.htm", 5}, {"css.htm", 6}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const auto target = NoteExportTarget(dir.filePath(QString::fromLatin1(f.file)), f.filter, false);
        ASSERT_TRUE(target);
        QString error;
        ASSERT_TRUE(ExportNoteDocument(edit.document(), QStringLiteral("Bergen & fjords"), *target, &error))
            << error.toStdString();
    }

    // ZT_SOURCE_DIR is joined to the path as adjacent string literals, so the build has to define
    // it as a quoted string.
    const ProgramResult native = RunProgram({"/usr/bin/python3", ZT_SOURCE_DIR "/platform/richtext/native/testdata/read_native.py",
                                             dir.filePath("note.ztn").toStdString()});
    ASSERT_EQ(native.exitCode, 0);
    EXPECT_NE(native.output.find("Bergen notes"), std::string::npos);
    EXPECT_NE(native.output.find("\"picture\""), std::string::npos) << native.output.substr(0, 300);

    const ProgramResult unrtf = RunProgram({"unrtf", "--text", dir.filePath("note.rtf").toStdString()});
    ASSERT_EQ(unrtf.exitCode, 0);
    EXPECT_NE(unrtf.output.find("Bergen notes"), std::string::npos);
    EXPECT_NE(unrtf.output.find("End of the note"), std::string::npos);
    // A folder of its own serves as LibreOffice's profile and as its output folder. The converted
    // file is also called note.txt, and written into dir it would replace the exported note.txt
    // that the Python check reads later.
    QTemporaryDir profile;
    const ProgramResult office = RunProgram(
        {"soffice", ("-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString()).toStdString(),
         "--headless", "--convert-to", "txt:Text", "--outdir", profile.path().toStdString(),
         dir.filePath("note.rtf").toStdString()});
    ASSERT_EQ(office.exitCode, 0) << "soffice (Debian libreoffice-writer-nogui) failed";
    QFile officeText(QDir(profile.path()).filePath("note.txt"));
    ASSERT_TRUE(officeText.open(QIODevice::ReadOnly));
    const QString converted = QString::fromUtf8(officeText.readAll());
    EXPECT_TRUE(converted.contains(QStringLiteral("Bergen notes")));
    EXPECT_TRUE(converted.contains(QStringLiteral("ferry leaves")));

    // Prints one line per file for an exact comparison. Bytes that do not fit the text codec raise
    // an error and give a non-zero exit code. HTMLParser resolves entities, so the title compares
    // as "Bergen & fjords" however the ampersand is escaped. The picture count matters because
    // all() is true for an empty list: without it a page with no picture would pass.
    const char* script = R"(
import os, sys
from html.parser import HTMLParser
folder = sys.argv[1]
for name, codec in (("note.txt", "cp1252"), ("noteu.txt", "utf-16")):
    text = open(os.path.join(folder, name), encoding=codec).read()
    lines = text.splitlines()
    print(name, "within80", max(len(l) for l in lines) <= 80, "first", lines[0], "ferry", "ferry" in text)
class Page(HTMLParser):
    def __init__(self):
        super().__init__()
        self.title = ""
        self.intitle = False
        self.images = []
        self.text = ""
    def handle_starttag(self, tag, attrs):
        if tag == "title":
            self.intitle = True
        if tag == "img":
            self.images.append(dict(attrs).get("src", ""))
    def handle_endtag(self, tag):
        if tag == "title":
            self.intitle = False
    def handle_data(self, data):
        if self.intitle:
            self.title += data
        else:
            self.text += data
for name in ("plain.htm", "css.htm"):
    page = Page()
    page.feed(open(os.path.join(folder, name), encoding="utf-8", errors="replace").read())
    present = all(os.path.exists(os.path.join(folder, src)) for src in page.images)
    prefixed = all(src.startswith("img") for src in page.images)
    print(name, "title", page.title, "images", len(page.images), present, prefixed, "ferry", "ferry" in page.text)
)";
    const ProgramResult checked = RunProgram({"/usr/bin/python3", "-c", script, dir.path().toStdString()});
    ASSERT_EQ(checked.exitCode, 0);
    EXPECT_EQ(checked.output,
              "note.txt within80 True first Bergen notes ferry True\n"
              "noteu.txt within80 True first Bergen notes ferry True\n"
              "plain.htm title Bergen & fjords images 1 True True ferry True\n"
              "css.htm title Bergen & fjords images 1 True True ferry True\n");
}

}  // namespace
