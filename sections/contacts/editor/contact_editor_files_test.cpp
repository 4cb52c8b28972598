// The contact editor's list files: built-in lists where files are missing,
// files read sorted, and only changed lists written, merged with the file.
#include "sections/contacts/editor/contact_editor_files.h"

#include "app/settings/list_files.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList fileLines(const QString& Path)
{
    // An independent reader: Python decodes the file as UTF-8.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys\nprint('\\n'.join(open(sys.argv[1], encoding='utf-8').read()"
                                 ".splitlines()))"),
                  Path});
    EXPECT_TRUE(python.waitForFinished(30000));
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(ContactEditorFiles, MissingFilesGiveTheBuiltInListsAndNothingIsWrittenUnchanged)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Data Files/Defaults");
    TContactEditorLists lists;
    lists.Load(folder);
    EXPECT_EQ(lists[clfNamePrefixes].size(), 22);
    EXPECT_EQ(lists[clfNamePrefixes].first(), QStringLiteral("Baron"));
    EXPECT_EQ(lists[clfFileAsFormats].first(), QStringLiteral("CompanyName"));
    EXPECT_EQ(lists[clfPhoneLabels].first(), QStringLiteral("Business"));
    EXPECT_EQ(lists[clfPhoneLabels][1], QStringLiteral("Business Fax"));
    EXPECT_EQ(lists[clfPhoneLabels].last(), QStringLiteral("Private Mobile"));
    QString error;
    EXPECT_TRUE(lists.Save(folder, error));
    EXPECT_FALSE(QFile::exists(folder));
}

TEST(ContactEditorFiles, TwoEditorsBothKeepTheirNewTitles)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Defaults");
    TContactEditorLists first, second;
    first.Load(folder);
    second.Load(folder);
    first[clfNamePrefixes] << QStringLiteral("Capt.");
    second[clfNamePrefixes] << QStringLiteral("Rev.");
    second[clfNamePrefixes].removeAll(QStringLiteral("King"));
    QString error;
    ASSERT_TRUE(first.Save(folder, error)) << error.toStdString();
    ASSERT_TRUE(second.Save(folder, error)) << error.toStdString();
    const QStringList stored = fileLines(folder + QStringLiteral("/Contacts Name Prefix List.txt"));
    EXPECT_TRUE(stored.contains(QStringLiteral("Capt.")));
    EXPECT_TRUE(stored.contains(QStringLiteral("Rev.")));
    EXPECT_FALSE(stored.contains(QStringLiteral("King")));
    EXPECT_EQ(stored.size(), 23);
    // Only the changed list reached its file.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Contacts Name Suffix List.txt")));
    // The next editor reads it sorted without regard to case.
    QStringList unsorted{QStringLiteral("zeta"), QStringLiteral("Alpha"), QStringLiteral("beta")};
    ASSERT_TRUE(WriteListFile(folder + QStringLiteral("/Contacts Custom Fields.txt"), unsorted, error));
    TContactEditorLists third;
    third.Load(folder);
    EXPECT_EQ(third[clfNamePrefixes].first(), QStringLiteral("Baron"));
    EXPECT_TRUE(third[clfNamePrefixes].contains(QStringLiteral("Capt.")));
    EXPECT_EQ(third[clfCustomFieldLabels],
              (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("zeta")}));
}

TEST(ContactEditorFiles, MergeRules)
{
    const QStringList loaded{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    struct TCase {
        const char* Name;
        QStringList Mine, Current, Expected;
    } cases[] = {
        {"mine added, file unchanged", {"n", "a", "b", "c"}, loaded, {"n", "a", "b", "c"}},
        {"mine removed b, another added x", {"a", "c"}, {"a", "b", "c", "x"}, {"a", "c", "x"}},
        {"another removed c, I kept it", loaded + QStringList{"m"}, {"a", "b"}, {"a", "b", "m"}},
        {"both added the same", {"a", "b", "c", "x"}, {"a", "b", "c", "x"}, {"a", "b", "c", "x"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(MergeContactList(loaded, c.Mine, c.Current), c.Expected);
    }
}

} // namespace
