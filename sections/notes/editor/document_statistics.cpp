// The statistics' text scan, syllable counter, word table and readability
// figures; see document_statistics.h.
#include "sections/notes/editor/document_statistics.h"

#include "engine/components/session.h"
#include "engine/components/table.h"
#include "foundation/folders/folders.h"
#include "platform/richtext/document/document_text.h"
#include "platform/spelling/spell_checker.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <string>

namespace {

// ---- Character classes of the text scan.

bool isScanWhitespace(char32_t c)
{
    // Only these four ASCII characters part words. Above 127 the Unicode category decides, which
    // takes in the no-break space U+00A0.
    if (c == U'\t' || c == U'\n' || c == U'\r' || c == U' ')
        return true;
    // A no-break or other Unicode space parts words as a space does.
    return c > 127 && QChar::category(c) == QChar::Separator_Space;
}

bool isScanSeparator(char32_t c)
{
    // A hyphen ends a word, so "well-known" counts as two words. AnalyseText tests for separators
    // before punctuation, so the hyphen never reaches isScanPunctuation from there, although its
    // ASCII range covers it.
    return isScanWhitespace(c) || c == U'-';
}

bool isScanPunctuation(char32_t c)
{
    // The ranges leave out the digits, the letters and 95, the underscore, which therefore stay in
    // words. Punctuation is dropped from a word without ending it: "don't" is collected as "dont".
    if (c < 128)
        return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 94) || c == 96 ||
               (c >= 123 && c <= 126);
    switch (QChar::category(c)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return true;
    default:
        return false;
    }
}

bool isSentenceEnd(char32_t c)
{
    // AnalyseText counts a mark only when whitespace or the end of the text follows, so "What?!"
    // is one sentence and the point in "3.14" is none.
    return c == U'.' || c == U'!' || c == U'?';
}

// ---- Letter classes of the syllable counter.

bool isIn(char16_t c, const char16_t* letters)
{
    // Stops at the list's terminating NUL before comparing it, so a NUL character is in no list.
    // CountSyllables relies on this: its guards are neither vowel nor consonant.
    for (; *letters; ++letters)
        if (*letters == c)
            return true;
    return false;
}

bool isConsonant(char16_t c)
{
    // Y counts as a consonant in every position; U+00D1 and U+00F1 are the N with tilde.
    return isIn(c, u"BCDFGHJKLMNPQRSTVWXYZbcdfghjklmnpqrstvwxyz\u00D1\u00F1");
}

bool isVowel(char16_t c)
{
    return isIn(c, u"AEIOUaeiou\u00C1\u00C9\u00CD\u00D3\u00DA\u00DC\u00E1\u00E9\u00ED\u00F3\u00FA\u00FC");
}

bool isStrongVowel(char16_t c)
{
    return isIn(c, u"AEOaeo\u00C1\u00C9\u00CD\u00D3\u00DA\u00E1\u00E9\u00ED\u00F3\u00FA");
}

// The three joins functions tell whether a consonant stays with a following R, L or H. When it
// does, the pair opens the next syllable together; otherwise the syllable ends between the two.
bool joinsR(char16_t c) { return isIn(c, u"BCDFGKPRTVbcdfgkprtv"); }
bool joinsL(char16_t c) { return isIn(c, u"BCDFGKLPTVbcdfgklptv"); }
bool joinsH(char16_t c) { return isIn(c, u"CPScps"); }

QString twoDecimals(double Value)
{
    // QString::number ignores the user's locale, so the decimal sign is a point everywhere.
    return QString::number(Value, 'f', 2);
}

std::u16string wide(const QString& Text)
{
    // Copies UTF-16 units, so a character outside the basic plane takes two elements.
    return std::u16string(reinterpret_cast<const char16_t*>(Text.utf16()), size_t(Text.size()));
}

}  // namespace

// Counts the boundaries between syllables and adds one. In "casa" the S between two vowels is the
// only boundary, which gives 2; "the" has none and gives 1. An empty word also gives 1.
int CountSyllables(const QString& Word)
{
    // s[1] and s[n] are NUL guards around the word; indices follow the
    // counter's 1-based description.
    std::u16string s;
    s += u'\0';
    s += wide(Word);
    s += u'\0';
    const int n = int(s.size());
    // Turns the 1-based index into the string's own. The loop runs from 2 to n - 1, so its looks
    // at i - 1 and i + 1 reach the guards at most.
    auto at = [&s](int Index) { return s[size_t(Index - 1)]; };
    int count = 0, last = 2;
    for (int i = 2; i <= n - 1; ++i) {
        const char16_t c = at(i), p = at(i - 1), x = at(i + 1);
        // Both marks add one boundary and differ in where the next syllable begins: Single at the
        // current letter, Double at the one after it.
        enum { None, Single, Double } mark = None;
        if (isConsonant(c)) {
            if (isVowel(x))
                mark = isVowel(p) ? Single : None;
            else if ((c == u'S' || c == u's') && (p == u'N' || p == u'n') && isConsonant(x))
                mark = Double;
            else if (isConsonant(x) && isVowel(p)) {
                // In "patria" the T stays with the R, so the boundary lies before the T (pa-tria).
                // In "carla" R and L do not join, so it lies between them (car-la).
                if (x == u'R' || x == u'r')
                    mark = joinsR(c) ? Single : Double;
                else if (x == u'L' || x == u'l')
                    mark = joinsL(c) ? Single : Double;
                else if (x == u'H' || x == u'h')
                    mark = joinsH(c) ? Single : Double;
                else
                    mark = Double;
            }
        } else if (isStrongVowel(c) && isStrongVowel(p)) {
            mark = Single;
        } else if (c == u'-') {
            // The text scan parts words at hyphens, so only a direct caller's word gets here. The
            // letter after the hyphen begins a syllable and is stepped over.
            ++count;
            ++i;
            last = i;
        }
        if (mark == Single) {
            ++count;
            last = i;
        } else if (mark == Double) {
            // Steps over the letter that begins the next syllable. In "constante" the N marks a
            // boundary before the S; without the step, the S after N and before T would mark a
            // second one and the word would have 4 instead of 3.
            ++i;
            ++count;
            last = i;
        }
    }
    // A boundary just before a final consonant leaves no vowel for a last syllable, so it is taken
    // back: "hand" is marked between N and D and still has 1. The test for count keeps a
    // one-letter word, where last still has its start value 2, from giving 0.
    if (last == n - 1 && count >= 1 && isConsonant(at(n - 1)))
        return count;
    return count + 1;
}

void TDocumentFigures::ComputeReadability()
{
    // The counters, UniqueWords among them, must be complete before this runs. With 100 words in 5
    // sentences, 10 complex words and 150 syllables, it gives 20 words per sentence, a fog index
    // of 0.4 * (20 + 10) = 12, a grade of 9.91 and a reading ease of 59.635.
    WordsPerSentence = Sentences > 0 ? double(Words) / Sentences : 0.0;
    LexicalDensity = Words > 0 ? double(UniqueWords) / Words * 100.0 : 0.0;
    // The Gunning fog index.
    FogIndex = Words > 0 ? 0.4 * (WordsPerSentence + 100.0 * ComplexWords / Words) : 0.4 * WordsPerSentence;
    const double syllablesPerWord = UniqueWords > 0 && Words > 0 ? double(TotalSyllables) / Words : 0.0;
    // Flesch-Kincaid grade level and Flesch reading ease.
    KincaidGrade = 0.39 * WordsPerSentence + 11.8 * syllablesPerWord - 15.59;
    ReadingEase = 206.835 - 1.015 * WordsPerSentence - 84.6 * syllablesPerWord;
}

QString CountLabelText(int Value)
{
    return QString::number(Value) + QLatin1Char(' ');
}

QString RealLabelText(double Value)
{
    return twoDecimals(Value) + QLatin1Char(' ');
}

QString PercentLabelText(double Value)
{
    return RealLabelText(Value) + QStringLiteral("% ");
}

QString WordCellText(const TWordEntry& Entry, TWordColumn Column, int TotalWords)
{
    switch (Column) {
    case TWordColumn::Word: return Entry.Word;
    case TWordColumn::Count: {
        // 3 occurrences among 200 words show as "3 (1.50 %)". The total includes words too long
        // for the list, so the shares of the listed words can add up to less than 100.
        const double share = TotalWords > 0 ? double(Entry.Count) / TotalWords * 100.0 : 0.0;
        return QStringLiteral("%1 (%2 %)").arg(Entry.Count).arg(twoDecimals(share));
    }
    case TWordColumn::Length: return QString::number(Entry.Length);
    case TWordColumn::Syllables: return QString::number(Entry.Syllables);
    }
    return {};
}

// ---- Common words.

bool TCommonWords::Load(const QString& FileName)
{
    // Cleared before the file is opened, so a failed load leaves no words of an earlier one.
    FWords.clear();
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(file.readAll());
    // Splitting at runs of CR and LF accepts either line end and skips blank lines. Words are
    // stored case-folded because Contains folds the word it looks up in the same way.
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
        if (const QString word = line.trimmed(); !word.isEmpty())
            FWords.insert(word.toCaseFolded());
    return true;
}

bool TCommonWords::Contains(const QString& Word) const
{
    return FWords.count(Word.toCaseFolded()) > 0;
}

QString TCommonWords::DefaultFileName()
{
    return ProgramFolder() + QStringLiteral("/Dictionaries/CommonWords.txt");
}

// ---- The word list.

std::vector<TWordEntry> WordListRows(const std::vector<TWordEntry>& Entries, const TWordFilter& Filter,
                                     const TCommonWords& Common, TWordColumn Column, bool Descending)
{
    std::vector<TWordEntry> rows;
    for (const TWordEntry& entry : Entries) {
        // The filters add up: an entry stays only if no active filter drops it. With an empty
        // common list, HideCommon drops nothing.
        if (Filter.HideSingleSyllables && entry.Syllables <= 1)
            continue;
        if (Filter.HideMisspelled && entry.Misspelled)
            continue;
        if (Filter.HideCommon && Common.Contains(entry.Word))
            continue;
        rows.push_back(entry);
    }
    auto compare = [Column](const TWordEntry& A, const TWordEntry& B) {
        switch (Column) {
        case TWordColumn::Word: return QString::compare(A.Word, B.Word, Qt::CaseInsensitive);
        case TWordColumn::Count: return A.Count - B.Count;
        case TWordColumn::Length: return A.Length - B.Length;
        case TWordColumn::Syllables: return A.Syllables - B.Syllables;
        }
        return 0;
    };
    // Descending swaps the test instead of reversing the sorted list, so entries that compare
    // equal keep the order of Entries in both directions. Both tests are strict, as the sort
    // requires.
    std::stable_sort(rows.begin(), rows.end(), [&](const TWordEntry& A, const TWordEntry& B) {
        const int order = compare(A, B);
        return Descending ? order > 0 : order < 0;
    });
    return rows;
}

QString JoinWords(const std::vector<TWordEntry>& Rows, bool AsLines)
{
    QStringList words;
    for (const TWordEntry& row : Rows)
        words << row.Word;
    return words.join(AsLines ? QStringLiteral("\r\n") : QStringLiteral(" "));
}

// ---- The analysis.

struct TDocumentAnalysis::TPending {
    // An index and not a pointer, since Found moves its entries when it grows.
    QHash<QString, size_t> Positions;  // case-folded word -> index in Found
};

TDocumentAnalysis::TDocumentAnalysis()
{
    // The engine must run before a table is used. An exception from any step here leaves the
    // constructor, and InstallDocumentStatistics reports it.
    ruv::StartDatabaseEngine();
    FTable = std::make_unique<ruv::TRUVTable>();
    FTable->SetInMemory(true);
    FTable->SetTableName("wordlist");
    FTable->MemoryTableAllocBy = 10000;
    FTable->FieldDefs().Add("id", ftAutoInc, 0, false);
    // Wide text, so the words of every script keep their letters.
    FTable->FieldDefs().Add("WordText", ftWideString, kLongestListedWord, false);
    for (const char* name : {"TotalCount", "Frequency", "WordLength", "Syllables"})
        FTable->FieldDefs().Add(name, ftInteger, 0, false);
    FTable->FieldDefs().Add("IsCommon", ftBoolean, 0, false);
    FTable->FieldDefs().Add("Misspelled", ftBoolean, 0, false);
    FTable->IndexDefs().Add("PrimaryKey", "id", ixPrimary);
    FTable->IndexDefs().Add("ByWordText", "WordText", ixCaseInsensitive);
    // The in-memory table can still be there from an earlier analysis. It is then opened as it is,
    // and clearTable drops the old records.
    if (!FTable->Exists())
        FTable->CreateTable();
    FTable->Open();
    clearTable();
}

void TDocumentAnalysis::clearTable()
{
    // Record by record rather than EmptyTable, which a second open of the
    // process-wide table would refuse.
    if (FTable->RecordCount() > 0)
        FTable->BatchDelete();
}

TDocumentAnalysis::~TDocumentAnalysis()
{
    // An exception leaving a destructor would end the program.
    try {
        FTable->Close();
    } catch (const std::exception&) {
        // A memory table closing at the end has nothing left to lose.
    }
}

bool TDocumentAnalysis::Analyse(const RichDocument& Document)
{
    const int unicodeStyles = Document.style.unicodeStyleCount();
    const int totalStyles = int(Document.style.textStyles.size());
    FStylesCaption = QStringLiteral("Contains: %1 Unicode styles out of %2 total styles").arg(unicodeStyles).arg(totalStyles);
    // Must run before the object counts are stored, because AnalyseText resets FFigures. Those
    // counts come from the document itself, so they cover all of it even when the scan was
    // stopped.
    const bool complete = AnalyseText(plainText(Document));
    const DocumentCounts counts = countItems(Document);
    FFigures.Hyperlinks = counts.hyperlinks;
    FFigures.Images = counts.pictures;
    FFigures.HorizontalLines = counts.lines;
    FFigures.OtherObjects = counts.hotspots + counts.controls;
    FFigures.Annotations = 0;  // this program's documents hold no annotation items
    return complete;
}

bool TDocumentAnalysis::AnalyseText(const QString& Text)
{
    FFigures = TDocumentFigures();
    // One element for each code point, so a character stored as a surrogate pair counts once and
    // Progress gets its positions in code points.
    const QList<uint> text = Text.toUcs4();
    const int length = int(text.size());
    FFigures.Characters = length;
    std::vector<TWordEntry> found;
    TPending pending;
    QString word;
    bool lineHasContent = false, complete = true;
    auto endWord = [&] {
        // Runs of separators call this again with nothing collected.
        if (word.isEmpty())
            return;
        // A link's address ("http...") is no word of the text.
        if (!word.startsWith(QLatin1String("http"))) {
            ++FFigures.Words;
            addWord(word, found, pending);
        }
        word.clear();
    };
    for (int i = 0; i < length; ++i) {
        // Progress is tested first because calling an empty std::function throws. A stop still
        // goes through the steps after the loop, so the words found so far reach the table.
        if (Progress && i > 0 && i % 10000 == 0 && !Progress(i, length)) {
            complete = false;
            break;
        }
        const char32_t c = text[i];
        // A full stop, question or exclamation mark ends a sentence when
        // whitespace or the end of the text follows it.
        if (isSentenceEnd(c) && (i + 1 == length || isScanWhitespace(text[i + 1])))
            ++FFigures.Sentences;
        if (isScanSeparator(c)) {
            endWord();
            // Only a CR ends a paragraph, and only after some content. CR LF therefore counts once
            // and blank lines not at all: "a", two CR LF pairs and "b" make two paragraphs, the
            // second counted after the loop.
            if (c == U'\r' && lineHasContent) {
                ++FFigures.Paragraphs;
                lineHasContent = false;
            }
            // Characters began as the full length, so line ends and tabs are taken off here while
            // spaces stay. "a b" with CR LF has length 5, 3 characters and 2 without spaces.
            if (c == U'\r' || c == U'\t' || c == U'\n')
                --FFigures.Characters;
            else if (c == U'-')
                ++FFigures.NonSpaceCharacters;
            continue;
        }
        if (!isScanPunctuation(c))
            word += QString::fromUcs4(&c, 1);
        // Punctuation is content too: a line of asterisks makes a paragraph without words.
        lineHasContent = true;
        ++FFigures.NonSpaceCharacters;
    }
    // The last word may have no separator after it.
    endWord();
    if (lineHasContent)
        ++FFigures.Paragraphs;
    writeTable(found);
    // Read from the table, so writeTable must come first, and ComputeReadability last because it
    // uses this count.
    FFigures.UniqueWords = FTable->RecordCount();
    FFigures.ComputeReadability();
    return complete;
}

void TDocumentAnalysis::addWord(const QString& Word, std::vector<TWordEntry>& Found, TPending& Index)
{
    const int length = int(Word.toUcs4().size());
    // Such a word is already in Words but adds no syllables and gets no entry.
    if (length > kLongestListedWord) {
        ++FFigures.UnlistedLongWords;
        return;
    }
    const QString key = Word.toCaseFolded();
    // "The" and "the" share one entry, which keeps the spelling seen first. Its stored syllables
    // are added for every occurrence, so TotalSyllables and ComplexWords count occurrences, not
    // distinct words.
    if (const auto known = Index.Positions.constFind(key); known != Index.Positions.constEnd()) {
        TWordEntry& entry = Found[*known];
        ++entry.Count;
        FFigures.TotalSyllables += entry.Syllables;
        if (entry.Syllables > 2)
            ++FFigures.ComplexWords;
        return;
    }
    TWordEntry entry;
    entry.Word = Word;
    entry.Count = 1;
    entry.Length = length;
    entry.Syllables = CountSyllables(Word);
    // Checked once, in the spelling of the first occurrence.
    entry.Misspelled = Spelling && !Spelling->check(Word);
    FFigures.TotalSyllables += entry.Syllables;
    if (entry.Syllables > 2)
        ++FFigures.ComplexWords;
    // Before push_back, Found.size() is the index the new entry is about to get.
    Index.Positions.insert(key, Found.size());
    Found.push_back(entry);
}

void TDocumentAnalysis::writeTable(const std::vector<TWordEntry>& Found)
{
    clearTable();
    // Bulk mode for the whole list, ended also when a write fails.
    FTable->BeginBatchUpdate();
    struct EndBatch {
        ruv::TRUVTable& Table;
        ~EndBatch() { Table.EndBatchUpdate(); }
    } endBatch{*FTable};
    TField* text = FTable->FieldByName("WordText");
    TField* count = FTable->FieldByName("TotalCount");
    TField* length = FTable->FieldByName("WordLength");
    TField* syllables = FTable->FieldByName("Syllables");
    TField* common = FTable->FieldByName("IsCommon");
    TField* misspelled = FTable->FieldByName("Misspelled");
    for (const TWordEntry& entry : Found) {
        FTable->Append();
        text->SetAsWideString(wide(entry.Word));
        count->SetAsInteger(entry.Count);
        length->SetAsInteger(entry.Length);
        syllables->SetAsInteger(entry.Syllables);
        common->SetAsBoolean(false);
        misspelled->SetAsBoolean(entry.Misspelled);
        FTable->Post();
    }
}

std::vector<TWordEntry> TDocumentAnalysis::Entries() const
{
    std::vector<TWordEntry> entries;
    ruv::TRUVTable& table = *FTable;
    TField* text = table.FieldByName("WordText");
    TField* count = table.FieldByName("TotalCount");
    TField* length = table.FieldByName("WordLength");
    TField* syllables = table.FieldByName("Syllables");
    TField* misspelled = table.FieldByName("Misspelled");
    for (table.First(); !table.Eof(); table.Next()) {
        TWordEntry entry;
        const std::u16string word = text->AsWideString();
        // The table holds the first spelling seen; it is lowered here so that TWordEntry's promise
        // of lower case holds for the word list.
        entry.Word = QString::fromUtf16(word.data(), qsizetype(word.size())).toLower();
        entry.Count = count->AsInteger();
        entry.Length = length->AsInteger();
        entry.Syllables = syllables->AsInteger();
        entry.Misspelled = misspelled->AsBoolean();
        entries.push_back(entry);
    }
    return entries;
}
