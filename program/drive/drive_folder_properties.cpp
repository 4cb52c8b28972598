// The driver's answers for the "Folder Item Properties" dialog and the types
// and categories editor. Each queues what the user does in the next such
// window, which a later command opens ("sectionaction actNavProperties",
// "action actTaskTypes"):
//   properties STEPS  steps separated by ";": "name TEXT", "author TEXT",
//                     "flag ID", "lines none|top|bottom|both",
//                     "background trans|solid|vert|horz", "scope only|same|all",
//                     "defaults", "tab N", "shot NAME", then "save" or
//                     "cancel"; prints "PROPERTIES <name>|<type>|name=<0|1>
//                     |save=<0|1>" when the dialog shows
//   types STEPS       "select N" (a row), "add", "rename TEXT", "up", "down",
//                     "delete" (answered "&Delete "), "shot NAME", then
//                     "save" or "cancel"; prints "TYPES <caption>|<names>"
//                     when it shows and "TYPES <result>|<names>" at the end
// A shot goes where the "screenshot" command writes and prints "SCREENSHOT
// <path>".
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "app/dialogs/edit_category_list.h"
#include "app/dialogs/generic_categories_form.h"
#include "app/navigator/folder_properties_form.h"
#include "foundation/dialogs/dyna_mess.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

QStringList propertySteps(const QString& Argument)
{
    QStringList steps;
    for (const QString& step : Argument.split(QLatin1Char(';')))
        if (!step.trimmed().isEmpty())
            steps << step.trimmed();
    return steps;
}

// Writes Window's picture as NAME.png where the screenshot command writes.
void shootWindow(TDriveContext& Context, QWidget& Window, const QString& Name)
{
    QString folder = qEnvironmentVariable("ZENTAVO_SCREENSHOTS");
    if (folder.isEmpty())
        folder = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots")).absolutePath();
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + Name + QStringLiteral(".png");
    if (Window.grab().save(path))
        Context.Print(QStringLiteral("SCREENSHOT ") + path);
    else
        Context.Print(QStringLiteral("ERROR: cannot write ") + path);
}

// Runs one step in the properties dialog; the dialog's result when the step
// ends it, else -1.
int propertiesStep(TDriveContext& Context, TFolderPropertiesForm& Form, const QString& Step)
{
    const QString word = Step.section(QLatin1Char(' '), 0, 0);
    const QString rest = Step.section(QLatin1Char(' '), 1);
    if (word == QLatin1String("name"))
        Form.TeEdit1->setText(rest);
    else if (word == QLatin1String("author"))
        Form.TeEdit2->setText(rest);
    else if (word == QLatin1String("flag"))
        Form.FlagMarkerClick(rest.toInt());
    else if (word == QLatin1String("lines")) {
        Form.cbDivider->setChecked(rest == QLatin1String("top") || rest == QLatin1String("both"));
        Form.cbDividerBottom->setChecked(rest == QLatin1String("bottom") || rest == QLatin1String("both"));
    } else if (word == QLatin1String("background")) {
        QRadioButton* choice = rest == QLatin1String("solid")  ? Form.rbSolid
                               : rest == QLatin1String("vert") ? Form.rbVert
                               : rest == QLatin1String("horz") ? Form.rbHorz
                                                               : Form.rbTrans;
        choice->setChecked(true);
    } else if (word == QLatin1String("scope")) {
        QRadioButton* choice = rest == QLatin1String("all")    ? Form.rbAllSubTypes
                               : rest == QLatin1String("same") ? Form.rbAllSubSameTypes
                                                               : Form.rbOnlySelectedItems;
        if (choice->isEnabled())
            choice->setChecked(true);
    } else if (word == QLatin1String("defaults"))
        Form.cbMakeAsDefault->setChecked(true);
    else if (word == QLatin1String("tab"))
        Form.PageControl1->setCurrentIndex(rest.toInt());
    else if (word == QLatin1String("shot"))
        shootWindow(Context, Form, rest);
    else if (word == QLatin1String("save"))
        return Form.TeButton1->isVisible() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    else if (word == QLatin1String("cancel"))
        return QDialog::Rejected;
    else
        Context.Print(QStringLiteral("ERROR: unknown properties step \"%1\"").arg(Step));
    return -1;
}

QString typeNames(const TGenericCategoriesForm& Form)
{
    QStringList names;
    for (int row = 0; row < Form.vstFlags->topLevelItemCount(); ++row)
        names << Form.vstFlags->topLevelItem(row)->text(0);
    return names.join(QLatin1Char(','));
}

int typesStep(TDriveContext& Context, TGenericCategoriesForm& Form, const QString& Step)
{
    const QString word = Step.section(QLatin1Char(' '), 0, 0);
    const QString rest = Step.section(QLatin1Char(' '), 1);
    if (word == QLatin1String("select")) {
        if (QTreeWidgetItem* item = Form.vstFlags->topLevelItem(rest.toInt()))
            Form.vstFlags->setCurrentItem(item);
    } else if (word == QLatin1String("add"))
        Form.TeButton3Click();
    else if (word == QLatin1String("rename")) {
        if (QTreeWidgetItem* item = Form.vstFlags->currentItem())
            item->setText(0, rest);
    } else if (word == QLatin1String("up"))
        Form.TeButton7Click();
    else if (word == QLatin1String("down"))
        Form.TeButton8Click();
    else if (word == QLatin1String("delete")) {
        TScopedDynaMessPresenter yes([](TteDynaMess&) { return int(mrYesSlot); });
        Form.TeButton5Click();
    } else if (word == QLatin1String("shot"))
        shootWindow(Context, Form, rest);
    else if (word == QLatin1String("save")) {
        Form.TeButton1Click();
        return Form.result() == QDialog::Accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
    } else if (word == QLatin1String("cancel"))
        return QDialog::Rejected;
    else
        Context.Print(QStringLiteral("ERROR: unknown types step \"%1\"").arg(Step));
    return -1;
}

} // namespace

ZT_DRIVE_COMMAND(properties)
{
    if (!dm)
        return Context.Fail(QStringLiteral("properties: no data module"));
    const QStringList steps = propertySteps(Argument);
    dm->RunFolderPropertiesDialog = [&Context, steps](QDialog& Dialog) {
        auto& form = static_cast<TFolderPropertiesForm&>(Dialog);
        form.show();
        Context.Print(QStringLiteral("PROPERTIES %1|%2|name=%3|save=%4")
                          .arg(form.TeEdit1->text(), form.TeEdit4->text())
                          .arg(form.TeEdit1->isEnabled() ? 1 : 0)
                          .arg(form.TeButton1->isVisible() ? 1 : 0));
        int result = QDialog::Rejected;
        for (const QString& step : steps) {
            const int ended = propertiesStep(Context, form, step);
            if (ended >= 0) {
                result = ended;
                break;
            }
        }
        // One dialog only: the next opening asks the user again.
        dm->RunFolderPropertiesDialog = {};
        return result;
    };
}

ZT_DRIVE_COMMAND(types)
{
    const QStringList steps = propertySteps(Argument);
    SetCategoryEditorRunner([&Context, steps](QDialog& Dialog) {
        auto& form = static_cast<TGenericCategoriesForm&>(Dialog);
        form.show();
        Context.Print(QStringLiteral("TYPES %1|%2").arg(form.windowTitle(), typeNames(form)));
        int result = QDialog::Rejected;
        for (const QString& step : steps) {
            const int ended = typesStep(Context, form, step);
            if (ended >= 0) {
                result = ended;
                break;
            }
        }
        Context.Print(QStringLiteral("TYPES %1|%2")
                          .arg(result == QDialog::Accepted ? QStringLiteral("saved") : QStringLiteral("cancelled"),
                               typeNames(form)));
        SetCategoryEditorRunner({});
        return result;
    });
}
