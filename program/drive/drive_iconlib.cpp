// The driver's icon library commands (see drive.h), on the "Icon Library"
// window that "Manage Icon Library" (F12) shows; the first command opens it
// through the data module's action when it is not open:
//   iconlib folders         "FOLDER <depth> <name> id=<id>" per node, in tree order
//   iconlib folder NAME     the folder node NAME chosen: "FOLDER <name> id=<id>"
//   iconlib add FILE...     the files added to the current folder as
//                           "Add a New Icon From File" does after its dialog
//   iconlib list            "ICON <caption> size=<bytes> type=<type>" per
//                           listed icon, then "STATUS <status text>"
//   iconlib select ROW      the icon of that row (0-based) selected
//   iconlib style icons|grid|tiles  the "Display As" choice
//   iconlib command add|replace|delete|save|compact  the window's command,
//                           its dialogs answered by "file" and "answer"
//   iconlib shot NAME       the window as a picture, where "screenshot" puts them
//   iconlib close           "Close Icon Library": "ICONLIB closed"
// A NAME may be written in double quotes.
#include "program/drive/drive.h"
#include "program/drive/drive_words.h"

#include "app/datamodule/dm.h"
#include "tools/sidedb/iconlib/icon_lib_form.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QStandardItemModel>
#include <QTreeWidget>

namespace {

TIconLibForm* openIconLibrary()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TIconLibForm*>(window); form && !form->IsChooser() && form->isVisible())
            return form;
    return nullptr;
}

TIconLibForm* iconLibrary(TDriveContext& Context)
{
    if (TIconLibForm* form = openIconLibrary())
        return form;
    if (dm && dm->actLaunchIconLibrary)
        dm->actLaunchIconLibrary->trigger();
    QApplication::processEvents();
    TIconLibForm* form = openIconLibrary();
    if (!form)
        Context.Fail(QStringLiteral("iconlib: \"Manage Icon Library\" showed no window"));
    return form;
}

int nodeDepth(QTreeWidgetItem* Node)
{
    int depth = 0;
    for (; Node; Node = Node->parent())
        ++depth;
    return depth;
}

}  // namespace

ZT_DRIVE_COMMAND(iconlib)
{
    const auto [verb, rest] = DriveFirstWord(Argument);
    TIconLibForm* form = iconLibrary(Context);
    if (!form)
        return;
    if (verb == QLatin1String("folders")) {
        for (QTreeWidgetItemIterator it(form->vst); *it; ++it)
            Context.Print(QStringLiteral("FOLDER %1 %2 id=%3")
                              .arg(nodeDepth(*it))
                              .arg((*it)->text(0))
                              .arg((*it)->data(0, Qt::UserRole + 1).toInt()));
    } else if (verb == QLatin1String("folder")) {
        const QString name = DriveFirstWord(rest).first;
        for (QTreeWidgetItemIterator it(form->vst); *it; ++it)
            if ((*it)->text(0) == name) {
                form->vst->setCurrentItem(*it);
                QApplication::processEvents();
                Context.Print(QStringLiteral("FOLDER %1 id=%2").arg(name).arg(form->CurrentFolderId()));
                return;
            }
        Context.Fail(QStringLiteral("iconlib: no folder \"%1\"").arg(name));
    } else if (verb == QLatin1String("add")) {
        const QStringList files = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (files.isEmpty())
            return Context.Fail(QStringLiteral("iconlib add needs files"));
        form->AddIconFiles(files);
    } else if (verb == QLatin1String("list")) {
        for (int row = 0; row < form->IconCount(); ++row)
            Context.Print(QStringLiteral("ICON %1 size=%2 type=%3")
                              .arg(form->IconItem(row)->text(), form->Icons->item(row, 1)->text(),
                                   form->Icons->item(row, 3)->text()));
        Context.Print(QStringLiteral("STATUS ") + form->StatusText());
    } else if (verb == QLatin1String("select")) {
        bool ok = false;
        const int row = rest.toInt(&ok);
        if (!ok || row < 0 || row >= form->IconCount())
            return Context.Fail(QStringLiteral("iconlib select needs a listed row"));
        form->SelectIcon(row);
    } else if (verb == QLatin1String("style")) {
        if (rest == QLatin1String("icons"))
            form->actIconOnly->trigger();
        else if (rest == QLatin1String("grid"))
            form->actListGrid->trigger();
        else if (rest == QLatin1String("tiles"))
            form->actTiles->trigger();
        else
            return Context.Fail(QStringLiteral("iconlib style needs icons, grid or tiles"));
    } else if (verb == QLatin1String("command")) {
        QAction* action = rest == QLatin1String("add")       ? form->actAddIcon
                          : rest == QLatin1String("replace") ? form->actReplaceIcon
                          : rest == QLatin1String("delete")  ? form->actDeleteIcon
                          : rest == QLatin1String("save")    ? form->actSaveIconAs
                          : rest == QLatin1String("compact") ? form->actCompact
                                                             : nullptr;
        if (!action)
            return Context.Fail(QStringLiteral("iconlib command needs add, replace, delete, save or compact"));
        form->UpdateActions();
        if (!action->isEnabled())
            return Context.Print(QStringLiteral("ICONLIB %1 disabled").arg(rest));
        action->trigger();
    } else if (verb == QLatin1String("shot")) {
        if (rest.isEmpty() || rest.contains(QLatin1Char('/')))
            return Context.Fail(QStringLiteral("iconlib shot needs a plain name"));
        QString folder = qEnvironmentVariable("ZENTAVO_SCREENSHOTS");
        if (folder.isEmpty())
            folder = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots")).absolutePath();
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + rest + QStringLiteral(".png");
        form->grab().save(path);
        Context.Print(QStringLiteral("SCREENSHOT ") + path);
    } else if (verb == QLatin1String("close")) {
        form->actClose->trigger();
        QApplication::processEvents();
        Context.Print(QStringLiteral("ICONLIB closed"));
    } else {
        Context.Fail(QStringLiteral("iconlib: unknown command \"%1\"").arg(verb));
    }
}
