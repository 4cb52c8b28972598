// The help book's sources, pages and stream; see help_book.h. The stream is
// written field by field, little-endian, as the reader's loader
// (foundation/ebook/ebook_stream.h) reads a version 4.0 book.
#include "reader/helpbook/help_book.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include <QRegularExpression>
#include <QSaveFile>
#include <QTextDocument>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/codepage/codepage.h"

namespace {

constexpr int kPageContentKind = 35;  // RTF
constexpr int kPageImageIndex = 16;   // the tree's page picture

// Builds the error without throwing it, so each caller writes the throw itself. File may be a path
// or, for the contents list, a path with a line number.
std::runtime_error sourceError(const QString& File, const QString& What) {
  return std::runtime_error((File + QStringLiteral(": ") + What).toStdString());
}

// Carriage returns go first, so files with either line ending give the same lines. A final line
// break yields one empty last entry, which pageBlocks and the contents loop both skip.
QStringList readLines(const QString& FileName) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) throw sourceError(FileName, QStringLiteral("cannot be read"));
  QString text = QString::fromUtf8(file.readAll());
  text.remove(QLatin1Char('\r'));
  return text.split(QLatin1Char('\n'));
}

// The page's name is the file name without its last suffix, and contents.txt refers to it by that
// name. The first line that isn't blank becomes the title and everything below it the body. A file
// of blank lines only is an error. Level is not set here; ReadHelpSources does that for listed
// pages.
THelpPage readPage(const QString& FileName) {
  THelpPage page;
  page.Name = QFileInfo(FileName).completeBaseName();
  QStringList lines = readLines(FileName);
  while (!lines.isEmpty() && lines.first().trimmed().isEmpty()) lines.removeFirst();
  if (lines.isEmpty()) throw sourceError(FileName, QStringLiteral("has no title line"));
  page.Title = lines.takeFirst().trimmed();
  page.Lines = lines;
  return page;
}

// Text for RTF: the specials escaped, every character outside ASCII as \uN?.
QByteArray rtfText(const QString& Text) {
  QByteArray out;
  for (const QChar c : Text) {
    const ushort code = c.unicode();
    if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
      out += '\\';
      out += char(code);
    } else if (code < 0x80) {
      out += char(code);
    } else {
      out += "\\u" + QByteArray::number(int(int16_t(code))) + '?';
    }
  }
  return out;
}

// Paragraphs of the page body: runs of lines joined by blanks; list items and
// subheadings stand alone.
struct TBlock {
  enum Kind { Paragraph, Item, Subheading } What = Paragraph;
  QString Text;
};

// HelpPageRtf and HelpGuideHtml both take their blocks from here, so the two outputs break the
// text alike. The lines "Text", "more", "- one", "two", blank, "three" give the paragraph "Text
// more", the item "one two" and the paragraph "three".
std::vector<TBlock> pageBlocks(const QStringList& Lines) {
  std::vector<TBlock> blocks;
  bool open = false;
  for (const QString& raw : Lines) {
    // Trimming comes before the marker tests, so indented markers count too. A lone "- " is cut to
    // "-" and is therefore treated as plain text, not as an empty item.
    const QString line = raw.trimmed();
    if (line.isEmpty()) {
      open = false;
    } else if (line.startsWith(QLatin1String("- "))) {
      blocks.push_back({TBlock::Item, line.mid(2).trimmed()});
      open = true;  // a continuation line belongs to the item
    } else if (line.startsWith(QLatin1String("## "))) {
      blocks.push_back({TBlock::Subheading, line.mid(3).trimmed()});
      open = false;
    } else if (open && !blocks.empty() && blocks.back().What != TBlock::Subheading) {
      blocks.back().Text += QLatin1Char(' ') + line;
    } else {
      blocks.push_back({TBlock::Paragraph, line});
      open = true;
    }
  }
  return blocks;
}

void putInt32(QByteArray& Out, int32_t Value) {
  // Shifting the unsigned form keeps negative values well defined and the byte order independent
  // of the machine: 300 becomes 2C 01 00 00 and -1 becomes four FF bytes.
  const uint32_t bits = uint32_t(Value);
  for (int shift = 0; shift < 32; shift += 8) Out += char((bits >> shift) & 0xFF);
}

void putDouble(QByteArray& Out, double Value) {
  uint64_t bits = 0;
  static_assert(sizeof bits == sizeof Value);
  // Copies the bit pattern, since a cast would convert the number instead.
  std::memcpy(&bits, &Value, sizeof bits);
  for (int shift = 0; shift < 64; shift += 8) Out += char((bits >> shift) & 0xFF);
}

QByteArray ansiBytes(const QString& Text) {
  QByteArray out;
  // Gives exactly one byte for each UTF-16 unit, so putShortString can cut the result at any byte.
  for (const QChar c : Text) out += char(unicodeToAnsiChar(c.unicode()));
  return out;
}

// A length byte, the characters, zeros up to the field's width.
void putShortString(QByteArray& Out, const QString& Text, int Width) {
  // Longer text is cut without an error, so that the field takes exactly Width bytes and what
  // follows keeps its offset. With Width 81, "Help" is written as the byte 4, four characters and
  // 76 zeros. Width may not exceed 256, because the length has to fit in one byte.
  const QByteArray bytes = ansiBytes(Text).left(Width - 1);
  Out += char(bytes.size());
  Out += bytes;
  Out += QByteArray(Width - 1 - bytes.size(), '\0');
}

void putBlock(QByteArray& Out, const QByteArray& Bytes) {
  putInt32(Out, int32_t(Bytes.size()));
  Out += Bytes;
}

// The length in front counts bytes, not characters: "Hi" is written as the length 4 and then 48 00
// 69 00.
void putWideBlock(QByteArray& Out, const QString& Text) {
  QByteArray bytes;
  for (const QChar c : Text) {
    bytes += char(c.unicode() & 0xFF);
    bytes += char(c.unicode() >> 8);
  }
  putBlock(Out, bytes);
}

// Appends one page as a complete note record. The fields carry no tags, so their order and widths
// are the format: one left out or added shifts everything after it. Empty blocks still write their
// four-byte zero length.
void putNote(QByteArray& Out, const THelpPage& Page, int32_t Id) {
  putInt32(Out, Page.Level);
  Out += char(1);  // expanded
  putInt32(Out, Id);
  putInt32(Out, 0);  // V1
  putInt32(Out, 2);  // a note
  putInt32(Out, kPageImageIndex);
  for (int value = 0; value < 4; ++value) putInt32(Out, 0);  // V2..V5
  putInt32(Out, 0);                                           // notebook background
  putInt32(Out, 0);                                           // flow layout
  // The cell look, as a note shown on a board has it by default.
  putInt32(Out, 100);
  putInt32(Out, 75);
  putInt32(Out, int32_t(0xFFFFFF00u));
  putInt32(Out, int32_t(0xFFFFFFFFu));
  putInt32(Out, int32_t(0xFF000000u));
  putInt32(Out, 2);
  Out += char(1);
  Out += char(0);
  putInt32(Out, int32_t(0xFF7F7F7Fu));
  putInt32(Out, 15);
  putInt32(Out, 15);
  putInt32(Out, 10);
  putInt32(Out, 128);
  putInt32(Out, 0);                                           // tree row colour
  putInt32(Out, 0);                                           // V6
  putInt32(Out, 0);                                           // V7
  Out += QByteArray(4, '\0');                                 // B1..B4
  for (int value = 0; value < 3; ++value) putInt32(Out, 0);   // S1, V8, S2
  for (int value = 0; value < 3; ++value) putInt32(Out, 0);   // draw mode, cell left, cell top
  putInt32(Out, 0);                                           // ordinal
  putInt32(Out, 0);                                           // V9
  putInt32(Out, 0);                                           // V10
  putInt32(Out, 0);                                           // font colour
  putInt32(Out, 0);                                           // font size
  Out += QByteArray(4, '\0');                                 // bold, italic, underline, strike-out
  for (int date = 0; date < 3; ++date) putDouble(Out, 0.0);
  putInt32(Out, kPageContentKind);
  putInt32(Out, 0);  // picture type
  putBlock(Out, {});  // text A
  putBlock(Out, {});  // font name
  putBlock(Out, {});  // note password
  putWideBlock(Out, Page.Title);
  putWideBlock(Out, {});  // text 2
  putWideBlock(Out, {});  // text 3
  putWideBlock(Out, {});  // description
  putBlock(Out, {});      // icon
  putBlock(Out, {});      // picture
  // The body must stay in step with kPageContentKind, which declares it as RTF.
  putBlock(Out, HelpPageRtf(Page));
}

}  // namespace

// Returns the pages in book order: first those listed in contents.txt, with levels from their
// indentation, then the unlisted ones by title. Without a contents.txt every page is in the second
// group. Throws on an unreadable file, a page without a title, two equal titles or a bad contents
// line.
std::vector<THelpPage> ReadHelpSources(const QString& Folder) {
  const QDir pagesFolder(Folder + QStringLiteral("/pages"));
  QHash<QString, THelpPage> pages;
  QHash<QString, QString> titles;  // case-folded title -> page name
  // Sorting by name makes it predictable which of two pages with the same title is reported: the
  // later file name.
  for (const QString& file : pagesFolder.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
    THelpPage page = readPage(pagesFolder.filePath(file));
    const QString folded = page.Title.toCaseFolded();
    if (titles.contains(folded))
      throw sourceError(pagesFolder.filePath(file), QStringLiteral("has the title of ") + titles.value(folded));
    titles.insert(folded, page.Name);
    pages.insert(page.Name, std::move(page));
  }

  std::vector<THelpPage> ordered;
  const QString contents = Folder + QStringLiteral("/contents.txt");
  if (QFileInfo(contents).isFile()) {
    int lineNumber = 0;
    for (const QString& line : readLines(contents)) {
      // Counted before blank and comment lines are skipped, so the number in an error matches the
      // line in the file.
      ++lineNumber;
      if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#'))) continue;
      const QString where = contents + QStringLiteral(" line %1").arg(lineNumber);
      // Counts leading spaces only; a leading tab adds no depth, though trimming still removes it
      // from the name.
      const int indent = int(line.size() - QString(line).remove(QRegularExpression(QStringLiteral("^ +"))).size());
      const QString name = line.trimmed();
      if (!pages.contains(name)) throw sourceError(where, QStringLiteral("names no page or one listed before: ") + name);
      // Taking the page out of the map makes a second mention of it fail the check above, and
      // leaves only the unlisted pages for the last part.
      THelpPage page = pages.take(name);
      // Two spaces make one level, and an odd space is dropped: 3 / 2 gives level 1.
      page.Level = indent / 2;
      // Starting from -1 forces the first page to level 0. Later pages may go one level deeper
      // than the one before, or back up by any number: after level 0, four spaces mean level 2 and
      // are refused.
      const int previous = ordered.empty() ? -1 : ordered.back().Level;
      if (page.Level > previous + 1) throw sourceError(where, QStringLiteral("is indented too far"));
      ordered.push_back(std::move(page));
    }
  }
  std::vector<THelpPage> rest;
  for (THelpPage& page : pages) rest.push_back(std::move(page));
  // The map has no dependable order, so this sort is what makes the result repeatable. Ties aren't
  // expected, as titles that differ only in case were refused above.
  std::sort(rest.begin(), rest.end(),
            [](const THelpPage& a, const THelpPage& b) { return a.Title.compare(b.Title, Qt::CaseInsensitive) < 0; });
  for (THelpPage& page : rest) ordered.push_back(std::move(page));
  return ordered;
}

QByteArray HelpPageRtf(const THelpPage& Page) {
  // The first colour entry is left empty, which makes \cf0 the automatic colour and \cf1 the dark
  // blue of the headings.
  QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Verdana;}}"
                   "{\\colortbl;\\red0\\green0\\blue128;}\r\n";
  // Sizes are in half points, so \fs30 is 15 point. The blank after \cf1 ends the control word;
  // without it a title beginning with a digit would change the colour number. Bold and colour are
  // switched off by hand because \pard resets paragraph settings only.
  rtf += "\\pard\\sa160\\f0\\b\\fs30\\cf1 " + rtfText(Page.Title) + "\\b0\\fs20\\cf0\\par\r\n";
  for (const TBlock& block : pageBlocks(Page.Lines)) {
    switch (block.What) {
      case TBlock::Paragraph:
        rtf += "\\pard\\sa120\\fs20 " + rtfText(block.Text) + "\\par\r\n";
        break;
      case TBlock::Item:
        // The negative first-line indent hangs the bullet to the left of the text. Of the two
        // blanks after \bullet the first ends the control word and only the second is shown.
        rtf += "\\pard\\li360\\fi-240\\sa60\\fs20 \\bullet  " + rtfText(block.Text) + "\\par\r\n";
        break;
      case TBlock::Subheading:
        rtf += "\\pard\\sb120\\sa80\\b\\fs22\\cf1 " + rtfText(block.Text) + "\\b0\\fs20\\cf0\\par\r\n";
        break;
    }
  }
  return rtf + "}";
}

// Writes the whole book: signature, password, start page, options, font, a few empty parts and
// then one note for each page in the given order. Nesting is carried only by each note's level, so
// Pages must already be in book order.
QByteArray WriteHelpBook(const std::vector<THelpPage>& Pages, const QString& Title) {
  QByteArray out("Velm - Plennick v4.0 - ");
  putShortString(out, {}, 129);  // no book password
  // The 1 is the id that the loop at the end gives to the first page; both must change together. A
  // book without pages stores -1.
  putInt32(out, Pages.empty() ? -1 : 1);  // the first page is shown at start

  putInt32(out, 1);  // publication options follow
  QByteArray options;
  options += QByteArray(12, '\0');
  putShortString(options, Title, 81);
  putShortString(options, {}, 81);   // author
  putShortString(options, {}, 256);  // copyright
  options += QByteArray(10, '\0');
  putInt32(options, 0);               // logo click action
  putShortString(options, {}, 256);  // web address
  putShortString(options, {}, 256);  // e-mail address
  for (int swtch = 0; swtch < 8; ++swtch) putInt32(options, 1);
  // Fills the options up to their fixed 1056 bytes. The fields above take 988, so 68 zeros are
  // added. It has to come after the last field, and the fields together may not grow past 1056.
  options += QByteArray(1056 - options.size(), '\0');
  out += options;
  putBlock(out, {});  // splash picture
  putBlock(out, {});  // logo picture

  QByteArray font;
  putShortString(font, QStringLiteral("Verdana"), 132);
  putInt32(font, 9);
  putInt32(font, int32_t(0xFF000008u));  // window text
  putInt32(font, int32_t(0xFF000005u));  // window
  font += QByteArray(4, '\0');
  out += font;
  putBlock(out, {});  // tree background
  putInt32(out, 0);   // bookmarks
  putInt32(out, 0);   // flags

  int32_t id = 0;
  for (const THelpPage& page : Pages) putNote(out, page, ++id);
  return out + QByteArray(8, '\0');
}

QString HelpGuideHtml(const std::vector<THelpPage>& Pages, const QString& Title, const QString& Subtitle) {
  const auto text = [](const QString& Text) { return Text.toHtmlEscaped(); };
  // Both texts go in through one arg call, which replaces all markers in a single pass, so a title
  // that itself contains "%2" stays as it is.
  QString html = QStringLiteral(
      "<html><head><meta charset=\"utf-8\"><title>%1</title></head>"
      "<body style=\"font-family: 'DejaVu Sans'; font-size: 10pt;\">"
      "<h1 style=\"color: #2f5f7f; font-size: 28pt; margin-top: 180px;\" align=\"center\">%1</h1>"
      "<p align=\"center\" style=\"font-size: 13pt;\">%2</p>")
                     .arg(text(Title), text(Subtitle));
  html += QStringLiteral("<h2 style=\"page-break-before: always; color: #2f5f7f;\">Contents</h2>");
  for (const THelpPage& page : Pages)
    html += QStringLiteral("<p style=\"margin-left: %1px; margin-top: 2px; margin-bottom: 2px;\">%2</p>")
                .arg(24 * page.Level)
                .arg(text(page.Title));
  for (const THelpPage& page : Pages) {
    // A top page starts a sheet of its own; its sub pages follow on.
    const QString breakBefore = page.Level == 0 ? QStringLiteral("page-break-before: always; ") : QString();
    // Headings shrink by two points a level, from 18 at the top to 12 at level 3, and stay at 12
    // below that.
    const int size = std::max(12, 18 - 2 * page.Level);
    // The title is filled in last, so a percent sign followed by a digit in it can't be taken for
    // a marker.
    html += QStringLiteral("<h2 style=\"%1color: #2f5f7f; font-size: %2pt;\">%3</h2>")
                .arg(breakBefore)
                .arg(size)
                .arg(text(page.Title));
    bool inList = false;
    for (const TBlock& block : pageBlocks(page.Lines)) {
      // Items that follow each other share one list, even with blank lines between them in the
      // source, since pageBlocks emits nothing for those. The first other block closes the list,
      // and the check after the loop closes one that ends the page.
      if (block.What != TBlock::Item && inList) {
        html += QStringLiteral("</ul>");
        inList = false;
      }
      switch (block.What) {
        case TBlock::Paragraph:
          html += QStringLiteral("<p>") + text(block.Text) + QStringLiteral("</p>");
          break;
        case TBlock::Item:
          if (!inList) html += QStringLiteral("<ul>");
          inList = true;
          html += QStringLiteral("<li>") + text(block.Text) + QStringLiteral("</li>");
          break;
        case TBlock::Subheading:
          html += QStringLiteral("<h3 style=\"color: #2f5f7f;\">") + text(block.Text) + QStringLiteral("</h3>");
          break;
      }
    }
    if (inList) html += QStringLiteral("</ul>");
  }
  return html + QStringLiteral("</body></html>");
}

bool WriteHelpGuidePdf(const std::vector<THelpPage>& Pages, const QString& Title, const QString& Subtitle,
                       const QString& Path, QString& Error) {
  QDir().mkpath(QFileInfo(Path).path());
  // Output goes to a temporary file and replaces Path only at commit, so a failed run leaves an
  // existing guide untouched.
  QSaveFile file(Path);
  if (!file.open(QIODevice::WriteOnly)) {
    Error = file.errorString();
    return false;
  }
  {
    // The inner scope matters: the writer has to be destroyed, and the PDF with it finished,
    // before the file is committed.
    QPdfWriter writer(&file);
    writer.setTitle(Title);
    writer.setCreator(Subtitle);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    writer.setResolution(300);
    QTextDocument document;
    document.setHtml(HelpGuideHtml(Pages, Title, Subtitle));
    document.print(&writer);
  }
  // Write errors during printing also show up here, as commit fails after any of them.
  if (!file.commit()) {
    Error = file.errorString();
    return false;
  }
  return true;
}
