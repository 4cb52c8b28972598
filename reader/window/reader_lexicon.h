// The reader's word lexicon: two memory tables of the embedded engine,
// "wordlist" (every word of the book once) and "wordlex" (every place a word
// stands: note, word, position among all words of the note), built from the
// pages of a book, kept as two table files beside the program file
// ("<program>.pl_wrd" and "<program>.pl_lex") and searched with one SQL batch
// in the engine's memory database. The plain reader ("lectoria") keeps none;
// copies that carry a large book (the help viewer) do. Plain class: the main
// window loads, builds and searches through it, the help book's build tool
// builds it at build time.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ruv {
class TRUVTable;
}
namespace zt::ebook {
struct Book;
struct TNodeDataV4;
}

class TReaderLexicon {
 public:
  // Starts the engine when needed; makes each table in the memory database
  // when it is not there yet, empties it and opens it.
  TReaderLexicon();
  ~TReaderLexicon();
  TReaderLexicon(const TReaderLexicon&) = delete;
  TReaderLexicon& operator=(const TReaderLexicon&) = delete;

  // False for the plain reader (lower-cased file name "lectoria") and a
  // window without a program file.
  static bool ProgramKeepsLexicon(const QString& ProgramFile);
  // The program file's name with its extension (if any) made ".pl_wrd" or
  // ".pl_lex".
  static QString WordListFileName(const QString& ProgramFile);
  static QString LexiconFileName(const QString& ProgramFile);
  // The words never stored, compared lower-cased ("and", "the", ...).
  static bool IsStopWord(const QString& Word);
  // Words of 3 to 30 characters that are no stop words are stored.
  static bool IsStoredWord(const QString& Word);

  // Both tables emptied.
  void Clear();
  // Adds the words of one note in order; every word advances the position,
  // stored or not. Returns the number of words.
  int IndexNote(int32_t NoteId, const QStringList& Words);
  // A "wordlex" row for a stored word at Position (1-based).
  void AddWord(int32_t NoteId, int Position, const QString& Word);
  // The word's "wordlist" id, case ignored; a new row for a word not listed
  // yet. 0 for words outside 3 to 30 characters.
  int GetWordId(const QString& Word);
  // The id of a listed word (case ignored), 0 when it is not listed.
  int FindWordId(const QString& Word) const;

  int WordCount() const;
  int EntryCount() const;

  // Saves both tables beside the program file (bzip2, as the reader always
  // does), closing them for the save and opening them again. Raises the
  // engine's ERUVException when a file cannot be written.
  void Save(const QString& ProgramFile);
  // Loads both files. False when either is missing or refused (Error tells
  // why); the tables are then empty and open.
  bool Load(const QString& ProgramFile, QString* Error = nullptr);

  // One note found by a phrase search: the note, the number of combinations
  // of the first word with each other word in the note (or the first word's
  // occurrences), and the smallest position difference (or its first position).
  struct THit {
    int32_t NoteId = 0;
    int Count = 0;
    int Closest = 0;
  };
  enum class TOutcome { Searched, TooManyWords, UnknownWord, Failed };
  // Words: the search box's words (empty words included). 10 or more words:
  // TooManyWords and nothing searched; an empty or unlisted word:
  // UnknownWord; an engine failure: Failed. Hits in the order of the engine's
  // grouping.
  TOutcome SearchPhrase(const QStringList& Words, std::vector<THit>& Hits);
  // The SQL batch for the listed words' ids, one statement part per line.
  static QString PhraseBatch(const std::vector<int>& WordIds);

 private:
  void openTables();
  void rememberWords();

  std::unique_ptr<ruv::TRUVTable> wordlist_;
  std::unique_ptr<ruv::TRUVTable> wordlex_;
  QHash<QString, int> ids_;  // case-folded word -> "wordlist" id
};

// The search box's words for a phrase search: trimmed and split at every
// blank, so two blanks in a row give an empty word.
QStringList PhraseWords(const QString& Box);

// Builds the lexicon from the book's readable notes (kind 2 with content), in
// tree order, through their pages' words. Progress(done, total) is asked
// before each note; false stops the build, empties the tables and returns
// false.
bool BuildLexicon(TReaderLexicon& Lexicon, const zt::ebook::Book& Book,
                  const std::function<bool(const zt::ebook::TNodeDataV4&)>& Readable,
                  const std::function<bool(int Done, int Total)>& Progress = {});
