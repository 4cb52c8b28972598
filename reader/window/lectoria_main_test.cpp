// Tests of the lectoria program as processes: a reader running inside the
// test (as LectoriaMain sets it up: the instance "lectoria" and the window's
// parser for what arrives) and real starts of build/bin/lectoria beside it:
// a later start hands over and ends, a book file opens in the running reader,
// LastParams is kept in the key store, a copy named "zthelp" runs beside it,
// and a reader killed with signal 9 does not block the next start.
#include "reader/window/lectoria_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include "foundation/launch/help_launcher.h"
#include "testing/support/scoped_environment.h"
#include "testing/support/temp_dir.h"
#include "foundation/instance/single_instance.h"
#include "foundation/keystore/key_store.h"
#include "reader/program/lectoria_artwork.h"
#include "reader/window/main_reader_form.h"
#include "reader/window/reader_test_support.h"

namespace {

QString makeBook(const QString& folder, const QString& name, const QJsonArray& notes) {
  return MakeLayoutBook(folder, name, QJsonObject{{"start_id", 1}, {"title", name}, {"notes", notes}});
}

TEST(LectoriaProgram, LaterStartsHandOverAndCopiesRunBeside) {
  UseProgramResources(LectoriaArtwork());
  TestTempDir dir;
  const QString root = QString::fromStdString(dir.path());
  for (const char* folder : {"home", "runtime"}) QDir().mkpath(root + "/" + folder);
  QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  ScopedEnvironment environment;
  environment.Set("ZENTAVO_HOME", dir.path() + "/home");
  environment.Set("XDG_RUNTIME_DIR", dir.path() + "/runtime");
  environment.Set("QT_QPA_PLATFORM", "offscreen");
  const QString book = makeBook(root, "first.plp",
                                QJsonArray{note(0, 1, "Intro", 2), note(0, 2, "Second Topic", 2), note(0, 3, "Third", 2)});
  const QString other = makeBook(root, "other.plp", QJsonArray{note(0, 1, "Elsewhere", 2)});

  // A reader killed with signal 9 leaves its lock behind in no way that blocks.
  QProcess killed;
  killed.start(LECTORIA, {"-nosplash", book});
  ASSERT_TRUE(killed.waitForStarted(30000));
  const QString socket = root + "/runtime/lectoria.socket";
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(socket); }, 30000));
  killed.kill();
  ASSERT_TRUE(killed.waitForFinished(30000));

  // The running reader, inside the test.
  TSingleInstance instance("lectoria");
  QString error;
  ASSERT_EQ(instance.Claim(error), TInstanceClaim::First) << error.toStdString();
  TMainReaderForm form({book}, root + "/lectoria");
  form.PresentDialog = [](QDialog&) { return int(QDialog::Accepted); };
  instance.SetArgumentsHandler([&form](const QStringList& handedOver) { form.ActOnParameters(handedOver, false); });
  form.show();
  ASSERT_EQ(form.FocusedNode(), 0);

  auto runLater = [](const QStringList& parameters) {
    QProcess later;
    later.start(LECTORIA, parameters);
    EXPECT_TRUE(later.waitForStarted(30000));
    // The running reader answers on this event loop while the later start waits.
    EXPECT_TRUE(QTest::qWaitFor([&] { return later.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    return later.exitCode();
  };
  EXPECT_EQ(runLater({"-goto", "second topic"}), 0);
  EXPECT_EQ(form.FocusedNode(), 1);
  {
    TKeyStore store;
    ASSERT_TRUE(store.OpenKey(HelpRequestKey(), false));
    // The key store keeps the line; the INI file drops its closing blank.
    EXPECT_EQ(store.ReadString("LastParams").trimmed(), QString("-goto second topic"));
  }
  EXPECT_EQ(runLater({"-id", "3"}), 0);
  EXPECT_EQ(form.FocusedNode(), 2);
  EXPECT_EQ(runLater({other}), 0);
  EXPECT_EQ(form.BookFileName(), other);
  EXPECT_EQ(form.Book().nodes.size(), 1u);

  // A copy named zthelp is a reader of its own.
  const QString help = root + "/zthelp";
  ASSERT_TRUE(QFile::copy(LECTORIA, help));
  QProcess viewer;
  viewer.start(help, {"-nosplash", book});
  ASSERT_TRUE(viewer.waitForStarted(30000));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return QFileInfo::exists(root + "/runtime/zthelp.socket") || viewer.state() == QProcess::NotRunning; },
      30000));
  EXPECT_EQ(viewer.state(), QProcess::Running);
  viewer.kill();
  viewer.waitForFinished(30000);
  EXPECT_EQ(form.BookFileName(), other);  // the running reader was not told
}

}  // namespace
