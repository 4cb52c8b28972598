// The two handlers every read-only rich-text view of the program shares
// (the detail and preview panes; see dm.h): a click on a link follows it
// through the dispatcher, and the pointer over one shows what a click does.
#include "app/datamodule/dm.h"
#include "app/links/link_schemes.h"

#include "platform/richtext/document/picture.h"
#include "platform/richtext/view/rich_view.h"

namespace {

// What a click follows: the item's tag, else a text item's own text.
QString itemTarget(const ItemHit& Hit)
{
    const RichItem& item = Hit.item();
    if (!item.tag.isEmpty() || item.kind != ItemKind::Text)
        return item.tag;
    return item.text;
}

// The picture's kind as its class names it ("pngimage", "bitmap", ...).
QString pictureKind(const Picture& Picture)
{
    const QString format = Picture.format.toLower();
    if (format == QLatin1String("bmp"))
        return QStringLiteral("bitmap");
    if (format == QLatin1String("ico"))
        return QStringLiteral("icon");
    if (format == QLatin1String("wmf") || format == QLatin1String("emf"))
        return QStringLiteral("metafile");
    return format + QStringLiteral("image");
}

QString extraText(const RichItem& Item, int Number)
{
    const auto found = Item.extraText.find(Number);
    return found == Item.extraText.end() ? QString() : found->second;
}

} // namespace

void Tdm::rveHomeJump(RichView* Sender, const ItemHit& Hit, TLinkSource Source)
{
    if (!Sender || !Hit)
        return;
    const QString target = itemTarget(Hit);
    if (!target.isEmpty())
        OpenLink(target, true, Source);
}

QString Tdm::rveHomeItemHint(RichView* Sender, const ItemHit& Hit, const QString& Hint)
{
    QString hint = Hint;
    if (!Sender || !Hit)
        return hint;
    const QString click = QStringLiteral("Left Click");
    if (!Sender->jumpTarget(Hit).isEmpty()) {
        const QString target = itemTarget(Hit);
        if (!hint.isEmpty())
            hint += QLatin1Char(' ');
        const QString openDb = QStringLiteral("ztsys://opendb=");
        if (target.contains(openDb))
            hint += click + QStringLiteral(" to open the database:\r\n") + QString(target).remove(openDb);
        else if (target.contains(QLatin1String("ztsys://")))
            ;  // a command says nothing more
        else if (target.isEmpty())
            hint += click + QStringLiteral(" to launch this hyperlink|") + click + QStringLiteral(" to launch: ");
        else
            hint += click + QStringLiteral(" to launch \r\n") + target + QLatin1Char('|') + click +
                    QStringLiteral(" to launch: ") + target;
    }
    const RichItem& item = Hit.item();
    if (item.kind == ItemKind::Picture || item.kind == ItemKind::HotPicture) {
        const QSize natural = pictureNaturalSize(item.picture);
        const int width = item.width > 0 ? item.width : natural.width();
        const int height = item.height > 0 ? item.height : natural.height();
        QString described = extraText(item, 3);
        described.remove(QLatin1String("|~")).remove(QLatin1String("~|"));
        hint += QLatin1Char(' ') + extraText(item, 2) + described + QStringLiteral(" (Width: ") +
                QString::number(width) + QStringLiteral("  Height: ") + QString::number(height) +
                QStringLiteral("  Type: ") + pictureKind(item.picture) + QLatin1Char(')');
    }
    return hint;
}
