// The mail window's preview commands: which header lines show, plain or
// formatted bodies, blank lines, the attachments list, animations, the
// body's code page, the message's source, the links the scanner marks in
// the body, and the flag balloon over the message list's flag column.
#include "sections/mail/window/mails_form.h"

#include "app/datamodule/dm.h"
#include "app/linkscan/link_scanner.h"
#include "app/settings/app_options.h"
#include "base/codepage/codepage.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/balloon.h"
#include "foundation/launch/link_launcher.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/window/mail_flag_balloon.h"
#include "sections/mail/window/mail_list_model.h"
#include "app/plaintext/plain_text_form.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSplitter>
#include <QTreeView>
#include <QTreeWidget>

using namespace mail;

namespace {

// A checkable action flips its own tick when triggered. The handlers therefore change the setting
// and let updatePreviewActions() set the tick from it. Owner becomes the parent and deletes the
// action.
QAction* toggle(QObject* Owner, const char* Name, const QString& Caption)
{
    auto* action = new QAction(Caption, Owner);
    action->setObjectName(QString::fromLatin1(Name));
    action->setCheckable(true);
    return action;
}

// Moves the flag balloon with the mouse over the list's viewport.
class TBalloonWatcher : public QObject {
public:
    TBalloonWatcher(TMailsForm* Form, QObject* Parent) : QObject(Parent), FForm(Form) {}

protected:
    // Watches only and passes each event on, so the list still handles its mouse events. While the
    // left button is held, as in a drag, the balloon is left alone.
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::MouseMove) {
            auto* move = static_cast<QMouseEvent*>(Event);
            if (!(move->buttons() & Qt::LeftButton))
                FForm->ShowListBalloon(move->position().toPoint());
        } else if (Event->type() == QEvent::Leave && dm) {
            // Forgets which row the balloon belongs to, so that coming back to the same flag shows
            // it again. ShowListBalloon() would otherwise take the row as already served.
            dm->BalloonItemKey.clear();
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    // Not owned. The form is also the watcher's parent, so the watcher goes with it.
    TMailsForm* FForm;
};

}  // namespace

// Makes the actions, puts them into the Preview menu and connects the body's links and the mouse
// watcher. updatePreviewActions() uses all the actions but tests only actMsgHdrVisible, the first
// one made, so it must not run before the others exist.
void TMailsForm::buildPreviewCommands()
{
    actMsgHdrVisible = toggle(this, "actMsgHdrVisible", QStringLiteral("Show Message Header"));
    // Ties a form's action member to the option it switches. One loop can then make and connect
    // all the header line commands, and a second one adds them to the menu in the same order.
    struct Line {
        QAction** Action;
        const char* Name;
        const char* Caption;
        bool TAppOptions::*Setting;
    };
    const Line lines[] = {
        {&actMsgHdr_From, "actMsgHdr_From", "From (Sender)", &TAppOptions::MailPreviewMsgHdr_From},
        {&actMsgHdr_To, "actMsgHdr_To", "To (Recipient)", &TAppOptions::MailPreviewMsgHdr_To},
        {&actMsgHdr_Subject, "actMsgHdr_Subject", "Subject", &TAppOptions::MailPreviewMsgHdr_Subject},
        {&actMsgHdr_Date, "actMsgHdr_Date", "Date", &TAppOptions::MailPreviewMsgHdr_Date},
        {&actMsgHdr_Mailer, "actMsgHdr_Mailer", "Mailer", &TAppOptions::MailPreviewMsgHdr_Mailer},
        {&actMsgHdr_CC, "actMsgHdr_CC", "CC (Carbon Copy)", &TAppOptions::MailPreviewMsgHdr_CC},
        {&actMsgHdr_BCC, "actMsgHdr_BCC", "BCC (Blind Carbon Copy)", &TAppOptions::MailPreviewMsgHdr_BCC},
        {&actMsgHdr_CharSet, "actMsgHdr_CharSet", "CharSet", &TAppOptions::MailPreviewMsgHdr_CharSet},
    };
    for (const Line& line : lines) {
        *line.Action = toggle(this, line.Name, QString::fromLatin1(line.Caption));
        // The pointer to the option is copied into the handler because the table is local and gone
        // by the time the command runs.
        connect(*line.Action, &QAction::triggered, this, [this, setting = line.Setting] {
            if (!dm)
                return;
            // Flips the stored option instead of reading the action's tick. The message is then
            // shown again, since the header lines are built with it.
            dm->Options.*setting = !(dm->Options.*setting);
            ShowMessagePreview(FPreviewMailId);
            updatePreviewActions();
        });
    }
    connect(actMsgHdrVisible, &QAction::triggered, this, [this] {
        if (!dm)
            return;
        dm->Options.MailPreviewMsgHeaderVisible = !dm->Options.MailPreviewMsgHeaderVisible;
        // Showing or hiding the whole header needs no new preview; the view keeps its content.
        rvMailHdr->setVisible(dm->Options.MailPreviewMsgHeaderVisible);
        updatePreviewActions();
    });

    actSwitchEncodingIso1 = new QAction(QStringLiteral("Switch Encoding ISO 8859 1"), this);
    actSwitchEncodingIso1->setObjectName(QStringLiteral("actSwitchEncodingIso1"));
    actSwitchEncodingIso9 = new QAction(QStringLiteral("Switch Encoding ISO 8859 9"), this);
    actSwitchEncodingIso9->setObjectName(QStringLiteral("actSwitchEncodingIso9"));
    connect(actSwitchEncodingIso1, &QAction::triggered, this, [this] { SwitchBodyEncoding(QStringLiteral("iso-8859-1")); });
    connect(actSwitchEncodingIso9, &QAction::triggered, this, [this] { SwitchBodyEncoding(QStringLiteral("iso-8859-9")); });
    actShowMessageSource = new QAction(QStringLiteral("Show Message Source..."), this);
    actShowMessageSource->setObjectName(QStringLiteral("actShowMessageSource"));
    connect(actShowMessageSource, &QAction::triggered, this, [this] { ShowMessageSource(); });

    // The settings the preview actions set, and whether they show again.
    auto choice = [this](QAction*& Action, const char* Name, const char* Caption, int TAppOptions::*Setting,
                         int Value, bool OnlyWhenChanged) {
        // Action is a reference to the form's member, so this call fills it. The handler does not
        // keep that reference, only the option, the value and the flag.
        Action = toggle(this, Name, QString::fromLatin1(Caption));
        connect(Action, &QAction::triggered, this, [this, Setting, Value, OnlyWhenChanged] {
            if (!dm)
                return;
            // Compared before the option is overwritten. The plain and formatted commands skip the
            // preview when their value is already set, while the blank line commands show the
            // message again even then.
            const bool changed = dm->Options.*Setting != Value;
            dm->Options.*Setting = Value;
            if (changed || !OnlyWhenChanged)
                ShowMessagePreview(FPreviewMailId);
            updatePreviewActions();
        });
    };
    choice(actPreferPlainTextPreview, "actPreferPlainTextPreview", "Prefer Plain Text Message Preview",
           &TAppOptions::MailPreviewDisplayType, 1, true);
    choice(actPreferFormattedPreview, "actPreferFormattedPreview", "Prefer Formatted Message Preview",
           &TAppOptions::MailPreviewDisplayType, 0, true);
    choice(actAutoRemoveBlankLines, "actAutoRemoveBlankLines", "Remove All Blank Lines",
           &TAppOptions::MailPreviewAutoRemoveBlankLines, 1, false);
    choice(actAutoRemoveDoubleBlankLines, "actAutoRemoveDoubleBlankLines", "Remove All Double Blank Lines",
           &TAppOptions::MailPreviewAutoRemoveBlankLines, 2, false);
    choice(actNoAutoRemoveBlankLines, "actNoAutoRemoveBlankLines", "Do Not Remove Blank Lines",
           &TAppOptions::MailPreviewAutoRemoveBlankLines, 0, false);

    actAutoHideAttachmentsList = toggle(this, "actAutoHideAttachmentsList", QStringLiteral("Auto Show/Hide Attachments List"));
    connect(actAutoHideAttachmentsList, &QAction::triggered, this, [this] {
        if (!dm)
            return;
        dm->Options.MailPreviewAutoShowAttList = !dm->Options.MailPreviewAutoShowAttList;
        // Switching the automatic mode on applies it at once: the list shows only if it has
        // entries. Switching it off leaves the list as it is.
        if (dm->Options.MailPreviewAutoShowAttList)
            vstAttachments->setVisible(vstAttachments->topLevelItemCount() > 0);
        updatePreviewActions();
    });
    actShowAttachmentsList = toggle(this, "actShowAttachmentsList", QStringLiteral("Attachments List"));
    connect(actShowAttachmentsList, &QAction::triggered, this, [this] {
        if (!dm)
            return;
        // Showing or hiding the list by hand ends the automatic mode.
        dm->Options.MailPreviewAutoShowAttList = false;
        vstAttachments->setVisible(!vstAttachments->isVisible());
        if (vstAttachments->isVisible()) {
            const QList<int> sizes = SplitterAttachments->sizes();
            // A list pane below 20 pixels would be as good as invisible, so it gets 70, taken from
            // the pane before it: {400, 5} becomes {330, 70}. The first pane keeps at least 1, and
            // a third keeps its size. With two panes the extra 0 is ignored by the splitter.
            if (sizes.size() >= 2 && sizes[1] < 20)
                SplitterAttachments->setSizes({std::max(1, sizes[0] - 70), 70, sizes.size() > 2 ? sizes[2] : 0});
        }
        updatePreviewActions();
    });
    actMessAnimateOn = toggle(this, "actMessAnimateOn", QStringLiteral("Play Animated Images"));
    actMessAnimateOff = toggle(this, "actMessAnimateOff", QStringLiteral("Do Not Play Animated Images"));
    for (QAction* action : {actMessAnimateOn, actMessAnimateOff})
        connect(action, &QAction::triggered, this, [this, on = action == actMessAnimateOn] {
            if (!dm)
                return;
            // The body's animated pictures play and stop with it.
            dm->Options.MailPreviewAnimation = on;
            rvMail->setAnimatePictures(on);
            updatePreviewActions();
        });

    smPreview = new QMenu(QStringLiteral("&Preview"), this);
    smPreview->setObjectName(QStringLiteral("smPreview"));
    smPreview->addAction(actMsgHdrVisible);
    QMenu* headerLines = smPreview->addMenu(QStringLiteral("Message Header Lines"));
    headerLines->setObjectName(QStringLiteral("smMessageHeaderLines"));
    for (const Line& line : lines)
        headerLines->addAction(*line.Action);
    smPreview->addSeparator();
    smPreview->addAction(actPreferPlainTextPreview);
    smPreview->addAction(actPreferFormattedPreview);
    smPreview->addSeparator();
    smPreview->addAction(actAutoRemoveBlankLines);
    smPreview->addAction(actAutoRemoveDoubleBlankLines);
    smPreview->addAction(actNoAutoRemoveBlankLines);
    smPreview->addSeparator();
    smPreview->addAction(actAutoHideAttachmentsList);
    smPreview->addAction(actShowAttachmentsList);
    smPreview->addSeparator();
    smPreview->addAction(actMessAnimateOn);
    smPreview->addAction(actMessAnimateOff);
    smPreview->addSeparator();
    smPreview->addAction(actSwitchEncodingIso1);
    smPreview->addAction(actSwitchEncodingIso9);
    smPreview->addAction(actShowMessageSource);
    // Focus and visibility change without any of these commands, so the ticks and enabled states
    // are read anew each time the menu opens.
    connect(smPreview, &QMenu::aboutToShow, this, [this] { updatePreviewActions(); });
    tbMainMenu()->addMenu(smPreview);

    rvMail->onJump = [](const QString& Target, const ItemHit&) {
        if (!Target.trimmed().isEmpty())
            LaunchLink(Target, false);
    };
    // Without tracking, Qt reports mouse moves only while a button is down. The moves arrive at
    // the viewport, so the filter sits there and not on the list itself.
    vstMailsList->setMouseTracking(true);
    vstMailsList->viewport()->setMouseTracking(true);
    vstMailsList->viewport()->installEventFilter(new TBalloonWatcher(this, this));
    if (dm)
        rvMailHdr->setVisible(dm->Options.MailPreviewMsgHeaderVisible);
    updatePreviewActions();
}

// Goes one way, from the options to the actions. setChecked() does not emit triggered, so no
// command runs from here. It also puts back the tick when an already chosen item of a group is
// clicked, which Qt would have cleared.
void TMailsForm::updatePreviewActions()
{
    if (!dm || !actMsgHdrVisible)
        return;
    const TAppOptions& o = dm->Options;
    actMsgHdrVisible->setChecked(o.MailPreviewMsgHeaderVisible);
    actMsgHdr_From->setChecked(o.MailPreviewMsgHdr_From);
    actMsgHdr_To->setChecked(o.MailPreviewMsgHdr_To);
    actMsgHdr_Subject->setChecked(o.MailPreviewMsgHdr_Subject);
    actMsgHdr_Date->setChecked(o.MailPreviewMsgHdr_Date);
    actMsgHdr_Mailer->setChecked(o.MailPreviewMsgHdr_Mailer);
    actMsgHdr_CC->setChecked(o.MailPreviewMsgHdr_CC);
    actMsgHdr_BCC->setChecked(o.MailPreviewMsgHdr_BCC);
    actMsgHdr_CharSet->setChecked(o.MailPreviewMsgHdr_CharSet);
    actPreferPlainTextPreview->setChecked(o.MailPreviewDisplayType == 1);
    actPreferFormattedPreview->setChecked(o.MailPreviewDisplayType == 0);
    actAutoRemoveBlankLines->setChecked(o.MailPreviewAutoRemoveBlankLines == 1);
    actAutoRemoveDoubleBlankLines->setChecked(o.MailPreviewAutoRemoveBlankLines == 2);
    actNoAutoRemoveBlankLines->setChecked(o.MailPreviewAutoRemoveBlankLines == 0);
    actAutoHideAttachmentsList->setChecked(o.MailPreviewAutoShowAttList);
    actShowAttachmentsList->setChecked(vstAttachments->isVisible());
    actShowAttachmentsList->setEnabled(PanelMailsDet->isVisible());
    actMessAnimateOn->setChecked(o.MailPreviewAnimation);
    actMessAnimateOff->setChecked(!o.MailPreviewAnimation);
    // Hands the option to the body too, so the view follows it after each refresh and not only
    // after the animation commands.
    rvMail->setAnimatePictures(o.MailPreviewAnimation);
    actShowMessageSource->setEnabled(focusedRow() != nullptr);
}

// Takes the marks of the last scan away and, unless ClearOnly is set, scans again with the current
// options. Clearing first makes a repeated call start from unmarked text.
void TMailsForm::RefreshPreviewLinks(bool ClearOnly)
{
    // A selection the user made stays as it is.
    if (!dm || rvMail->hasSelection())
        return;
    RichDocument& document = rvMail->document();
    const TAppOptions& o = dm->Options;
    // Gives the scanner the style number to use for a piece of text, for marking as well as for
    // unmarking. A number outside the style table comes back unchanged. The style is copied before
    // it is altered, so other text using it keeps its look.
    auto styleOf = [&document, &o](QObject*, int StyleNo, bool ToHypertext) {
        if (StyleNo < 0 || StyleNo >= int(document.style.textStyles.size()))
            return StyleNo;
        TextStyle style = document.style.textStyles[size_t(StyleNo)];
        if (ToHypertext) {
            style.color = TColor(uint32_t(o.DefURLFontColor));
            style.bold = o.DefURLFontBold;
            style.italic = o.DefURLFontItalic;
            style.underline = o.DefURLFontUnderline;
            style.strikeOut = o.DefURLFontStrikeout;
            style.overline = o.DefURLFontOverline;
            style.hoverColor = style.hoverBackColor = clNone;
            style.hyperlink = true;
        } else {
            // Unmarking sets the preview's default colour and plain attributes; it does not recall
            // what the text had before. Fields not named here, such as the font itself, stay as
            // copied.
            style.color = TColor(uint32_t(o.DefMailerPreviewFontColor));
            style.bold = style.italic = style.underline = style.strikeOut = style.overline = false;
            style.hyperlink = false;
        }
        style.standard = false;
        return document.style.findOrAddTextStyle(style);
    };
    bool changed = ClearURLs(document, styleOf, this);
    // The scan stands before the "||" so that it runs even when clearing has already changed
    // something; the other way round it would be skipped. The body is laid out again only if one
    // of the two changed it.
    if (!ClearOnly)
        changed = ScanURLs(document, o.WantStrictDomains, styleOf, this) || changed;
    if (changed)
        rvMail->format();
}

// Does nothing without a focused row, when reading the message throws, or when it has no bytes.
// The size is passed separately because the converted text can have a different length from the
// stored bytes.
void TMailsForm::ShowMessageSource()
{
    const TMailNodeData* row = focusedRow();
    if (!dm || !row)
        return;
    QByteArray bytes;
    try {
        bytes = StoredMessageBytes(*dm, row->Id);
    } catch (const std::exception&) {
        return;
    }
    if (bytes.isEmpty())
        return;
    // The stored bytes as 8-bit text of the system's code page.
    ShowPlainText(QString::fromStdU16String(ansiToUtf16(std::string_view(bytes.constData(), size_t(bytes.size())))),
                  bytes.size());
}

void TMailsForm::SwitchBodyEncoding(const QString& Charset)
{
    // Ids below 1 mean that no message is shown.
    if (FPreviewMailId < 1)
        return;
    // Must be set before the message is loaded. It is kept in the form and not in the options, and
    // the message is loaded directly here, where the other commands go through
    // ShowMessagePreview().
    FEncodingOverride = Charset;
    LoadMessagePreview(FPreviewMailId);
}

// Runs on each mouse move over the list. dm->BalloonItemKey remembers the row whose balloon is up,
// so moves within one flag cell do not show it again and again.
void TMailsForm::ShowListBalloon(const QPoint& ViewportPoint)
{
    if (!dm || !dm->Options.ShowNavFlagMarkerIconBalloon)
        return;
    const QModelIndex index = vstMailsList->indexAt(ViewportPoint);
    const TMailNodeData* row = FModel->RowAt(index);
    QWidget* surface = vstMailsList->viewport();
    // Clears the key along with the balloon; otherwise the next visit to the same flag would be
    // taken for one already shown.
    auto hide = [] {
        dm->BalloonItemKey.clear();
        dm->Balloon()->HideBalloon();
    };
    // Covers the empty area below the rows, rows without a positive id and all columns but the
    // flag's. The pointer shape is reset here because the flag cell turns it into a hand.
    if (!row || row->Id <= 0 || index.column() != mcFlag) {
        surface->unsetCursor();
        hide();
        return;
    }
    surface->setCursor(Qt::PointingHandCursor);
    const QString key = QStringLiteral("mail:%1").arg(row->Id);
    if (dm->BalloonItemKey == key)
        return;
    // The flag's name counts only when the row has a flag; otherwise the text rests on the
    // excerpt. If nothing comes of the two, no balloon is shown.
    const QString text = MailFlagBalloonText(row->FlagId > 0 ? row->FlagName : QString(), row->Excerpt);
    if (text.isEmpty()) {
        hide();
        return;
    }
    dm->BalloonItemKey = key;
    TBalloon* balloon = dm->Balloon();
    const QPoint screen = surface->mapToGlobal(ViewportPoint) - QPoint(6, 6);
    const QSize titleSize = balloon->TitleLabel->fontMetrics().size(0, row->Subject);
    const QSize textSize = BalloonTextSize(balloon->TextLabel->fontMetrics(), text);
    // Lays the balloon out once just to learn its width. The rectangle reaches from -65536 over
    // 131072 pixels each way, so no screen edge gets in the way of the measurement.
    const int width =
        LayoutBalloon(screen.x(), screen.y(), titleSize, textSize, 0, QRect(-65536, -65536, 1 << 17, 1 << 17))
            .Window.width();
    const int listLeft = vstMailsList->mapToGlobal(QPoint(0, 0)).x();
    // The last argument depends on the room between the list's left edge and the balloon's point.
    // With a width of 200 and the list at 400, a point at 500 leaves 100 and gives 1, while one at
    // 700 leaves 300 and gives 0.
    balloon->ShowBalloon(screen.x(), screen.y(), row->Subject, text, 0, 30, screen.x() - listLeft < width ? 1 : 0);
}
