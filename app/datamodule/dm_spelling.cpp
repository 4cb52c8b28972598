/*
 * Finds the spelling object among a data module's direct children or creates it there, and builds
 * its checker and thesaurus only when they are asked for.
 */
#include "app/datamodule/dm_spelling.h"

#include "platform/spelling/spell_checker.h"
#include "platform/spelling/thesaurus.h"

TdmSpelling::TdmSpelling(QObject* Owner) : QObject(Owner)
{
    // DmSpelling looks the child up by this name, so both must change together.
    setObjectName(QStringLiteral("rvSpell"));
}

TdmSpelling::~TdmSpelling() = default;

SpellChecker& TdmSpelling::rvSpell()
{
    if (!Spell) {
        Spell = std::make_unique<SpellChecker>();
        Spell->ignoreWordHook = &TdmSpelling::rvSpellParserIgnoreWord;
    }
    return *Spell;
}

const Thesaurus& TdmSpelling::rvThesaurus()
{
    const QString dictionary = rvSpell().dictionary();
    // A changed dictionary replaces the thesaurus, which ends references returned by earlier
    // calls.
    if (!Thes || ThesDictionary != dictionary) {
        Thes = std::make_unique<Thesaurus>(dictionary);
        ThesDictionary = dictionary;
    }
    return *Thes;
}

bool TdmSpelling::rvSpellParserIgnoreWord(const QString&)
{
    return false;
}

TdmSpelling& DmSpelling(QObject& Dm)
{
    if (auto* found = Dm.findChild<TdmSpelling*>(QStringLiteral("rvSpell"), Qt::FindDirectChildrenOnly))
        return *found;
    return *new TdmSpelling(&Dm);
}
