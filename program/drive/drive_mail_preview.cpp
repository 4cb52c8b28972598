// The driver's commands of the mail preview (see drive.h), on the open mail
// window and the message its preview shows:
//   mailpreview pictures          "PICTURES remaining active" and
//                                 "PICTURE state WxH url" per web picture of
//                                 the body (state: shown, failed, waiting)
//   mailpreview waitpictures      waits (at most 60 s) until no picture is
//                                 fetched or waiting; "PICTURES done"
//   mailpreview start|stop        "Start Download and Show Images" / "Stop"
//   mailpreview warning           "WARNING text" of the held-back pictures,
//                                 or "WARNING none"
//   mailpreview allowimages       "Allow Download of Images" (its question
//                                 answered as "answer" says); "ALWAYS on|off"
//   mailpreview whitelist ADDRESS the sender added to the whitelist;
//                                 "WHITELIST count"
//   mailpreview trust contact|whitelist on|off  the settings
//                                 GetMailerImagesIfContact / ...IfWhitelist
//   mailpreview attachments       "ATTACHMENT name|content type|kind" per row
//   mailpreview save NAME         "Save Attachment..." on NAME (the warning
//                                 and the save dialog answered by "answer" and
//                                 "file"); "SAVE written" or "SAVE not written"
//   mailpreview saveall FOLDER    "Save All Attachments..." into FOLDER (as
//                                 the folder picker's answer); "SAVEALL failures n"
//   mailpreview view NAME         "View Attachment" on NAME; "VIEW image PATH"
//                                 (the image viewer's file) or "VIEW text n"
//                                 (the plain-text viewer's characters)
//   mailpreview open NAME         "Open Attachment..." on NAME (the question
//                                 answered by "answer")
//   mailpreview vcard NAME        "Add Contact From vCard" on NAME; "VCARD
//                                 opened" or "VCARD disabled"
//   mailpreview source            "Show Message Source..."; "SOURCE n" and the
//                                 viewer's first line as "SOURCELINE text"
//   mailpreview header NAME       the header line NAME (From, To, Subject,
//                                 Date, Mailer, CC, BCC, CharSet) toggled;
//                                 "HEADER NAME on|off"
//   mailpreview encoding 1|9      "Switch Encoding ISO 8859 1" / "... 9"
//   mailpreview plain on|off      "Prefer Plain Text Message Preview" /
//                                 "Prefer Formatted Message Preview"
//   mailpreview links             "LINK text" per link of the body
//   mailpreview animations        "ANIMATIONS playing=N colours=M": the body's
//                                 pictures playing, and how many colours the
//                                 middle of its first picture showed over a
//                                 second
//   mailpreview balloon SUBJECT   the flag balloon over SUBJECT's flag column:
//                                 "BALLOON title|text" (line breaks as "\n")
//                                 or "BALLOON none"
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/balloon.h"
#include "platform/richtext/document/rich_document.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/window/mail_list_model.h"
#include "sections/mail/window/mail_picture_cache.h"
#include "sections/mail/window/mails_form.h"
#include "app/plaintext/plain_text_form.h"
#include "app/printing/image_view_form.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLabel>
#include <QSet>
#include <QThread>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>
#include <optional>

namespace {

QString previewUnquoted(QString Text)
{
    Text = Text.trimmed();
    if (Text.size() >= 2 && Text.startsWith(QLatin1Char('"')) && Text.endsWith(QLatin1Char('"')))
        Text = Text.mid(1, Text.size() - 2);
    return Text;
}

bool focusAttachment(TMailsForm& Window, const QString& Name)
{
    for (int i = 0; i < Window.vstAttachments->topLevelItemCount(); ++i)
        if (Window.vstAttachments->topLevelItem(i)->text(0) == Name) {
            Window.vstAttachments->setCurrentItem(Window.vstAttachments->topLevelItem(i));
            return true;
        }
    return false;
}

void forEachPreviewPicture(const RichItems& Items, const std::function<void(const RichItem&)>& Visit)
{
    for (const RichItem& item : Items.items()) {
        if (item.kind == ItemKind::Picture)
            Visit(item);
        if (item.kind == ItemKind::Table && item.table)
            for (int r = 0; r < item.table->rows(); ++r)
                for (int c = 0; c < item.table->cols(); ++c)
                    forEachPreviewPicture(item.table->cell(r, c).items, Visit);
    }
}

QAction* headerAction(TMailsForm& Window, const QString& Name)
{
    const std::pair<const char*, QAction*> lines[] = {
        {"From", Window.actMsgHdr_From},       {"To", Window.actMsgHdr_To},   {"Subject", Window.actMsgHdr_Subject},
        {"Date", Window.actMsgHdr_Date},       {"Mailer", Window.actMsgHdr_Mailer}, {"CC", Window.actMsgHdr_CC},
        {"BCC", Window.actMsgHdr_BCC},         {"CharSet", Window.actMsgHdr_CharSet},
    };
    for (const auto& [label, action] : lines)
        if (Name.compare(QLatin1String(label), Qt::CaseInsensitive) == 0)
            return action;
    return nullptr;
}

}  // namespace

ZT_DRIVE_COMMAND(mailpreview)
{
    TMailsForm* window = MailsForm();
    if (!window || !dm)
        return Context.Fail(QStringLiteral("mailpreview: the mail window is not open"));
    const QString trimmed = Argument.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    const QString verb = blank < 0 ? trimmed : trimmed.left(blank);
    const QString rest = blank < 0 ? QString() : previewUnquoted(trimmed.mid(blank + 1));
    mail::TMailPictureDownloads* downloads = window->Downloads();
    if (verb == QLatin1String("pictures")) {
        Context.Print(QStringLiteral("PICTURES %1 %2").arg(downloads->Remaining()).arg(downloads->Active()));
        forEachPreviewPicture(window->rvMail->document().items, [&](const RichItem& Item) {
            const QString url = Item.name.trimmed();
            if (!mail::IsRemotePictureAddress(url))
                return;
            const bool failed = window->ImageUrls().contains(QLatin1Char('-') + url);
            const bool shown = !failed && QFileInfo::exists(window->DownloadCachePath() + QLatin1Char('/') +
                                                            mail::MakeCacheFileName(url));
            const QSize size = pictureNaturalSize(Item.picture);
            Context.Print(QStringLiteral("PICTURE %1 %2x%3 %4")
                              .arg(failed ? QStringLiteral("failed") : shown ? QStringLiteral("shown") : QStringLiteral("waiting"))
                              .arg(size.width())
                              .arg(size.height())
                              .arg(url));
        });
    } else if (verb == QLatin1String("animations")) {
        RichView& view = *window->rvMail;
        std::optional<QPoint> middle;
        for (const OrderedBox& ordered : view.layout().orderedBoxes()) {
            const LayoutBox& box = ordered.flow->boxes()[ordered.box];
            if (ordered.flow->items()[box.item].kind == ItemKind::Picture) {
                middle = box.rect.translated(ordered.origin - QPoint(view.horizontalPosition(), view.scrollY())).center();
                break;
            }
        }
        QSet<QRgb> colours;
        QDeadlineTimer deadline(1000);
        while (middle && !deadline.hasExpired()) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            colours.insert(view.viewport()->grab().toImage().pixel(*middle) & 0xffffff);
            QThread::msleep(10);
        }
        Context.Print(QStringLiteral("ANIMATIONS playing=%1 colours=%2").arg(view.playingPictures()).arg(colours.size()));
    } else if (verb == QLatin1String("waitpictures")) {
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired() && (downloads->Remaining() > 0 || downloads->Active() > 0)) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        if (downloads->Remaining() > 0 || downloads->Active() > 0)
            return Context.Fail(QStringLiteral("mailpreview waitpictures: the pictures did not end"));
        Context.Print(QStringLiteral("PICTURES done"));
    } else if (verb == QLatin1String("start")) {
        window->btnStart->trigger();
    } else if (verb == QLatin1String("stop")) {
        window->btnStop->trigger();
    } else if (verb == QLatin1String("warning")) {
        Context.Print(window->PanelImageWarning->isVisibleTo(window)
                          ? QStringLiteral("WARNING ") + window->PanelImageWarningText->text()
                          : QStringLiteral("WARNING none"));
    } else if (verb == QLatin1String("allowimages")) {
        window->actAllowDownloadImages->trigger();
        Context.Print(QStringLiteral("ALWAYS ") + (dm->Options.GetMailerImagesAlways ? QStringLiteral("on")
                                                                                     : QStringLiteral("off")));
    } else if (verb == QLatin1String("whitelist")) {
        mail::TdmMail* slice = mail::MailOf(*dm);
        if (!slice || rest.isEmpty())
            return Context.Fail(QStringLiteral("mailpreview whitelist needs an address"));
        slice->Whitelist.Add(rest);
        QString error;
        if (!slice->SaveWhitelist(error))
            return Context.Fail(QStringLiteral("mailpreview whitelist: ") + error);
        Context.Print(QStringLiteral("WHITELIST %1").arg(slice->Whitelist.Count()));
    } else if (verb == QLatin1String("trust")) {
        const QStringList words = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() != 2)
            return Context.Fail(QStringLiteral("mailpreview trust contact|whitelist on|off"));
        const bool on = words[1] == QLatin1String("on");
        if (words[0] == QLatin1String("contact"))
            dm->Options.GetMailerImagesIfContact = on;
        else if (words[0] == QLatin1String("whitelist"))
            dm->Options.GetMailerImagesIfWhitelist = on;
        else
            return Context.Fail(QStringLiteral("mailpreview trust contact|whitelist on|off"));
    } else if (verb == QLatin1String("attachments")) {
        for (int i = 0; i < window->vstAttachments->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = window->vstAttachments->topLevelItem(i);
            Context.Print(QStringLiteral("ATTACHMENT %1|%2|%3")
                              .arg(item->text(0), item->data(0, Qt::UserRole + 1).toString())
                              .arg(item->data(0, Qt::UserRole + 2).toInt()));
        }
    } else if (verb == QLatin1String("save") || verb == QLatin1String("view") || verb == QLatin1String("open") ||
               verb == QLatin1String("vcard")) {
        if (!focusAttachment(*window, rest))
            return Context.Fail(QStringLiteral("mailpreview %1: no attachment \"%2\"").arg(verb, rest));
        if (verb == QLatin1String("save")) {
            Context.Print(window->SaveAttachment() ? QStringLiteral("SAVE written") : QStringLiteral("SAVE not written"));
        } else if (verb == QLatin1String("open")) {
            window->OpenAttachment();
        } else if (verb == QLatin1String("vcard")) {
            if (!window->actAddContactFromVCard->isEnabled()) {
                Context.Print(QStringLiteral("VCARD disabled"));
                return;
            }
            window->actAddContactFromVCard->trigger();
            Context.Print(QStringLiteral("VCARD opened"));
        } else {
            const QWidgetList before = QApplication::topLevelWidgets();
            window->ViewAttachment();
            QApplication::processEvents();
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* viewer = dynamic_cast<TImageViewForm*>(widget); viewer && !before.contains(widget))
                    Context.Print(QStringLiteral("VIEW image ") + viewer->FileName);
            if (TPlainTextForm* text = PlainTextForm(); text && text->isVisible())
                Context.Print(QStringLiteral("VIEW text %1").arg(text->TextSize));
        }
    } else if (verb == QLatin1String("saveall")) {
        const auto previous = dm->SelectDiskFolderOutlet;
        dm->SelectDiskFolderOutlet = [&rest](const QString&, const QString&, QString& Folder) {
            Folder = rest;
            return true;
        };
        const int failures = window->SaveAllAttachments();
        dm->SelectDiskFolderOutlet = previous;
        Context.Print(QStringLiteral("SAVEALL failures %1").arg(failures));
    } else if (verb == QLatin1String("source")) {
        window->actShowMessageSource->trigger();
        TPlainTextForm* text = PlainTextForm();
        if (!text || !text->isVisible())
            return Context.Fail(QStringLiteral("mailpreview source: no source shown"));
        Context.Print(QStringLiteral("SOURCE %1").arg(text->TextSize));
        Context.Print(QStringLiteral("SOURCELINE ") + text->Text().section(QLatin1Char('\n'), 0, 0).trimmed());
    } else if (verb == QLatin1String("header")) {
        QAction* action = headerAction(*window, rest);
        if (!action)
            return Context.Fail(QStringLiteral("mailpreview header: no line \"%1\"").arg(rest));
        action->trigger();
        Context.Print(QStringLiteral("HEADER %1 %2").arg(rest, action->isChecked() ? QStringLiteral("on") : QStringLiteral("off")));
    } else if (verb == QLatin1String("encoding")) {
        if (rest == QLatin1String("1"))
            window->actSwitchEncodingIso1->trigger();
        else if (rest == QLatin1String("9"))
            window->actSwitchEncodingIso9->trigger();
        else
            return Context.Fail(QStringLiteral("mailpreview encoding 1|9"));
    } else if (verb == QLatin1String("plain")) {
        (rest == QLatin1String("on") ? window->actPreferPlainTextPreview : window->actPreferFormattedPreview)->trigger();
    } else if (verb == QLatin1String("links")) {
        const RichDocument& document = window->rvMail->document();
        for (const RichItem& item : document.items.items())
            if (item.kind == ItemKind::Text && document.style.textStyle(item.styleNo).hyperlink)
                Context.Print(QStringLiteral("LINK ") + item.text);
    } else if (verb == QLatin1String("balloon")) {
        TMailListModel* model = window->ListModel();
        int row = -1;
        for (size_t i = 0; i < model->Rows().size(); ++i)
            if (model->Rows()[i].Subject == rest)
                row = int(i);
        if (row < 0)
            return Context.Fail(QStringLiteral("mailpreview balloon: no row \"%1\"").arg(rest));
        dm->BalloonItemKey.clear();
        window->ShowListBalloon(window->vstMailsList->visualRect(model->index(row, mail::mcFlag)).center());
        TBalloon* balloon = dm->Balloon();
        if (!balloon->isVisible()) {
            Context.Print(QStringLiteral("BALLOON none"));
            return;
        }
        QString text = balloon->TextLabel->text();
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        Context.Print(QStringLiteral("BALLOON %1|%2").arg(balloon->TitleLabel->text(), text));
    } else {
        Context.Fail(QStringLiteral("mailpreview: unknown command \"%1\"").arg(verb));
    }
}
