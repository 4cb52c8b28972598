// The mail window's related links on a database of the MariaDB test server
// (label mysql) beside the same window on a local file: two items linked to
// a message with "Link to...", a file dropped on its list, the counted
// caption as the selection moves, and the rows left in Links and
// FileLinkProperties are the same on both engines.
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/datamodule/dm_mysql_test_main.h"
#include "sections/mail/window/mails_form.h"

#include "app/datamodule/dm.h"
#include "app/links/link_types.h"
#include "app/links/related_links_list.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db_query.h"
#include "engine/components/session.h"
#include "foundation/controls/tabset/tabset.h"
#include "program/startup/program/zentavo_artwork.h"
#include "platform/mime/mime_message.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Runs one linking scenario on a given data module and returns what it saw as lines of text, so
// two database engines can be compared by comparing two lists. Three messages are stored, the
// second and third are linked to the first through the window's own action, and a file is dropped
// on the first one's list. The caption is noted along the way and the tables are read back at the
// end. The test has RunOnBothEngines fill one list per engine, checks the local one against
// written-out lines and the server's against the local one.
QStringList linkScenario(Tdm& Module, const QString& DroppedFile)
{
    Module.StartAdministratorSession();
    Module.SetCurrentSection(9);
    mail::TdmMail& slice = *mail::MailOf(Module);
    slice.EnsureDefaultMailFolders();
    const int inbox = mail::SpecialMailFolderId(Module, mail::kMailInbox);
    std::vector<int> ids;
    for (const char* subject : {"Alpha", "Beta", "Gamma"}) {
        const QByteArray bytes = QByteArray("From: Ann <ann@example.org>\r\nTo: me@example.org\r\nSubject: ") + subject +
                                 "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\nText\r\n";
        mail::TStored stored;
        EXPECT_TRUE(mail::StoreReceivedMessage(Module, stored, inbox, -1, false, 0,
                                               MimeMessage::parse(bytes, MimeMode::Raw), 0, subject));
        ids.push_back(stored.ListId);
    }
    auto* window = new TMailsForm;
    // The window is deleted by hand at the end, so closing must not delete it first.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    Module.SectionWindows[9] = window;
    Module.SetUpSectionTree(9, window);
    window->resize(1200, 720);
    window->show();
    QApplication::processEvents();
    Module.SelectNodeById(window->vstMailsTree, inbox);
    QApplication::processEvents();
    QStringList lines;
    auto caption = [&] { return window->RecordTabs->TabItems()->Items(1)->Caption(); };
    window->SelectMessage(ids[0]);
    // Starts at 1 because message 0 is the one being linked: the first trigger picks "Beta", the
    // second "Gamma".
    size_t next = 1;
    Module.ChooseItemDialog = [&](Tdm::TChosenItem& Chosen) {
        Chosen.Id = ids[next++];
        Chosen.FolderType = 1400;
        return true;
    };
    // Brings the command's enabled state up to date with the message just selected.
    Module.UpdateActions();
    window->actCreateLinkTo->trigger();
    window->actCreateLinkTo->trigger();
    lines << caption();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(DroppedFile)});
    QWidget* viewport = window->vstMailLinks->viewport();
    const QPoint at = viewport->rect().center();
    // The enter event comes before the drop, as in a real drag, where the widget first accepts the
    // data.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    lines << caption();
    // "Beta" is only the target of a link, yet counts it: the caption must fall from 3 to 1.
    window->SelectMessage(ids[1]);
    lines << caption();
    window->SelectMessage(ids[2]);
    // Bringing the links tab forward fills the list; one header is expected, since "Gamma" is
    // linked to a mail only.
    window->RecordTabs->SetTabIndex(1);
    lines << caption() + QStringLiteral(" headers=%1").arg(window->vstMailLinks->HeaderCount());
    TVelmDBQuery query(Module.Zentv.get());
    // The order by id keeps the rows in the order the links were made, so the lines can be
    // compared between engines.
    query.GetSQL()->SetText("SELECT FromIdType, FromId, ToIdType, ToId FROM Links ORDER BY id");
    query.Open();
    for (query.First(); !query.GetEof(); query.Next())
        lines << QStringLiteral("link %1 %2 %3 %4")
                     .arg(query.GetAsInteger("FromIdType"))
                     .arg(query.GetAsInteger("FromId") == ids[0] ? QStringLiteral("first") : QStringLiteral("other"))
                     .arg(query.GetAsInteger("ToIdType"))
                     .arg(query.GetAsInteger("ToIdType") == ltMail ? QStringLiteral("mail") : QStringLiteral("file"));
    TVelmDBQuery files(Module.Zentv.get());
    files.GetSQL()->SetText("SELECT LinkedFileName FROM FileLinkProperties");
    files.Open();
    for (files.First(); !files.GetEof(); files.Next())
        lines << QStringLiteral("file ") + files.GetAsWideString("LinkedFileName");
    // The slot is emptied before the window is deleted, so the module keeps no pointer to a dead
    // window.
    Module.SectionWindows[9] = nullptr;
    delete window;
    return lines;
}

TEST(MailLinksMySQL, LinksAndADroppedFileOnBothEngines)
{
    REQUIRE_MARIADB_SERVER();
    mail::RegisterMailEngine();
    RegisterMailSection();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The name carries spaces and an umlaut, so the comparison also covers how each engine returns
    // such text.
    const QString dropped = dir.path() + QStringLiteral("/agenda für Montag.txt");
    // An empty file is enough; the drop needs one that exists on disk.
    QFile(dropped).open(QIODevice::WriteOnly);
    QStringList local, server;
    ASSERT_NO_FATAL_FAILURE(
        RunOnBothEngines([&](Tdm& Module) { return linkScenario(Module, dropped); }, local, server));
    // Captions after two links, after the drop, on "Beta" and on "Gamma", then three link rows and
    // the file's name.
    EXPECT_EQ(local, (QStringList{"All &Related Links (2)", "All &Related Links (3)", "All &Related Links (1)",
                                  "All &Related Links (1) headers=1", "link 51000 first 51000 mail",
                                  "link 51000 first 51000 mail", "link 51000 first 60000 file", "file " + dropped}));
    EXPECT_EQ(server, local);
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }
