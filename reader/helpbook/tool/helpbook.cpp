// helpbook SOURCES READER OUT [GUIDE]: the help viewer of the program folder.
// Makes the help book from the text sources in SOURCES (help/), writes OUT as
// a copy of the reader program READER with the book appended, and builds the
// book's word lexicon beside it (OUT.pl_wrd, OUT.pl_lex) as "-build_lexicon"
// would. GUIDE, when given, is the same book laid out as the printable PDF
// guide that Help > "Rough Guide to Zentavo" opens. A build step: it runs in
// about a second for the whole book.
// Exit status: 0 done, 1 wrong usage, 2 bad sources, 3 a file not written.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <stdexcept>

#include "engine/components/session.h"
#include "foundation/ebook/appended_book.h"
#include "foundation/ebook/ebook_stream.h"
#include "reader/helpbook/help_book.h"
#include "reader/window/reader_lexicon.h"

int main(int argc, char** argv) {
  // The pages are laid out by the rich-text layer, which needs a GUI
  // application, but a build has no screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() != 4 && arguments.size() != 5) {
    std::fprintf(stderr, "usage: helpbook SOURCES READER OUT [GUIDE]\n");
    return 1;
  }
  const QString sources = arguments[1], reader = arguments[2], out = arguments[3];
  std::vector<THelpPage> pages;
  try {
    pages = ReadHelpSources(sources);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "helpbook: %s\n", error.what());
    return 2;
  }
  const QByteArray book = WriteHelpBook(pages, QStringLiteral("Zentavo Help"));
  zt::ebook::LoadResult loaded = zt::ebook::LoadFromBytes(book, 0, {});
  if (loaded.status != zt::ebook::LoadStatus::Loaded || loaded.book.damaged ||
      loaded.book.nodes.size() != pages.size()) {
    std::fprintf(stderr, "helpbook: the book written does not read back\n");
    return 3;
  }
  try {
    QDir().mkpath(QFileInfo(out).path());
    zt::ebook::SaveProgramWithBook(reader, book, out);
    TReaderLexicon lexicon;
    BuildLexicon(lexicon, loaded.book, {});
    lexicon.Save(out);
    std::printf("helpbook: %d pages, %d words, %d lexicon entries\n", int(pages.size()), lexicon.WordCount(),
                lexicon.EntryCount());
    QString error;
    if (arguments.size() == 5 &&
        !WriteHelpGuidePdf(pages, QStringLiteral("Rough Guide to Zentavo"),
                           QStringLiteral("Every page of Zentavo's help, in one guide"), arguments[4], error)) {
      std::fprintf(stderr, "helpbook: %s not written: %s\n", qPrintable(arguments[4]), qPrintable(error));
      return 3;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "helpbook: %s\n", error.what());
    return 3;
  }
  ruv::StopDatabaseEngine();
  return 0;
}
