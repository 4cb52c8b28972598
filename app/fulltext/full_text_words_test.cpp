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

// Two words are the same word exactly when Qt raises them alike, for every
// pair of units below 128 and some above.
TEST(FullTextWords, TheListFoldsWordsAsQtRaisesThem)
{
    QList<char16_t> units;
    for (char16_t unit = 0; unit < 128; ++unit)
        units << unit;
    units << u'\u00e9' << u'\u00c9' << u'\u00df' << u'\u0434' << u'\u0414';
    for (char16_t a : units)
        for (char16_t b : units) {
            const QString first = QStringLiteral("x") + QChar(a);
            const QString second = QStringLiteral("x") + QChar(b);
            TItemWordList list;
            list.Add(first);
            EXPECT_EQ(list.Add(second), first.toUpper() != second.toUpper()) << int(a) << " " << int(b);
        }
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

TEST(FullTextWords, ASearchLooksUpTheStoredFormThenEveryCasing)
{
    const struct {
        QString typed;
        QStringList forms;
    } cases[] = {
        {"ALPHA", {"alpha"}},
        {QString::fromUtf8("MÜLLER"), {QString::fromUtf8("mÜller"), QString::fromUtf8("müller")}},
        {QString::fromUtf8("école"), {QString::fromUtf8("école"), QString::fromUtf8("École")}},
        {QString::fromUtf8("JÖRG"), {QString::fromUtf8("jÖrg"), QString::fromUtf8("jörg")}},
        {"2008", {"2008"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchWordForms(c.typed), c.forms) << c.typed.toStdString();
    // The stored form of an item's word in any casing is among the forms of
    // the word typed in any casing, and every form keeps the length.
    const QStringList items = {QString::fromUtf8("ÉCOLE"), QString::fromUtf8("Éclat"), QString::fromUtf8("ÇaÑÖ"),
                               QString::fromUtf8("Москва"), QString::fromUtf8("МОСКВА")};
    for (const QString& item : items)
        for (const QString& typed : {item, item.toLower(), item.toUpper()}) {
            const QStringList forms = SearchWordForms(typed);
            EXPECT_TRUE(forms.contains(StoredWordForm(item))) << item.toStdString() << " typed " << typed.toStdString();
            for (const QString& form : forms)
                EXPECT_EQ(form.size(), item.size()) << form.toStdString();
        }
    // Many letters outside A to Z: a few forms, never thousands.
    const QString many = QString::fromUtf8("ДОСТОПРИМЕЧАТЕЛЬНОСТЬ");
    EXPECT_EQ(SearchWordForms(many), (QStringList{many, many.toLower()}));
}

}  // namespace
