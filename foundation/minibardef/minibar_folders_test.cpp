// Tests of where MiniBar definitions are found and saved.
#include "foundation/minibardef/minibar_folders.h"

#include "foundation/folders/folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace minibar {
namespace {

// Builds a program folder and a data folder in a temporary place, points the process at them and
// looks up names across both.
TEST(MiniBarFolders, FindsDefinitionsInBothFoldersInEitherCase) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString program = root.filePath(QStringLiteral("program"));
  const QString home = root.filePath(QStringLiteral("home"));
  ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("/System/MiniBar")));
  ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/System/MiniBar")));
  const QByteArray oldHome = qgetenv("ZENTAVO_HOME");
  // qgetenv returns an empty array both for an unset and for an empty variable, so this flag is
  // needed to restore the right one.
  const bool hadHome = qEnvironmentVariableIsSet("ZENTAVO_HOME");
  qputenv("ZENTAVO_HOME", home.toUtf8());
  SetProgramFolder(program);
  for (const QString& path : {program + QStringLiteral("/System/MiniBar/default.mbd"),
                              home + QStringLiteral("/System/MiniBar/Mine.MBD")}) {
    QFile file(path);
    // Opening for writing creates the file; it can stay empty because the lookup goes by name
    // only.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }

  EXPECT_EQ(ShippedDefinitionFolder(), program + QStringLiteral("/System/MiniBar"));
  EXPECT_EQ(DefinitionSaveFolder(), home + QStringLiteral("/System/MiniBar"));
  EXPECT_EQ(DefinitionFolders().size(), 2);
  // The third name is found only in the second folder and in another letter case. The path with
  // ".." would reach an existing file, yet it finds nothing because it is not a plain name.
  const struct { const char* name; QString found; } cases[] = {
      {"default.mbd", program + QStringLiteral("/System/MiniBar/default.mbd")},
      {"Default.mbd", program + QStringLiteral("/System/MiniBar/default.mbd")},
      {"mine.mbd", home + QStringLiteral("/System/MiniBar/Mine.MBD")},
      {"other.mbd", QString()},
      {"../MiniBar/default.mbd", QString()},
      {"", QString()},
  };
  for (const auto& c : cases) EXPECT_EQ(FindDefinitionFile(QString::fromLatin1(c.name)), c.found) << c.name;

  // The program folder and the variable belong to the whole process, so later tests would
  // otherwise see this temporary place.
  SetProgramFolder(QString());
  if (hadHome) {
    qputenv("ZENTAVO_HOME", oldHome);
  } else {
    qunsetenv("ZENTAVO_HOME");
  }
}

}  // namespace
}  // namespace minibar
