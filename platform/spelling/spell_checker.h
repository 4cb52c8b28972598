// The spell checker the rich-text editors, the mail window and the document
// statistics share, on the hunspell library with the dictionaries the system
// installs (/usr/share/hunspell). One checker is used by one thread at a
// time: a worker thread makes a checker of its own.
//
// The checker's configuration lives in the settings folder, never beside the
// program: "Spell.cfg" (section [Spell], key Dictionary, the dictionary name
// such as "en_US"), "Spell.dic" (the user's own words, UTF-8, one a line) and
// "AutoCorrect.lst" (the auto-correct pairs, UTF-8, one a line: the wrong word,
// a tab, the right word).
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The folders searched for dictionaries, in order.
QStringList DictionaryFolders();
// The names of the dictionaries found there ("en_US", ...), sorted, each once.
QStringList AvailableDictionaries();
// The dictionary a checker opens when the configuration names none or one
// that is not installed: "en_US" when it is there, else the first found.
QString DefaultDictionary();

using AutoCorrectPair = std::pair<QString, QString>;

class SpellChecker {
public:
    // Reads the configuration and the user's lists from the settings folder
    // and opens the configured dictionary.
    SpellChecker();
    // Opens dictionary (a name from AvailableDictionaries) with the user's
    // lists; the configured dictionary is left as it is.
    explicit SpellChecker(const QString& dictionary);
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    // False when no dictionary could be opened; every word is then accepted.
    bool isOpen() const;
    QString dictionary() const;
    // Opens another dictionary; false (the old one stays) when it cannot be opened.
    bool setDictionary(const QString& name);

    // True when the word is accepted: the dictionary knows it, it is in the
    // user's list or the ignore list of this run, or the ignore-word hook
    // accepts it. An empty word is accepted.
    bool check(const QString& word) const;
    // The dictionary's suggestions for a word, best first.
    QStringList suggest(const QString& word) const;

    // The user's own words (Add), kept in "Spell.dic".
    QStringList userWords() const;
    void addWord(const QString& word);
    void setUserWords(const QStringList& words);
    // Words accepted for the rest of this run only (Ignore All).
    void ignoreAll(const QString& word);
    void clearIgnored();
    bool isIgnored(const QString& word) const;

    // The auto-correct list, kept in "AutoCorrect.lst".
    const std::vector<AutoCorrectPair>& autoCorrections() const;
    void setAutoCorrections(const std::vector<AutoCorrectPair>& pairs);
    // The right word for a wrong one, or an empty text. A word written with a
    // capital first letter gets its correction with one as well.
    QString autoCorrection(const QString& word) const;

    // Asked for each word the dictionary rejects: true accepts it. Unset, it
    // leaves the decision as it is.
    std::function<bool(const QString& word)> ignoreWordHook;

    // Writes the configuration and both lists to the settings folder.
    // False when a file could not be written.
    bool save() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    void load(const QString& dictionary);
};
