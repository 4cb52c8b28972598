// The bookmark hints of "Go to Bookmark" (see bookmark_hint.h).
#include "tools/minibar/bookmark_hint.h"

#include "data/front/velm_db_table.h"
#include "base/dataset/streams.h"
#include "base/datetime/datetime_format.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace {

// Copies one bookmark row into plain data and paints that data as a tooltip picture.
// PaintBookmarkHint decodes the thumbnail and sets the lines of BookmarkHintText beside it,
// measuring and drawing them with the same flags so that the measured box fits. No state is kept
// between calls.
constexpr int kCut = 50;
constexpr int kTextFlags = Qt::TextExpandTabs | Qt::AlignLeft | Qt::AlignTop;

QString cut(const QString& Text)
{
    // Exactly 50 characters pass unchanged; 51 become the first 50 plus three dots.
    return Text.size() > kCut ? Text.left(kCut) + QStringLiteral("...") : Text;
}

// A date as the program writes one, the time only when it has one.
QString dateText(double Value)
{
    // The negated comparison makes NaN give "Never" too, as 0 and exactly 1 do.
    if (!(Value > 1))
        return QStringLiteral("Never");
    // The fraction is the time of day: 45000.5 is written with its time, 45000.0 with the date
    // alone.
    const bool withTime = Value - std::floor(Value) != 0;
    return QString::fromStdString(FormatDateTime(withTime ? "ddddd tt" : "ddddd", Value));
}

QString forPainting(const QString& Lines)
{
    QString text = Lines;
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

} // namespace

std::optional<TBookmarkHintData> ReadBookmarkHintData(TVelmDBTable& Bookmarks, int Id)
{
    if (!Bookmarks.Locate("id", TVariant::FromInteger(Id)))
        return std::nullopt;
    TBookmarkHintData data;
    data.Title = Bookmarks.GetAsWideString("Title");
    data.URL = Bookmarks.GetAsWideString("URL");
    data.LastVisit = Bookmarks.GetAsDateTime("LastVisit");
    data.SubmitDate = Bookmarks.GetAsDateTime("SubmitDate");
    if (const std::unique_ptr<TStream> stream = Bookmarks.CreateBlobStream("ThumbImage", TBlobStreamMode::bmRead)) {
        const std::vector<uint8_t> bytes = stream->ReadAll();
        // QByteArray copies the bytes, so the data outlives the vector and the stream.
        data.ThumbImage = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }
    return data;
}

QString BookmarkHintText(const TBookmarkHintData& Bookmark)
{
    return QStringLiteral("Title: \t") + cut(Bookmark.Title) + QStringLiteral("\r\n") + QStringLiteral("URL: \t") +
           cut(Bookmark.URL) + QStringLiteral("\r\n") + QStringLiteral("Visited: \t") + dateText(Bookmark.LastVisit) +
           QStringLiteral("\r\n") + QStringLiteral("Added: \t") + dateText(Bookmark.SubmitDate);
}

TBookmarkHint PaintBookmarkHint(const TBookmarkHintData& Bookmark, const QFont& Font, const QPalette& Palette)
{
    TBookmarkHint hint;
    if (Bookmark.ThumbImage.isEmpty())
        return hint;
    hint.UseDefault = false;
    const QImage thumb = QImage::fromData(Bookmark.ThumbImage, "JPEG");
    if (thumb.isNull()) {
        hint.Text = QStringLiteral("?");
        return hint;
    }
    const QString text = forPainting(BookmarkHintText(Bookmark));
    // The 4000-pixel box is only a limit; boundingRect returns the space the text takes with its
    // tabs expanded.
    const QRect textBox = QFontMetrics(Font).boundingRect(QRect(0, 0, 4000, 4000), kTextFlags, text);
    // A 120 by 90 thumbnail beside text of 200 by 60 gives 340 by 100.
    const int width = thumb.width() + textBox.width() + 20;
    const int height = std::max(textBox.height() + 15, thumb.height() + 10);
    QImage bitmap(width, height, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Palette.color(QPalette::ToolTipBase));
    QPainter painter(&bitmap);
    painter.drawImage(5, 5, thumb);
    painter.setPen(Palette.color(QPalette::Dark));
    // A one-pixel pen covers one pixel more than the given width, so the frame lies just outside
    // the thumbnail drawn at 5, 5.
    painter.drawRect(4, 4, thumb.width() + 1, thumb.height() + 1);
    painter.setFont(Font);
    painter.setPen(Palette.color(QPalette::ToolTipText));
    painter.drawText(QRect(thumb.width() + 10, 5, textBox.width() + 10, textBox.height() + 5), kTextFlags, text);
    // Painting ends before the image goes into the hint, because QImage makes a deep copy while a
    // painter is active on it.
    painter.end();
    hint.Bitmap = bitmap;
    return hint;
}
