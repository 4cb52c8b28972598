/*
 * Exercises the note transfer slice against a real data module and scripted peers on the loopback
 * address. The fixture installs the slice and replaces the message presenter, so each test can
 * compare the exact texts a user would have seen. Received notes are followed from the peer to the
 * module's callback and the stored file; sent ones are checked by return value, message and what
 * the peer logged. Ports are picked at run time, so no test needs a fixed one to be free.
 */
#include "sections/notes/transfer/note_transfer.h"

#include "app/datamodule/dm.h"
#include "engine/components/session.h"
#include "foundation/controls/program_resources.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "platform/richtext/document/rich_document.h"
#include "platform/richtext/view/rich_view.h"
#include "sections/notes/transfer/note_transfer_test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QTcpServer>

namespace {

class NoteTransferSlice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both variables are set before the module is made, so homes looked up through them lie in
        // the temporary directory and not in the user's own.
        environment.Set("ZENTAVO_HOME", dir.path().toStdString());
        environment.Set("XDG_CONFIG_HOME", (dir.path() + "/config").toStdString());
        UseProgramResources(ZentavoArtwork());
        ruv::StartDatabaseEngine();
        module = std::make_unique<Tdm>();
        slice = InstallNoteTransfer(*module);
        // Stands in for the modal dialogs, which would otherwise wait for a click. It keeps the
        // text and answers 1.
        presenter = std::make_unique<TScopedDynaMessPresenter>([this](TteDynaMess& Dialog) {
            messages << Dialog.MessageLabel->text();
            return 1;
        });
    }
    void TearDown() override
    {
        // The presenter's lambda holds the fixture, so it goes first. The module is destroyed
        // while the database engine still runs, and the slice goes with it.
        presenter.reset();
        module.reset();
        ruv::StopDatabaseEngine();
    }

    QTemporaryDir dir;
    ScopedEnvironment environment;
    std::unique_ptr<Tdm> module;
    // Owned by the module as its child; not to be deleted here.
    TdmNoteTransfer* slice = nullptr;
    std::unique_ptr<TScopedDynaMessPresenter> presenter;
    QStringList messages;
};

TEST_F(NoteTransferSlice, ServerCommandsFollowTheServersState)
{
    EXPECT_EQ(NoteTransferOf(*module), slice);
    EXPECT_EQ(module->Action("actNoteServerOn"), slice->actNoteServerOn);
    EXPECT_FALSE(slice->Server.Active());
    EXPECT_EQ(slice->Server.Options.Port, 51673);
    module->UpdateActions();
    EXPECT_TRUE(slice->actNoteServerOn->isVisible());
    EXPECT_FALSE(slice->actNoteServerOff->isVisible());
    EXPECT_FALSE(slice->actNoteServerState->isChecked());
    EXPECT_EQ(slice->actNoteServerState->text(), "Network ZtNotes are blocked");
    EXPECT_EQ(slice->actNoteServerOn->toolTip(), "Click to Allow ZtNotes to be Received");
    // Port 0 lets the system choose a free port, and the loopback address keeps the server off the
    // network.
    slice->ApplyNoteServerPort(0, QHostAddress::LocalHost);
    slice->actNoteServerOn->trigger();
    EXPECT_TRUE(slice->Server.Active());
    EXPECT_TRUE(module->Options.CanRecvLANNotes);
    EXPECT_FALSE(slice->actNoteServerOn->isVisible());
    EXPECT_TRUE(slice->actNoteServerOff->isEnabled());
    EXPECT_TRUE(slice->actNoteServerState->isChecked());
    EXPECT_EQ(slice->actNoteServerState->text(), "Network ZtNotes can be received");
    // The folder is made when missing.
    EXPECT_TRUE(slice->Server.Folder.endsWith("/ZtNotes/Received Notes"));
    slice->actNoteServerOff->trigger();
    EXPECT_FALSE(slice->Server.Active());
    EXPECT_FALSE(module->Options.CanRecvLANNotes);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(NoteTransferSlice, EachNoteIsHandedOnceWithItsOwnPairInEveryMode)
{
    slice->ApplyNoteServerPort(0, QHostAddress::LocalHost);
    ASSERT_TRUE(slice->SetServerActive(true));
    QStringList handed;
    // Joins the sender and file name as the module holds them at the moment of the call, so a note
    // announced with another's pair would show up.
    module->MiniBarNoteReceived = [&] { handed << module->ReceivedNoteSender + "=" + module->ReceivedNoteFileName; };
    // Builds the peer's script: for "Ann" and "aa" it sends "Ann|Same.ztn" and then "ZtNote/2"
    // with the body. The string is raw, so \r\n reaches the peer as a JSON escape. Body.size()
    // counts characters, which equals the bytes only for ASCII bodies.
    auto note = [](const QString& Sender, const QString& Body) {
        return QStringLiteral(R"([["recv"],["send","%1|Same.ztn\r\n"],["recv"],["send","ZtNote/%2\r\n%3"],["closed"]])")
            .arg(Sender)
            .arg(Body.size())
            .arg(Body)
            .toUtf8();
    };
    for (int mode : {1, 2, 0}) {
        handed.clear();
        slice->Received.clear();
        module->Options.ShowRecdNoteMode = mode;
        // Both peers are started before either is waited for, and both use the title "Same.ztn",
        // so the notes compete for one name and may overlap in time.
        auto a = StartNoteClientPeer(slice->Server.ServerPort(), note("Ann", "aa"));
        auto b = StartNoteClientPeer(slice->Server.ServerPort(), note("Bob", "bbb"));
        FinishNotePeer(*a);
        FinishNotePeer(*b);
        PumpEventsUntil([&] { return handed.size() >= 2; }, 5000);
        // One more round of events gives a surplus call the chance to arrive before the exact
        // count is checked.
        QCoreApplication::processEvents();
        ASSERT_EQ(handed.size(), 2) << mode;
        // The order of arrival is not fixed; sorting puts "Ann=" before "Bob=".
        handed.sort();
        EXPECT_TRUE(handed[0].startsWith("Ann=")) << mode;
        EXPECT_TRUE(handed[1].startsWith("Bob=")) << mode;
        for (const QString& pair : handed) {
            // "Ann=" and "Bob=" are both four characters long, so the rest is the path.
            QFile f(pair.mid(4));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << pair.toStdString();
            EXPECT_EQ(f.readAll(), pair.startsWith("Ann") ? "aa" : "bbb");
        }
        EXPECT_EQ(slice->Received.size(), 2);
    }
}

// An empty Message means the send must succeed. Log is what the peer must have received, item by
// item.
struct TSendCase {
    const char* Name;
    QByteArray Script;  // empty: a closed port
    QString Message;
    QStringList Log;
};

TEST_F(NoteTransferSlice, SendingStopsWithTheErrorUnlessThePeerReceives)
{
    RichView view;
    view.document().items.append(RichItem::makeText("Hello there", 0), true, 0);
    view.document().fields.properties << "Top=3";
    // The cases stop at different steps: no login prompt, a login answered with an error, a full
    // send, and no listener at all. Only "ok" gets as far as the size line and the body, which the
    // peer logs in hex.
    const std::vector<TSendCase> cases = {
        {"hello", R"([["send","Hello\r\n"],["all"]])", NoteSendFailedText(), {""}},
        {"err", R"([["send","Login:\r\n"],["recv"],["send","-ERR\r\n"],["all"]])", NoteSendFailedText(),
         {"Ann|Greeting.ztn", ""}},
        {"ok", R"([["send","Login:\r\n"],["recv"],["send","-ok\r\n"],["recv"],["all"]])", "",
         {"Ann|Greeting.ztn", "ZtNote/11", QByteArray("Hello there").toHex()}},
        {"refused", "", "Unable to connect to 127.0.0.1", {}},
    };
    for (const TSendCase& c : cases) {
        messages.clear();
        std::unique_ptr<TNoteServerPeer> peer;
        quint16 port = 0;
        if (!c.Script.isEmpty()) {
            peer = std::make_unique<TNoteServerPeer>(c.Script);
            port = peer->Port;
        } else {
            // The probe takes a free port and releases it at the end of the block, so the send
            // finds nobody listening there.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            port = probe.serverPort();
        }
        TSendNoteRequest request{"Ann", "127.0.0.1", port, "Greeting.txt", TSendNoteRequest::TFormat::Plain};
        EXPECT_EQ(slice->SendDocument(&view, request), c.Message.isEmpty()) << c.Name;
        EXPECT_EQ(messages, c.Message.isEmpty() ? QStringList{} : QStringList{c.Message}) << c.Name;
        EXPECT_FALSE(slice->NoteClientConnected()) << c.Name;
        if (peer) {
            EXPECT_EQ(peer->Finish(), c.Log) << c.Name;
        }
    }
    // The window's own lines never leave with the note.
    EXPECT_TRUE(view.document().fields.properties.isEmpty());
}

TEST_F(NoteTransferSlice, StickyAndMobileMessages)
{
    RichView view;
    // Long enough to pass the sticky size limit. Port 1 in the request is not used, since stickies
    // go to StickyPort.
    view.document().items.append(RichItem::makeText(QString(70000, 'x'), 0), true, 0);
    TSendNoteRequest request{"Ann", "127.0.0.1", 1, "T", TSendNoteRequest::TFormat::Sticky};
    EXPECT_FALSE(slice->SendDocument(&view, request));
    EXPECT_EQ(messages, QStringList{StickyTooLargeText()});
    messages.clear();
    view.document().items.clear();
    view.document().items.append(RichItem::makeText("short", 0), true, 0);
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        slice->StickyPort = probe.serverPort();
    }
    EXPECT_FALSE(slice->SendDocument(&view, request));
    EXPECT_EQ(messages, QStringList{StickySendFailedText()});
    messages.clear();
    TNoteServerPeer peer(R"([["all"]])");
    slice->StickyPort = peer.Port;
    EXPECT_TRUE(slice->SendDocument(&view, request));
    // The peer logs the bytes in hex. An empty log decodes to an empty array and fails the checks
    // below instead of crashing.
    const QByteArray got = QByteArray::fromHex(peer.Finish().value(0).toLatin1());
    EXPECT_TRUE(got.contains("#sticky FORM=-13|")) << got.left(80).data();
    EXPECT_TRUE(got.contains("\nRTF={\\rtf")) << got.data();
    messages.clear();
    slice->SendContentToMobileDevice(&view, "x");
    EXPECT_EQ(messages, QStringList{"Sending to a mobile device is not available on this system."});
}

}  // namespace
