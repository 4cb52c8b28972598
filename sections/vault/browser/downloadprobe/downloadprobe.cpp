// downloadprobe: the download window and the fetcher from the command line,
// for tests.
//   downloadprobe auto URL...   the download window in its automatic mode
//                               (offscreen unless QT_QPA_PLATFORM says
//                               otherwise) over the addresses; when the run
//                               ends, ITEM n <url> <file name> <status text>
//                               per item, then RESULT OK or RESULT CANCEL.
//   downloadprobe fetch URL     one fetch: CODE <code> REDIRECT <target>
//                               BYTES <body size>.
// The cache goes where the program puts it (ZENTAVO_HOME).
#include "platform/webfetch/async_http_fetcher.h"
#include "sections/vault/browser/download_data_form.h"

#include <QApplication>
#include <QEventLoop>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: downloadprobe auto URL... | downloadprobe fetch URL\n");
    return 2;
}

void print(const QString& line) { std::printf("%s\n", line.toUtf8().constData()); }

int fetchOne(const QString& Url)
{
    AsyncHttpFetcher fetcher;
    QEventLoop loop;
    fetcher.OnDone = [&loop](AsyncHttpFetcher*, const QByteArray&) { loop.quit(); };
    fetcher.GetAsync(Url);
    loop.exec();
    print(QStringLiteral("CODE %1 REDIRECT %2 BYTES %3")
              .arg(fetcher.ResponseCode)
              .arg(fetcher.RedirectURL)
              .arg(fetcher.Data.size()));
    return 0;
}

int runAuto(const QStringList& Urls)
{
    TDownloadDataForm form;
    form.AutoMode = true;
    form.AddURLs(Urls);
    const int result = form.exec();
    for (const QString& line : DownloadRunReport(form, result))
        print(line);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    QStringList arguments;
    for (int i = 2; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (std::strcmp(argv[1], "fetch") == 0 && arguments.size() == 1)
        return fetchOne(arguments.first());
    if (std::strcmp(argv[1], "auto") == 0)
        return runAuto(arguments);
    return usage();
}
