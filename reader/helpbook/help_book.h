// The help book: the text sources in help/ (one page per file, the order of
// the contents in contents.txt) made into an e-book of the older note
// product's format, version 4.0, whose pages are RTF. The build appends that
// book to a copy of the reader (Help/zthelp, foundation/ebook/appended_book.h)
// and builds its word lexicon beside it (reader/window/reader_lexicon.h);
// Zentavo's Help then opens the page whose title is the help topic.
//
// A page file (help/pages/NAME.txt, UTF-8): its first line is the page's
// title, which is the help topic it serves; then paragraphs separated by
// blank lines. A line starting with "- " is an item of a list, a line
// starting with "## " a subheading. contents.txt lists page names (NAME,
// without ".txt") one a line, two blanks of indentation per tree level;
// pages it does not list follow at the top level in order of their titles.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

struct THelpPage {
  QString Name;   // the file's base name
  QString Title;  // the first line
  QStringList Lines;  // the lines after the title
  int Level = 0;  // in the contents tree
};

// Reads the pages of Folder in the contents' order. Raises std::runtime_error
// naming the file for a page without a title, a contents line naming no
// page, a page listed twice, two pages of one title (case ignored) or a level
// more than one below the line before it.
std::vector<THelpPage> ReadHelpSources(const QString& Folder);

// The page as RTF: the title as a heading, paragraphs, lists, subheadings.
QByteArray HelpPageRtf(const THelpPage& Page);

// The e-book: the pages as notes (ids 1, 2, ... in order) under the book's
// Title, every window switch on, the first page shown at start, the 8-byte
// end every stand-alone book has.
QByteArray WriteHelpBook(const std::vector<THelpPage>& Pages, const QString& Title);

// The whole book as one printable guide in HTML: a title page with Title and
// Subtitle, the contents (every page's title, indented by its level), then
// every page in the contents' order, its title as a heading of its level.
QString HelpGuideHtml(const std::vector<THelpPage>& Pages, const QString& Title, const QString& Subtitle);

// That guide laid out on A4 pages as a PDF file at Path, written whole under a
// temporary name and renamed. False with Error when it cannot be written.
// Needs a GUI application (the text layout).
bool WriteHelpGuidePdf(const std::vector<THelpPage>& Pages, const QString& Title, const QString& Subtitle,
                       const QString& Path, QString& Error);
