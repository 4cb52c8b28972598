// The mail window's attachment commands: "Save Attachment...", "Save All
// Attachments...", "View Attachment" (a picture in the image viewer, text in
// the plain-text viewer), "Open Attachment..." (the desktop's program, never
// for programs, scripts or desktop entries), "Add Contact From vCard", and
// the attachments list's two-line rows. Viewed and opened attachments are
// written into private folders (mode 0700) that go when the preview shows
// another message or the window closes; saving never overwrites a file.
#include "sections/mail/window/mails_form.h"

#include "app/datamodule/dm.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/launch/link_launcher.h"
#include "sections/mail/window/mail_attachment_rules.h"
#include "app/plaintext/plain_text_form.h"
#include "app/printing/image_view_form.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QSaveFile>
#include <QStyledItemDelegate>
#include <QTreeWidget>

using namespace mail;

namespace {

constexpr int kAddContactsRight = 34;

const QString kRecommended = QStringLiteral("\r\n\r\nRecommended action: Save attachment/s, check saved attachment/s "
                                            "with your virus checker before opening them.");

// Rows of 30 pixels: the icon, the name in bold and, 12 pixels lower, the
// content type.
class TAttachmentRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(Option, Index).width(), 30);
    }

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QStyleOptionViewItem option = Option;
        initStyleOption(&option, Index);
        const QString name = option.text;
        option.text.clear();
        option.icon = QIcon();
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &option, Painter, option.widget);
        const bool selected = (Option.state & QStyle::State_Selected) && (Option.state & QStyle::State_HasFocus ||
                                                                           Option.state & QStyle::State_Active);
        const QColor text = selected ? Option.palette.color(QPalette::HighlightedText)
                                     : Option.palette.color(QPalette::Text);
        const QRect r = Option.rect;
        const QIcon icon = Index.data(Qt::DecorationRole).value<QIcon>();
        if (!icon.isNull())
            icon.paint(Painter, QRect(r.left() + 4, r.top() + 7, 16, 16));
        Painter->save();
        Painter->setPen(text);
        QFont bold = Option.font;
        bold.setBold(true);
        Painter->setFont(bold);
        const int left = r.left() + 24;
        Painter->drawText(QRect(left, r.top() + 2, r.width() - 26, 14), Qt::AlignLeft | Qt::AlignVCenter, name);
        Painter->setFont(Option.font);
        Painter->drawText(QRect(left, r.top() + 14, r.width() - 26, 14), Qt::AlignLeft | Qt::AlignVCenter,
                          Index.data(Qt::UserRole + 1).toString());
        Painter->restore();
    }
};

QAction* command(QObject* Owner, const char* Name, const QString& Caption)
{
    auto* action = new QAction(Caption, Owner);
    action->setObjectName(QString::fromLatin1(Name));
    return action;
}

bool writeNewFile(const QString& Path, const QByteArray& Bytes)
{
    if (QFileInfo::exists(Path))
        return false;
    QSaveFile file(Path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(Bytes) != Bytes.size()) {
        file.cancelWriting();
        return false;
    }
    // A saved attachment is data: read and write for its owner, never run.
    if (!file.commit())
        return false;
    QFile::setPermissions(Path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

// The virus warning before saving, until "Don't show this again." is ticked
// (ConfirmSaveAttachments). True to go on.
bool confirmSave(bool Several)
{
    bool showAgain = dm->Options.ConfirmSaveAttachments;
    const QString what = Several ? QStringLiteral("these attachments?") : QStringLiteral("this attachment?");
    const int answer = DynaMessCustom2DontShow(
        showAgain, mkConfirmation,
        QStringLiteral("Viruses are frequently transmitted as mail attachments. Are you sure you want to save ") +
            what + kRecommended,
        {}, QStringLiteral("&Save Attachment"), QStringLiteral("&Cancel"));
    dm->Options.ConfirmSaveAttachments = showAgain;
    return answer == 6;
}

void refuseProgram(const QString& Name)
{
    DynaMessOK(mkWarning, Name + QStringLiteral("\r\n\r\nThis attachment is a program, a script or a desktop entry. "
                                                "Zentavo never opens such files from a message. Use \"Save and "
                                                "Open\" to save it to a folder; it is not opened then."));
}

}  // namespace

void TMailsForm::buildAttachmentCommands()
{
    actMessSaveAttachment = command(this, "actMessSaveAttachment", QStringLiteral("Save Attachment..."));
    actMessSaveAllAttachments = command(this, "actMessSaveAllAttachments", QStringLiteral("Save All Attachments..."));
    actMessViewAttachment = command(this, "actMessViewAttachment", QStringLiteral("View Attachment"));
    actOpenAttachment = command(this, "actOpenAttachment", QStringLiteral("Open Attachment..."));
    actAddContactFromVCard = command(this, "actAddContactFromVCard", QStringLiteral("Add Contact From vCard"));
    connect(actMessSaveAttachment, &QAction::triggered, this, [this] { SaveAttachment(); });
    connect(actMessSaveAllAttachments, &QAction::triggered, this, [this] { SaveAllAttachments(); });
    connect(actMessViewAttachment, &QAction::triggered, this, [this] { ViewAttachment(); });
    connect(actOpenAttachment, &QAction::triggered, this, [this] { OpenAttachment(); });
    connect(actAddContactFromVCard, &QAction::triggered, this, [this] { AddContactFromVCard(); });
    vstAttachments->setItemDelegate(new TAttachmentRowDelegate(vstAttachments));
    vstAttachments->setUniformRowHeights(true);
    vstAttachments->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (QAction* action : {actMessViewAttachment, actOpenAttachment, actMessSaveAttachment, actMessSaveAllAttachments,
                            actAddContactFromVCard})
        vstAttachments->addAction(action);
    connect(vstAttachments, &QTreeWidget::itemDoubleClicked, this, [this] { ViewAttachment(); });
    auto update = [this] {
        QTreeWidgetItem* item = vstAttachments->currentItem();
        const int kind = item ? item->data(0, Qt::UserRole + 2).toInt() : -1;
        actMessSaveAttachment->setEnabled(item != nullptr);
        actMessViewAttachment->setEnabled(item != nullptr);
        actOpenAttachment->setEnabled(item != nullptr);
        actMessSaveAllAttachments->setEnabled(vstAttachments->topLevelItemCount() > 0);
        actAddContactFromVCard->setEnabled(kind == 6 && dm && dm->HasPermission(kAddContactsRight));
    };
    connect(vstAttachments, &QTreeWidget::currentItemChanged, this, update);
    update();
    if (smPreview) {
        smPreview->addSeparator();
        for (QAction* action : {actMessViewAttachment, actOpenAttachment, actMessSaveAttachment,
                                actMessSaveAllAttachments, actAddContactFromVCard})
            smPreview->addAction(action);
        connect(smPreview, &QMenu::aboutToShow, this, update);
    }
}

const MimePart* TMailsForm::previewPart(int PartIndex)
{
    if (!FPreviewMessage && !FPreviewBytes.isEmpty()) {
        try {
            FPreviewMessage = MimeMessage::parse(FPreviewBytes, MimeMode::Decoded);
        } catch (const MimeError&) {
            return nullptr;
        }
    }
    if (!FPreviewMessage || PartIndex < 0 || PartIndex >= FPreviewMessage->parts().size())
        return nullptr;
    return &FPreviewMessage->parts()[PartIndex];
}

QString TMailsForm::attachmentFile(int PartIndex)
{
    if (const auto known = FAttachmentFiles.find(PartIndex); known != FAttachmentFiles.end() &&
                                                              QFileInfo::exists(known->second))
        return known->second;
    const MimePart* part = previewPart(PartIndex);
    if (!part)
        return {};
    const QString path = SavePartToPrivateTempFile(*part);
    if (path.isEmpty())
        return {};
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    FAttachmentFolders << QFileInfo(path).absolutePath();
    FAttachmentFiles[PartIndex] = path;
    return path;
}

void TMailsForm::removeAttachmentFiles()
{
    for (const QString& folder : FAttachmentFolders)
        QDir(folder).removeRecursively();
    FAttachmentFolders.clear();
    FAttachmentFiles.clear();
}

bool TMailsForm::SaveAttachment()
{
    QTreeWidgetItem* item = vstAttachments->currentItem();
    if (!dm || !item)
        return false;
    if (!confirmSave(false))
        return false;
    const MimePart* part = previewPart(item->data(0, Qt::UserRole).toInt());
    if (!part)
        return false;
    TFileDialog& dialog = dm->sd;
    dialog.FileName = ProposedAttachmentSaveName(part->fileName.isEmpty() ? item->text(0) : part->fileName);
    dialog.Title = QStringLiteral("Velm Zentavo  - Save Message Attachment");
    dialog.Filter = QStringLiteral("All files (*.*)|*.*");
    dialog.FilterIndex = 1;
    dialog.DefaultExt.clear();
    if (!dialog.Execute())
        return false;
    dialog.InitialDir = QFileInfo(dialog.FileName).absolutePath();
    if (QFileInfo::exists(dialog.FileName))
        return false;  // an existing file is never overwritten
    if (!writeNewFile(dialog.FileName, part->body)) {
        DynaMessOK(mkError, QStringLiteral("Unable to save this attachment."));
        return false;
    }
    return true;
}

int TMailsForm::SaveAllAttachments()
{
    if (!dm || vstAttachments->topLevelItemCount() == 0)
        return -1;
    if (!confirmSave(true))
        return -1;
    if (!dm->SelectDiskFolderOutlet) {
        DynaMessOK(mkError, QStringLiteral("Choosing a folder is not available in this version of Zentavo."));
        return -1;
    }
    QString folder = dm->Options.LastStoreAttachPath;
    if (!dm->SelectDiskFolderOutlet(QStringLiteral("Choose a folder to store attachments"),
                                    QStringLiteral("Select Folder"), folder) ||
        folder.isEmpty())
        return -1;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    dm->Options.LastStoreAttachPath = folder;
    int failures = 0;
    for (const TAttachmentNodeData& attachment : FPreview.Attachments) {
        const MimePart* part = previewPart(attachment.PartIndex);
        if (!part)
            continue;
        const QString name =
            ProposedAttachmentSaveName(part->fileName.isEmpty() ? attachment.FileName : part->fileName);
        if (name.isEmpty())
            continue;
        const QString path = folder + name;
        if (QFileInfo::exists(path))
            continue;  // kept as it is, and no failure
        if (!writeNewFile(path, part->body))
            ++failures;
    }
    if (failures == 1)
        DynaMessOK(mkWarning, QStringLiteral("An attachment could not be saved."));
    else if (failures > 1)
        DynaMessOK(mkWarning, QStringLiteral("Some attachments could not be saved."));
    return failures;
}

void TMailsForm::ViewAttachment()
{
    QTreeWidgetItem* item = vstAttachments->currentItem();
    if (!dm || !item)
        return;
    const int index = item->data(0, Qt::UserRole).toInt();
    const int kind = item->data(0, Qt::UserRole + 2).toInt();
    const MimePart* part = previewPart(index);
    if (!part)
        return;
    if (kind == 1) {
        const QString path = attachmentFile(index);
        if (!path.isEmpty())
            ShowImageViewer(path);
        return;
    }
    if (kind == 2 || kind == 3 || kind == 6) {
        QByteArray bytes = part->body;
        QBuffer stream(&bytes);
        if (stream.open(QIODevice::ReadOnly))
            ShowPlainTextStream(&stream);
        return;
    }
    OpenAttachment();
}

void TMailsForm::OpenAttachment()
{
    QTreeWidgetItem* item = vstAttachments->currentItem();
    if (!dm || !item)
        return;
    const int index = item->data(0, Qt::UserRole).toInt();
    const int answer = DynaMessThreeButtons(
        mkWarning,
        QStringLiteral("Viruses are frequently transmitted as attachments. Are you sure you want to open this "
                       "attachment?") + kRecommended,
        {}, QStringLiteral("&Open Attachment"), QStringLiteral("&Save and Open"), QStringLiteral("&Cancel"));
    const MimePart* part = previewPart(index);
    if (!part || (answer != 6 && answer != 7))
        return;
    const QString name = ProposedAttachmentSaveName(part->fileName.isEmpty() ? item->text(0) : part->fileName);
    if (answer == 6) {
        if (name.isEmpty())
            return;
        if (IsProgramAttachmentName(name)) {
            refuseProgram(name);
            return;
        }
        const QString path = attachmentFile(index);
        if (path.isEmpty()) {
            DynaMessOK(mkError, QStringLiteral("Unable to save and open this attachment."));
            return;
        }
        // What the bytes are counts, whatever the name says.
        if (IsProgramFile(path)) {
            refuseProgram(name);
            return;
        }
        LaunchLink(path, true);
        return;
    }
    TFileDialog& dialog = dm->sd;
    dialog.FileName = name;
    dialog.Title = QStringLiteral("Velm Zentavo  - Save Message Attachment before Opening");
    dialog.Filter = QStringLiteral("All files (*.*)|*.*");
    dialog.FilterIndex = 1;
    dialog.DefaultExt.clear();
    if (!dialog.Execute())
        return;
    dialog.InitialDir = QFileInfo(dialog.FileName).absolutePath();
    const QString chosen = dialog.FileName;
    if (!QFileInfo::exists(chosen) && !writeNewFile(chosen, part->body)) {
        DynaMessOK(mkError, QStringLiteral("Unable to save this attachment."));
        return;
    }
    // A program is saved, never opened.
    if (IsProgramAttachmentName(chosen) || IsProgramAttachmentName(name) || IsProgramFile(chosen)) {
        DynaMessOK(mkInformation, chosen + QStringLiteral("\r\n\r\nThe attachment has been saved. It is a program, "
                                                          "a script or a desktop entry, so Zentavo does not open "
                                                          "it."));
        return;
    }
    LaunchLink(chosen, true);
}

void TMailsForm::AddContactFromVCard()
{
    QTreeWidgetItem* item = vstAttachments->currentItem();
    if (!dm || !item || item->data(0, Qt::UserRole + 2).toInt() != 6 || !dm->HasPermission(kAddContactsRight))
        return;
    const MimePart* part = previewPart(item->data(0, Qt::UserRole).toInt());
    if (!part)
        return;
    QByteArray bytes = part->body;
    QBuffer stream(&bytes);
    if (stream.open(QIODevice::ReadOnly))
        dm->NewContactFromVCard(stream);
}
