// The download window against a web server on 127.0.0.1 (Python's
// http.server, platform/webfetch/testdata/fetch_test_server.py): an
// automatic run over more addresses than slots that ends by itself, the
// cache it leaves, the window's labels and buttons, the screenshot of a run
// under way, and downloadprobe.
#include "sections/vault/browser/download_data_form.h"

#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"
#include "testing/support/temp_dir.h"
#include "platform/webfetch/async_http_fetcher.h"
#include "platform/webfetch/webfetch_test_support.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives each test its own temporary data folder and, where a test asks for one, a local server
// whose answer is chosen by the path of the address: a size, a missing length, an error or a
// held-back body. A test builds the window after SetUp has pointed ZENTAVO_HOME at that folder,
// adds addresses and lets Qt's event loop carry the fetches, either in a modal run or by polling
// with WaitUntil. It then compares the list's states and texts with the window's labels, and the
// files in the cache with the bodies the server recorded as sent.
class DownloadDataFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A proxy named in the environment must not come between the fetches and the server on
        // 127.0.0.1.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            environment_.Unset(name);
        environment_.Set("ZENTAVO_HOME", home_.path());
        // This only works out the path. The window's constructor makes the folder, so a test that
        // needs files there beforehand has to create it itself.
        cache_ = QString::fromStdString(home_.file("downloadcache"));
    }

    void startServer(const QStringList& Extra = {})
    {
        server_ = std::make_unique<TFetchTestServer>(FetchTestServerScript(),
                                                     QString::fromStdString(home_.file("sent")), Extra);
        ASSERT_TRUE(server_->Running());
    }

    // Runs the window modally; a run that does not end within a minute is
    // closed as cancelled.
    int run(TDownloadDataForm& Form)
    {
        // The form is the timer's context object, so a form destroyed within the minute takes the
        // pending call with it and the reference is not used afterwards.
        QTimer::singleShot(60000, &Form, [&Form] { Form.reject(); });
        return Form.exec();
    }

    // A missing file and an empty one both come back as an empty array, so comparing the result
    // with a sent body proves a file was saved only when that body is not empty.
    QByteArray cached(const QString& Name)
    {
        QFile file(cache_ + "/" + Name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString statsText()
    {
        AsyncHttpFetcher reader;
        int ends = 0;
        // The handler is set before the request starts, so the end cannot be missed. WaitUntil
        // keeps the event loop turning, which an asynchronous fetch needs to get anywhere.
        reader.OnDone = [&ends](AsyncHttpFetcher*, const QByteArray&) { ++ends; };
        reader.GetAsync(server_->Url("/stats"));
        WaitUntil([&] { return ends > 0; }, 10000);
        return QString::fromLatin1(reader.Data);
    }

    ScopedEnvironment environment_;
    TestTempDir home_;
    QString cache_;
    // Members are destroyed in reverse order, so the server object goes before the temporary
    // folder that its record of sent bodies lies in.
    std::unique_ptr<TFetchTestServer> server_;
};

// Listening without naming a port lets the system pick a free one. The number has to be read
// before close(), since a server that no longer listens reports port 0. Afterwards nobody listens
// there and a connection is refused.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

TEST_F(DownloadDataFormTest, AnAutomaticRunOverMoreAddressesThanSlotsClosesByItselfWithOK)
{
    // The delay keeps requests open long enough to overlap; without it quick answers could end
    // before the other slots start, and the lower bound on simultaneous requests below would not
    // be reliable.
    startServer({"--delay", "0.3"});
    const QString closed = QStringLiteral("http://127.0.0.1:%1/refused.gif").arg(closedPort());
    // Fourteen lines make twelve items, because "/folder/" and "/folder/.." yield no usable file
    // name. Later indexes therefore count without them: the refused address is item 5, the starred
    // one item 6. Twelve items over ten slots also force two of them to wait for a slot to come
    // free.
    const QStringList lines = {
        server_->Url("/ok/12800/a.gif"),
        server_->Url("/nolen/500/b.gif"),
        server_->Url("/redirect/c.gif"),
        server_->Url("/missing/d.gif"),
        server_->Url("/folder/"),
        server_->Url("/error/e.gif"),
        closed,
        "*" + server_->Url("/ok/100/logo.gif"),
        server_->Url("/ok/300/show.php?id=5"),
        server_->Url("/folder/.."),
        server_->Url("/ok/2000/same.gif"),
        server_->Url("/ok/2000/same.gif"),
        server_->Url("/ok/5000/k.gif"),
        server_->Url("/ok/700/l.gif"),
    };
    TDownloadDataForm form;
    ASSERT_EQ(form.CacheFolder(), cache_);
    form.AutoMode = true;
    form.AddURLs(lines);
    ASSERT_EQ(form.List().Count(), 12) << "the folder addresses make no item";
    EXPECT_EQ(form.windowTitle(), "Zentavo Downloading Data");
    // Adding lines does not touch the counters; the label keeps its initial text until a run
    // starts.
    EXPECT_EQ(form.TotalItemsValue->text(), "None");

    ASSERT_EQ(run(form), QDialog::Accepted);

    const TDownloadList& list = form.List();
    EXPECT_EQ(list.TotalItems, 12);
    EXPECT_EQ(list.DoneItems, 12);
    EXPECT_EQ(list.RemainingItems, 0);
    EXPECT_EQ(form.TotalItemsValue->text(), "12");
    EXPECT_EQ(form.DoneItemsValue->text(), "12");
    EXPECT_EQ(form.RemainingItemsValue->text(), "0");
    // These are prefixes, in item order. Sizes are cut to whole units: 12800 / 1024 = 12.5 gives
    // "12 kb" and 5000 / 1024 = 4.88 gives "4 kb". The answer without a length reads "OK", and the
    // refused connection is matched only up to its bracket because the reason after it comes from
    // the system.
    const QStringList expected = {"12 kb",
                                  "OK",
                                  "Unable to download (302)",
                                  "Unable to download (404)",
                                  "Unable to download (500)",
                                  "Unable to connect (",
                                  "100 b",
                                  "300 b",
                                  "1 kb",
                                  "1 kb",
                                  "4 kb",
                                  "700 b"};
    for (int i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(list.Item(i).State, TDownloadItem::Finished) << i;
        // Queue sets Attempts to 0 and Ended adds one, so 1 means that the item ended exactly
        // once, failures included.
        EXPECT_EQ(list.Item(i).Attempts, 1) << i;
        EXPECT_TRUE(list.StatusColumnText(i).startsWith(expected[i]))
            << i << ": " << list.StatusColumnText(i).toStdString();
    }
    EXPECT_GT(list.StatusColumnText(5).size(), QStringLiteral("Unable to connect ()").size())
        << "with the last status text";
    EXPECT_EQ(list.Item(6).FileName, "logo.gif");
    EXPECT_EQ(list.Item(6).FileType, "gif");
    // The leading star stays in the displayed text but is left out of the address that is fetched.
    EXPECT_EQ(list.Item(6).Text, "*" + server_->Url("/ok/100/logo.gif"));
    EXPECT_EQ(list.Item(7).FileName, "show.phpid=5");

    // Never more than ten requests at once, and more than one.
    const QStringList stats = statsText().split(' ');
    ASSERT_GE(stats.size(), 2);
    EXPECT_LE(stats[0].toInt(), 10);
    EXPECT_GE(stats[0].toInt(), 5);

    // The cache holds exactly the bodies of the 2xx answers, under their names.
    const QStringList files = QDir(cache_).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(files, (QStringList{"a.gif", "b.gif", "k.gif", "l.gif", "logo.gif", "same.gif", "show.phpid=5"}));
    // same.gif is not in this table because two items fetched that path; only its size is checked
    // further down.
    const std::pair<const char*, const char*> bodies[] = {{"a.gif", "/ok/12800/a.gif"},
                                                          {"b.gif", "/nolen/500/b.gif"},
                                                          {"logo.gif", "/ok/100/logo.gif"},
                                                          {"show.phpid=5", "/ok/300/show.php?id=5"},
                                                          {"k.gif", "/ok/5000/k.gif"},
                                                          {"l.gif", "/ok/700/l.gif"}};
    for (const auto& [name, path] : bodies) {
        const QByteArray sent = server_->Sent(QString::fromLatin1(path));
        EXPECT_FALSE(sent.isEmpty()) << path;
        EXPECT_EQ(cached(QString::fromLatin1(name)), sent) << name;
    }
    EXPECT_EQ(cached("same.gif").size(), 2000);
    EXPECT_EQ(form.LastFile().section('/', 0, -2), cache_);
}

// Old files are put in place first, so that a write by a failed fetch would show as changed
// content. The three addresses fail in different ways: a 404, a body that breaks off, and a 302.
// The run is still Accepted, because an item that failed has ended too.
TEST_F(DownloadDataFormTest, AFailedFetchLeavesTheCachedFileAsItWas)
{
    startServer();
    ASSERT_TRUE(QDir().mkpath(cache_));
    for (const char* name : {"gone.gif", "cut.gif"}) {
        QFile old(cache_ + "/" + name);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old picture");
    }
    TDownloadDataForm form;
    form.AutoMode = true;
    form.AddURLs({server_->Url("/missing/gone.gif"), server_->Url("/short/4000/cut.gif"),
                  server_->Url("/redirect/gone.gif")});
    ASSERT_EQ(run(form), QDialog::Accepted);
    EXPECT_EQ(cached("gone.gif"), "old picture");
    EXPECT_EQ(cached("cut.gif"), "old picture");
    EXPECT_EQ(QDir(cache_).entryList(QDir::Files | QDir::Hidden), (QStringList{"cut.gif", "gone.gif"}))
        << "no temporary file is left";
}

TEST_F(DownloadDataFormTest, ByHandTheRunWaitsForStartAndStopsAndCloses)
{
    startServer();
    TDownloadDataForm form;
    // The first body stays unfinished until "/release" is requested, which holds item 0 in its
    // download while item 1 completes.
    form.AddURLs({server_->Url("/slow/40000/one.gif"), server_->Url("/ok/10/two.gif")});
    form.show();
    // The condition is never true, so this simply runs the event loop for 100 ms, time enough for
    // an unwanted start to show.
    WaitUntil([] { return false; }, 100);
    EXPECT_TRUE(form.isVisible()) << "not automatic: nothing starts by itself";
    EXPECT_TRUE(form.btnStart->isEnabled());
    EXPECT_FALSE(form.btnStop->isEnabled());
    EXPECT_FALSE(form.ProgressBar1->isVisibleTo(&form));

    form.btnStartClick();
    EXPECT_EQ(form.List().TotalItems, 0) << "nothing selected, nothing queued";
    form.vstDownloads->selectAll();
    form.btnStartClick();
    EXPECT_EQ(form.List().TotalItems, 2);
    EXPECT_FALSE(form.btnStart->isEnabled());
    EXPECT_TRUE(form.btnStop->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return form.List().Item(1).State == TDownloadItem::Finished; }, 20000));
    // The duration label is filled by the timer rather than by the start itself, so the test has
    // to wait for a tick.
    ASSERT_TRUE(WaitUntil([&] { return form.DurationValue->text() != "None"; }, 5000));
    EXPECT_TRUE(form.TimeRemainingValue->text() == "Unknown");

    form.btnStopClick();
    EXPECT_TRUE(form.btnStart->isEnabled());
    EXPECT_FALSE(form.btnStop->isEnabled());
    EXPECT_TRUE(form.Slot(0)->Aborted);
    // Selecting everything again offers both items to Queue. It skips item 1, which is finished,
    // and takes item 0 back without counting it a second time, so the total stays 2.
    form.vstDownloads->selectAll();
    form.btnStartClick();
    EXPECT_EQ(form.List().TotalItems, 2) << "an item counts once";
    AsyncHttpFetcher releaser;
    int ends = 0;
    releaser.OnDone = [&ends](AsyncHttpFetcher*, const QByteArray&) { ++ends; };
    releaser.GetAsync(server_->Url("/release"));
    ASSERT_TRUE(WaitUntil([&] { return form.List().DoneItems == 2; }, 30000));
    EXPECT_TRUE(form.isVisible()) << "by hand the window waits for Close";
    // The file must hold the complete body from the second attempt, with nothing left over from
    // the aborted one.
    EXPECT_EQ(cached("one.gif"), server_->Sent("/slow/40000/one.gif"));
    form.btnClose->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(DownloadDataFormTest, WithoutACacheFolderTheWindowCancelsAtOnce)
{
    // The data folder is a file, so no cache folder can be made in it.
    const std::string blocked = home_.file("blocked");
    WriteTestFile(blocked, "x");
    // The variable has to change before the form is built, because the constructor is where the
    // cache folder is made.
    environment_.Set("ZENTAVO_HOME", blocked);
    TDownloadDataForm form;
    EXPECT_TRUE(form.CacheFolder().isEmpty());
    form.AutoMode = true;
    // Nothing is fetched from this address: the total of 0 below shows that the window gave up
    // before queuing the item.
    form.AddURLs({"http://127.0.0.1:9/a.gif"});
    EXPECT_EQ(run(form), QDialog::Rejected);
    EXPECT_EQ(form.List().TotalItems, 0);
}

TEST_F(DownloadDataFormTest, TheWindowShowsABarForEachTransferUnderWay)
{
    startServer();
    TDownloadDataForm form;
    form.AutoMode = true;
    form.resize(620, 380);
    form.AddURLs({server_->Url("/ok/3000/done.gif"), server_->Url("/slow/40000/first.gif"),
                  server_->Url("/slow/80000/second.gif"), server_->Url("/slow/20000/third.png"),
                  server_->Url("/missing/none.gif")});
    bool allUnderWay = false;
    QImage shot;
    QRect barCell;
    QTimer watch;
    watch.setInterval(20);
    // exec() blocks the test, so the check runs from a timer inside the modal event loop. It
    // repeats every 20 ms until the wanted picture is there, then takes it and releases the slow
    // bodies so that the run can end.
    QObject::connect(&watch, &QTimer::timeout, &form, [&] {
        const TDownloadList& list = form.List();
        if (allUnderWay || list.Count() < 5)
            return;
        // ProgressFraction is -1 until both some bytes and the total are known, so a positive
        // value means that the row has a bar to draw.
        for (int i : {1, 2, 3})
            if (list.ProgressFraction(i) <= 0)
                return;
        if (list.Item(0).State != TDownloadItem::Finished || list.Item(4).State != TDownloadItem::Finished ||
            form.DurationValue->text() == "None")
            return;
        allUnderWay = true;
        // AutoMode selected all rows; their highlight must not mix with the bar colours that are
        // counted below.
        form.vstDownloads->clearSelection();
        form.vstDownloads->viewport()->repaint();
        shot = form.grab().toImage();
        // Row 2 is second.gif. visualRect answers in viewport coordinates, while the picture is of
        // the whole form, so the rectangle is moved by the viewport's offset within the form.
        const QModelIndex cell = form.vstDownloads->model()->index(2, 5);
        barCell = form.vstDownloads->visualRect(cell).translated(
            form.vstDownloads->viewport()->mapTo(&form, QPoint(0, 0)));
        // The fetch outlives this handler, so the fetcher cannot be a local object; the form owns
        // it and deletes it.
        AsyncHttpFetcher* releaser = new AsyncHttpFetcher(&form);
        releaser->GetAsync(server_->Url("/release"));
    });
    watch.start();
    ASSERT_EQ(run(form), QDialog::Accepted);
    ASSERT_TRUE(allUnderWay);
    EXPECT_EQ(form.TotalItemsValue->text(), "5");
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    EXPECT_TRUE(shot.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/download-window.png")));

    // The bar fills about half its cell in silver with a gray edge; the
    // text runs over it, so a column counts when any of its pixels is silver.
    ASSERT_TRUE(barCell.isValid());
    int firstSilver = -1;
    int lastSilver = -1;
    bool gray = false;
    for (int x = barCell.left(); x <= barCell.right(); ++x)
        for (int y = barCell.top(); y <= barCell.bottom(); ++y) {
            const QColor colour = shot.pixelColor(x, y);
            gray = gray || colour == QColor(Qt::gray);
            if (colour == QColor(192, 192, 192)) {
                if (firstSilver < 0)
                    firstSilver = x;
                lastSilver = x;
            }
        }
    ASSERT_GE(firstSilver, 0);
    EXPECT_LE(firstSilver - barCell.left(), 5);
    // The share is measured from the cell's left edge: with a cell 100 pixels wide and the last
    // silver column at offset 50 it is 0.5. The wide limits leave room for the cell's margins.
    const double filled = double(lastSilver - barCell.left()) / barCell.width();
    EXPECT_GT(filled, 0.35);
    EXPECT_LT(filled, 0.65);
    EXPECT_TRUE(gray);
}

TEST_F(DownloadDataFormTest, TheProbeRunsTheWindowAndTheFetcher)
{
    startServer();
    std::vector<std::string> arguments = {DOWNLOADPROBE, "auto"};
    for (const char* path : {"/ok/10/p1.gif", "/ok/20/p2.gif", "/nolen/30/p3.gif", "/ok/40/p4.gif", "/ok/50/p5.gif"})
        arguments.push_back(server_->Url(QString::fromLatin1(path)).toStdString());
    const ProgramResult run = RunProgram(arguments);
    ASSERT_EQ(run.exitCode, 0);
    const QStringList lines = QString::fromStdString(run.output).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << run.output;
    EXPECT_EQ(lines[0], "ITEM 1 " + server_->Url("/ok/10/p1.gif") + " p1.gif 10 b");
    EXPECT_EQ(lines[2], "ITEM 3 " + server_->Url("/nolen/30/p3.gif") + " p3.gif OK");
    EXPECT_EQ(lines[5], "RESULT OK");
    EXPECT_EQ(cached("p5.gif"), server_->Sent("/ok/50/p5.gif"));

    // In this mode the redirect is reported and not followed: the target is printed and no bytes
    // are counted. Without a redirect the field is empty, which leaves two spaces before BYTES in
    // the next check.
    const ProgramResult fetch =
        RunProgram({DOWNLOADPROBE, "fetch", server_->Url("/redirect/x.gif").toStdString()});
    EXPECT_EQ(fetch.output, "CODE 302 REDIRECT " + server_->Url("/ok/64/x.gif").toStdString() + " BYTES 0\n");
    const ProgramResult body = RunProgram({DOWNLOADPROBE, "fetch", server_->Url("/ok/77/y.gif").toStdString()});
    EXPECT_EQ(body.output, "CODE 200 REDIRECT  BYTES 77\n");
}

} // namespace
