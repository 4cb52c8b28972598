// The main window's word lexicon: loading the lexicon files beside the
// program file at start, or building them with "-build_lexicon"; the rules
// and the search are reader_lexicon.h's. See main_reader_form.h.
#include "reader/window/main_reader_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>

#include "reader/window/reader_lexicon.h"
#include "reader/window/reader_utils.h"

void TMainReaderForm::LoadLexicon() {
  if (!lexicon_ || !TReaderLexicon::ProgramKeepsLexicon(programFile_)) return;
  const auto offerInstantResults = [this] {
    const bool entries = lexicon_->EntryCount() > 0;
    cbInstantResults->setEnabled(entries);
    cbInstantResults->setChecked(entries);
  };
  const bool filesThere = QFileInfo(TReaderLexicon::WordListFileName(programFile_)).isFile() &&
                          QFileInfo(TReaderLexicon::LexiconFileName(programFile_)).isFile();
  if (filesThere) {
    // Unreadable files leave the lexicon empty: the search scans the book.
    lexicon_->Load(programFile_);
    offerInstantResults();
    return;
  }
  if (!HasCommandLineSwitch(QStringLiteral("-build_lexicon"))) return;

  QElapsedTimer elapsed;
  elapsed.start();
  std::unique_ptr<QProgressDialog> progress;
  std::function<bool(int, int)> report = LexiconProgress;
  if (!report) {
    progress = std::make_unique<QProgressDialog>(QStringLiteral("Building the word lexicon..."),
                                                 QStringLiteral("Cancel"), 0, 100, this);
    progress->setWindowTitle(ReaderProductCaption);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(500);
    report = [&progress](int done, int total) {
      progress->setMaximum(std::max(1, total));
      progress->setValue(done);
      QApplication::processEvents();
      return !progress->wasCanceled();
    };
  }
  ++promptDepth_;  // a book handed over meanwhile waits: the build walks this one's notes
  const bool built = BuildLexicon(*lexicon_, book_,
                                  [this](const zt::ebook::TNodeDataV4& note) { return !gate_.NeedsPrompt(note); }, report);
  --promptDepth_;
  progress.reset();
  if (!built) {
    // Cancelled: nothing is saved, files of an earlier build stay as they were.
    offerInstantResults();
    return;
  }
  try {
    lexicon_->Save(programFile_);
  } catch (const std::exception& error) {
    ReaderMessageBox(rmkError, QStringLiteral("The word lexicon cannot be saved beside the program: ") +
                                   QString::fromUtf8(error.what()));
  }
  LogoPanel->setToolTip(QStringLiteral("(%1 second/s)").arg(elapsed.elapsed() / 1000) + QStringLiteral(" Words: ") +
                        QString::number(lexicon_->WordCount()) + QStringLiteral(" ") + QStringLiteral(" Lexicon Entries: ") +
                        QString::number(lexicon_->EntryCount()) + QStringLiteral(" "));
  offerInstantResults();
}
