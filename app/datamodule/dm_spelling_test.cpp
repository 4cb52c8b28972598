// The data module's spelling objects: one per data module, with the user's
// settings, gone with their owner.
#include "app/datamodule/dm_spelling.h"

#include "platform/spelling/spell_checker.h"
#include "platform/spelling/thesaurus.h"

#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "testing/support/scoped_environment.h"

namespace {

TEST(DmSpellingTest, OneCheckerAndThesaurusPerDataModule)
{
    QTemporaryDir home;
    ScopedEnvironment environment;
    // Set before the checker is first made, so that its configuration comes from the temporary
    // folder.
    environment.Set("ZENTAVO_HOME", home.path().toStdString());
    auto owner = std::make_unique<QObject>();
    TdmSpelling& spelling = DmSpelling(*owner);
    // The second call must find the child made by the first instead of adding another.
    EXPECT_EQ(&DmSpelling(*owner), &spelling);
    ASSERT_TRUE(spelling.rvSpell().isOpen());
    EXPECT_FALSE(spelling.rvSpell().check(QStringLiteral("sentance")));
    EXPECT_TRUE(spelling.rvSpell().check(QStringLiteral("sentence")));
    // Even a misspelt word gets false, so the hook excuses nothing.
    EXPECT_FALSE(TdmSpelling::rvSpellParserIgnoreWord(QStringLiteral("sentance")));
    EXPECT_TRUE(spelling.rvThesaurus().isOpen());
    EXPECT_FALSE(spelling.rvThesaurus().lookup(QStringLiteral("happy")).empty());
    // A QPointer clears itself when its object is destroyed, so the check needs no access through
    // the dead reference.
    QPointer<TdmSpelling> watch(&spelling);
    owner.reset();
    EXPECT_TRUE(watch.isNull());
}

}  // namespace
