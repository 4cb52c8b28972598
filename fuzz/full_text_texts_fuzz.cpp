// libFuzzer target: the texts the full-text index takes from outside bytes
// (seeds in fuzz/corpus/full_text_texts): a stored mail and a document body
// read as the indexing pass reads them, and the words split from what they
// give. Neither may crash, leak or throw; words are never empty and never
// hold a separator.
#include "app/fulltext/full_text_words.h"
#include "app/fulltext/item_texts.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TItemWordList list;
    list.AddText(MailBodyText(input));
    list.AddText(DocumentBodyText(input));
    list.AddText(QString::fromUtf8(input));
    for (const QString& word : list.Words()) {
        if (word.isEmpty())
            std::abort();
        for (const QChar c : word)
            if (c.unicode() <= 47 || (c.unicode() >= 58 && c.unicode() <= 64))
                std::abort();
        StoredWordForm(word);
    }
    return 0;
}
