// The splitter's word list and the stored word form (see full_text_words.h).
#include "app/fulltext/full_text_words.h"

namespace {

// One unit lowered or raised by its own mapping; surrogates (letters past
// the first plane) stay as they are, so the length never changes.
QChar lowerUnit(QChar Unit) { return Unit.isSurrogate() ? Unit : Unit.toLower(); }
QChar upperUnit(QChar Unit) { return Unit.isSurrogate() ? Unit : Unit.toUpper(); }

bool isAsciiLetter(QChar Unit)
{
    const char16_t c = Unit.unicode();
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr int kMostVariedLetters = 6;

// Word.toUpper() into Raised, the common all-ASCII word raised by hand: only
// a to z change there, as toUpper changes them. Raised keeps its storage from
// one word to the next.
void upperCasedInto(QStringView Word, QString& Raised)
{
    Raised.resize(Word.size());
    QChar* out = Raised.data();
    for (qsizetype i = 0; i < Word.size(); ++i) {
        const char16_t unit = Word[i].unicode();
        if (unit >= 128) {
            Raised = Word.toString().toUpper();
            return;
        }
        out[i] = QChar(unit >= 'a' && unit <= 'z' ? char16_t(unit - ('a' - 'A')) : unit);
    }
}

} // namespace

QString StoredWordForm(const QString& Word)
{
    QString stored;
    StoredWordFormInto(Word, stored);
    return stored;
}

void StoredWordFormInto(QStringView Word, QString& Stored)
{
    Stored.resize(Word.size());
    QChar* out = Stored.data();
    for (qsizetype i = 0; i < Word.size(); ++i) {
        const char16_t unit = Word[i].unicode();
        out[i] = QChar(unit >= 'A' && unit <= 'Z' ? char16_t(unit + ('a' - 'A')) : unit);
    }
}

QStringList SearchWordForms(const QString& Word)
{
    QString lowered = StoredWordForm(Word);
    QList<qsizetype> cased;  // the letters outside A to Z that have two casings
    for (qsizetype i = 0; i < lowered.size(); ++i) {
        if (isAsciiLetter(lowered[i]))
            continue;
        lowered[i] = lowerUnit(lowered[i]);
        if (upperUnit(lowered[i]) != lowered[i])
            cased << i;
    }
    QStringList forms{StoredWordForm(Word)};
    const auto add = [&forms](const QString& Form) {
        if (!forms.contains(Form))
            forms << Form;
    };
    if (cased.size() > kMostVariedLetters) {
        add(lowered);
        for (qsizetype i : cased)
            lowered[i] = upperUnit(lowered[i]);
        add(lowered);
        return forms;
    }
    for (int mask = 0; mask < (1 << cased.size()); ++mask) {
        QString form = lowered;
        for (int bit = 0; bit < cased.size(); ++bit)
            if (mask & (1 << bit))
                form[cased[bit]] = upperUnit(form[cased[bit]]);
        add(form);
    }
    return forms;
}

bool TItemWordList::Add(const QString& Word) { return Add(QStringView(Word)); }

bool TItemWordList::Add(QStringView Word)
{
    if (Word.isEmpty())
        return false;
    upperCasedInto(Word, FRaised);
    if (FFolded.contains(FRaised))
        return false;
    // A copy of its own: the scratch form is written again for the next word.
    FFolded.insert(QString(FRaised.constData(), FRaised.size()));
    FWords << Word.toString();
    return true;
}

void TItemWordList::AddText(const QString& Text)
{
    SplitWordViews(Text, [this](QStringView word) { Add(word); });
}

void TItemWordList::Clear()
{
    FWords.clear();
    FFolded.clear();
}
