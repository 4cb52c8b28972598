// The data module's item chooser (see item_chooser.h).
#include "app/choosers/item_chooser.h"

#include "app/datamodule/dm.h"
#include "app/choosers/choose_folder_form.h"


namespace {

// Runs the chooser dialog modally for several callers and boils its outcome down to an id, a link
// or an address list. One replaceable function, shared by the whole process, decides how a
// prepared form is run; while it is empty the form's own exec is used. Where the form is built
// here, any restrictions are set before it runs, and its selection counts only after an accepted
// result.
std::function<int(TChooseFolderForm&)>& runner()
{
    static std::function<int(TChooseFolderForm&)> value;
    return value;
}

} // namespace

void SetItemChooserRunner(std::function<int(TChooseFolderForm&)> Runner) { runner() = std::move(Runner); }

int RunChooseFolderForm(TChooseFolderForm& Form)
{
    // A copy: a runner may replace itself while it runs.
    const std::function<int(TChooseFolderForm&)> run = runner();
    return run ? run(Form) : Form.exec();
}

void InstallItemChooser(Tdm& Module)
{
    // The lambda is stored in the same module it captures by reference, so that module must stay
    // at its address while the chooser is installed.
    Module.ChooseItemDialog = [&Module](Tdm::TChosenItem& Chosen) {
        TChooseFolderForm form(Module);
        // A copy: a runner may replace itself while it runs.
        const std::function<int(TChooseFolderForm&)> run = runner();
        const int result = run ? run(form) : form.exec();
        if (result != QDialog::Accepted || form.SelectedId == -1 || form.SelectedType == -1)
            return false;
        QString link;
        form.GetSelectedLink(link);
        if (link.isEmpty())
            return false;
        Chosen.Id = form.SelectedId;
        Chosen.FolderType = form.SelectedType;
        Chosen.Link = link;
        return true;
    };
}

int ChooseOneContact(Tdm& Module, const QString& Heading)
{
    TChooseFolderForm form(Module);
    form.AllowContacts = true;
    form.LockToSection(600);
    form.SetHeading(Heading);
    const std::function<int(TChooseFolderForm&)> run = runner();
    const int result = run ? run(form) : form.exec();
    // An accepted choice of another type gives -1 just as cancelling does, so callers have one
    // value to test.
    return result == QDialog::Accepted && form.SelectedType == 602 ? form.SelectedId : -1;
}

bool ChooseContactAddresses(Tdm& Module, QString& Addresses)
{
    TChooseFolderForm form(Module);
    form.AllowContacts = true;
    form.AddressMode = true;
    form.AllowEmptySelection = true;
    form.Addresses = Addresses;
    form.LockToSection(600);
    form.SetHeading(QStringLiteral("Choose a Contact Recipient"));
    const std::function<int(TChooseFolderForm&)> run = runner();
    const int result = run ? run(form) : form.exec();
    if (result != QDialog::Accepted || form.SelectedId == -1)
        return false;
    // The checked contacts must be gathered first, because the next line takes the form's list as
    // the result.
    form.CollectCheckedAddresses();
    Addresses = form.Addresses;
    return true;
}
