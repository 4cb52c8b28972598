// The data module's mail members (see dm.h), forwarded to the mail slice
// (mail_slice.h).
#include "app/datamodule/dm.h"

#include "app/datamodule/mail_slice.h"

namespace {

// Builds the mail slice on first need and forwards the data module's mail calls to it. Mail() asks
// the stored factory and returns null while none is set; stopping threads and wiping passwords
// touch only a slice that already exists. The count of open database units is kept here, so it is
// right even before there is a slice.
TMailSliceFactory& mailSliceFactory()
{
    static TMailSliceFactory factory;
    return factory;
}

} // namespace

void SetMailSliceFactory(TMailSliceFactory Factory) { mailSliceFactory() = std::move(Factory); }

TMailSlice* Tdm::Mail()
{
    if (!FMail && mailSliceFactory()) {
        FMail = mailSliceFactory()(*this);
        // A slice built inside open units catches up: with two units open it gets two holds,
        // matching the two releases still to come.
        for (int n = 0; n < FDatabaseUnits; ++n)
            FMail->HoldSteps(true);
    }
    return FMail.get();
}

void Tdm::BeginDatabaseUnit()
{
    ++FDatabaseUnits;
    if (FMail)
        FMail->HoldSteps(true);
}

void Tdm::EndDatabaseUnit()
{
    if (FDatabaseUnits == 0)
        return;
    --FDatabaseUnits;
    if (FMail)
        FMail->HoldSteps(false);
}

void Tdm::StopMailThreads()
{
    if (FMail)
        FMail->StopMailThreads();
}

void Tdm::EmptyDeletedItemsFolder()
{
    if (DatabaseHooks.EmptyDeletedItemsFolder)
        DatabaseHooks.EmptyDeletedItemsFolder();
    else if (TMailSlice* mail = Mail())
        mail->EmptyDeletedItemsFolder();
}

void Tdm::WipeMailPasswords()
{
    if (FMail)
        FMail->WipePasswords();
}
