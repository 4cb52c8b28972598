// The web pictures of HTML mail in the mail window against a loopback web
// server of the test's own (testdata/picture_server.py, which counts the
// requests it holds open at once): ten fetches at most, "Remaining:"
// counting down, every picture in the body, failures as placeholders, the
// redirects, the cache's freshness and names, https, "Stop", a picture too
// large, and the gate that holds pictures back with its warning.
#include "sections/mail/window/mail_window_test_support.h"

#include "foundation/controls/pngimagelist/png_image_list.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "testing/support/test_certificates.h"
#include "platform/richtext/document/rich_document.h"
#include "platform/webfetch/webfetch_test_support.h"
#include "sections/mail/window/mail_picture_cache.h"
#include "sections/vault/browser/browser_tabs.h"

#include <QAction>
#include <QToolBar>
#include <QLabel>
#include <QPainter>
#include <QSet>

namespace {

QString pictureServerScript() { return QStringLiteral(ZT_SOURCE_DIR "/sections/mail/window/testdata/picture_server.py"); }

// Each channel steps by an odd number modulo 256, so no two of the 25 pictures share a value even
// in a single channel. Index 0 gives (20, 60, 200), and index 2 gives (94, 242, 50), the blue
// having wrapped from 306.
QColor colourOf(int Index) { return QColor((Index * 37 + 20) % 256, (Index * 91 + 60) % 256, (200 + Index * 53) % 256); }

// QColor::name() starts with "#", which would begin a fragment in a URL, so it is cut off.
// colourOf(0) becomes "143cc8".
QString hexOf(const QColor& Colour) { return Colour.name().mid(1); }

// The size goes into the message's img tag. Tests that look for a placeholder ask for 60 by 40
// instead of the default.
struct TImg {
    QString Url;
    int Width = 24, Height = 16;
};

// Builds the raw message with CRLF header lines and the empty line that ends the header. The
// pictures keep the vector's order. The addresses go into the HTML unescaped, so they must not
// hold quotes.
QByteArray htmlMessage(const std::vector<TImg>& Pictures, const QString& From = QStringLiteral("news@example.org"))
{
    QByteArray html = "<html><body><p>Pictures follow.</p><p>";
    for (const TImg& picture : Pictures)
        html += "<img src=\"" + picture.Url.toUtf8() + "\" width=\"" + QByteArray::number(picture.Width) +
                "\" height=\"" + QByteArray::number(picture.Height) + "\">";
    html += "</p></body></html>";
    return "From: News <" + From.toUtf8() + ">\r\nTo: me@example.org\r\nSubject: Web pictures\r\nMIME-Version: 1.0\r\n"
           "Content-Type: text/html; charset=utf-8\r\n\r\n" + html + "\r\n";
}

class MailPictures : public mailtest::MailWindowTest {
protected:
    // The base class sets up first because module_ is used right after it. Web pictures are
    // allowed for each test from the start; only the gate test changes that setting again.
    void SetUp() override
    {
        MailWindowTest::SetUp();
        module_->Options.GetMailerImagesAlways = true;
    }
    void TearDown() override
    {
        server_.reset();
        MailWindowTest::TearDown();
    }
    // Has to run before url(), ask() or asked(), which all take the port from server_. Extra holds
    // further arguments for the server script, such as the delay or the certificate files.
    void startServer(const QStringList& Extra = {})
    {
        server_ = std::make_unique<TFetchTestServer>(pictureServerScript(), dir_.path() + "/sent", Extra);
        ASSERT_TRUE(server_->Running());
    }
    QString url(const QString& Path, const QString& Host = QStringLiteral("127.0.0.1"),
                const QString& Scheme = QStringLiteral("http")) const
    {
        return QStringLiteral("%1://%2:%3%4").arg(Scheme, Host).arg(server_->Port()).arg(Path);
    }
    // Files the message as a received one and returns the list id that showMessage() selects by.
    // It also sets inbox_, which showMessage() reads, so a test stores before it shows. The
    // counter gives each message its own uid, "uid-1", "uid-2" and so on.
    int store(const QByteArray& Bytes, int MailType = 0)
    {
        slice().EnsureDefaultMailFolders();
        inbox_ = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
        mail::TStored stored;
        EXPECT_TRUE(mail::StoreReceivedMessage(*module_, stored, inbox_, -1, false, 0,
                                               MimeMessage::parse(Bytes, MimeMode::Raw), MailType,
                                               "uid-" + std::to_string(++stored_)));
        return stored.ListId;
    }
    // The first call opens the window and later calls use it again. In that case the list was
    // filled before the newest message was stored, so it is refreshed before the message is
    // selected.
    TMailsForm* showMessage(int Id)
    {
        const bool opened = window_ != nullptr;
        TMailsForm* window = opened ? window_ : open();
        show(inbox_);
        if (opened)
            window->RefreshList();
        EXPECT_TRUE(window->SelectMessage(Id));
        return window;
    }
    // Both counters have to be zero at the same moment. The tests that call this assert its result
    // before they look at pictures or at the server's log.
    bool waitDone(TMailsForm* Window, int Ms = 60000)
    {
        return mailtest::pumpUntil(
            [Window] { return Window->Downloads()->Remaining() == 0 && Window->Downloads()->Active() == 0; }, Ms);
    }
    // A request of the server's own (its statistics and its log).
    QString ask(const QString& Path) const
    {
        // A separate Python process sends the request, so it does not pass through the window's
        // own downloads. If the process fails or the server answers with an error, the output is
        // empty: asked() then gives 0, and splitting the statistics gives one part instead of two.
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys,urllib.request; sys.stdout.write(urllib.request.urlopen(sys.argv[1]).read().decode())"),
                      url(Path)});
        python.waitForFinished(30000);
        return QString::fromUtf8(python.readAllStandardOutput());
    }
    int asked(const QString& Path) const { return int(ask(QStringLiteral("/log")).split('\n').count(Path)); }
    // Finds the first picture item that carries the address as its name, or null. The pointer goes
    // into the live document, so use it before the message is shown again.
    const RichItem* picture(TMailsForm* Window, const QString& Url) const
    {
        for (const RichItem& item : Window->rvMail->document().items.items())
            if (item.kind == ItemKind::Picture && item.name == Url)
                return &item;
        return nullptr;
    }
    // Samples one pixel near the bottom right corner, (22, 14) in a picture of 24 by 16. A
    // placeholder is white around there. A missing item or an undecodable picture gives an invalid
    // colour, which equals none of the expected ones.
    QColor shownColour(TMailsForm* Window, const QString& Url) const
    {
        const RichItem* item = picture(Window, Url);
        if (!item)
            return {};
        const QImage image = decodePicture(item->picture);
        return image.isNull() ? QColor() : image.pixelColor(image.width() - 2, image.height() - 2);
    }
    // The placeholder's small image Icon as it is drawn on white at (3, 3).
    bool showsPlaceholder(TMailsForm* Window, const QString& Url, int Icon) const
    {
        const RichItem* item = picture(Window, Url);
        const QImage* small = module_->ImageListSmall->DecodedPicture(Icon);
        if (!item || !small)
            return false;
        // QImage's comparison fails on differing formats, so both sides are brought to ARGB32
        // first.
        const QImage shown = decodePicture(item->picture).convertToFormat(QImage::Format_ARGB32);
        QImage expected(small->size(), QImage::Format_ARGB32);
        // The icon may have transparent parts, so it is drawn over white as in the placeholder.
        // The temporary painter ends with its statement, so the drawing is complete when the
        // images are compared.
        expected.fill(Qt::white);
        QPainter(&expected).drawImage(0, 0, *small);
        // The icon has to match pixel for pixel, and a point near the opposite corner, (57, 37) at
        // 60 by 40, has to be white.
        return shown.copy(3, 3, small->width(), small->height()) == expected &&
               shown.pixelColor(shown.width() - 3, shown.height() - 3) == QColor(Qt::white);
    }
    // Asks the window for the folder, so it needs an open window. The test that fills the cache
    // beforehand uses DownloadCacheFolder() and later checks that both are the same.
    QString cacheFile(TMailsForm* Window, const QString& Url) const
    {
        return Window->DownloadCachePath() + QLatin1Char('/') + mail::MakeCacheFileName(Url);
    }

    std::unique_ptr<TFetchTestServer> server_;
    // Zero until store() looks the folder up.
    int inbox_ = 0;
    int stored_ = 0;
};

TEST_F(MailPictures, TwentyFivePicturesTenAtATimeCountDownAndAllShow)
{
    // Each answer takes a second, so the count is seen at 25 before the
    // first picture comes in however slow the machine shows the message.
    startServer({QStringLiteral("--delay"), QStringLiteral("1.0")});
    std::vector<TImg> pictures;
    // The colour is part of the path, and the checks below expect the server to paint the picture
    // in it. Picture 0 is "/pic/143cc8/p0.png".
    for (int i = 0; i < 25; ++i)
        pictures.push_back({url(QStringLiteral("/pic/%1/p%2.png").arg(hexOf(colourOf(i))).arg(i))});
    const int id = store(htmlMessage(pictures));
    TMailsForm* window = showMessage(id);
    ASSERT_EQ(window->ImageUrls().size(), 25);
    EXPECT_TRUE(window->tbMessageImgBar->isVisibleTo(window));
    EXPECT_FALSE(window->PanelImageWarning->isVisibleTo(window));

    int mostActive = 0;
    bool blinked = false;
    QList<int> remaining;
    // The condition also serves as the sampler: each time it runs, it notes the active count, the
    // blinking button and the number shown, and only then tells whether the downloads are over. A
    // number is added only when it differs from the last one.
    ASSERT_TRUE(mailtest::pumpUntil([&] {
        mostActive = std::max(mostActive, window->Downloads()->Active());
        blinked = blinked || window->btnStop->property("Blinking").toBool();
        const int shown = window->labTotNumOfItems->text().toInt();
        if (remaining.isEmpty() || remaining.back() != shown)
            remaining << shown;
        return window->Downloads()->Remaining() == 0 && window->Downloads()->Active() == 0;
    }));
    EXPECT_LE(mostActive, 10);
    // Sampling from the window can miss a short peak, so the server's own figures are checked too:
    // the most requests open at once, then the total. At least 2 at once shows that the fetches do
    // overlap, and a total of 25 that no picture was asked for twice.
    const QStringList stats = ask(QStringLiteral("/stats")).split(' ');
    ASSERT_EQ(stats.size(), 2);
    EXPECT_LE(stats[0].toInt(), 10) << "requests open at once";
    EXPECT_GE(stats[0].toInt(), 2);
    EXPECT_EQ(stats[1].toInt(), 25);
    EXPECT_EQ(remaining.front(), 25);
    EXPECT_EQ(remaining.back(), 0);
    // Read backwards, the numbers have to rise or stay equal, as 0, 20, 24, 25 do for a count that
    // went 25, 24, 20, 0.
    EXPECT_TRUE(std::is_sorted(remaining.rbegin(), remaining.rend())) << "Remaining: only counts down";
    EXPECT_TRUE(blinked);
    EXPECT_FALSE(window->btnStop->property("Blinking").toBool());
    EXPECT_FALSE(window->Downloads()->TimerRunning());

    // Every picture in the body: its item and its pixels on screen.
    const QImage body = window->rvMail->drawDocument();
    QSet<QRgb> drawn;
    // The alpha byte is forced to 255 because QColor::rgb() carries that alpha, and the set
    // compares whole values.
    for (int y = 0; y < body.height(); ++y)
        for (int x = 0; x < body.width(); ++x)
            drawn.insert(body.pixel(x, y) | 0xFF000000u);
    for (int i = 0; i < 25; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shownColour(window, pictures[size_t(i)].Url), colourOf(i));
        EXPECT_TRUE(drawn.contains(colourOf(i).rgb())) << "the body's pixels show picture " << i;
        EXPECT_TRUE(QFileInfo::exists(cacheFile(window, pictures[size_t(i)].Url)));
    }

    const QString folderPath = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    QDir().mkpath(folderPath);
    // Lets pending layout and paint events run before the window is grabbed.
    QApplication::processEvents();
    const QImage shot = window->grab().toImage();
    ASSERT_TRUE(shot.save(folderPath + QStringLiteral("/mail-preview-pictures.png")));
    QSet<QRgb> onScreen;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            onScreen.insert(shot.pixel(x, y) | 0xFF000000u);
    int seen = 0;
    for (int i = 0; i < 25; ++i)
        seen += onScreen.contains(colourOf(i).rgb()) ? 1 : 0;
    // The document's image had to hold all 25 colours. For the grab 20 are enough, since it holds
    // only what is in view.
    EXPECT_GE(seen, 20) << "the window shows the fetched pictures";
    EXPECT_TRUE(window->tbMessageImgBar->isVisible());
}

TEST_F(MailPictures, FailuresRedirectsAndTwoSitesLogos)
{
    startServer();
    const QString missing = url(QStringLiteral("/missing/gone.png"));
    const QString oneRedirect = url(QStringLiteral("/redirect/0/00aa00/once.png"));
    // The number in the path counts the further hops: 3 leads to 2, 1 and 0, and the fourth
    // redirect would lead to "/pic/". The log checks below rest on this.
    const QString fourRedirects = url(QStringLiteral("/redirect/3/aa00aa/chain.png"));
    const QString broken = url(QStringLiteral("/error/broken.png"));
    const QString dropped = url(QStringLiteral("/drop/dropped.png"));
    const QString huge = url(QStringLiteral("/big/huge.png"));
    const QString logoHere = url(QStringLiteral("/host/logo.png"));
    // Both names reach the same server with the same path, but as addresses they differ. The
    // server answers blue for one and red for the other, so a mixed-up cache name would show as a
    // wrong colour.
    const QString logoThere = url(QStringLiteral("/host/logo.png"), QStringLiteral("localhost"));
    std::vector<TImg> pictures = {{missing, 60, 40}, {oneRedirect}, {fourRedirects, 60, 40}, {broken, 60, 40},
                                  {dropped, 60, 40}, {huge, 60, 40},  {logoHere},             {logoThere}};
    const int id = store(htmlMessage(pictures));
    TMailsForm* window = showMessage(id);
    ASSERT_TRUE(waitDone(window)) << "every answer ends its record";
    EXPECT_EQ(window->labTotNumOfItems->text(), QStringLiteral("0"));
    EXPECT_FALSE(window->Downloads()->TimerRunning());

    // Each kind of failure has to leave the same three traces: the address marked with a leading
    // "-", placeholder image 450 in the body, and no file in the cache.
    for (const QString& failed : {missing, fourRedirects, broken, dropped, huge}) {
        SCOPED_TRACE(failed.toStdString());
        EXPECT_TRUE(window->ImageUrls().contains(QLatin1Char('-') + failed));
        EXPECT_TRUE(showsPlaceholder(window, failed, 450));
        EXPECT_FALSE(QFileInfo::exists(cacheFile(window, failed)));
    }
    EXPECT_EQ(shownColour(window, oneRedirect), QColor(0x00, 0xaa, 0x00));
    // The fourth redirect of a chain is not followed.
    EXPECT_GE(asked(QStringLiteral("/redirect/0/aa00aa/chain.png")), 1);
    EXPECT_EQ(asked(QStringLiteral("/pic/aa00aa/chain.png")), 0);
    // Two sites' "logo.png": each its own file and its own picture.
    EXPECT_EQ(shownColour(window, logoHere), QColor(Qt::blue));
    EXPECT_EQ(shownColour(window, logoThere), QColor(Qt::red));
    EXPECT_NE(cacheFile(window, logoHere), cacheFile(window, logoThere));

    // A failed picture is not asked for again until the message shows again.
    const int before = asked(QStringLiteral("/missing/gone.png"));
    EXPECT_GE(before, 1);
    // Runs the two download steps again on the message already shown. Only the change in the log's
    // count matters, so the first round may have asked more than once. Showing the message anew
    // then adds exactly one request.
    window->PrepareImageDownloads();
    window->StartImageDownloads();
    ASSERT_TRUE(waitDone(window));
    EXPECT_EQ(asked(QStringLiteral("/missing/gone.png")), before);
    window->ShowMessagePreview(id);
    ASSERT_TRUE(waitDone(window));
    EXPECT_EQ(asked(QStringLiteral("/missing/gone.png")), before + 1);
}

TEST_F(MailPictures, AFreshCachedPictureIsShownWithoutARequestAndAnOldOneIsFetchedAgain)
{
    startServer();
    const QString fresh = url(QStringLiteral("/pic/00ff00/fresh.png"));
    const QString stale = url(QStringLiteral("/pic/00ff00/stale.png"));
    const int id = store(htmlMessage({{fresh}, {stale}}));
    // The cache as an earlier run left it, before the window shows anything.
    const QString cache = DownloadCacheFolder();
    QDir().mkpath(cache);
    // The ages are one hour and three hours, on either side of the limit up to which a cached
    // picture counts as fresh. The cached colour differs from the server's green, so the pixel
    // tells where the shown picture came from.
    for (const auto& [address, age] : {std::pair{fresh, 3600}, std::pair{stale, 3 * 3600}}) {
        const QString path = cache + QLatin1Char('/') + mail::MakeCacheFileName(address);
        QImage cached(24, 16, QImage::Format_RGB32);
        cached.fill(QColor(0x12, 0x34, 0x56));
        ASSERT_TRUE(cached.save(path, "PNG"));
        // The file is dated after it is saved, because writing sets the time to now. QFile can set
        // a file time only while the file is open, and ReadWrite opens it without emptying it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime));
    }
    TMailsForm* window = showMessage(id);
    ASSERT_TRUE(waitDone(window));
    EXPECT_EQ(window->DownloadCachePath(), cache);
    EXPECT_EQ(asked(QStringLiteral("/pic/00ff00/fresh.png")), 0);
    EXPECT_EQ(shownColour(window, fresh), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(asked(QStringLiteral("/pic/00ff00/stale.png")), 1);
    EXPECT_EQ(shownColour(window, stale), QColor(0x00, 0xff, 0x00));
}

TEST_F(MailPictures, HttpsPicturesOnTheFixtureCertificateAreFetchedAndNeverRedirectedToHttp)
{
    const QString folder = dir_.path() + QStringLiteral("/certs");
    QDir().mkpath(folder);
    ASSERT_TRUE(MakeTestCertificates(folder.toStdString()));
    // Set before the window fetches anything, so that the server's certificate is checked against
    // the test's own authority.
    environment_.Set("SSL_CERT_FILE", (folder + "/ca.pem").toStdString());
    startServer({QStringLiteral("--tls"), folder + "/server.pem", folder + "/server.key"});
    // A plain server the secure one redirects to: the redirect is never
    // followed from https to http.
    TFetchTestServer plain(pictureServerScript(), dir_.path() + "/plain-sent");
    ASSERT_TRUE(plain.Running());
    const QString secure = url(QStringLiteral("/pic/0000aa/secure.png"), QStringLiteral("127.0.0.1"), QStringLiteral("https"));
    // The path carries the plain server's port, to which the secure server redirects.
    const QString downgrade = url(QStringLiteral("/tohttp/%1/down.png").arg(plain.Port()), QStringLiteral("127.0.0.1"),
                                  QStringLiteral("https"));
    const int id = store(htmlMessage({{secure}, {downgrade, 60, 40}}));
    TMailsForm* window = showMessage(id);
    ASSERT_TRUE(waitDone(window));
    EXPECT_EQ(shownColour(window, secure), QColor(0x00, 0x00, 0xaa));
    EXPECT_TRUE(showsPlaceholder(window, downgrade, 450));
    QProcess python;
    // ask() reaches only server_, so the plain server is asked here by the same means. The
    // placeholder alone would not prove that no request was sent; the "0 0" does, and it also
    // shows that "/stats" does not count itself.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys,urllib.request; sys.stdout.write(urllib.request.urlopen(sys.argv[1]).read().decode())"),
                  plain.Url(QStringLiteral("/stats"))});
    python.waitForFinished(30000);
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()), QStringLiteral("0 0")) << "the plain server saw no request";
}

TEST_F(MailPictures, StopKeepsWhatWasFetchedInTheCacheAndTheBody)
{
    startServer({QStringLiteral("--delay"), QStringLiteral("0.8")});
    std::vector<TImg> pictures;
    for (int i = 0; i < 25; ++i)
        pictures.push_back({url(QStringLiteral("/pic/%1/s%2.png").arg(hexOf(colourOf(i))).arg(i))});
    const int id = store(htmlMessage(pictures));
    TMailsForm* window = showMessage(id);
    // Waits for 10 of the 25, so that there are both fetched pictures to keep and open ones to
    // stop.
    ASSERT_TRUE(mailtest::pumpUntil([window] { return window->Downloads()->Done() >= 10; }));
    ASSERT_GT(window->Downloads()->Remaining(), 0);
    // The checks that follow run without pumping events, so the stop has to take effect within the
    // call itself.
    window->btnStop->trigger();
    EXPECT_EQ(window->Downloads()->Remaining(), 0);
    EXPECT_EQ(window->Downloads()->RecordCount(), 0);
    EXPECT_FALSE(window->Downloads()->TimerRunning());
    // May be more than 10, since several answers can come in before the condition above is looked
    // at again. The count is taken right after the stop, to compare with the one after the wait.
    int fetched = 0;
    for (const TImg& picture : pictures)
        if (QFileInfo::exists(cacheFile(window, picture.Url)))
            ++fetched;
    EXPECT_GE(fetched, 10);
    // The aborted fetches write nothing after the stop.
    mailtest::pumpUntil([] { return false; }, 1500);
    int later = 0;
    for (int i = 0; i < 25; ++i) {
        const bool cached = QFileInfo::exists(cacheFile(window, pictures[size_t(i)].Url));
        later += cached ? 1 : 0;
        // What is in the cache has to be in the body as well.
        if (cached) {
            EXPECT_EQ(shownColour(window, pictures[size_t(i)].Url), colourOf(i)) << i;
        }
    }
    EXPECT_EQ(later, fetched);
}

TEST_F(MailPictures, TheGateAllowsOrHoldsBackWithTheWarning)
{
    startServer();
    // The settings come first, then the message's type and what is known of its sender, and last
    // whether the pictures should be fetched.
    struct Case {
        const char* what;
        bool always, ifContact, ifWhitelist;
        int mailType;
        bool contactRow, whitelisted;
        bool fetched;
    };
    // Each of the first four rows opens the gate through one condition alone. The last has the
    // contact and whitelist settings on but a sender in neither, so the settings by themselves
    // must not open it.
    const Case cases[] = {
        {"always", true, false, false, 0, false, false, true},
        {"a feed item", false, false, false, 2, false, false, true},
        {"a sender a contact holds", false, true, false, 0, true, false, true},
        {"a whitelisted sender", false, false, true, 0, false, true, true},
        {"none of these", false, true, true, 0, false, false, false},
    };
    // Server log, cache, contacts and whitelist live on from case to case. The number gives each
    // case its own sender and picture paths, so an earlier case cannot answer for a later one.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        const QString sender = QStringLiteral("sender%1@example.org").arg(n);
        module_->Options.GetMailerImagesAlways = c.always;
        module_->Options.GetMailerImagesIfContact = c.ifContact;
        module_->Options.GetMailerImagesIfWhitelist = c.ifWhitelist;
        if (c.contactRow) {
            module_->Contacts->Append();
            // Stored in capitals while the message has the address in small letters, so the match
            // has to ignore case. The whitelist entry below does the same.
            module_->Contacts->SetAsString("PrimaryEmailAddress", sender.toUpper().toStdString());
            module_->Contacts->SetAsInteger("Folder", 0);
            module_->Contacts->Post();
        }
        if (c.whitelisted)
            slice().Whitelist.Add(sender.toUpper());
        const QString first = url(QStringLiteral("/pic/00ff00/gate%1a.png").arg(n));
        const QString second = url(QStringLiteral("/pic/00ff00/gate%1b.png").arg(n));
        const int id = store(htmlMessage({{first, 60, 40}, {second, 60, 40}}, sender), c.mailType);
        TMailsForm* window = showMessage(id);
        ASSERT_TRUE(waitDone(window));
        EXPECT_EQ(asked(QStringLiteral("/pic/00ff00/gate%1a.png").arg(n)), c.fetched ? 1 : 0);
        EXPECT_EQ(window->PanelImageWarning->isVisibleTo(window), !c.fetched);
        if (!c.fetched) {
            // The number in the text is that of the message's two pictures. A held-back picture
            // shows image 29, where a failed one shows 450.
            EXPECT_EQ(window->PanelImageWarningText->text(),
                      QStringLiteral("For your security, the 2 web images are not shown."));
            EXPECT_TRUE(showsPlaceholder(window, first, 29));
            const QString folderPath = QStringLiteral(ZT_BINARY_DIR "/screenshots");
            QDir().mkpath(folderPath);
            QApplication::processEvents();
            const QImage shot = window->grab().toImage();
            ASSERT_TRUE(shot.save(folderPath + QStringLiteral("/mail-preview-blocked.png")));
            // The warning panel is on screen, in its own colour.
            const QRect panel(window->PanelImageWarning->mapTo(window, QPoint(0, 0)), window->PanelImageWarning->size());
            EXPECT_EQ(shot.pixelColor(panel.right() - 2, panel.center().y()), QColor(255, 255, 225));
        } else {
            EXPECT_EQ(shownColour(window, first), QColor(0x00, 0xff, 0x00));
        }
    }
    // Matches part of a line, so it covers both "gate5a" and "gate5b"; the count inside the loop
    // looks only at the first picture of each case.
    EXPECT_EQ(ask(QStringLiteral("/log")).split('\n').filter(QStringLiteral("gate5")).size(), 0)
        << "the server saw no request of the held-back message";
}

}  // namespace
