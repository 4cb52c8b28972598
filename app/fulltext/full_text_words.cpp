// The splitter's word list and the stored word form (see full_text_words.h).
#include "app/fulltext/full_text_words.h"

QString StoredWordForm(const QString& Word)
{
    QString stored = Word;
    for (QChar& c : stored)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    return stored;
}

bool TItemWordList::Add(const QString& Word)
{
    if (Word.isEmpty())
        return false;
    const QString folded = Word.toUpper();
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
