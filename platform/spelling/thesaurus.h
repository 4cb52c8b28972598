// The thesaurus on the mythes library with the thesauri the system installs
// (/usr/share/mythes, files "th_<dictionary>_v2.idx" and ".dat").
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct ThesaurusMeaning {
    QString definition;  // the meaning's heading, such as "(adj) happy"
    QStringList synonyms;
};

class Thesaurus {
public:
    // Opens the thesaurus of dictionary (such as "en_US").
    explicit Thesaurus(const QString& dictionary);
    ~Thesaurus();
    Thesaurus(const Thesaurus&) = delete;
    Thesaurus& operator=(const Thesaurus&) = delete;

    bool isOpen() const;
    // The meanings of word, each with its synonyms; a word the thesaurus
    // lacks is looked up in lower case as well. Empty when it has none.
    std::vector<ThesaurusMeaning> lookup(const QString& word) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
