// The data module's side of the types and categories editor (see dm.h): the
// nine Tools commands that open it on their lists, the "Manage Types,
// Categories, Flags" submenu of the Tools menu, the host through which the
// editor (app/dialogs, below this layer) reaches the module, and the
// module's colour dialog, which the editor and the folder properties share.
#include "app/datamodule/dm.h"

#include "app/dialogs/category_list.h"
#include "app/dialogs/edit_category_list.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"

#include <QAction>
#include <QColorDialog>
#include <QMenu>

// The editor's host: the module's database, rights, pictures, colour dialog,
// help and caches. Withdrawn when the module goes.
class TdmCategoryHost : public TCategoryEditorHost {
public:
    explicit TdmCategoryHost(Tdm& Module) : FModule(Module) { SetCategoryEditorHost(this); }
    ~TdmCategoryHost() override
    {
        if (CategoryEditorHost() == this)
            SetCategoryEditorHost(nullptr);
    }
    TdmCategoryHost(const TdmCategoryHost&) = delete;
    TdmCategoryHost& operator=(const TdmCategoryHost&) = delete;

    TVelmDB* CategoryDatabase() override { return FModule.Connected() ? FModule.Zentv.get() : nullptr; }
    bool CategoryPermission(int Permission) override { return FModule.navHolds(Permission); }
    TVelmPngImageList* CategoryFlagImages() override { return FModule.ImageListFlagMarkers; }
    bool ChooseCategoryColor(int32_t& Color, QWidget* Parent) override
    {
        return FModule.ExecuteColorDialog(Color, Parent);
    }
    void ShowCategoryHelp(const QString& Topic) override
    {
        if (FModule.HelpOutlet)
            FModule.HelpOutlet(Topic);
    }
    void CategoriesSaved() override { FModule.FreeTypeCaches(); }

private:
    Tdm& FModule;
};

namespace {

// The submenu's items in order: the flag markers editor, the nine lists and
// the tax rates between them.
const char* const kManageTypesItems[] = {"actLaunchFlagMarkers", "actAppointmentCategories", "actAppointmentTypes",
                                         "actTaskCategories",    "actTaskTypes",             "actPlannerEventCategories",
                                         "actEditTaxRates",      "actFinanceTypes",          "actFinanceCategories",
                                         "actResourceTypes",     "actResourceCategories"};

const QString kManageTypesCaption = QStringLiteral("Manage Types, Categories, Flags");

// "ColorA=F5E6D6": the letter's slot and the colour, as the settings keep it.
bool parseCustomColor(const QString& Entry, int& Slot, TColor& Color)
{
    if (Entry.size() < 7 || !Entry.startsWith(QLatin1String("Color")) || Entry.at(6) != QLatin1Char('='))
        return false;
    Slot = Entry.at(5).toUpper().unicode() - 'A';
    bool ok = false;
    Color = TColor(Entry.mid(7).toUInt(&ok, 16));
    return ok && Slot >= 0 && Slot < QColorDialog::customCount();
}

}  // namespace

TVelmDBTable* Tdm::CategoryTable(const QString& TableName) const
{
    const std::pair<const char*, TVelmDBTable*> tables[] = {
        {"AppCategories", AppCategories.get()},
        {"AppTypes", AppTypes.get()},
        {"TaskCategories", TaskCategories.get()},
        {"TaskTypes", TaskTypes.get()},
        {"PlannerCategories", PlannerCategories.get()},
        {"FinanceTransTypes", FinanceTransTypes.get()},
        {"FinanceTransCategories", FinanceTransCategories.get()},
        {"ResourceTypes", ResourceTypes.get()},
        {"ResourceCategories", ResourceCategories.get()},
    };
    for (const auto& [name, table] : tables)
        if (TableName == QLatin1String(name))
            return table;
    return nullptr;
}

void Tdm::makeCategoryCommands()
{
    FCategoryHost = std::make_shared<TdmCategoryHost>(*this);
    for (const TCategoryListInfo& list : CategoryLists()) {
        QAction* action = Action(QString::fromLatin1(list.Action));
        if (!action)
            continue;
        const QString table = QString::fromLatin1(list.Table);
        const QString title = QString::fromLatin1(list.Title);
        const bool colorMode = list.ColorMode;
        connect(action, &QAction::triggered, this,
                [this, table, title, colorMode] { EditCategoryList(CategoryTable(table), title, colorMode, false); });
    }

    // The Tools menu's entry for the submenu becomes the submenu.
    FManageTypesMenu = std::make_unique<QMenu>(kManageTypesCaption);
    FManageTypesMenu->setObjectName(QStringLiteral("ManageTypesSubmenuItem"));
    for (const char* name : kManageTypesItems)
        if (QAction* action = Action(QString::fromLatin1(name)))
            FManageTypesMenu->addAction(action);
    connect(FManageTypesMenu.get(), &QMenu::aboutToShow, this, [this] { UpdateActions(); });
    if (!ToolsSubmenuItem)
        return;
    for (QAction* entry : ToolsSubmenuItem->actions()) {
        if (entry->text() != kManageTypesCaption || entry->menu())
            continue;
        ToolsSubmenuItem->insertMenu(entry, FManageTypesMenu.get());
        ToolsSubmenuItem->removeAction(entry);
        entry->deleteLater();
        break;
    }
}

bool Tdm::ExecuteColorDialog(int32_t& Color, QWidget* Parent)
{
    if (RunColorDialog)
        return RunColorDialog(Color);
    for (const QString& entry : Options.CustomColors) {
        int slot = 0;
        TColor custom = 0;
        if (parseCustomColor(entry, slot, custom))
            QColorDialog::setCustomColor(slot, ToQColor(custom));
    }
    const TColor start = TColor(uint32_t(Color)) == clNone ? TColor(0) : TColor(uint32_t(Color));
    const QColor chosen = QColorDialog::getColor(ToQColor(start), Parent);
    QStringList customs;
    for (int slot = 0; slot < QColorDialog::customCount(); ++slot) {
        const QColor custom = QColorDialog::customColor(slot);
        const TColor value = RGBColor(custom.red(), custom.green(), custom.blue());
        customs << QStringLiteral("Color") + QChar('A' + slot) + QLatin1Char('=') +
                       QString::number(value, 16).toUpper().rightJustified(6, QLatin1Char('0'));
    }
    Options.CustomColors = customs;
    if (!chosen.isValid())
        return false;
    Color = int32_t(RGBColor(chosen.red(), chosen.green(), chosen.blue()));
    return true;
}
