// The data module's spell checker (rvSpell) and thesaurus (rvThesaurus),
// which the rich-text editors, the mail window and the document statistics
// share. They are made on first use as a child object of the data module,
// so they go with it.
#pragma once

#include <QObject>

#include <memory>

class SpellChecker;
class Thesaurus;

class TdmSpelling : public QObject {
public:
    explicit TdmSpelling(QObject* Owner);
    ~TdmSpelling() override;

    // The checker with the user's configuration from the settings folder.
    SpellChecker& rvSpell();
    // The thesaurus of the checker's dictionary (made again when it changed).
    const Thesaurus& rvThesaurus();

    // The checker's ignore-word hook: leaves the decision unchanged.
    static bool rvSpellParserIgnoreWord(const QString& Word);

private:
    std::unique_ptr<SpellChecker> Spell;
    std::unique_ptr<Thesaurus> Thes;
    QString ThesDictionary;
};

// The spelling objects of a data module (made on first use).
TdmSpelling& DmSpelling(QObject& Dm);
