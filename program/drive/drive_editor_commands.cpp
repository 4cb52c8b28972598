// The driver's commands on the rich-text editor window's own commands (see
// drive.h). They act on the editor of the active window (a single-note
// window, the notes window's embedded editor), else on the newest open one:
//   editor action NAME   the editor takes the focus, then prints "ACTION NAME
//                        enabled|disabled|hidden" and runs the command when
//                        it is enabled and shown (a program command such as
//                        tnaInsertDate or a standard one such as FontBold)
//   editor menu PATH     a menu item by its captions joined by "/" ("&"
//                        left out), from "Insert", "Spelling", "Format" or
//                        the context menu's own items; submenus are rebuilt
//                        as they are when they open; prints "MENU PATH
//                        enabled|disabled" and runs the item when enabled
//   editor context       the context menu's shown captions in order, one
//                        "MENU <caption>" line each
//   editor link-items    "LINKITEM <target>|<text>|hyperlink=<0|1>" per link item
//   editor text          "TEXT <the document's plain text>" (breaks as \n)
//   editor pictures      "PICTURE <n> <format> <width>x<height> <bytes>" per
//                        picture of the document, in order
//   editor picture-file N FILE  picture N's bytes written to FILE
// And the answers of the next dialogs:
//   capture-source FILE [X Y W H] | none  FILE stands in for the screen in
//                        the area capture; with a rectangle, that rectangle
//                        is the area dragged; prints "CAPTURE-SOURCE WxH"
//   pasteas TITLE|cancel the row of the next "Paste As" dialog chosen and OK
//                        pressed; prints "PASTEAS <row>|<row>..." first
//   hyperlink TARGET | go TARGET | cancel  the next item hyperlink dialog
//                        answered: the target typed and "&OK" or "&Go"
//                        pressed; prints "HYPERLINK type=<n> target=<text>"
//                        items=<0|1> custom=<0|1>" (database items allowed,
//                        colours shown)
//   hyperlink shot NAME  the next answered dialog also as a picture NAME.png
//                        (in the folder of "screenshot"; prints "SCREENSHOT <path>")
//                        and, for "&Go", "LAUNCH <target>" as it is opened
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/richtext/actions/paste_as_dialog.h"
#include "platform/richtext/actions/rich_actions.h"
#include "platform/richtext/document/document_text.h"
#include "platform/screencapture/desktop_area_capture.h"
#include "sections/notes/editor/base_rich_edit_form.h"
#include "sections/notes/editor/rich_edit_commands.h"
#include "sections/notes/editor/rich_hyperlink_form.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace {

QList<TBaseRichEditForm*> editorsIn(QWidget* Window)
{
    QList<TBaseRichEditForm*> found;
    if (!Window)
        return found;
    if (auto* form = dynamic_cast<TBaseRichEditForm*>(Window))
        found << form;
    // The form class has no meta-object of its own: look by type.
    for (QWidget* child : Window->findChildren<QWidget*>())
        if (auto* form = dynamic_cast<TBaseRichEditForm*>(child); form && form->isVisible())
            found << form;
    return found;
}

TBaseRichEditForm* currentRichEditor(bool OnlyWhenActive)
{
    if (QList<TBaseRichEditForm*> active = editorsIn(QApplication::activeWindow()); !active.isEmpty())
        return active.front();
    if (OnlyWhenActive)
        return nullptr;
    TBaseRichEditForm* newest = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            for (TBaseRichEditForm* form : editorsIn(window))
                newest = form;  // the last made window is listed last
    return newest;
}

QString withoutAmpersand(QString Caption)
{
    return Caption.remove(QLatin1Char('&'));
}

void focusEditor(TBaseRichEditForm& Form)
{
    Form.window()->activateWindow();
    QApplication::setActiveWindow(Form.window());
    Form.rve->setFocus();
    QApplication::processEvents();
}

// The item of Path below the editor's menus.
QAction* menuItem(TRichEditCommands& Commands, const QStringList& Path)
{
    QList<QAction*> level;
    for (QMenu* top : {Commands.smInsert, Commands.smSpelling, Commands.smFormat})
        level << top->menuAction();
    level << Commands.pmFullEditorMenu->actions();
    QAction* found = nullptr;
    for (const QString& caption : Path) {
        found = nullptr;
        for (QAction* action : level)
            if (!action->isSeparator() && withoutAmpersand(action->text()) == caption) {
                found = action;
                break;
            }
        if (!found)
            return nullptr;
        if (QMenu* menu = found->menu()) {
            emit menu->aboutToShow();
            level = menu->actions();
        } else {
            level.clear();
        }
    }
    return found;
}

bool runEditorCommand(TDriveContext& Context, const QString& Argument, bool OnlyWhenActive)
{
    const QString command = Argument.section(QLatin1Char(' '), 0, 0);
    const QString rest = Argument.section(QLatin1Char(' '), 1).trimmed();
    static const QStringList ours{"action", "menu", "context", "text", "link-items", "pictures", "picture-file"};
    if (!ours.contains(command))
        return false;
    TBaseRichEditForm* form = currentRichEditor(OnlyWhenActive);
    TRichEditCommands* commands = TRichEditCommands::Of(form);
    if (!commands)
        return false;
    if (command == QLatin1String("action")) {
        focusEditor(*form);
        commands->UpdateActions();
        QAction* action = commands->Action(rest);
        if (!action) {
            Context.Fail(QStringLiteral("editor action: no command ") + rest);
            return true;
        }
        const QString state = !action->isVisible() ? QStringLiteral("hidden")
                              : action->isEnabled() ? QStringLiteral("enabled")
                                                    : QStringLiteral("disabled");
        Context.Print(QStringLiteral("ACTION %1 %2").arg(rest, state));
        if (action->isVisible() && action->isEnabled())
            action->trigger();
    } else if (command == QLatin1String("menu")) {
        focusEditor(*form);
        commands->PrepareContextMenu();
        QAction* item = menuItem(*commands, rest.split(QLatin1Char('/')));
        if (!item) {
            Context.Fail(QStringLiteral("editor menu: no item ") + rest);
            return true;
        }
        Context.Print(QStringLiteral("MENU %1 %2").arg(rest, item->isEnabled() ? "enabled" : "disabled"));
        if (item->isEnabled() && !item->menu())
            item->trigger();
    } else if (command == QLatin1String("context")) {
        focusEditor(*form);
        commands->PrepareContextMenu();
        for (QAction* action : commands->pmFullEditorMenu->actions())
            if (!action->isSeparator() && action->isVisible())
                Context.Print(QStringLiteral("MENU ") + action->text());
    } else if (command == QLatin1String("link-items")) {
        const RichDocument& document = form->rve->document();
        for (const RichItem& item : document.items.items())
            if (item.kind == ItemKind::Text && !item.tag.isEmpty())
                Context.Print(QStringLiteral("LINKITEM %1|%2|hyperlink=%3")
                                  .arg(item.tag, item.text)
                                  .arg(document.style.textStyle(item.styleNo).hyperlink ? 1 : 0));
    } else if (command == QLatin1String("text")) {
        QString text = plainText(form->rve->document());
        text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        Context.Print(QStringLiteral("TEXT ") + text);
    } else {
        QList<const RichItem*> pictures;
        for (const RichItem& item : form->rve->document().items.items())
            if (item.kind == ItemKind::Picture)
                pictures << &item;
        if (command == QLatin1String("pictures")) {
            for (int n = 0; n < pictures.size(); ++n) {
                const QSize size = pictureNaturalSize(pictures[n]->picture);
                Context.Print(QStringLiteral("PICTURE %1 %2 %3x%4 %5")
                                  .arg(n)
                                  .arg(pictures[n]->picture.format)
                                  .arg(size.width())
                                  .arg(size.height())
                                  .arg(pictures[n]->picture.data.size()));
            }
        } else {
            bool ok = false;
            const int n = rest.section(QLatin1Char(' '), 0, 0).toInt(&ok);
            QFile file(rest.section(QLatin1Char(' '), 1));
            if (!ok || n < 0 || n >= pictures.size() || !file.open(QIODevice::WriteOnly)) {
                Context.Fail(QStringLiteral("editor picture-file needs a picture number and a file"));
                return true;
            }
            file.write(pictures[n]->picture.data);
        }
    }
    return true;
}

[[maybe_unused]] const bool ztEditorCommandsRegistered = RegisterDriveEditorHandler(runEditorCommand);

}  // namespace

// "capture-source" carries a hyphen, so it registers by hand.
static void captureSource(TDriveContext& Context, const QString& Argument)
{
    const QStringList words = Argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty() || words.front() == QLatin1String("none")) {
        SetDesktopSource(QImage());
        SetDesktopAreaChooser({});
        return Context.Print(QStringLiteral("CAPTURE-SOURCE none"));
    }
    const QImage picture(words.front());
    if (picture.isNull())
        return Context.Fail(QStringLiteral("capture-source: cannot read ") + words.front());
    SetDesktopSource(picture);
    if (words.size() == 5) {
        const QRect area(words[1].toInt(), words[2].toInt(), words[3].toInt(), words[4].toInt());
        SetDesktopAreaChooser([area](const QImage&, QRect& Area) {
            Area = area;
            return true;
        });
    } else {
        SetDesktopAreaChooser({});
    }
    Context.Print(QStringLiteral("CAPTURE-SOURCE %1x%2").arg(picture.width()).arg(picture.height()));
}

[[maybe_unused]] const bool ztCaptureSourceRegistered =
    RegisterDriveCommand(QStringLiteral("capture-source"), captureSource);

ZT_DRIVE_COMMAND(pasteas)
{
    const QString answer = Argument.trimmed();
    auto* poll = new QTimer(dm);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [&Context, poll, answer] {
        auto* dialog = dynamic_cast<PasteAsDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("kinds"));
        QStringList rows;
        QTreeWidgetItem* chosen = nullptr;
        for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
            rows << list->topLevelItem(i)->text(0);
            if (list->topLevelItem(i)->text(0) == answer)
                chosen = list->topLevelItem(i);
        }
        Context.Print(QStringLiteral("PASTEAS ") + rows.join(QLatin1Char('|')));
        if (!chosen || answer == QLatin1String("cancel"))
            return dialog->reject();
        list->setCurrentItem(chosen);
        dialog->accept();
    });
    poll->start();
}

ZT_DRIVE_COMMAND(hyperlink)
{
    static QString pendingShot;  // the picture the next answer also takes
    const QString mode = Argument.section(QLatin1Char(' '), 0, 0);
    if (mode == QLatin1String("shot")) {
        pendingShot = Argument.section(QLatin1Char(' '), 1).trimmed();
        if (pendingShot.isEmpty() || pendingShot.contains(QLatin1Char('/')))
            return Context.Fail(QStringLiteral("hyperlink shot needs a picture name"));
        return;
    }
    const bool go = mode == QLatin1String("go");
    const bool cancel = mode == QLatin1String("cancel");
    const QString target = go ? Argument.section(QLatin1Char(' '), 1).trimmed() : Argument.trimmed();
    SetRichHyperlinkPresenter([&Context, go, cancel, target](TRichHyperlinkForm& Form) {
        SetRichHyperlinkPresenter({});  // one answer, one dialog
        Context.Print(QStringLiteral("HYPERLINK type=%1 target=%2 items=%3 custom=%4")
                          .arg(Form.HyperlinkType())
                          .arg(Form.txtTarget->currentText())
                          .arg(Form.AllowDatabaseItems ? 1 : 0)
                          .arg(Form.ShowCustomisation ? 1 : 0));
        if (!pendingShot.isEmpty()) {
            QString folder = qEnvironmentVariable("ZENTAVO_SCREENSHOTS");
            if (folder.isEmpty())
                folder = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots")).absolutePath();
            QDir().mkpath(folder);
            const QString path = folder + QLatin1Char('/') + pendingShot + QStringLiteral(".png");
            pendingShot.clear();
            Form.adjustSize();
            if (Form.grab().save(path))
                Context.Print(QStringLiteral("SCREENSHOT ") + path);
        }
        if (cancel)
            return int(QDialog::Rejected);
        Form.txtTarget->setEditText(target);
        if (go && dm) {
            // "&Go" opens the target first: the launch is printed, not made.
            std::function<void(const QString&)> previous = dm->LaunchLinkOutlet;
            dm->LaunchLinkOutlet = [&Context](const QString& Link) { Context.Print(QStringLiteral("LAUNCH ") + Link); };
            QTimer::singleShot(0, dm, [previous] { dm->LaunchLinkOutlet = previous; });
        }
        go ? Form.ClickGo() : Form.ClickOk();
        return Form.result();
    });
}
