// Notes between two running programs: the receiver switches its note server
// on (on 127.0.0.2 and a free port), the sender sends a note with a picture
// as rich text and a typed note as plain text through the send dialog; the
// stored files hold exactly what was sent and both notes open on arrival.
// Python peers that drip their headers are closed by the header deadline,
// after which the program's own sender gets through; a flood of notes of one
// name stops at the quota with the alert that says so.
#include "program/drive/drive_test_support.h"

#include "testing/support/python_reference.h"
#include "platform/richtext/document/rich_document.h"
#include "platform/richtext/native/rich_native.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray pictureNote()
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    RichDocument doc;
    doc.items.append(RichItem::makeText(QStringLiteral("Harbour map"), 0), true, 0);
    doc.items.append(RichItem::makePicture(Picture{QStringLiteral("png"), png}, 6, 4), true, 0);
    return saveRichNative(doc);
}

// Two private homes, the receiver's with ShowRecdNoteMode Mode, and a free
// port of 127.0.0.2 for its note server.
struct TTwoHomes {
    QTemporaryDir dir;
    QString receiverHome = dir.path() + "/receiver";
    QString senderHome = dir.path() + "/sender";
    quint16 port = 0;
    bool Make(int Mode)
    {
        if (!dir.isValid() || !MakeQuietDriveHome(receiverHome) || !MakeQuietDriveHome(senderHome))
            return false;
        QFile settings(receiverHome + "/ZentavoSettings.ini");
        if (!settings.open(QIODevice::WriteOnly) ||
            settings.write(QStringLiteral("[App]\nConfirmZentvExit=0\nShowRecdNoteMode=%1\n").arg(Mode).toUtf8()) <= 0)
            return false;
        QTcpServer probe;
        if (!probe.listen(QHostAddress("127.0.0.2"), 0))
            return false;
        port = probe.serverPort();
        return true;
    }
};

TEST(DriveNoteTransfer, TwoProgramsSendRichAndPlainNotes)
{
    // The receiver opens each note at once.
    TTwoHomes homes;
    ASSERT_TRUE(homes.Make(2));
    const QTemporaryDir& dir = homes.dir;
    const QString& receiverHome = homes.receiverHome;
    const QString& senderHome = homes.senderHome;
    const quint16 port = homes.port;
    const QString picture = dir.path() + "/Harbour.ztn";
    {
        QFile f(picture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pictureNote());
    }

    // The receiver runs beside the sender, in its own process and home.
    QProcess receiver;
    StartDrive(receiver, receiverHome, {"-nosplash"});
    ASSERT_TRUE(receiver.waitForStarted());
    receiver.write(QStringLiteral("noteserver on %1 127.0.0.2\nreceived 2\nztnote windows\nquit\n").arg(port).toUtf8());
    receiver.closeWriteChannel();
    QByteArray receiverOut;
    QElapsedTimer timer;
    timer.start();
    while (!receiverOut.contains("NOTESERVER on") && timer.elapsed() < 90000 && receiver.state() == QProcess::Running) {
        receiver.waitForReadyRead(500);
        receiverOut += receiver.readAllStandardOutput();
    }
    ASSERT_TRUE(receiverOut.contains(QStringLiteral("NOTESERVER on %1").arg(port).toUtf8())) << receiverOut.data();

    const TDriveRun sender = RunDrive(senderHome,
                                      QStringLiteral("ztnote open %1\n"
                                                     "send-note 127.0.0.2 %2 Harbour rich Bob Sender\n"
                                                     "ztnote new\nztnote type Plain words for Ann\n"
                                                     "send-note 127.0.0.2 %2 Words.txt plain Bob Sender\n"
                                                     "send-note localhost %2 Words plain Bob\n"
                                                     "answer 7\nquit\n")
                                          .arg(picture)
                                          .arg(port),
                                      {"-nosplash"});
    EXPECT_EQ(sender.ExitCode, 0) << sender.ErrorOutput.toStdString();
    EXPECT_EQ(sender.LinesStartingWith("SEND-NOTE"),
              (QStringList{"SEND-NOTE sent", "SEND-NOTE sent", "SEND-NOTE not sent"}))
        << sender.Lines.join("\n").toStdString();
    EXPECT_EQ(sender.LinesStartingWith("DIALOG: ").filter("Error|").size(), 1);
    EXPECT_TRUE(sender.LinesStartingWith("DIALOG: ").filter("Error|").value(0).endsWith("|You can't send it to yourself."))
        << sender.Lines.join("\n").toStdString();

    if (!receiver.waitForFinished(90000))
        receiver.kill();
    receiverOut += receiver.readAllStandardOutput();
    const QStringList lines = QString::fromUtf8(receiverOut).split('\n', Qt::SkipEmptyParts);
    QStringList received;
    for (const QString& line : lines)
        if (line.startsWith("RECEIVED "))
            received << line;
    ASSERT_EQ(received.size(), 2) << receiverOut.data();
    const QString richPath = received[0].section(' ', 3);
    const QString plainPath = received[1].section(' ', 3);
    EXPECT_TRUE(received[0].startsWith("RECEIVED Bob Sender ")) << received[0].toStdString();
    EXPECT_TRUE(richPath.endsWith("/Received Notes/Harbour.ztn")) << richPath.toStdString();
    EXPECT_TRUE(plainPath.endsWith("/Received Notes/Words.ztn")) << plainPath.toStdString();

    QFile plain(plainPath);
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    EXPECT_EQ(plain.readAll(), "Plain words for Ann");
    const ProgramResult native = RunProgram(
        {"python3", ZT_SOURCE_DIR "/platform/richtext/native/testdata/read_native.py", richPath.toStdString()});
    ASSERT_EQ(native.exitCode, 0);
    EXPECT_NE(native.output.find("Harbour map"), std::string::npos) << native.output;
    EXPECT_NE(native.output.find("\"picture\""), std::string::npos) << native.output;
    // The server's state is kept at exit: on in the receiver, off in the sender.
    const char* readState = "import configparser,sys; c=configparser.ConfigParser(); c.optionxform=str; "
                            "c.read(sys.argv[1]); print(c['App'].get('CanRecvLANNotes'))";
    EXPECT_EQ(RunProgram({"/usr/bin/python3", "-c", readState, (receiverHome + "/ZentavoSettings.ini").toStdString()})
                  .output.substr(0, 1),
              "1");
    EXPECT_EQ(RunProgram({"/usr/bin/python3", "-c", readState, (senderHome + "/ZentavoSettings.ini").toStdString()})
                  .output.substr(0, 1),
              "0");
    // Mode 2: each note opened once in a window of its own.
    int opened = 0;
    for (const QString& line : lines)
        opened += line.startsWith("ZTNOTE ") && (line.contains(richPath) || line.contains(plainPath));
    EXPECT_EQ(opened, 2) << receiverOut.data();
}

TEST(DriveNoteTransfer, DrippingPeersAndAFloodOfNotesAreBounded)
{
    // Received notes are only stored, so the alert shown is the quota's.
    TTwoHomes homes;
    ASSERT_TRUE(homes.Make(0));
    const QString& receiverHome = homes.receiverHome;
    const QString& senderHome = homes.senderHome;
    const quint16 port = homes.port;
    QProcess receiver;
    QProcessEnvironment shots;
    shots.insert(QStringLiteral("ZENTAVO_SCREENSHOTS"), QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    StartDrive(receiver, receiverHome, {"-nosplash"}, shots);
    ASSERT_TRUE(receiver.waitForStarted());
    QByteArray out;
    const auto waitFor = [&](const QByteArray& Text, int Ms) {
        QElapsedTimer timer;
        timer.start();
        while (!out.contains(Text) && timer.elapsed() < Ms && receiver.state() == QProcess::Running) {
            receiver.waitForReadyRead(200);
            out += receiver.readAllStandardOutput();
        }
        return out.contains(Text);
    };
    // The whole script at once: the driver reads its next line only when the
    // one before is done. The peers run in its waits.
    receiver.write(QStringLiteral("noteserver on %1 127.0.0.2\nwait 16000\nreceived 1\nreceived 200\nwait 3000\nalert\nalertshot notes-quota-alert\nquit\n")
                       .arg(port)
                       .toUtf8());
    receiver.closeWriteChannel();
    ASSERT_TRUE(waitFor("NOTESERVER on", 90000)) << out.data();

    // 16 peers drip their headers for 14 s; none is kept past the deadline.
    const QString flood = QStringLiteral(ZT_SOURCE_DIR "/sections/notes/transfer/note_flood.py");
    const ProgramResult dripped =
        RunProgram({"/usr/bin/python3", flood.toStdString(), "drip", "127.0.0.2", std::to_string(port), "16", "14"});
    ASSERT_EQ(dripped.exitCode, 0);
    const QStringList kept = QString::fromStdString(dripped.output).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(kept.size(), 16);
    for (const QString& line : kept)
        EXPECT_LT(line.mid(5).toDouble(), 12.0) << line.toStdString();

    // The program's own sender gets through.
    const TDriveRun sender = RunDrive(senderHome,
                                      QStringLiteral("ztnote new\nztnote type Words after the drips\n"
                                                     "send-note 127.0.0.2 %1 Drip plain Bob\nanswer 7\nquit\n")
                                          .arg(port),
                                      {"-nosplash"});
    EXPECT_EQ(sender.LinesStartingWith("SEND-NOTE"), QStringList{"SEND-NOTE sent"}) << sender.Lines.join('\n').toStdString();
    ASSERT_TRUE(waitFor("RECEIVED Bob ", 30000)) << out.data();

    // 210 notes of one name: the quota of 200 an hour stops them.
    const ProgramResult notes =
        RunProgram({"/usr/bin/python3", flood.toStdString(), "notes", "127.0.0.2", std::to_string(port), "210"});
    ASSERT_EQ(notes.exitCode, 0);
    if (!receiver.waitForFinished(120000))
        receiver.kill();
    out += receiver.readAllStandardOutput();
    const QStringList lines = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.filter(QRegularExpression("^RECEIVED Flood ")).size(), 199) << out.right(2000).data();
    EXPECT_EQ(QDir(receiverHome).entryList({"*"}, QDir::Files, QDir::Name).filter(".ztn").size(), 0);
    const QStringList alerts = lines.filter(QRegularExpression("^ALERT "));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].contains("ZtNotes are arriving faster than they may be received.")) << alerts[0].toStdString();
    // Naming the 200th note costs about what the first did.
    const QStringList tenths = QString::fromStdString(notes.output).trimmed().split(' ');
    ASSERT_EQ(tenths.size(), 3) << notes.output;
    EXPECT_LT(tenths[2].toDouble(), 5 * tenths[1].toDouble() + 0.5) << notes.output;
}

}  // namespace
