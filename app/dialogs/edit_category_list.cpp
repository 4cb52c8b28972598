// The launcher of the types and categories editor (see edit_category_list.h).
#include "app/dialogs/edit_category_list.h"

#include "app/dialogs/generic_categories_form.h"
#include "data/front/velm_db_table.h"

#include <utility>

namespace {

// Keeps the registered host and runner in two globals and runs one editing session against them.
// The form gets its table and modes, loads its entries and is then shown, and the host hears of a
// save only when the result is Accepted.
TCategoryEditorHost* gHost = nullptr;
TCategoryEditorRunner gRunner;

}  // namespace

void SetCategoryEditorHost(TCategoryEditorHost* Host) { gHost = Host; }

TCategoryEditorHost* CategoryEditorHost() { return gHost; }

TCategoryEditorRunner SetCategoryEditorRunner(TCategoryEditorRunner Runner)
{
    // The old runner goes back to the caller, which can put it in place again afterwards.
    return std::exchange(gRunner, std::move(Runner));
}

bool EditCategoryList(TVelmDBTable* Table, const QString& Title, bool ColorMode, bool IconMode)
{
    if (!Table || !gHost || !CategoryListOfTable(QString::fromStdString(Table->GetTableName())))
        return false;
    TGenericCategoriesForm form(*gHost);
    form.setWindowTitle(QStringLiteral("Zentavo - ") + Title);
    form.Table = Table;
    form.ColorMode = ColorMode;
    form.IconMode = IconMode;
    form.ShowPicture(CategoryPictureOfTitle(Title));
    if (ColorMode)
        form.SetColorButton(QStringLiteral("Change Co&lor"), QStringLiteral("Change Color"));
    else
        form.SetColorButton(QStringLiteral("&Icon"), QStringLiteral("Change Icon"));
    // Comes after Table and the modes are set, because it reads them to choose the rows and the
    // visible buttons.
    form.LoadEntries();
    // A copy runs, so a runner may withdraw itself while it answers.
    const TCategoryEditorRunner runner = gRunner;
    const int result = runner ? runner(form) : form.exec();
    if (result != QDialog::Accepted)
        return false;
    gHost->CategoriesSaved();
    return true;
}
