// The reader's word lexicon; see reader_lexicon.h.
//
// Word ids are looked up through a case-folded map kept beside "wordlist"
// (filled when the table is built or loaded), so indexing a whole book asks
// no table search per word; the tables stay what is saved and searched.
#include "reader/window/reader_lexicon.h"

#include <QFileInfo>

#include <algorithm>
#include <string>

#include "base/errors/errors.h"
#include "engine/components/param_editors.h"
#include "engine/components/query.h"
#include "engine/components/session.h"
#include "engine/components/table.h"
#include "foundation/ebook/ebook_stream.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/document/rich_document.h"
#include "reader/window/reader_page.h"

namespace {

// Both limits are inclusive and compared with QString::size(), so they count UTF-16 units: a
// letter outside the basic plane counts as two.
constexpr int kShortestWord = 3;
// Thirty units also stay within the size of 60 given to the WordText column in the constructor.
constexpr int kLongestWord = 30;
constexpr int kMostPhraseWords = 10;  // this many words or more: no search

std::string lexiconText(const QString& text) { return text.toStdString(); }

// Only the last suffix is replaced: "/opt/z/help.v2.exe" with ".pl_wrd" becomes
// "/opt/z/help.v2.pl_wrd".
QString besideProgramFile(const QString& ProgramFile, const char* Extension) {
  const QFileInfo file(ProgramFile);
  const QString base = file.suffix().isEmpty() ? file.fileName() : file.completeBaseName();
  const QString name = base + QLatin1String(Extension);
  // QFileInfo::path() answers "." for a bare name, so a name without a slash is returned without
  // any folder.
  return ProgramFile.contains(QLatin1Char('/')) ? file.path() + QLatin1Char('/') + name : name;
}

// Only a refusal to empty the table is swallowed; a failure to create or open it reaches the
// caller.
void openEmptyTable(ruv::TRUVTable& Table) {
  if (!Table.Exists()) Table.CreateTable();
  try {
    Table.EmptyTable();
  } catch (const ruv::ERUVException&) {
    // Open in another window of this process: the tables are one for the
    // whole run, so this window shares what that one holds.
  }
  Table.Open();
}

std::u16string lexiconWide(const QString& text) { return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())); }

QString lexiconFromWide(const std::u16string& text) {
  return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

}  // namespace

TReaderLexicon::TReaderLexicon() {
  ruv::StartDatabaseEngine();
  wordlist_ = std::make_unique<ruv::TRUVTable>();
  wordlist_->SetInMemory(true);
  wordlist_->SetTableName("wordlist");
  wordlist_->MemoryTableAllocBy = 10000;
  // The id links the two tables: it is stored as WordId in "wordlex" and as the value in ids_.
  // Since 0 means "not listed" throughout this class, no word may ever get the id 0.
  wordlist_->FieldDefs().Add("id", ftAutoInc, 0, false);
  // Wide text, so words of every script keep their letters.
  wordlist_->FieldDefs().Add("WordText", ftWideString, 60, false);
  wordlist_->FieldDefs().Add("TotalCount", ftInteger, 0, false);
  wordlist_->FieldDefs().Add("Frequency", ftInteger, 0, false);
  wordlist_->FieldDefs().Add("WordLength", ftInteger, 0, false);
  wordlist_->FieldDefs().Add("Syllables", ftInteger, 0, false);
  wordlist_->IndexDefs().Add("PrimaryKey", "id", ixPrimary);
  wordlist_->IndexDefs().Add("ByWordText", "WordText", ixCaseInsensitive);

  wordlex_ = std::make_unique<ruv::TRUVTable>();
  wordlex_->SetInMemory(true);
  wordlex_->SetTableName("wordlex");
  wordlex_->MemoryTableAllocBy = 100000;
  // SearchPhrase reads this table through separate query objects while it stays open here, so it
  // is not held exclusively.
  wordlex_->SetExclusive(false);
  wordlex_->FieldDefs().Add("id", ftAutoInc, 0, false);
  wordlex_->FieldDefs().Add("NoteId", ftInteger, 0, false);
  wordlex_->FieldDefs().Add("WordId", ftInteger, 0, false);
  wordlex_->FieldDefs().Add("ReleType", ftInteger, 0, false);
  wordlex_->FieldDefs().Add("WrdPosition", ftInteger, 0, false);
  wordlex_->IndexDefs().Add("PrimaryKey", "id", ixPrimary);
  wordlex_->IndexDefs().Add("ByNoteId", "NoteId", 0);
  // Serves the "WHERE WordId=" selection that PhraseBatch writes for each word of a phrase.
  wordlex_->IndexDefs().Add("ByWordId", "WordId", 0);

  // The field and index definitions must be complete by now, because this call may create the
  // tables from them.
  openEmptyTable(*wordlist_);
  openEmptyTable(*wordlex_);
}

TReaderLexicon::~TReaderLexicon() {
  for (ruv::TRUVTable* table : {wordlex_.get(), wordlist_.get()}) {
    // The try stands inside the loop so that a failure with one table still lets the other be
    // closed, and no exception leaves the destructor.
    try {
      table->Close();
    } catch (const std::exception&) {
      // Closing a memory table at the end has nothing left to lose.
    }
  }
}

bool TReaderLexicon::ProgramKeepsLexicon(const QString& ProgramFile) {
  // Only the last part of the path counts; a path that ends in a slash has an empty name and so
  // keeps no lexicon.
  const QString name = QFileInfo(ProgramFile).fileName().toLower();
  return !name.isEmpty() && name != QLatin1String("lectoria") && name != QLatin1String("lectoria.exe");
}

QString TReaderLexicon::WordListFileName(const QString& ProgramFile) {
  return besideProgramFile(ProgramFile, ".pl_wrd");
}

QString TReaderLexicon::LexiconFileName(const QString& ProgramFile) {
  return besideProgramFile(ProgramFile, ".pl_lex");
}

bool TReaderLexicon::IsStopWord(const QString& Word) {
  // Built once, at the first call. New entries must be in lower case, since only the asked word is
  // lowered before the comparison.
  static const QStringList stopWords{"and",  "any",  "are",  "for",  "have",  "its",  "like",
                                     "must", "not",  "only", "that", "the",   "this", "was",
                                     "what", "where", "who", "with", "you",   "your", "youre"};
  return stopWords.contains(Word.toLower());
}

bool TReaderLexicon::IsStoredWord(const QString& Word) {
  return Word.size() >= kShortestWord && Word.size() <= kLongestWord && !IsStopWord(Word);
}

void TReaderLexicon::Clear() {
  for (ruv::TRUVTable* table : {wordlist_.get(), wordlex_.get()}) {
    table->Close();
    table->EmptyTable();
    table->Open();
  }
  // The map must go together with the rows: an id left here would be handed out for a word whose
  // row is gone, and new "wordlex" rows would point at nothing.
  ids_.clear();
}

int TReaderLexicon::IndexNote(int32_t NoteId, const QStringList& Words) {
  int count = 0;
  // The position is raised before AddWord decides whether to store the word. For "The data is
  // base" the rows get positions 2 and 4, and the result is 4.
  for (const QString& word : Words) AddWord(NoteId, ++count, word);
  return count;
}

void TReaderLexicon::AddWord(int32_t NoteId, int Position, const QString& Word) {
  // Stop words are held back here only; GetWordId tests the length but would list "the". As the
  // length limits are the same in both, the id below is never the 0 of a refused word.
  if (!IsStoredWord(Word)) return;
  const int wordId = GetWordId(Word);
  wordlex_->Append();
  wordlex_->FieldByName("NoteId")->SetAsInteger(NoteId);
  wordlex_->FieldByName("WordId")->SetAsInteger(wordId);
  wordlex_->FieldByName("ReleType")->SetAsInteger(0);
  wordlex_->FieldByName("WrdPosition")->SetAsInteger(Position);
  wordlex_->Post();
}

int TReaderLexicon::GetWordId(const QString& Word) {
  if (Word.size() < kShortestWord || Word.size() > kLongestWord) return 0;
  // FindWordId answers 0 for an unlisted word, which makes the condition false and goes on to add
  // a row.
  if (const int known = FindWordId(Word)) return known;
  wordlist_->Append();
  wordlist_->FieldByName("WordText")->SetAsWideString(lexiconWide(Word));
  wordlist_->FieldByName("TotalCount")->SetAsInteger(1);
  wordlist_->Post();
  // Read after Post, when the new row has been stored with its number.
  const int id = int(wordlist_->GetLastAutoincValue("id"));
  // Without this entry the next occurrence of the word would get a second row and another id, and
  // its places would be split between the two.
  ids_.insert(Word.toCaseFolded(), id);
  return id;
}

// GetWordId and rememberWords fold their keys in the same way; change all three together or listed
// words are no longer found.
int TReaderLexicon::FindWordId(const QString& Word) const { return ids_.value(Word.toCaseFolded(), 0); }

int TReaderLexicon::WordCount() const { return wordlist_->RecordCount(); }

int TReaderLexicon::EntryCount() const { return wordlex_->RecordCount(); }

void TReaderLexicon::Save(const QString& ProgramFile) {
  wordlist_->Close();
  wordlex_->Close();
  // The destructor reopens the tables on both ways out, after a finished save and while an
  // exception from SaveToFile passes through. It must not throw itself, as a second exception
  // during unwinding would end the program.
  struct Reopen {
    TReaderLexicon& lexicon;
    ~Reopen() {
      try {
        lexicon.openTables();
      } catch (const std::exception&) {
        // The save's own failure is the one to report.
      }
    }
  } reopen{*this};
  // The two files belong together: the WordId values in the second mean rows of the first.
  wordlist_->SaveToFile(lexiconText(WordListFileName(ProgramFile)), ruv::TCompressionAlgorithm::caBZIP, 100, 6);
  wordlex_->SaveToFile(lexiconText(LexiconFileName(ProgramFile)), ruv::TCompressionAlgorithm::caBZIP, 100, 6);
}

bool TReaderLexicon::Load(const QString& ProgramFile, QString* Error) {
  const QString words = WordListFileName(ProgramFile);
  const QString places = LexiconFileName(ProgramFile);
  // Tested before anything is closed, so with a file missing the tables and ids_ stay as they
  // were.
  if (!QFileInfo(words).isFile() || !QFileInfo(places).isFile()) {
    if (Error) *Error = QStringLiteral("No lexicon files beside the program");
    return false;
  }
  wordlist_->Close();
  wordlex_->Close();
  try {
    wordlist_->LoadFromFile(lexiconText(words));
    wordlex_->LoadFromFile(lexiconText(places));
    // A file that held another table is no lexicon of this reader.
    if (wordlist_->TableName() != "wordlist" || wordlex_->TableName() != "wordlex")
      throw ruv::ERUVException(10923, "Error - the lexicon files hold other tables");
    // The tables must be open before rememberWords walks the rows of "wordlist".
    openTables();
    // SearchPhrase finds words through ids_ alone; without this step every loaded word would be
    // answered with UnknownWord.
    rememberWords();
    return true;
  } catch (const std::exception& error) {
    if (Error) *Error = QString::fromStdString(error.what());
  }
  // Whatever a refused load left: the tables of this reader, empty, and no
  // table of another name that a foreign file brought.
  for (ruv::TRUVTable* table : {wordlist_.get(), wordlex_.get()}) {
    try {
      table->Close();
      // Loading can change a table's name, so only a table under a foreign name is deleted; the
      // reader's own two are kept and emptied below.
      if (table->TableName() != "wordlist" && table->TableName() != "wordlex" && table->Exists())
        table->DeleteTable();
    } catch (const std::exception&) {
      // Nothing more to take back; the tables are made again below.
    }
  }
  // The names are set back before openEmptyTable, which tests for, creates and empties the table
  // under its current name.
  wordlist_->SetTableName("wordlist");
  wordlex_->SetTableName("wordlex");
  openEmptyTable(*wordlist_);
  openEmptyTable(*wordlex_);
  ids_.clear();
  return false;
}

void TReaderLexicon::openTables() {
  // Testing Active lets Save and Load call this whatever state each table was left in.
  if (!wordlist_->Active()) wordlist_->Open();
  if (!wordlex_->Active()) wordlex_->Open();
}

// Needs "wordlist" open. If two rows fold to the same key, the later one wins, because
// QHash::insert replaces the value.
void TReaderLexicon::rememberWords() {
  ids_.clear();
  ids_.reserve(wordlist_->RecordCount());
  // The field objects are fetched once and give the value of whichever row the cursor stands on,
  // which spares a search by name per row.
  TField* id = wordlist_->FieldByName("id");
  TField* text = wordlist_->FieldByName("WordText");
  for (wordlist_->First(); !wordlist_->Eof(); wordlist_->Next())
    ids_.insert(lexiconFromWide(text->AsWideString()).toCaseFolded(), id->AsInteger());
}

// Each word's places go into a table of their own, tmpSearchRes1 and on; these are then joined on
// the note into tmpFinalRes, which SearchPhrase groups. Needs at least one id, or the last select
// would name no table.
QString TReaderLexicon::PhraseBatch(const std::vector<int>& WordIds) {
  const QString lineEnd = QStringLiteral("\r\n");
  QString batch;
  for (size_t n = 1; n <= WordIds.size(); ++n) {
    const QString table = QStringLiteral("tmpSearchRes%1").arg(n);
    // The working tables outlast a search, so each is dropped before it is made again with the new
    // word's rows.
    batch += QStringLiteral("drop table ") + table + QStringLiteral("; ") + lineEnd;
    batch += QStringLiteral("create table ") + table +
             QStringLiteral(" (id AutoInc, NoteId Integer, WordId Integer, WrdPosition Integer); ") + lineEnd;
    batch += QStringLiteral("insert into ") + table +
             QStringLiteral("  SELECT NoteId, WordId, WrdPosition FROM wordlex WHERE WordId=") +
             QString::number(WordIds[n - 1]) + QStringLiteral("; ") + lineEnd;
  }
  batch += QStringLiteral("drop table tmpFinalRes; ") + lineEnd;
  batch += QStringLiteral("create table tmpFinalRes (id AutoInc, a Integer, c Integer); ") + lineEnd;
  batch += QStringLiteral("insert into tmpFinalRes ");
  // For one word, c is the position itself. For more, it is the first word's position minus the
  // second's: "data" at 4 and "base" at 5 give -1. Third and later words do not enter into c.
  batch += WordIds.size() == 1 ? QStringLiteral("select f1.NoteId as a, f1.WrdPosition as c from ")
                               : QStringLiteral("select f1.NoteId as a, f1.WrdPosition-f2.WrdPosition as c from ");
  for (size_t n = 1; n <= WordIds.size(); ++n) {
    if (n > 1) batch += QStringLiteral(", ");
    batch += QStringLiteral("tmpSearchRes%1 as f%1 ").arg(n);
  }
  // Only the note is compared, not order or nearness, so every combination of places makes a row.
  // Words standing 2, 3 and 1 times in a note give 2 * 3 * 1 = 6 rows.
  if (WordIds.size() > 1) {
    batch += QStringLiteral("where ") + QStringLiteral("f1.NoteId = f2.NoteId ");
    // Starts at 3 because f2 is already tied to f1 above.
    for (size_t k = 3; k <= WordIds.size(); ++k) batch += QStringLiteral(" AND f1.NoteId = f%1.NoteId ").arg(k);
  }
  return batch + lineEnd;
}

TReaderLexicon::TOutcome TReaderLexicon::SearchPhrase(const QStringList& Words, std::vector<THit>& Hits) {
  // Cleared first, so every outcome other than Searched leaves no hits from an earlier call.
  Hits.clear();
  if (Words.size() >= kMostPhraseWords) return TOutcome::TooManyWords;
  std::vector<int> ids;
  for (const QString& word : Words) {
    const int id = word.isEmpty() ? 0 : FindWordId(word);
    // One unlisted word ends the search, since no note could hold them all. Stop words skipped by
    // AddWord end here too, so "the data" finds nothing even where "data" is listed.
    if (id == 0) return TOutcome::UnknownWord;
    ids.push_back(id);
  }
  // An empty list passes the loop untouched, and PhraseBatch cannot work without an id.
  if (ids.empty()) return TOutcome::UnknownWord;
  try {
    ruv::TRUVQuery batch;
    // "wordlex" is an in-memory table, so the batch has to run in the memory database to see it;
    // the working tables are made there as well.
    batch.SetDatabaseName("MEMORY");
    batch.SetSQL(lexiconText(PhraseBatch(ids)));
    batch.ExecSQL();
    ruv::TRUVQuery result;
    result.SetDatabaseName("MEMORY");
    // The minimum is taken over signed differences: "data" at 2 and 6 with "base" at 5 gives -3
    // and 1, so sm is 2 and cg is -3. A note without a combination has no row, and no rows at all
    // still counts as Searched.
    result.SetSQL("select a, count(*) as sm, min(c) as cg from tmpFinalRes group by a; ");
    result.Open();
    for (result.First(); !result.Eof(); result.Next()) {
      THit hit;
      hit.NoteId = result.FieldByName("a")->AsInteger();
      hit.Count = result.FieldByName("sm")->AsInteger();
      hit.Closest = result.FieldByName("cg")->AsInteger();
      Hits.push_back(hit);
    }
    result.Close();
  } catch (const std::exception&) {
    // Drops the rows read before the failure, so a partial list is not taken for a result.
    Hits.clear();
    return TOutcome::Failed;
  }
  return TOutcome::Searched;
}

QStringList PhraseWords(const QString& Box) {
  const QString trimmed = Box.trimmed();
  // Splitting an empty string would give one empty word instead of none.
  if (trimmed.isEmpty()) return {};
  // Only the blank separates: a tab inside the text stays part of a word, though trimmed() removes
  // one at either end.
  return trimmed.split(QLatin1Char(' '));
}

bool BuildLexicon(TReaderLexicon& Lexicon, const zt::ebook::Book& Book,
                  const std::function<bool(const zt::ebook::TNodeDataV4&)>& Readable,
                  const std::function<bool(int Done, int Total)>& Progress) {
  // Starts from empty tables, so building twice does not enter each place twice.
  Lexicon.Clear();
  const int total = int(Book.nodes.size());
  RichDocument page;
  for (int done = 0; done < total; ++done) {
    // done counts all nodes passed, skipped ones included, so it moves evenly to total. On a stop
    // the half-built rows are removed, so they cannot be searched or saved as a whole lexicon.
    if (Progress && !Progress(done, total)) {
      Lexicon.Clear();
      return false;
    }
    const zt::ebook::TNodeDataV4& note = Book.nodes[size_t(done)].data;
    // The cheap tests come first, so Readable is asked only for notes of kind 2 with content; an
    // empty Readable lets all of those through.
    if (note.kind != 2 || note.content.isEmpty() || (Readable && !Readable(note))) continue;
    LoadNotePage(note, page);
    QStringList words;
    // The order of this list decides the stored positions, so every word must be passed on, stop
    // words too; IndexNote does the sorting out.
    enumerateWords(page.items, [&words](const DocumentWord& word) { words << word.text; });
    Lexicon.IndexNote(note.id, words);
  }
  // The closing call reports completion and its answer is ignored: a book of 5000 nodes makes 5001
  // calls. Nothing is written to disk here; that is left to Save.
  if (Progress) Progress(total, total);
  return true;
}
