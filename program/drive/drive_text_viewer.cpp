// The driver's commands of the shared "Plain Text Viewer" (see drive.h), on
// the viewer the mail window opened ("mailpreview source", "mailpreview
// view NAME"):
//   textview state            "TEXTVIEW lines=<status text> size=<status text>
//                             wrap=<on|off> selection=<yes|no> copy=<on|off>
//                             saveselection=<on|off>"
//   textview links            "TEXTLINK text" per link of the text
//   textview click TEXT       a click on the link TEXT; the link followed is
//                             printed as "LAUNCH <link>", not opened
//   textview key KEYS         KEYS ("Ctrl+A", "Escape", ...) typed into the view
//   textview command NAME     a toolbar command by its text ("Select All",
//                             "Word Wrapping", "Save As...", ...), the save
//                             dialog answered by "file"; prints
//                             "COMMAND NAME enabled|disabled"
//   textview menu             "MENU entry" per entry of the context menu
//   textview shot NAME        the viewer into $ZENTAVO_SCREENSHOTS/NAME.png
//                             (else build/screenshots); "SCREENSHOT <path>"
//   textview close            closes the viewer as its close button does
// Each fails when no viewer is shown.
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "app/plaintext/plain_text_form.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolBar>

namespace {

const char* onOff(bool On)
{
    return On ? "on" : "off";
}

// Where the link item of Text is drawn, in viewport points; empty when the
// text holds no such link.
QRect linkBox(RichView& View, const QString& Text)
{
    const RichDocument& document = View.document();
    for (const OrderedBox& ordered : View.layout().orderedBoxes()) {
        const LayoutBox& box = ordered.flow->boxes()[ordered.box];
        if (&ordered.flow->items() != &document.items || box.item < 0)
            continue;
        const RichItem& item = document.items[box.item];
        if (item.kind == ItemKind::Text && item.text == Text && document.style.textStyle(item.styleNo).hyperlink)
            return box.rect.translated(ordered.origin - QPoint(View.horizontalPosition(), View.scrollY()));
    }
    return {};
}

}  // namespace

ZT_DRIVE_COMMAND(textview)
{
    TPlainTextForm* form = PlainTextForm();
    if (!form || !form->isVisible())
        return Context.Fail(QStringLiteral("textview: no text viewer is shown"));
    const QString trimmed = Argument.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    const QString verb = blank < 0 ? trimmed : trimmed.left(blank);
    const QString rest = blank < 0 ? QString() : trimmed.mid(blank + 1).trimmed();
    if (verb == QLatin1String("state")) {
        form->UpdateCommands();
        Context.Print(QStringLiteral("TEXTVIEW lines=%1 size=%2 wrap=%3 selection=%4 copy=%5 saveselection=%6")
                          .arg(form->StatusLines->text(), form->StatusSize->text(),
                               QLatin1String(onOff(form->WordWrap())),
                               form->rv->hasSelection() ? QStringLiteral("yes") : QStringLiteral("no"),
                               QLatin1String(onOff(form->actCopy->isEnabled())),
                               QLatin1String(onOff(form->actSaveSelectionAs->isEnabled()))));
    } else if (verb == QLatin1String("links")) {
        const RichDocument& document = form->rv->document();
        for (const RichItem& item : document.items.items())
            if (item.kind == ItemKind::Text && document.style.textStyle(item.styleNo).hyperlink)
                Context.Print(QStringLiteral("TEXTLINK ") + item.text);
    } else if (verb == QLatin1String("click")) {
        const QRect box = linkBox(*form->rv, rest);
        if (box.isEmpty())
            return Context.Fail(QStringLiteral("textview click: no link \"%1\"").arg(rest));
        const std::function<void(const QString&)> previous = dm ? dm->LaunchLinkOutlet : nullptr;
        if (dm)
            dm->LaunchLinkOutlet = [&Context](const QString& Link) { Context.Print(QStringLiteral("LAUNCH ") + Link); };
        QTest::mouseClick(form->rv->viewport(), Qt::LeftButton, {}, box.center());
        if (dm)
            dm->LaunchLinkOutlet = previous;
    } else if (verb == QLatin1String("key")) {
        const QKeySequence keys(rest);
        if (keys.isEmpty())
            return Context.Fail(QStringLiteral("textview key needs keys, not \"%1\"").arg(rest));
        form->rv->setFocus();
        for (int i = 0; i < keys.count(); ++i)
            QTest::keyClick(form->rv, keys[i].key(), keys[i].keyboardModifiers());
        QApplication::processEvents();
    } else if (verb == QLatin1String("command")) {
        QAction* command = nullptr;
        for (QAction* action : form->Toolbar->actions())
            if (action->text() == rest)
                command = action;
        if (!command)
            return Context.Fail(QStringLiteral("textview command: no command \"%1\"").arg(rest));
        form->UpdateCommands();
        Context.Print(QStringLiteral("COMMAND %1 %2").arg(rest, command->isEnabled() ? QStringLiteral("enabled")
                                                                                     : QStringLiteral("disabled")));
        if (command->isEnabled())
            command->trigger();
    } else if (verb == QLatin1String("menu")) {
        for (QAction* action : form->PopupMenu->actions())
            if (!action->isSeparator())
                Context.Print(QStringLiteral("MENU ") + action->text());
    } else if (verb == QLatin1String("shot")) {
        if (rest.isEmpty() || rest.contains(QLatin1Char('/')))
            return Context.Fail(QStringLiteral("textview shot needs a plain name, not \"%1\"").arg(rest));
        QString folder = qEnvironmentVariable("ZENTAVO_SCREENSHOTS");
        if (folder.isEmpty())
            folder = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots")).absolutePath();
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + rest + QStringLiteral(".png");
        if (!form->grab().save(path))
            return Context.Fail(QStringLiteral("textview shot: cannot write %1").arg(path));
        Context.Print(QStringLiteral("SCREENSHOT ") + path);
    } else if (verb == QLatin1String("close")) {
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Context.Print(PlainTextForm() ? QStringLiteral("TEXTVIEW open") : QStringLiteral("TEXTVIEW closed"));
    } else {
        Context.Fail(QStringLiteral("textview: unknown command \"%1\"").arg(verb));
    }
}
