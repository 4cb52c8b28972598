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

// Word.toUpper(), the common all-ASCII word raised by hand: only a to z
// change there, as toUpper changes them.
QString upperCased(const QString& Word)
{
    QString raised = Word;
    for (QChar& c : raised) {
        const char16_t unit = c.unicode();
        if (unit >= 128)
            return Word.toUpper();
        if (unit >= 'a' && unit <= 'z')
            c = QChar(char16_t(unit - ('a' - 'A')));
    }
    return raised;
}

} // namespace

QString StoredWordForm(const QString& Word)
{
    QString stored = Word;
    for (QChar& c : stored)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    return stored;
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

bool TItemWordList::Add(const QString& Word)
{
    if (Word.isEmpty())
        return false;
    const QString folded = upperCased(Word);
    if (FFolded.contains(folded))
        return false;
    FFolded.insert(folded);
    FWords << Word;
    return true;
}

void TItemWordList::AddText(const QString& Text)
{
    SplitWords(Text, [this](const QString& word) { Add(word); });
}

void TItemWordList::Clear()
{
    FWords.clear();
    FFolded.clear();
}
