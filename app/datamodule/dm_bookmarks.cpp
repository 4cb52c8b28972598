// The data module's status check and download of web addresses (see dm.h,
// "Bookmark services"); the address work itself is foundation/launch's.
#include "app/datamodule/dm.h"

#include "foundation/launch/url_check.h"

#include <QApplication>

int Tdm::CheckURL(const QString& URL)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int status = CheckUrlStatus(URL);
    QApplication::restoreOverrideCursor();
    return status;
}

int Tdm::DownloadURL(QIODevice& Stream, const QString& URL, qint64 Bytes, bool ReadOnce, const QString& Headers)
{
    return DownloadUrl(Stream, URL, Bytes, ReadOnce, Headers);
}
