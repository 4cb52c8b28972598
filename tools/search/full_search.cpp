// The full search's plain rules (see full_search.h).
#include "tools/search/full_search.h"

#include "app/database/full_text_index.h"
#include "app/fulltext/full_text_words.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "foundation/utils/web_texts.h"

#include <QRegularExpression>
#include <QSet>

#include <memory>

// Turns the text of the words box into lexicon ids, builds from them one SQL statement over the
// index, and reads its rows into distinct (kind, id) pairs. SplitSearchWords comes first, its list
// goes to LookUpSearchWords, and the words of that lookup may go on to FullSearchStatement once
// AllFound holds. The other functions work on plain strings and numbers for the display: status
// lines, extracts and underline spans. Two small classes keep state between calls, the search
// history and the wait after a key, and get their storage and clock from the caller.
QStringList SplitSearchWords(const QString& BoxText)
{
    qsizetype start = 0;
    qsizetype end = BoxText.size();
    // Control characters such as 0x01 are not white space to \s, so the split alone would leave
    // them stuck to the first or last word.
    while (start < end && BoxText[start].unicode() < 33)
        ++start;
    while (end > start && BoxText[end - 1].unicode() < 33)
        --end;
    const QString trimmed = BoxText.mid(start, end - start);
    return trimmed.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

int TWordLookup::FoundCount() const
{
    int found = 0;
    for (const TSearchWord& word : Words)
        found += word.LexiconId >= 0;
    return found;
}

TWordLookup LookUpSearchWords(TVelmDB& Index, const QStringList& Words)
{
    TWordLookup lookup;
    TVelmDBQuery query(&Index);
    for (const QString& text : Words) {
        TSearchWord word;
        word.Text = text;
        word.Stored = StoredWordForm(text.trimmed());
        const int length = int(word.Stored.size());
        // The length is that of the stored form, not of the typed text. A word outside the bounds
        // keeps LexiconId -1 without a query, which makes AllFound false for the whole lookup.
        if (length >= kShortestIndexedWord && length <= kLongestIndexedWord) {
            for (const QString& form : SearchWordForms(text.trimmed())) {
                // Closed, a query of the server forgets its text and parameters.
                query.Close();
                query.GetSQL()->SetText("SELECT id FROM FTLexicon WHERE WordText = :w");
                query.ParamByName("w").SetAsWideString(form.toStdU16String());
                query.Open();
                for (query.First(); !query.GetEof(); query.Next()) {
                    // A server comparing without regard to case finds one
                    // row under several forms.
                    const int id = query.GetAsInteger("id");
                    if (!word.LexiconIds.contains(id))
                        word.LexiconIds << id;
                }
            }
            query.Close();
            if (!word.LexiconIds.isEmpty())
                word.LexiconId = word.LexiconIds.first();
        }
        if (word.LexiconId >= 0)
            lookup.Suggestion += word.Text + QLatin1Char(' ');
        // Added whether found or not: AllFound compares FoundCount with the size of this list.
        lookup.Words << word;
    }
    return lookup;
}

// Gives word i the alias bi. Two words with the ids 7 and 9 yield "b0.WordId = 7 AND b1.WordId = 9
// AND b1.OwnerTableid = b0.OwnerTableid AND b1.OwnerRecId = b0.OwnerRecId"; a word with several
// ids gets an IN list instead.
QString FullSearchStatement(const QList<TSearchWord>& Words)
{
    QString from;
    QString where;
    for (int i = 0; i < Words.size(); ++i) {
        const QString alias = QStringLiteral("b%1").arg(i);
        if (i)
            from += QStringLiteral(", ");
        from += FullTextTableName(int(Words[i].Stored.size())) + QLatin1Char(' ') + alias;
        where += (i ? QStringLiteral(" AND ") : QString()) + alias;
        if (Words[i].LexiconIds.size() > 1) {
            QStringList ids;
            for (int id : Words[i].LexiconIds)
                ids << QString::number(id);
            where += QStringLiteral(".WordId IN (") + ids.join(QStringLiteral(", ")) + QLatin1Char(')');
        } else {
            where += QStringLiteral(".WordId = ") + QString::number(Words[i].LexiconId);
        }
        // Ties the row to the same record as b0. Without it, rows of unrelated records would be
        // combined with one another.
        if (i)
            where += QStringLiteral(" AND %1.OwnerTableid = b0.OwnerTableid AND %1.OwnerRecId = b0.OwnerRecId").arg(alias);
    }
    // DISTINCT covers the position too, so a record holding the first word at two positions still
    // comes twice; CollectFoundPairs drops the repeat.
    return QStringLiteral("SELECT DISTINCT b0.OwnerTableid, b0.OwnerRecId, b0.WrdPosition, b0.WordId FROM ") + from +
           QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY b0.WrdPosition, b0.WordId");
}

QList<TFoundPair> CollectFoundPairs(TVelmDBQuery& Query)
{
    QList<TFoundPair> pairs;
    QSet<qint64> held;
    int rows = 0;
    for (Query.First(); !Query.GetEof() && rows < kMostIndexRows; Query.Next()) {
        const TFoundPair pair{Query.GetAsInteger("OwnerTableid"), Query.GetAsInteger("OwnerRecId")};
        if (pair.Id <= 0)
            continue;
        // Counted before the duplicate test, so repeated rows of one record use up the cap as well
        // and the list can end up much shorter than it.
        ++rows;
        // Kind fills the upper 32 bits and Id the lower 32, so two different pairs cannot share a
        // key.
        const qint64 key = (qint64(pair.Kind) << 32) | quint32(pair.Id);
        if (held.contains(key))
            continue;
        held.insert(key);
        pairs << pair;
    }
    return pairs;
}

QList<TFoundPair> FindPairs(TVelmDB& Index, const TWordLookup& Lookup)
{
    TVelmDBQuery query(&Index);
    query.GetSQL()->SetText(FullSearchStatement(Lookup.Words).toStdString());
    query.Open();
    return CollectFoundPairs(query);
}

QString NoWordsFoundStatus(const QString& BoxText) { return QStringLiteral("Found no matching words for ") + BoxText; }

QString NoItemsFoundStatus(const QString& TrimmedText, const QString& Suggestion)
{
    // LookUpSearchWords leaves a space after each found word; trimming turns "alpha " into
    // [alpha].
    return QStringLiteral("No items found for [") + TrimmedText + QStringLiteral("].") +
           QStringLiteral(" Consider trying [") + Suggestion.trimmed() + QStringLiteral("]");
}

QString FoundResultsStatus(int Count, double Milliseconds)
{
    const QString found = Count == 1   ? QStringLiteral("Found 1 matching result.")
                          : Count == 0 ? QStringLiteral("Found no matching results.")
                                       : QStringLiteral("Found %1 matching results.").arg(Count);
    return found + QStringLiteral("  (") + QString::number(Milliseconds, 'f', 2) + QStringLiteral(" mseconds)");
}

QString NoteQuerySuffix(const QStringList& Words)
{
    if (Words.isEmpty())
        return {};
    if (Words.size() == 1)
        return QStringLiteral("&q=") + Words.first();
    return QStringLiteral("&q=regex:(") + Words.join(QLatin1Char('|')) + QStringLiteral(")");
}

QString TextExtract(const QString& DocumentText, const QString& OwnText, const QString& FirstWord)
{
    QString extract;
    if (!DocumentText.isEmpty()) {
        // The comparison minds case: a word typed in another casing than the document's gives -1,
        // and the extract then starts at the beginning. A word at index 74 is position 75, so the
        // text is taken from index 54.
        const qsizetype at = FirstWord.isEmpty() ? -1 : DocumentText.indexOf(FirstWord);
        // Positions count from 1 as the user reads them.
        if (at < 0 || at + 1 < 31)
            extract = DocumentText.left(kExtractLength) + QStringLiteral("...");
        else
            extract = QStringLiteral("...") + DocumentText.mid(at - 20, kExtractLength) + QStringLiteral("...");
    } else {
        extract = OwnText;
    }
    if (extract.startsWith(QLatin1String("<?xml")))
        extract = HtmlToPlainText(extract);
    // Also applies to the document extracts built above: their dots count towards the length, so a
    // full 200 characters plus dots is cut once more.
    if (extract.size() > kExtractLength)
        extract = extract.left(kExtractLength) + QStringLiteral("...");
    return extract;
}

QList<TUnderlineSpan> UnderlineSpans(const QString& Text, const QStringList& Words)
{
    static const QString kEnds = QStringLiteral(" /;,.\r\t\n");
    const QString upper = Text.toUpper();
    QList<TUnderlineSpan> spans;
    for (int i = 0; i < Words.size(); ++i) {
        const QString word = Words[i].toUpper();
        if (word.isEmpty())
            continue;
        // Just the first occurrence is tested. In "zebras zebra" the word "zebra" is found at 0,
        // an S follows at 5, and no span results although the second word would fit.
        const qsizetype at = upper.indexOf(word);
        if (at < 0)
            continue;
        const qsizetype after = at + word.size();
        if (after < upper.size() && !kEnds.contains(upper[after]))
            continue;
        // Carries the index in Words, not in spans, so a word keeps its colour when an earlier one
        // has no span. "alpha beta" gives {0, 0, 5} and {1, 6, 4}.
        spans << TUnderlineSpan{i, int(at), int(word.size())};
    }
    return spans;
}

void TSearchHistory::Add(const QString& Entry)
{
    if (Entry.trimmed().isEmpty())
        return;
    for (qsizetype i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].compare(Entry, Qt::CaseInsensitive) == 0) {
            FEntries.removeAt(i);
            // One removal is enough, since entries never differ by case alone; stopping here also
            // avoids going on with shifted indexes.
            break;
        }
    FEntries.prepend(Entry);
    while (FEntries.size() > kMostEntries)
        FEntries.removeLast();
}

void TSearchHistory::Load(const std::function<QString(const QString& Key)>& Read)
{
    FEntries.clear();
    // A missing or unreadable count becomes 0 through toInt, and a count outside 0 to 10 is
    // clamped.
    const int count = qBound(0, Read(QStringLiteral("MRUFullSearch.Count")).toInt(), kMostEntries);
    // Read from the last to the first, each added on top: the saved order.
    for (int i = count - 1; i >= 0; --i)
        Add(Read(QStringLiteral("MRUFullSearch%1").arg(i)));
}

void TSearchHistory::Save(const std::function<void(const QString& Key, const QString& Value)>& Write) const
{
    // Keys left from a longer list are not erased; the count keeps Load from reading them.
    Write(QStringLiteral("MRUFullSearch.Count"), QString::number(FEntries.size()));
    for (int i = 0; i < FEntries.size(); ++i)
        Write(QStringLiteral("MRUFullSearch%1").arg(i), FEntries[i]);
}

void TTypingDelay::KeyTyped(qint64 Now)
{
    // Later keys do not push the wait back: with keys at 0, 300 and 600 the search is due at 1000,
    // not at 1600. Now must not be negative, since a negative FStarted means that no wait runs.
    if (FStarted < 0)
        FStarted = Now;
}

bool TTypingDelay::Due(qint64 Now)
{
    if (FStarted < 0 || Now - FStarted < kDelayMs)
        return false;
    // Ending the wait here makes the next call answer false until another key is typed.
    FStarted = -1;
    return true;
}
