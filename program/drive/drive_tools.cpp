// The driver's Tools menu commands (see drive.h):
//   tools record CLASS [RESULT]  registers a recording window for the tool
//                       window class CLASS: "MADE CLASS" when it is made; with
//                       RESULT a dialog that prints "RUN CLASS modal=<0|1>"
//                       when it runs and ends with RESULT, also answering the
//                       wizard's "STEP CLASS N"
//   tools menu          the Tools menu opened: "TOOLS <caption> enabled=<0|1>
//                       visible=<0|1>" per entry, in order
//   tools reports       "Run Report..." opened: "REPORTS <submenu>: <report>,
//                       <report>" per shown submenu, "REPORTS none" for none
//   tools report NAME   the report item NAME of "Run Report..." clicked
//   tools reportswindow a recording reports window (section 8): its tree
//                       "vstReps" lists report numbers 1 to 20 and its
//                       "actCompileReport" prints "COMPILE <selected number>"
//   tools starter       other programs start through a recording starter:
//                       "STARTED <program> args=<count>"
//   tools app CAPTION   the other-programs item CAPTION clicked
//   tools shot NAME     the Tools menu open over the current section window,
//                       as build/screenshots/NAME.png; "SCREENSHOT <path>"
//   tools defaults CAPTION  the item CAPTION of the three "Edit ... Defaults"
//                       submenus clicked: "DEFAULTS <file> exists=<0|1>"
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/import_export_wizard.h"
#include "app/datamodule/tool_windows.h"
#include "app/navigator/item_roles.h"
#include "app/settings/default_files.h"
#include "app/sections/section_window.h"
#include "foundation/forms/section/base_sub_form.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

namespace {

class TDriveToolDialog : public QDialog, public TImportExportWizard {
public:
    TDriveToolDialog(TDriveContext& Context, const QString& ClassName, int Result)
        : context_(Context), className_(ClassName)
    {
        setObjectName(ClassName);
        QTimer::singleShot(0, this, [this, Result] {
            context_.Print(QStringLiteral("RUN %1 modal=%2").arg(className_).arg(isModal() && isVisible() ? 1 : 0));
            done(Result);
        });
    }
    void ShowStep(int Step) override { context_.Print(QStringLiteral("STEP %1 %2").arg(className_).arg(Step)); }

private:
    TDriveContext& context_;
    QString className_;
};

class TDriveReportsWindow : public TBaseSubForm, public TSectionWindow {
public:
    explicit TDriveReportsWindow(TDriveContext& Context)
    {
        setObjectName(QStringLiteral("TReportsForm"));
        auto* tree = new QTreeView(this);
        tree->setObjectName(QStringLiteral("vstReps"));
        auto* model = new QStandardItemModel(tree);
        for (int n = 1; n <= 20; ++n) {
            auto* item = new QStandardItem(QStringLiteral("report %1").arg(n));
            item->setData(n, kItemIdRole);
            model->appendRow(item);
        }
        tree->setModel(model);
        auto* compile = new QAction(QStringLiteral("Run Report"), this);
        compile->setObjectName(QStringLiteral("actCompileReport"));
        connect(compile, &QAction::triggered, this, [&Context, tree] {
            const QModelIndex current = tree->currentIndex();
            Context.Print(QStringLiteral("COMPILE %1").arg(current.isValid() ? current.data(kItemIdRole).toInt() : 0));
        });
        addAction(compile);
    }
    int SectionCode() const override { return 8; }
    void UpdateLook() override {}
};

// The visible entries of Menu that are not separators, after it opened.
QList<QAction*> openedEntries(QMenu* Menu)
{
    Q_EMIT Menu->aboutToShow();
    QList<QAction*> entries;
    for (QAction* action : Menu->actions())
        if (!action->isSeparator())
            entries << action;
    return entries;
}

QString screenshotFolder()
{
    QString folder = qEnvironmentVariable("ZENTAVO_SCREENSHOTS");
    if (folder.isEmpty())
        folder = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots")).absolutePath();
    QDir().mkpath(folder);
    return folder;
}

void toolsShot(TDriveContext& Context, const QString& Name)
{
    QWidget* section = dm->SectionWindow(dm->CurrentSection());
    if (!section || !section->isVisible())
        return Context.Fail(QStringLiteral("tools shot: no section window is shown"));
    QWidget* frame = section->window();
    QMenu* menu = dm->ToolsSubmenuItem;
    const QPoint at = frame->mapToGlobal(QPoint(40, 40));
    menu->popup(at);
    QApplication::processEvents();
    QPixmap picture = frame->grab();
    {
        QPainter painter(&picture);
        painter.drawPixmap(frame->mapFromGlobal(menu->pos()), menu->grab());
    }
    menu->hide();
    const QString path = screenshotFolder() + QLatin1Char('/') + Name + QStringLiteral(".png");
    if (!picture.save(path))
        return Context.Fail(QStringLiteral("tools shot: cannot write %1").arg(path));
    Context.Print(QStringLiteral("SCREENSHOT ") + path);
}

} // namespace

ZT_DRIVE_COMMAND(tools)
{
    const QString line = Argument.trimmed();
    const QString command = line.section(QLatin1Char(' '), 0, 0);
    const QString rest = line.section(QLatin1Char(' '), 1).trimmed();
    if (!dm)
        return Context.Fail(QStringLiteral("tools: no data module"));
    TDriveContext* context = &Context;
    if (command == QLatin1String("record")) {
        const QString className = rest.section(QLatin1Char(' '), 0, 0);
        bool dialog = false;
        const int result = rest.section(QLatin1Char(' '), 1).toInt(&dialog);
        if (className.isEmpty())
            return Context.Fail(QStringLiteral("tools record needs a window class"));
        RegisterToolWindow(className, [context, className, dialog, result]() -> QWidget* {
            context->Print(QStringLiteral("MADE ") + className);
            if (dialog)
                return new TDriveToolDialog(*context, className, result);
            auto* window = new QWidget;
            window->setObjectName(className);
            window->setWindowTitle(className);
            return window;
        });
    } else if (command == QLatin1String("menu")) {
        dm->UpdateActions();
        for (QAction* entry : openedEntries(dm->ToolsSubmenuItem))
            Context.Print(QStringLiteral("TOOLS %1 enabled=%2 visible=%3")
                              .arg(entry->text())
                              .arg(entry->isEnabled() ? 1 : 0)
                              .arg(entry->isVisible() ? 1 : 0));
    } else if (command == QLatin1String("reports")) {
        int shown = 0;
        for (QAction* group : openedEntries(dm->smiToolsRunReport)) {
            if (!group->isVisible() || !group->menu())
                continue;
            QStringList names;
            for (QAction* item : group->menu()->actions())
                names << item->text();
            Context.Print(QStringLiteral("REPORTS %1: %2").arg(group->text(), names.join(QStringLiteral(", "))));
            ++shown;
        }
        if (shown == 0)
            Context.Print(QStringLiteral("REPORTS none"));
    } else if (command == QLatin1String("report")) {
        for (QAction* group : openedEntries(dm->smiToolsRunReport))
            if (group->menu())
                for (QAction* item : group->menu()->actions())
                    if (item->text() == rest) {
                        item->trigger();
                        return;
                    }
        Context.Fail(QStringLiteral("tools report: no report \"%1\"").arg(rest));
    } else if (command == QLatin1String("reportswindow")) {
        RegisterSectionWindow(8, [context](int) -> TBaseSubForm* { return new TDriveReportsWindow(*context); });
    } else if (command == QLatin1String("starter")) {
        dm->ProgramStarter = [context](const QString& Program, const QStringList& Arguments) {
            context->Print(QStringLiteral("STARTED %1 args=%2").arg(Program).arg(Arguments.size()));
            return true;
        };
    } else if (command == QLatin1String("app")) {
        for (QAction* entry : dm->ToolsSubmenuItem->actions())
            if (entry->text() == rest && entry->isEnabled()) {
                entry->trigger();
                return;
            }
        Context.Fail(QStringLiteral("tools app: no program \"%1\"").arg(rest));
    } else if (command == QLatin1String("defaults")) {
        for (QAction* entry : dm->ToolsSubmenuItem->actions())
            if (QMenu* submenu = entry->menu(); submenu && entry->text().endsWith(QLatin1String(" Defaults")))
                for (QAction* item : submenu->actions())
                    if (item->text() == rest) {
                        item->trigger();
                        const TDefaultsFile* file = DefaultsFileOfTag(item->property("Tag").toInt());
                        const QString name = QString::fromLatin1(file->FileName);
                        Context.Print(QStringLiteral("DEFAULTS %1 exists=%2")
                                          .arg(name)
                                          .arg(QFileInfo::exists(dm->DefaultsFolder() + QLatin1Char('/') + name)));
                        return;
                    }
        Context.Fail(QStringLiteral("tools defaults: no item \"%1\"").arg(rest));
    } else if (command == QLatin1String("shot")) {
        if (rest.isEmpty() || rest.contains(QLatin1Char('/')))
            return Context.Fail(QStringLiteral("tools shot needs a plain name"));
        toolsShot(Context, rest);
    } else {
        Context.Fail(QStringLiteral("tools: unknown command \"%1\"").arg(command));
    }
}
