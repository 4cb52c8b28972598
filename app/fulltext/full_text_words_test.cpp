// The splitter, the per-item word list and the stored word form.
#include "app/fulltext/full_text_words.h"

#include <gtest/gtest.h>

namespace {

QStringList split(const QString& text)
{
    QStringList words;
    SplitWords(text, [&](const QString& word) { words << word; });
    return words;
}

TEST(FullTextWords, TheSeparatorRangesSplitAText)
{
    const struct {
        QString text;
        QStringList words;
    } cases[] = {
        {"Re: Foo.Bar-2008, ok!", {"Re", "Foo", "Bar", "2008", "ok"}},
        {"", {}},
        {"  ,;  ", {}},
        {"a/b\\c[d]e^f_g`h{i}j|k~l@m?n", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n"}},
        // Everything from 127 up belongs to a word, the delete character too.
        {QString::fromUtf8("Straße\x7f" "café Москва"), {QString::fromUtf8("Straße\x7f" "café"), QString::fromUtf8("Москва")}},
        {"end.", {"end"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(split(c.text), c.words) << c.text.toStdString();
}

TEST(FullTextWords, TheListKeepsTheFirstCasingOfEachWord)
{
    TItemWordList list;
    list.AddText("Hello hello HELLO");
    EXPECT_EQ(list.Words(), QStringList{"Hello"});
    list.AddText(QString::fromUtf8("Über über Ab3 AB3"));
    EXPECT_EQ(list.Words(), (QStringList{"Hello", QString::fromUtf8("Über"), "Ab3"}));
    list.Clear();
    list.AddText("Re: Foo.Bar-2008, ok!");
    EXPECT_EQ(list.Words(), (QStringList{"Re", "Foo", "Bar", "2008", "ok"}));
}

TEST(FullTextWords, OnlyAToZAreLoweredInTheStoredForm)
{
    const struct {
        QString word, stored;
    } cases[] = {
        {"ABC", "abc"},
        {QString::fromUtf8("ÉCOLE"), QString::fromUtf8("École")},
        {"Ab3", "ab3"},
        {QString::fromUtf8("Über"), QString::fromUtf8("Über")},
        {QString::fromUtf8("Москва"), QString::fromUtf8("Москва")},
        {"2008", "2008"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoredWordForm(c.word), c.stored) << c.word.toStdString();
}

}  // namespace
