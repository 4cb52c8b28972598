// The mail window's web pictures: the addresses the HTML import lists, the
// gate that lets them be fetched or shows the warning panel instead, the
// picture toolbar ("Stop", "Start Download and Show Images", "Remaining:"
// and its progress bar) over the download queue (mail_picture_downloads.h),
// and the pictures put into the body from the download cache.
#include "sections/mail/window/mails_form.h"

#include "app/datamodule/dm.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/richtext/document/rich_document.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/window/mail_picture_cache.h"
#include "sections/vault/browser/browser_tabs.h"
#include "sections/vault/browser/download_cache.h"

#include <QAction>
#include <QBoxLayout>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QSplitter>
#include <QToolBar>

using namespace mail;

namespace {

// A white picture of Width x Height with a dotted frame and the small image
// Icon at (3, 3): what stands in for a picture not (yet) had.
Picture placeholderPicture(int Width, int Height, int Icon)
{
    QImage image(std::max(Width, 8), std::max(Height, 8), QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is encoded below.
        QPainter painter(&image);
        painter.setPen(QPen(Qt::gray, 1, Qt::DotLine));
        // A one pixel pen draws the right and bottom edges at x + width and y + height, so without
        // the -1 they would fall outside the image.
        painter.drawRect(0, 0, image.width() - 1, image.height() - 1);
        if (dm && dm->ImageListSmall)
            if (const QImage* small = dm->ImageListSmall->DecodedPicture(Icon))
                painter.drawImage(3, 3, *small);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Picture{QStringLiteral("png"), bytes};
}

// Walks the items in document order and goes down into table cells, nested tables included,
// skipping covered cells. Visit gets the item itself and may change it in place, but must not add
// or remove items: the loop still uses the reference after the call.
void forEachPicture(RichItems& Items, const std::function<void(RichItem&)>& Visit)
{
    for (int i = 0; i < Items.count(); ++i) {
        RichItem& item = Items[i];
        if (item.kind == ItemKind::Picture || item.kind == ItemKind::HotPicture)
            Visit(item);
        if (item.kind == ItemKind::Table && item.table)
            for (int row = 0; row < item.table->rows(); ++row)
                for (int col = 0; col < item.table->cols(); ++col)
                    if (!item.table->cell(row, col).covered)
                        forEachPicture(item.table->cell(row, col).items, Visit);
    }
}

// Takes off one leading star at most, working on its own copy, so the entry in the caller's list
// keeps its mark.
QString withoutStar(QString Url)
{
    if (Url.startsWith(QLatin1Char('*')))
        Url.remove(0, 1);
    return Url;
}

}  // namespace

// rvMailHdr must already sit in its parent panel, because the warning panel and the toolbar are
// placed relative to it. The closing showPictureStatus call needs the labels, the progress bar and
// both button actions, so it has to stay last.
void TMailsForm::buildPictureBar()
{
    FDownloadCachePath = DownloadCacheFolder();
    FDownloads = new TMailPictureDownloads(this);
    FDownloads->CacheFolder = FDownloadCachePath;
    FDownloads->OnStatus = [this] { showPictureStatus(); };
    FDownloads->OnPicture = [this](const QString& Url, bool Failed) { pictureArrived(Url, Failed); };

    QWidget* panel = rvMailHdr->parentWidget();
    auto* layout = qobject_cast<QVBoxLayout*>(panel->layout());
    tbMessageImgBar = new QToolBar(panel);
    tbMessageImgBar->setObjectName(QStringLiteral("tbMessageImgBar"));
    tbMessageImgBar->setWindowTitle(QStringLiteral("Message Images Toolbar"));
    tbMessageImgBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbMessageImgBar->setIconSize(QSize(16, 16));
    // A missing image list or one that is too short gives an empty icon, and the button still
    // shows its text.
    auto icon = [](int Index) {
        return dm && dm->ImageListSmall && Index < dm->ImageListSmall->Count() ? dm->ImageListSmall->Icon(Index)
                                                                                : QIcon();
    };
    btnStop = new QAction(icon(2), QStringLiteral("Stop"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnStart = new QAction(icon(447), QStringLiteral("Start Download and Show Images"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    tbMessageImgBar->addAction(btnStop);
    tbMessageImgBar->addAction(btnStart);
    tbMessageImgBar->addSeparator();
    tbMessageImgBar->addWidget(new QLabel(QStringLiteral(" Remaining: "), tbMessageImgBar));
    labTotNumOfItems = new QLabel(QStringLiteral("0"), tbMessageImgBar);
    labTotNumOfItems->setObjectName(QStringLiteral("labTotNumOfItems"));
    tbMessageImgBar->addWidget(labTotNumOfItems);
    labTotNumOfItemsToDo = new QLabel(QStringLiteral("0"), tbMessageImgBar);
    labTotNumOfItemsToDo->setObjectName(QStringLiteral("labTotNumOfItemsToDo"));
    labTotNumOfItemsToDo->setVisible(false);
    DownloadProgressBar = new QProgressBar(tbMessageImgBar);
    DownloadProgressBar->setObjectName(QStringLiteral("DownloadProgressBar"));
    DownloadProgressBar->setMaximumWidth(160);
    DownloadProgressBar->setTextVisible(false);
    // The range is 0 to 1 rather than 0 to 0, which Qt would draw as a busy indicator.
    DownloadProgressBar->setRange(0, 1);
    DownloadProgressBar->setValue(0);
    tbMessageImgBar->addWidget(new QLabel(QStringLiteral("  "), tbMessageImgBar));
    tbMessageImgBar->addWidget(DownloadProgressBar);
    tbMessageImgBar->setVisible(false);

    PanelImageWarning = new QWidget(panel);
    PanelImageWarning->setObjectName(QStringLiteral("PanelImageWarning"));
    // Without this the panel would not paint the Window colour set in its palette below.
    PanelImageWarning->setAutoFillBackground(true);
    QPalette warningColours = PanelImageWarning->palette();
    warningColours.setColor(QPalette::Window, QColor(255, 255, 225));
    warningColours.setColor(QPalette::WindowText, Qt::black);
    PanelImageWarning->setPalette(warningColours);
    auto* warningLayout = new QHBoxLayout(PanelImageWarning);
    warningLayout->setContentsMargins(6, 3, 6, 3);
    PanelImageWarningText = new QLabel(PanelImageWarning);
    PanelImageWarningText->setObjectName(QStringLiteral("PanelImageWarningText"));
    warningLayout->addWidget(PanelImageWarningText, 1);
    PanelImageWarning->setVisible(false);
    if (layout) {
        // The order becomes header, warning, toolbar. If the header isn't directly in this layout,
        // indexOf gives -1 and both go to the top.
        const int at = layout->indexOf(rvMailHdr) + 1;
        layout->insertWidget(at, PanelImageWarning);
        layout->insertWidget(at + 1, tbMessageImgBar);
    }

    actClearDownloadCache = new QAction(QStringLiteral("Clear Download Cache..."), this);
    actClearDownloadCache->setObjectName(QStringLiteral("actClearDownloadCache"));
    actAllowDownloadImages = new QAction(QStringLiteral("Allow Download of Images"), this);
    actAllowDownloadImages->setObjectName(QStringLiteral("actAllowDownloadImages"));
    actAllowDownloadImages->setCheckable(true);
    actNeverDownloadImages = new QAction(QStringLiteral("Never Download Images"), this);
    actNeverDownloadImages->setObjectName(QStringLiteral("actNeverDownloadImages"));
    actNeverDownloadImages->setCheckable(true);
    // These three belong to the window's actions; its menus carry none of
    // them, the picture bar's menu does.
    for (QAction* action : {actClearDownloadCache, actAllowDownloadImages, actNeverDownloadImages})
        addAction(action);
    tbMessageImgBar->addSeparator();
    tbMessageImgBar->addAction(actAllowDownloadImages);
    connect(btnStart, &QAction::triggered, this, [this] { StartImageDownloads(); });
    connect(btnStop, &QAction::triggered, this, [this] { StopImageDownloads(); });
    connect(actClearDownloadCache, &QAction::triggered, this, [this] { ClearImageDownloadCache(); });
    connect(actAllowDownloadImages, &QAction::triggered, this, [this] { AllowDownloadImages(); });
    showPictureStatus();
}

void TMailsForm::MailImageRequired(const QString& Src, Picture& Graphic, int& Width, int& Height)
{
    // The picture itself is never fetched here: the download queue does
    // that once the gate allows it.
    if (IsRemotePictureAddress(Src) && !FImageUrls.contains(Src.trimmed()))
        FImageUrls << Src.trimmed();
    // A picture without a stated size gets 32 x 32, so the placeholder has room for its icon.
    if (Width <= 0)
        Width = 32;
    if (Height <= 0)
        Height = 32;
    Graphic = placeholderPicture(Width, Height, 29);
}

// Turns the listed addresses into a download queue, leaving out failed ones, repeats and those
// with a fresh cache file. Nothing is fetched until StartImageDownloads runs.
void TMailsForm::PrepareImageDownloads()
{
    if (FImageUrls.isEmpty() || FDownloadCachePath.isEmpty())
        return;
    QStringList queue;
    const QDateTime now = QDateTime::currentDateTime();
    // The list is read from its end, so a, -b, *c queues c and then a: the star is dropped and the
    // entry marked with a minus has already failed.
    for (int i = int(FImageUrls.size()) - 1; i >= 0; --i) {
        const QString url = withoutStar(FImageUrls[i]);
        if (url.startsWith(QLatin1Char('-')) || queue.contains(url))
            continue;
        const QString name = MakeCacheFileName(url);
        if (name.isEmpty())
            continue;
        const QString path = QDir(FDownloadCachePath).filePath(name);
        const QFileInfo cached(path);
        if (cached.exists()) {
            if (CacheFileIsFresh(cached.lastModified(), now))
                continue;
            // A stale file is deleted before its address is queued. If it can't be deleted the
            // address is skipped, and RefreshPreviewImages goes on using the old file.
            if (!QFile::remove(path))
                continue;
        }
        queue << url;
    }
    FDownloads->Queue(queue);
}

// Fills the body from the cache, matching pictures by the address in the item's name. It can run
// any number of times: items whose file isn't there yet keep their placeholder for a later pass.
void TMailsForm::RefreshPreviewImages()
{
    bool changed = false;
    forEachPicture(rvMail->document().items, [this, &changed](RichItem& Item) {
        const QString url = withoutStar(Item.name.trimmed());
        if (!IsRemotePictureAddress(url))
            return;
        // A failed address gets a placeholder with a different icon at the item's present size,
        // and the cache isn't consulted for it.
        if (FImageUrls.contains(QLatin1Char('-') + url)) {
            Item.picture = placeholderPicture(Item.width, Item.height, 450);
            changed = true;
            return;
        }
        const QString name = MakeCacheFileName(url);
        if (name.isEmpty())
            return;
        QFile file(QDir(FDownloadCachePath).filePath(name));
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = file.readAll();
        // JPEG, GIF, PNG or a bitmap; anything else leaves the item as it is.
        const QString format = sniffPictureFormat(bytes);
        if (format != QLatin1String("jpeg") && format != QLatin1String("gif") && format != QLatin1String("png") &&
            format != QLatin1String("bmp"))
            return;
        const Picture picture{format, bytes};
        const QSize size = pictureNaturalSize(picture);
        // The right leading bytes aren't enough: a file that gives no valid size or doesn't decode
        // leaves the item untouched.
        if (!size.isValid() || decodePicture(picture).isNull())
            return;
        Item.picture = picture;
        Item.name = url;
        Item.width = size.width();
        Item.height = size.height();
        changed = true;
    });
    // One layout pass after the whole walk, and none when no item changed.
    if (changed)
        rvMail->format();
}

void TMailsForm::pictureArrived(const QString& Url, bool Failed)
{
    // Failure is recorded in the list itself: u or *u becomes -u, which PrepareImageDownloads then
    // skips and RefreshPreviewImages draws as failed.
    if (Failed)
        for (QString& listed : FImageUrls)
            if (withoutStar(listed) == Url)
                listed = QLatin1Char('-') + Url;
    // Downloads can outlast the message that asked for them, so an address not in the current list
    // leaves the body alone. The second test covers the entry just marked as failed.
    if (FImageUrls.contains(Url) || FImageUrls.contains(QLatin1Char('-') + Url))
        RefreshPreviewImages();
}

void TMailsForm::StartImageDownloads()
{
    FDownloads->Start();
    showPictureStatus();
}

void TMailsForm::StopImageDownloads()
{
    FDownloads->Stop();
    showPictureStatus();
}

// Pictures already put into the body hold their own bytes, so the message on show keeps them.
void TMailsForm::ClearImageDownloadCache()
{
    ClearDownloadCache(FDownloadCachePath);
}

// Switching the option off takes effect without a question; switching it on needs the user's
// consent, and any answer other than 6 leaves it off.
void TMailsForm::AllowDownloadImages()
{
    if (!dm)
        return;
    if (dm->Options.GetMailerImagesAlways) {
        dm->Options.GetMailerImagesAlways = false;
    } else if (DynaMessCustom2(mkWarning,
                               QStringLiteral("Downloading images from messages may breach your privacy or the "
                                              "images may contain a virus. Are you sure you want to enable this "
                                              "option and download message images from the Internet."),
                               QString(), QStringLiteral("&Download Any Message Images"),
                               QStringLiteral("&Cancel")) == 6) {
        dm->Options.GetMailerImagesAlways = true;
        // The message is loaded again so that it passes the gate with the new setting and its
        // pictures can be fetched.
        ShowMessagePreview(FPreviewMailId);
    }
    // Qt has already flipped the check mark by the time triggered arrives, so it is set back from
    // the option; otherwise a cancelled question would leave it ticked.
    actAllowDownloadImages->setChecked(dm->Options.GetMailerImagesAlways);
}

void TMailsForm::showPictureStatus()
{
    // The queue gets its status callback before the labels are built, so a report may come too
    // early to be shown.
    if (!FDownloads || !labTotNumOfItems)
        return;
    labTotNumOfItems->setText(QString::number(FDownloads->Remaining()));
    labTotNumOfItemsToDo->setText(QString::number(FDownloads->Remaining()));
    // With 3 done and 5 remaining the bar stands at 3 of 8. The lower limit of 1 avoids the 0 to 0
    // busy state when there is nothing to load.
    DownloadProgressBar->setMaximum(std::max(1, FDownloads->Done() + FDownloads->Remaining()));
    DownloadProgressBar->setValue(FDownloads->Done());
    btnStart->setEnabled(FDownloads->CanStart());
    btnStop->setEnabled(FDownloads->Active() > 0 || FDownloads->Remaining() > 0);
    if (dm && dm->ImageListSmall) {
        // While downloads run, the queue's blink state decides which of two images the Stop button
        // shows, so each status call may swap the icon.
        const int image = FDownloads->StopBlinkOn() ? 374 : 2;
        if (image < dm->ImageListSmall->Count())
            btnStop->setIcon(dm->ImageListSmall->Icon(image));
    }
    btnStop->setProperty("Blinking", FDownloads->StopBlinkOn());
    if (actAllowDownloadImages && dm)
        actAllowDownloadImages->setChecked(dm->Options.GetMailerImagesAlways);
    // The bar stays up while downloads remain, even if the present message lists no pictures, so
    // they can still be stopped.
    tbMessageImgBar->setVisible(!FImageUrls.isEmpty() || FDownloads->Remaining() > 0);
}

// Must run before the next message is imported, or its pictures would be added to the previous
// message's list. The download queue is not stopped here.
void TMailsForm::previewCleared()
{
    FImageUrls.clear();
    if (PanelImageWarning)
        PanelImageWarning->setVisible(false);
    removeAttachmentFiles();
}

// Runs once the import has filled FImageUrls, and decides between loading the pictures and showing
// the warning panel.
void TMailsForm::previewLoaded(const TMailNodeData& Row)
{
    RefreshPreviewLinks(false);
    if (!FImageUrls.isEmpty() && dm) {
        TPictureGateSettings settings;
        settings.Always = dm->Options.GetMailerImagesAlways;
        settings.IfContact = dm->Options.GetMailerImagesIfContact;
        settings.IfWhitelist = dm->Options.GetMailerImagesIfWhitelist;
        TdmMail* slice = MailOf(*dm);
        // Both lookups below use the address trimmed and in lower case.
        const QString sender = Row.RawFrom.trimmed().toLower();
        // The lookups are handed over as functions, so they cost nothing unless PictureGate calls
        // them. A missing mail slice or a lookup that throws counts as not a contact, so an error
        // can't open the gate.
        auto isContact = [slice, &sender] {
            try {
                return slice && slice->FindContactIdByAddress(sender) >= 0;
            } catch (const std::exception&) {
                return false;
            }
        };
        auto isWhitelisted = [slice, &sender] { return slice && slice->FindInWhitelist(sender) >= 0; };
        if (PictureGate(settings, Row.MailType, isContact, isWhitelisted) != TPictureGateReason::None) {
            // The order matters: stale files are removed first, then pictures already in the cache
            // appear at once, and only then does fetching begin for the rest.
            PrepareImageDownloads();
            RefreshPreviewImages();
            StartImageDownloads();
            PanelImageWarning->setVisible(false);
        } else {
            PanelImageWarningText->setText(PictureWarningText(int(FImageUrls.size())));
            PanelImageWarning->setVisible(true);
        }
    }
    // Also needed for a message without remote pictures, as this is what hides the toolbar left
    // from the one before.
    showPictureStatus();
    updatePreviewActions();
}
