/*
 * Passes each word the document's enumerator finds to the checker and keeps the rejected ones,
 * repeats included, in order.
 */
#include "platform/spelling/document_spelling.h"

#include "platform/spelling/spell_checker.h"

std::vector<DocumentWord> misspelledWords(const RichItems& items, const SpellChecker& checker)
{
    std::vector<DocumentWord> words;
    enumerateWords(items, [&](const DocumentWord& word) {
        if (!checker.check(word.text))
            words.push_back(word);
    });
    return words;
}
