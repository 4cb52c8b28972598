/*
 * Lists the kinds the given clipboard content can be pasted as and previews the chosen one by
 * really pasting it into a scratch document. The constructor restores the stored options, fills
 * the rows and only then connects the signals. From there a change of row, preview switch or JPEG
 * option leads to updatePreview(), which also measures encoded picture sizes into the rows. Each
 * row carries its kind and size as item data, read back by chosenKind() and rowSize(). The dialog
 * inserts nothing itself: the caller reads the choice after exec(), and the destructor stores the
 * options.
 */
#include "platform/richtext/actions/paste_as_dialog.h"

#include "foundation/controls/program_resources.h"
#include "foundation/settings/fast_ini_file.h"
#include "foundation/utils/text_utils.h"
#include "platform/richtext/document/picture.h"
#include "platform/richtext/view/rich_view.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The row's icon: "SICON" "CLPTYP_0000" to "CLPTYP_0008" of the program's
// pictures, by kind (1 native ... 9 PNG); none when the program has none.
QIcon pasteKindIcon(PasteKind Kind)
{
    QPixmap picture;
    const QByteArray bytes =
        FindProgramResource(QStringLiteral("SICON"), NumberedResourceName(QStringLiteral("CLPTYP_"), int(Kind) - 1));
    // Bytes that do not decode as a picture count as none too, so the row just stays without an
    // icon.
    if (bytes.isEmpty() || !picture.loadFromData(bytes))
        return QIcon();
    return QIcon(picture);
}

// The two data roles below are both kept on the title column; the size column only shows a text
// made from the stored number.
enum PasteAsColumn { kTitleColumn, kTypeColumn, kSizeColumn };
constexpr int kKindRole = Qt::UserRole;
constexpr int kSizeRole = Qt::UserRole + 1;

QString pasteKindType(PasteKind kind)
{
    switch (kind) {
    case PasteKind::Native:
    case PasteKind::Rtf:
    case PasteKind::Html: return QStringLiteral("Mixed");
    case PasteKind::Text8Bit:
    case PasteKind::UnicodeText: return QStringLiteral("Text");
    // Every kind not named above counts as an image, so a new textual kind needs its own case
    // here.
    default: return QStringLiteral("Image");
    }
}

// The kinds previewed as an encoded picture in the label; the others go into the rich view.
bool isPictureKind(PasteKind kind)
{
    return kind == PasteKind::Bitmap || kind == PasteKind::Jpeg || kind == PasteKind::Png;
}

}  // namespace

// The hooks are copied, while data and settings are kept as pointers. The settings are used again
// in the destructor, so they have to outlive the dialog.
PasteAsDialog::PasteAsDialog(const QMimeData* data, const ClipboardHooks& hooks, TFastIniFile* settings,
                             QWidget* parent)
    : QDialog(parent), data_(data), hooks_(hooks), settings_(settings)
{
    setWindowTitle(tr("Paste Content As..."));
    auto* layout = new QVBoxLayout(this);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("kinds"));
    list_->setColumnCount(3);
    list_->setHeaderLabels({tr("Word"), tr("Type"), tr("Size")});
    list_->setRootIsDecorated(false);
    list_->setAllColumnsShowFocus(true);
    list_->header()->resizeSection(kTitleColumn, 164);
    list_->header()->resizeSection(kTypeColumn, 70);
    list_->header()->resizeSection(kSizeColumn, 70);
    layout->addWidget(list_);

    auto* options = new QGroupBox(tr(" Image Options "), this);
    auto* optionsRow = new QHBoxLayout(options);
    progressive_ = new QCheckBox(tr("Progressive Encoding"), options);
    progressive_->setObjectName(QStringLiteral("progressive"));
    progressive_->setChecked(true);
    quality_ = new QSpinBox(options);
    quality_->setObjectName(QStringLiteral("quality"));
    quality_->setRange(1, 100);
    quality_->setSuffix(QStringLiteral("%"));
    quality_->setValue(75);
    optionsRow->addWidget(progressive_);
    optionsRow->addWidget(new QLabel(tr("Compression Quality"), options));
    optionsRow->addWidget(quality_);
    layout->addWidget(options);

    auto* previewBox = new QGroupBox(tr(" Preview of Content "), this);
    auto* previewLayout = new QVBoxLayout(previewBox);
    preview_ = new RichView(previewBox);
    preview_->setObjectName(QStringLiteral("preview"));
    preview_->hide();
    picture_ = new QLabel(previewBox);
    picture_->setObjectName(QStringLiteral("picture"));
    picture_->setAlignment(Qt::AlignCenter);
    picture_->hide();
    showPreview_ = new QCheckBox(tr("Show Preview of Content"), previewBox);
    showPreview_->setObjectName(QStringLiteral("showPreview"));
    showPreview_->setChecked(true);
    previewLayout->addWidget(preview_, 1);
    previewLayout->addWidget(picture_, 1);
    previewLayout->addWidget(showPreview_);
    layout->addWidget(previewBox, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Comes before the signals are connected, so restoring the boxes does not start previews while
    // the list is still empty.
    readSettings();
    // The kind chosen last time; -1 (no kind) without settings or a stored choice.
    const int last = settings_ ? settings_->ReadInteger(kPasteAsSection, QStringLiteral("LastChosenFormat"), -1) : -1;
    if (data_ != nullptr)
        for (PasteKind kind : offeredPasteKinds(*data_, hooks_)) {
            auto* row = new QTreeWidgetItem(list_, {pasteKindTitle(kind), pasteKindType(kind), QString()});
            row->setData(kTitleColumn, kKindRole, static_cast<int>(kind));
            row->setData(kTitleColumn, kSizeRole, qint64(0));
            row->setTextAlignment(kSizeColumn, Qt::AlignRight | Qt::AlignVCenter);
            row->setIcon(kTitleColumn, pasteKindIcon(kind));
            if (last == static_cast<int>(kind))
                list_->setCurrentItem(row);
        }
    // Connected only after the rows are filled: preselecting the last kind above causes no
    // preview, and the single call at the end makes the first one.
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] { updatePreview(); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) {
        // The row is made current first, because the caller learns the choice from chosenKind(),
        // which reads the current row.
        list_->setCurrentItem(row);
        accept();
    });
    connect(showPreview_, &QCheckBox::toggled, this, [this] { updatePreview(); });
    connect(progressive_, &QCheckBox::toggled, this, [this] { updatePreview(); });
    connect(quality_, &QSpinBox::valueChanged, this, [this] { updatePreview(); });
    updatePreview();
}

PasteAsDialog::~PasteAsDialog()
{
    // Runs after a cancel as well. The child widgets read here still exist, since QWidget deletes
    // them only after this body.
    writeSettings();
}

std::optional<PasteKind> PasteAsDialog::chosenKind() const
{
    const QTreeWidgetItem* row = list_->currentItem();
    if (row == nullptr)
        return std::nullopt;
    return static_cast<PasteKind>(row->data(kTitleColumn, kKindRole).toInt());
}

int PasteAsDialog::jpegQuality() const
{
    return quality_->value();
}

bool PasteAsDialog::jpegProgressive() const
{
    return progressive_->isChecked();
}

// A kind that is not listed gives 0, just like one not measured yet.
qint64 PasteAsDialog::rowSize(PasteKind kind) const
{
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list_->topLevelItem(i);
        if (row->data(kTitleColumn, kKindRole).toInt() == static_cast<int>(kind))
            return row->data(kTitleColumn, kSizeRole).toLongLong();
    }
    return 0;
}

void PasteAsDialog::updatePreview()
{
    // Emptied first, so that a hidden preview or a failed paste leaves nothing of the former kind
    // behind.
    preview_->document().items.clear();
    preview_->format();
    picture_->clear();
    QTreeWidgetItem* row = list_->currentItem();
    const std::optional<PasteKind> kind = chosenKind();
    bool jpegShown = false;
    if (showPreview_->isChecked() && row != nullptr && data_ != nullptr) {
        PasteOptions options;
        options.jpegQuality = quality_->value();
        options.jpegProgressive = progressive_->isChecked();
        options.hooks = hooks_;
        // The importer meant for previews replaces the normal one in this local copy only; hooks_
        // keeps both.
        if (hooks_.htmlPreviewImport)
            options.hooks.htmlImport = hooks_.htmlPreviewImport;
        RichDocument pasted;
        // The kind has a value here: it comes from the same current row that was just tested for
        // null.
        const bool read = readPaste(*data_, *kind, pasted, options);
        if (isPictureKind(*kind)) {
            preview_->hide();
            picture_->show();
            if (read && !pasted.items.isEmpty()) {
                // The encoded picture read back: a JPEG shows its loss.
                const Picture& encoded = pasted.items[0].picture;
                // The size is that of the picture as encoded with the present options, so a new
                // JPEG quality changes the number. A failed paste keeps the size measured before.
                row->setData(kTitleColumn, kSizeRole, qint64(encoded.data.size()));
                picture_->setPixmap(QPixmap::fromImage(decodePicture(encoded)));
            }
            jpegShown = *kind == PasteKind::Jpeg;
        } else {
            picture_->hide();
            preview_->show();
            if (read)
                preview_->document() = std::move(pasted);
            preview_->format();
        }
    } else {
        preview_->hide();
        picture_->hide();
    }
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* each = list_->topLevelItem(i);
        const qint64 size = each->data(kTitleColumn, kSizeRole).toLongLong();
        // A size of 0 means not measured and is shown as an empty cell, not as a zero size.
        each->setText(kSizeColumn, size == 0 ? QString() : SizeToText64(size));
    }
    // The JPEG options can be changed only while the JPEG kind is previewed. Switching the preview
    // off disables them too, but their values still count for jpegQuality() and jpegProgressive().
    progressive_->setEnabled(jpegShown);
    quality_->setEnabled(jpegShown);
}

// Keys that are absent leave the values the constructor has set.
void PasteAsDialog::readSettings()
{
    if (settings_ == nullptr)
        return;
    const QString section = QLatin1String(kPasteAsSection);
    auto has = [&](const char* key) { return settings_->ValueExists(section, QLatin1String(key)); };
    if (has("ShowPreview"))
        showPreview_->setChecked(settings_->ReadBool(section, QStringLiteral("ShowPreview"), true));
    if (has("ProgressiveEncoding"))
        progressive_->setChecked(settings_->ReadBool(section, QStringLiteral("ProgressiveEncoding"), true));
    if (has("CompressionQuality"))
        quality_->setValue(settings_->ReadInteger(section, QStringLiteral("CompressionQuality"), 75));
    if (settings_->ReadBool(section, QStringLiteral("Maximized"), false)) {
        setWindowState(windowState() | Qt::WindowMaximized);
        // A dialog stored as maximized takes no stored place.
        return;
    }
    // Each stored value changes only its own part of the rectangle. At 100, 100 with 400 by 300, a
    // lone stored Width of 500 gives 100, 100 with 500 by 300.
    QRect place = geometry();
    if (has("Left"))
        place.moveLeft(settings_->ReadInteger(section, QStringLiteral("Left"), place.left()));
    if (has("Top"))
        place.moveTop(settings_->ReadInteger(section, QStringLiteral("Top"), place.top()));
    if (has("Width"))
        place.setWidth(settings_->ReadInteger(section, QStringLiteral("Width"), place.width()));
    if (has("Height"))
        place.setHeight(settings_->ReadInteger(section, QStringLiteral("Height"), place.height()));
    if (has("Left") || has("Top") || has("Width") || has("Height"))
        setGeometry(place);
}

void PasteAsDialog::writeSettings()
{
    if (settings_ == nullptr)
        return;
    const QString section = QLatin1String(kPasteAsSection);
    const bool maximized = isMaximized();
    settings_->WriteBool(section, QStringLiteral("Maximized"), maximized);
    // The place of a maximized dialog is not written, so the last normal place stays in the
    // settings.
    if (!maximized) {
        const QRect place = geometry();
        settings_->WriteInteger(section, QStringLiteral("Top"), place.top());
        settings_->WriteInteger(section, QStringLiteral("Left"), place.left());
        settings_->WriteInteger(section, QStringLiteral("Width"), place.width());
        settings_->WriteInteger(section, QStringLiteral("Height"), place.height());
    }
    settings_->WriteBool(section, QStringLiteral("ShowPreview"), showPreview_->isChecked());
    settings_->WriteBool(section, QStringLiteral("ProgressiveEncoding"), progressive_->isChecked());
    settings_->WriteInteger(section, QStringLiteral("CompressionQuality"), quality_->value());
    const std::optional<PasteKind> kind = chosenKind();
    // Without a current row -1 is stored, the same value the constructor takes for no kind.
    settings_->WriteInteger(section, QStringLiteral("LastChosenFormat"), kind ? static_cast<int>(*kind) : -1);
}
