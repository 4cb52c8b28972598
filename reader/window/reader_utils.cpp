// The reader's shared services; see reader_utils.h.
#include "reader/window/reader_utils.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <sys/sysinfo.h>

#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/link_launcher.h"
#include "foundation/desktop/desktop_open.h"
#include "foundation/folders/folders.h"

// Sorts a link from a book into mail, web or file and hands it to the desktop, next to small
// helpers for message boxes, folders, memory figures and text search. LaunchLink cleans the text
// and picks the branch: openOnDesktop for web and mail, openFile for the rest, with its checks and
// its question. Both kinds of box, the question and the plain message, are filled by
// setUpReaderBox and run through PresentDynaMess, so callers need a running QApplication. Nothing
// is remembered between calls.
const QString ReaderMessageCaption = QStringLiteral("vUdov Avavav 4.6 - ");
const QString ReaderProductCaption = QStringLiteral("Velm vUdov Avavav");

namespace {

// Indexed by the rmk kinds, so the order must follow that enum: rmkConfirmation is 3 and picks
// "Confirmation".
const char* const kKindWords[] = {"Warning", "Error", "Information", "Confirmation"};

// Kept in upper case because IsWebLink compares them with upper-cased text; a lower-case entry
// would match nothing.
const char* const kWebPrefixes[] = {"HTTP://", "FTP://",  "FILE:///", "GOPHER://", "MAILTO://", "HTTPS://", "MAILTO:",
                                    "NEWS:",   "TELNET:", "WAIS:",    "WWW.",      "PLENNICK://", "FTP."};

// The common message dialog set up as the reader's box of Kind.
void setUpReaderBox(TteDynaMess& dialog, int Kind, const QString& Message, const QString& HelpTopic) {
  // Kind also indexes kKindWords below without a check, so callers must pass 0 to 3.
  dialog.SetKind(Kind);
  dialog.setWindowTitle(ReaderMessageCaption + QLatin1String(kKindWords[Kind]));
  dialog.MessageLabel->setText(Message);
  dialog.HelpTopic = HelpTopic;
}

// Asks whether the file at Path may be opened: "&Open" or "&Cancel".
bool confirmOpenFile(const QString& Path) {
  TteDynaMess dialog(QApplication::activeWindow());
  setUpReaderBox(dialog, rmkConfirmation,
                 Path + QStringLiteral("\n\nThis link opens a file on this computer. Do you want to open it?"), {});
  dialog.Button2->setText(QStringLiteral("&Open"));
  dialog.MMButton1->hide();
  dialog.Button3->setText(QStringLiteral("&Cancel"));
  dialog.Button3->show();
  dialog.ArrangeButtons();
  // Any result other than mrYesSlot, such as closing the box, counts as a refusal.
  return PresentDynaMess(dialog) == mrYesSlot;
}

void openOnDesktop(const QString& target) {
  QString error;
  DesktopOpen(target, error);  // web and mail failures pass silently
}

void openFile(const QString& link) {
  const QFileInfo file(link);
  // A relative name is refused even when such a file exists in the current folder, because a link
  // has no folder of its own to start from.
  if (link.startsWith(QLatin1Char('-')) || !file.isAbsolute() || !file.exists()) {
    // Plain words and names of nothing are never handed to the system.
    ReaderMessageBox(rmkError, link + QStringLiteral("\r\n") + ShellOpenErrorText(2));
    return;
  }
  const QString path = file.absoluteFilePath();
  // Tested before the question, so the user is not asked about a file that would be refused
  // anyway.
  if (IsProgramFile(path)) {
    ReaderMessageBox(rmkError, QStringLiteral("\"%1\" is a program, a script or a desktop entry.\r\n"
                                              "Links in a book never start programs, so it was not opened.")
                                   .arg(path));
    return;
  }
  if (!confirmOpenFile(path)) return;
  // A non-zero code skips the opening and goes straight to the error box; -1 marks an opening that
  // was tried and failed.
  int code = DesktopOpenFailureCode(path);
  if (code == 0) {
    QString error;
    if (!DesktopOpen(path, error)) code = -1;
  }
  if (code != 0) ReaderMessageBox(rmkError, link + QStringLiteral("\r\n") + ShellOpenErrorText(code));
}

}  // namespace

int ReaderMessageBox(int Kind, const QString& Message, const QString& HelpTopic) {
  // An unknown kind, say 7, becomes Information, which keeps the index into kKindWords in range.
  if (Kind < rmkWarning || Kind > rmkConfirmation) Kind = rmkInformation;
  TteDynaMess dialog(QApplication::activeWindow());
  setUpReaderBox(dialog, Kind, Message, HelpTopic);
  dialog.Button2->setText(QStringLiteral("&OK"));
  dialog.Button2->move(305, dialog.Button2->y());
  dialog.MMButton1->hide();
  dialog.Button3->hide();
  if (Kind == rmkWarning || Kind == rmkError) QApplication::beep();
  return PresentDynaMess(dialog);
}

bool IsWebLink(const QString& Text) {
  const QString upper = Text.toUpper();
  for (const char* prefix : kWebPrefixes) {
    if (upper.startsWith(QLatin1String(prefix))) return true;
  }
  return false;
}

bool LooksLikeEmailAddress(const QString& Text) {
  const qsizetype at = Text.indexOf(QLatin1Char('@'));
  return at > 0 && Text.lastIndexOf(QLatin1Char('.')) > at;
}

void LaunchLink(const QString& Link) {
  QString link = Link.trimmed();
  if (link.isEmpty()) return;
  const qsizetype fileScheme = link.indexOf(QStringLiteral("file:///"), 0, Qt::CaseInsensitive);
  if (fileScheme >= 0) {
    link.remove(fileScheme, 8);
    // What stays of "file:///home/x" is the path "home/x" of the root.
    if (!link.isEmpty() && !link.startsWith(QLatin1Char('/')) && fileScheme == 0) link.prepend(QLatin1Char('/'));
  }
  if (link.toUpper().startsWith(QStringLiteral("MAILTO:"))) {
    openOnDesktop(link);
  } else if (IsWebLink(link)) {
    if (!link.contains(QStringLiteral("://"))) link.prepend(QStringLiteral("http://"));
    openOnDesktop(link);
  } else if (LooksLikeEmailAddress(link)) {
    if (!link.toUpper().contains(QStringLiteral("MAILTO:"))) link.prepend(QStringLiteral("mailto:"));
    openOnDesktop(link);
  } else {
    openFile(link);
  }
}

QString GetAppDataSubFolder(const QString& Name, bool Create) {
  const QString base = UserConfigFolder();
  if (base.isEmpty()) return {};
  const QString folder = base + QLatin1Char('/') + Name;
  if (!QFileInfo(folder).isDir() && Create) {
    QString error;
    if (!EnsurePrivateFolder(folder, error)) return {};
  }
  // Looked at again after the creation, so a missing folder or a plain file of that name gives an
  // empty string.
  return QFileInfo(folder).isDir() ? folder + QLatin1Char('/') : QString();
}

QString ReaderSettingsFolder(bool Create) { return GetAppDataSubFolder(QStringLiteral("Velm eBooks"), Create); }

namespace {
struct sysinfo systemInfo() {
  struct sysinfo info {};
  // On failure the whole structure is zeroed, so the memory figures built on it become 0.
  if (sysinfo(&info) != 0) info = {};
  return info;
}
}  // namespace

uint64_t GetTotalPhysicalMemory() {
  const struct sysinfo info = systemInfo();
  // Widened before multiplying, as the counts are in units of mem_unit bytes and the product can
  // pass 32 bits.
  return static_cast<uint64_t>(info.totalram) * info.mem_unit;
}

uint64_t GetAvailablePhysicalMemory() {
  const struct sysinfo info = systemInfo();
  return (static_cast<uint64_t>(info.freeram) + info.bufferram) * info.mem_unit;
}

uint64_t GetAvailableVirtualMemory() {
  const struct sysinfo info = systemInfo();
  return (static_cast<uint64_t>(info.freeram) + info.freeswap) * info.mem_unit;
}

int32_t WidePosEx(const QString& Text, const QString& SubText, int32_t Offset) {
  // Offset is checked before 1 is taken from it, because indexOf reads a negative start as counted
  // from the end.
  if (Text.isEmpty() || SubText.isEmpty() || Offset < 1 || Offset > Text.size()) return 0;
  if (SubText.size() > Text.size() - Offset + 1) return 0;
  // Converts to 0-based and back: "bc" in "abcabc" from 3 starts at index 2, is found at 4 and
  // returns 5.
  const qsizetype found = Text.indexOf(SubText, Offset - 1, Qt::CaseSensitive);
  return found < 0 ? 0 : static_cast<int32_t>(found + 1);
}
