// Tests of the reader's shared services: the message box of each kind, the
// link launching as a table through a private desktop whose xdg-open records
// what it is given (nothing is really started), the settings folder, the
// memory figures and WidePosEx.
#include "reader/window/reader_utils.h"
#include <algorithm>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysinfo.h>

#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/launch_test_support.h"

namespace {

// Checks the shared services mostly through tables of inputs and expected results. Dialogs are
// answered by a TScopedDynaMessPresenter callback, which looks at the dialog and returns the modal
// result, so no user is needed. The link test compares both the dialogs shown and the calls
// recorded by PrivateDesktop, since a link may cause either, both or neither. The folder test
// works under a temporary ZENTAVO_HOME, and the memory test compares live readings within bounds
// where they can move.
TEST(ReaderMessageBox, EachKindShowsItsCaptionWordColourAndOneOkButton) {
  struct Case {
    int kind;
    const char* caption;
    const char* word;
    QRgb colour;  // 0xBBGGRR of the table, as red, green, blue
    // A pointer to member lets a row name the picture label that must be showing, whichever dialog
    // object the call creates.
    QLabel* TteDynaMess::*picture;
  };
  const Case cases[] = {
      {rmkWarning, "vUdov Avavav 4.6 - Warning", "Warning", qRgb(255, 0, 0), &TteDynaMess::ImageExclamation},
      {rmkError, "vUdov Avavav 4.6 - Error", "Error", qRgb(0xFF, 0x80, 0x00), &TteDynaMess::ImageError},
      {rmkInformation, "vUdov Avavav 4.6 - Information", "Information", qRgb(0x2F, 0xAF, 0x1D),
       &TteDynaMess::ImageInformation},
      {rmkConfirmation, "vUdov Avavav 4.6 - Confirmation", "Confirmation", qRgb(0x49, 0x8D, 0xD8),
       &TteDynaMess::ImageQuestion},
  };
  for (const Case& c : cases) {
    // Without this flag a box that was not presented would skip the expectations in the callback
    // unnoticed.
    bool seen = false;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
      seen = true;
      EXPECT_EQ(dialog.windowTitle(), c.caption);
      EXPECT_EQ(dialog.LargeLabel->text(), c.word);
      EXPECT_EQ(dialog.LargeLabel->palette().color(QPalette::WindowText).rgb(), c.colour) << c.word;
      // isHidden reads the label's own hidden state, which does not depend on the dialog being on
      // screen.
      EXPECT_FALSE((dialog.*c.picture)->isHidden());
      EXPECT_EQ(dialog.MessageLabel->text(), "Some message");
      EXPECT_EQ(dialog.Button2->text(), "&OK");
      // The same fixed x that ReaderMessageBox gives its single button.
      EXPECT_EQ(dialog.Button2->x(), 305);
      EXPECT_TRUE(dialog.MMButton1->isHidden());
      EXPECT_TRUE(dialog.Button3->isHidden());
      EXPECT_EQ(dialog.HelpTopic, "topic");
      return mrYesSlot;
    });
    EXPECT_EQ(ReaderMessageBox(c.kind, QStringLiteral("Some message"), QStringLiteral("topic")), mrYesSlot);
    EXPECT_TRUE(seen);
  }
}

TEST(ReaderLinks, IsWebLinkAndLooksLikeEmailAddressAsTables) {
  const std::pair<const char*, bool> web[] = {
      {"http://x", true},   {"HTTPS://x", true},   {"ftp://x", true},        {"file:///x", true},
      {"gopher://x", true}, {"mailto://x", true},  {"MailTo:a@b.c", true},   {"news:x", true},
      {"telnet:x", true},   {"wais:x", true},      {"www.example.org", true}, {"plennick://12", true},
      {"ftp.example.org", true}, {"example.org", false}, {"file://x", false}, {" www.x", false},
      {"notes", false},     {"", false},           {"wwwx", false}};
  for (const auto& [text, expected] : web) EXPECT_EQ(IsWebLink(QString::fromLatin1(text)), expected) << text;
  // "a@.": the dot directly after the "@" is enough. "a@@b.c": the first "@" at 1 is the one
  // measured against the dot at 4.
  const std::pair<const char*, bool> mail[] = {{"a@b.c", true},  {"@b.c", false},   {"a@b", false},
                                               {"a.b@c", false}, {"a.b@c.d", true}, {"", false},
                                               {"a@.", true},    {"a@@b.c", true}};
  for (const auto& [text, expected] : mail) EXPECT_EQ(LooksLikeEmailAddress(QString::fromLatin1(text)), expected) << text;
}

TEST(ReaderLinks, LaunchLinkOpensOnlyWhatIsSafeAsATable) {
  PrivateDesktop desktop;
  ASSERT_TRUE(desktop.ready);
  const QString text = desktop.root + "/notes.txt";
  PrivateDesktop::writeFile(text, "some notes\n");
  const QString program = desktop.root + "/tool";
  // The literal is split because E is a hex digit: written in one piece, the escape would run on
  // and take it in.
  PrivateDesktop::writeFile(program, "\x7f" "ELF");
  QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QString script = desktop.root + "/run.sh";
  PrivateDesktop::writeFile(script, "#!/bin/sh\necho hi\n");
  const QString entry = desktop.root + "/app.desktop";
  PrivateDesktop::writeFile(entry, "[Desktop Entry]\nType=Application\nExec=true\n");
  // The recorder answers PNG files, which stand in for every openable file.
  const QString picture = desktop.root + "/picture.png";
  ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(picture));

  // One link with everything it may cause; an empty list states that nothing of that sort happens.
  struct Case {
    QString link;
    int answer;            // what the confirmation is answered
    QStringList dialogs;   // message texts shown, in order
    QStringList opened;    // what reached the desktop
  };
  // Repeats the wording of the confirmation, so a change of that text must be made here as well.
  const QString question = QStringLiteral("\n\nThis link opens a file on this computer. Do you want to open it?");
  auto refused = [](const QString& path) {
    return QStringLiteral("\"%1\" is a program, a script or a desktop entry.\r\n"
                          "Links in a book never start programs, so it was not opened.")
        .arg(path);
  };
  const std::vector<Case> cases = {
      {"www.example.org", mrYesSlot, {}, {"http://www.example.org"}},
      {"  https://example.org/a b  ", mrYesSlot, {}, {"https://example.org/a b"}},
      {"ftp.example.org", mrYesSlot, {}, {"http://ftp.example.org"}},
      {"mailto:someone@example.org", mrYesSlot, {}, {"mailto:someone@example.org"}},
      {"someone@example.org", mrYesSlot, {}, {"mailto:someone@example.org"}},
      {"file:///" + picture.mid(1), mrYesSlot, {picture + question}, {picture}},
      {"FILE:///" + picture.mid(1), mrCancelSlot, {picture + question}, {}},
      {picture, mrYesSlot, {picture + question}, {picture}},
      {program, mrYesSlot, {refused(program)}, {}},
      {script, mrYesSlot, {refused(script)}, {}},
      {entry, mrYesSlot, {refused(entry)}, {}},
      {"notes", mrYesSlot, {"notes\r\nThe specified file was not found."}, {}},
      {"-rf", mrYesSlot, {"-rf\r\nThe specified file was not found."}, {}},
      {"   ", mrYesSlot, {}, {}},
  };
  for (const Case& c : cases) {
    // Drops the calls of the row before, so that each row is compared with its own calls alone.
    desktop.ClearCalls();
    QStringList dialogs;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
      dialogs << dialog.MessageLabel->text();
      return c.answer;
    });
    LaunchLink(c.link);
    EXPECT_EQ(dialogs, c.dialogs) << c.link.toStdString();
    // Waits for as many calls as the row expects, then the whole list is compared, so an extra
    // recorded call fails too.
    const QList<QStringList> calls = desktop.WaitForCalls(static_cast<int>(c.opened.size()));
    QStringList opened;
    // Joining with a blank hides where arguments end; the text file check at the end compares the
    // argument list itself.
    for (const QStringList& call : calls) opened << call.join(' ');
    EXPECT_EQ(opened, c.opened) << c.link.toStdString();
  }
  // A text file: asked, then opened by the program the desktop has for it.
  QProcess mime;
  // Makes the recorder the program for plain text, so opening notes.txt leaves a call that can be
  // read back.
  mime.start("xdg-mime", {"default", "recorder.desktop", "text/plain"});
  ASSERT_TRUE(mime.waitForFinished(15000));
  ASSERT_EQ(mime.exitCode(), 0);
  desktop.ClearCalls();
  QStringList dialogs;
  TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
    dialogs << dialog.MessageLabel->text();
    return mrYesSlot;
  });
  LaunchLink("file://" + text);
  EXPECT_EQ(dialogs, QStringList{text + question});
  const QList<QStringList> calls = desktop.WaitForCalls(1);
  ASSERT_EQ(calls.size(), 1);
  // Compared as a list, which proves that the path arrived as one single argument.
  EXPECT_EQ(calls[0], QStringList{text});
}

TEST(ReaderFolders, TheSettingsFolderIsPrivateAndMadeOnlyWhenAsked) {
  TestTempDir home;
  ScopedEnvironment environment;
  environment.Set("ZENTAVO_HOME", home.path());
  const QString expected = QString::fromStdString(home.path()) + "/Velm eBooks/";
  // The order of the three calls matters: missing and not asked for gives empty, then it is made,
  // then it is found without Create.
  EXPECT_EQ(ReaderSettingsFolder(false), "");
  EXPECT_EQ(ReaderSettingsFolder(true), expected);
  EXPECT_EQ(ReaderSettingsFolder(false), expected);
  struct stat info {};
  ASSERT_EQ(stat(expected.toLocal8Bit().constData(), &info), 0);
  // The mask drops the file type bits of st_mode and leaves the permissions: full access for the
  // owner, none for others.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(GetAppDataSubFolder("Other", false), "");
}

TEST(ReaderMemory, FiguresAreSixtyFourBitAndAgreeWithTheSystem) {
  struct sysinfo info {};
  ASSERT_EQ(sysinfo(&info), 0);
  const uint64_t total = static_cast<uint64_t>(info.totalram) * info.mem_unit;
  EXPECT_EQ(GetTotalPhysicalMemory(), total);
  // A figure cut to 32 bits could show only on a machine with more than 4 GiB, so the check is
  // limited to those.
  if (total > (uint64_t{4} << 30)) {
    EXPECT_GT(GetTotalPhysicalMemory(), uint64_t{4} << 30);
  }
  EXPECT_GT(GetAvailablePhysicalMemory(), 0u);
  EXPECT_LE(GetAvailablePhysicalMemory(), total);
  // Free memory moves while other programs run, so the figure is compared
  // with the system's readings just before and just after it, with a margin.
  struct sysinfo before {};
  ASSERT_EQ(sysinfo(&before), 0);
  const uint64_t available = GetAvailableVirtualMemory();
  struct sysinfo after {};
  ASSERT_EQ(sysinfo(&after), 0);
  const auto freeOf = [](const struct sysinfo& i) {
    return (static_cast<uint64_t>(i.freeram) + i.freeswap) * i.mem_unit;
  };
  // 1 GiB of slack for what other programs take or release between the readings.
  const uint64_t margin = uint64_t{1} << 30;
  // The margin is added on the left rather than subtracted on the right, because the values are
  // unsigned: 512 MiB less 1 GiB would wrap to a huge number.
  EXPECT_GE(available + margin, std::min(freeOf(before), freeOf(after)));
  EXPECT_LE(available, std::max(freeOf(before), freeOf(after)) + margin);
}

TEST(ReaderText, WidePosExAsATable) {
  struct Case {
    const char* text;
    const char* sub;
    int offset;
    int expected;
  };
  // With "bc" in "abcabc", offset 2 still finds the match that starts there, 3 moves on to 5, and
  // 6 leaves just "c", which is too short. Offsets 0, -1 and 4 in "abc" lie outside the text.
  const Case cases[] = {
      {"abcabc", "bc", 1, 2}, {"abcabc", "bc", 2, 2}, {"abcabc", "bc", 3, 5}, {"abcabc", "bc", 6, 0},
      {"abcabc", "BC", 1, 0}, {"abcabc", "", 1, 0},   {"", "a", 1, 0},        {"abc", "a", 0, 0},
      {"abc", "a", -1, 0},    {"abc", "c", 3, 3},     {"abc", "c", 4, 0},     {"abc", "abcd", 1, 0},
      {"abc", "bc", 2, 2},    {"abc", "bcd", 2, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WidePosEx(QString::fromLatin1(c.text), QString::fromLatin1(c.sub), c.offset), c.expected)
        << c.text << " " << c.sub << " " << c.offset;
  }
  // Positions count UTF-16 units, not bytes: the first "üß" starts at 3, before the offset, and
  // the second at 10.
  EXPECT_EQ(WidePosEx(QStringLiteral("Grüße, Grüße"), QStringLiteral("üß"), 4), 10);
}

}  // namespace
