/*
 * Drives the send-note dialog without a user: the fields are filled from code, the buttons run
 * through their click methods, and a scoped presenter takes the message dialogs, notes their text
 * and answers 1. The tests cover the field checks, the connection test against local ports, the
 * settings file carried from one dialog to the next, and a picture of the dialog with its menu.
 * Settings go to a temporary folder, so no test depends on what another stored.
 */
#include "sections/notes/transfer/send_note_form.h"

#include "foundation/dialogs/dyna_mess.h"
#include "testing/support/python_reference.h"
#include "sections/notes/transfer/note_transfer_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTcpServer>

namespace {

// One row of the check table. The three texts go into the fields as they stand, blanks included,
// and Name only labels a failure.
struct TFieldCase {
    const char* Name;
    QString Self, Host, Title;
    bool Test;
    QString Message;  // empty: passes
    int Field;        // 1 own name, 2 host, 3 title
};

const QString kHostMessage = QStringLiteral(
    "Please enter the name of the network computer or the ip address. Consult your network administrator for "
    "further information.");

TEST(SendNoteToForm, ChecksInOrderAndFocusesTheField)
{
    // The first row leaves all three fields blank and expects field 1 alone, which pins the order
    // of the checks. A leading blank is enough for localhost not to count as the own computer.
    const std::vector<TFieldCase> cases = {
        {"empty name", "  ", "", "", false, "Please enter your name for indentification.", 1},
        {"empty host", "Ann", " ", "", false, kHostMessage, 2},
        {"empty title", "Ann", "pc", " ", false, "Please enter a title or subject for this note.", 3},
        {"localhost", "Ann", "localhost", "T", false, "You can't send it to yourself.", 2},
        {"loopback", "Ann", "127.0.0.1", "T", false, "You can't send it to yourself.", 2},
        {"blank localhost passes", "Ann", " localhost", "T", false, "", 0},
        {"test with empty title", "Ann", "pc", "", true, "Please enter a title or subject for this note.", 3},
        {"test host message", "Ann", "", "T", true, kHostMessage.chopped(1), 2},
    };
    // The rows share one settings file; each sets all three fields again, so a stored text can't
    // change the next row.
    QTemporaryDir dir;
    for (const TFieldCase& c : cases) {
        QStringList told;
        TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
            told << dialog.MessageLabel->text();
            return 1;
        });
        TSendNoteToForm form(dir.filePath("ZentavoSettings.ini"));
        form.show();
        form.edSelfHost->setText(c.Self);
        form.edHost->setText(c.Host);
        form.edTitle->setText(c.Title);
        if (c.Test) {
            form.velmButton4Click();
        } else {
            form.velmButton2Click();
            EXPECT_EQ(form.result() == QDialog::Accepted, c.Message.isEmpty()) << c.Name;
        }
        EXPECT_EQ(told, c.Message.isEmpty() ? QStringList{} : QStringList{c.Message}) << c.Name;
        // Field counts from 1, so 3 picks fields[2], the title; 0 means there is no focus to
        // compare.
        if (c.Field) {
            QLineEdit* fields[] = {form.edSelfHost, form.edHost, form.edTitle};
            EXPECT_EQ(form.focusWidget(), fields[c.Field - 1]) << c.Name;
        }
        // The free function must name the same field as the dialog did, with no window involved.
        const TSendNoteCheck plain = CheckSendNoteFields(c.Self, c.Host, c.Title, c.Test);
        EXPECT_EQ(plain.Field, c.Field) << c.Name;
    }
}

TEST(SendNoteToForm, TestItAgainstListeningAndClosedPorts)
{
    // Port 0 lets the system pick a free port. The system itself completes connections to a
    // listening socket, so the test needs no accept and no event loop.
    QTcpServer listening;
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost, 0));
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    // The number is read before close(), because a server that no longer listens reports port 0.
    // Afterwards the port is free again and a connection to it is refused.
    const quint16 closed = probe.serverPort();
    probe.close();
    QTemporaryDir dir;
    for (const auto& [port, expected] :
         std::vector<std::pair<quint16, QString>>{{listening.serverPort(), "The connection appears to be okay."},
                                                  {closed, "Unable to make a connection to the specified computer."}}) {
        QStringList told;
        TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
            told << dialog.MessageLabel->text();
            return 1;
        });
        TSendNoteToForm form(dir.filePath("ZentavoSettings.ini"));
        form.edSelfHost->setText("Ann");
        form.edHost->setText(" 127.0.0.1");  // not the exact self-address
        form.edTitle->setText("T");
        form.spPort->setValue(port);
        form.velmButton4Click();
        ASSERT_EQ(told.size(), 1);
        // Only the start is compared, so the message may go on after it.
        EXPECT_TRUE(told[0].startsWith(expected)) << told[0].toStdString();
    }
}

TEST(SendNoteToForm, ReceiversKeepTheirOrderAcrossCloseAndReopen)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("ZentavoSettings.ini");
    {
        TSendNoteToForm form(ini);
        EXPECT_EQ(form.spPort->value(), 51673);
        EXPECT_TRUE(form.rbRichText->isChecked());
        // isVisibleTo() tells whether the label would appear along with the form; isVisible()
        // would be false in any case, since this form is never shown.
        EXPECT_FALSE(form.velmLabel4->isVisibleTo(&form));
        form.AddReceiver("first");
        form.AddReceiver("second");
        form.AddReceiver("third");
        form.edSelfHost->setText("Ann");
        form.rbPlainText->setChecked(true);
        form.close();
    }
    // A second reader checks the file's layout independently of the form. With optionxform=str the
    // keys keep their case, so the names must match exactly; the receivers are numbered from 0,
    // the newest first.
    const ProgramResult python = RunProgram(
        {"/usr/bin/python3", "-c",
         "import configparser,sys; c=configparser.ConfigParser(); c.optionxform=str; c.read(sys.argv[1]); "
         "s=c['SendNoteToForm']; n=int(s['MRUReceivers.Count']); "
         "print(','.join(s['MRUReceivers%d' % i] for i in range(n)), s['edSelfHost'], s['rbPlainText.checked'])",
         ini.toStdString()});
    EXPECT_EQ(python.output, "third,second,first Ann 1\n") << python.output;
    TSendNoteToForm again(ini);
    EXPECT_EQ(again.MRUReceivers, (QStringList{"third", "second", "first"}));
    EXPECT_TRUE(again.rbPlainText->isChecked());
    again.FillRecentMenu();
    QStringList entries;
    for (QAction* a : again.RecentMenu->actions())
        entries << (a->isSeparator() ? "-" : a->text() + (a->isEnabled() ? "" : " (off)"));
    EXPECT_EQ(entries, (QStringList{"third", "second", "first", "-", "Choose from Contacts... (off)",
                                    "Clear History List"}));
    // Action 1 is the second receiver, since the receivers come before the separator; triggering
    // it puts its name in the host field.
    again.RecentMenu->actions().at(1)->trigger();
    EXPECT_EQ(again.edHost->text(), "second");
    again.RecentMenu->actions().last()->trigger();
    EXPECT_TRUE(again.MRUReceivers.isEmpty());
}

TEST(SendNoteToForm, Screenshot)
{
    QTemporaryDir dir;
    TSendNoteToForm form(dir.filePath("ZentavoSettings.ini"));
    for (const char* host : {"study-pc", "192.168.1.20", "laptop"})
        form.AddReceiver(host);
    form.edSelfHost->setText("Ann Example");
    form.edHost->setText("laptop");
    form.edTitle->setText("Shopping list");
    form.SetMakerAddress("https://example.org/");
    form.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.size(), QSize(380, 314));
    EXPECT_TRUE(form.velmLabel4->isVisible());
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    // The recent receivers' list open below its button, drawn over the dialog.
    form.FillRecentMenu();
    // The button's lower left corner in the form's coordinates, where the menu is to hang.
    const QPoint below = form.btnRecent->mapTo(&form, QPoint(0, form.btnRecent->height()));
    const QPixmap menu = form.RecentMenu->grab();
    // The picture grows when the menu reaches below the form: with the corner at 60 and a menu 300
    // high it is 360 high instead of 314.
    QImage shot(form.width(), std::max(form.height(), below.y() + menu.height()), QImage::Format_RGB32);
    shot.fill(Qt::white);
    {
        // The block ends the painter before the image is saved.
        QPainter painter(&shot);
        painter.drawPixmap(0, 0, form.grab());
        // The menu's right edge lines up with the button's, but a wide menu starts at 0 rather
        // than being cut off on the left.
        painter.drawPixmap(std::max(0, below.x() + form.btnRecent->width() - menu.width()), below.y(), menu);
    }
    ASSERT_TRUE(shot.save(folder + "/send-note-dialog.png"));
    EXPECT_EQ(form.RecentMenu->actions().value(0)->text(), "laptop");
    // The filled title is on the picture: the field is not blank.
    const QImage title = form.edTitle->grab().toImage();
    // Counts pixels with a grey value below 100, which the text's strokes give and a light
    // background doesn't.
    int dark = 0;
    for (int y = 0; y < title.height(); ++y)
        for (int x = 0; x < title.width(); ++x)
            dark += qGray(title.pixel(x, y)) < 100;
    EXPECT_GT(dark, 20);
}

}  // namespace
