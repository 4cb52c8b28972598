// A data-module side for the section window tests: every answer is a field
// the test sets, and the calls the window makes are counted.
#pragma once

#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/pngimagelist/png_loading.h"
#include "foundation/controls/program_resources.h"
#include "foundation/forms/section/section_host.h"
#include "program/startup/program/zentavo_artwork.h"

#include <QHash>
#include <QStringList>

// Stands in for the data module in tests: getters return public fields the test sets, and commands
// mostly just raise a counter. The constructor fills the image lists and then registers the object
// as the section host; the destructor sets the registered host back to null. Keep one alive at a
// time, since a second replaces the first and the end of either clears the registration. A fresh
// host is signed out, disconnected, in section 0 and has no user picture.
class TTestSectionHost : public TSectionHost {
public:
    TTestSectionHost()
    {
        // The artwork becomes the program's resources before the two loads below ask for images by
        // resource name.
        UseProgramResources(ZentavoArtwork());
        LoadPngIconResources(&sectionsSmall, QStringLiteral("SCS_"), 15);
        LoadPngIconResources(&users, QStringLiteral("USR_"), 9);
        // These lists get a size but no images.
        sectionsMedium.Width = sectionsMedium.Height = 24;
        sectionsLarge.Width = sectionsLarge.Height = 32;
        main16.Width = main16.Height = 16;
        main24.Width = main24.Height = 24;
        main32.Width = main32.Height = 32;
        // Registered last, when the lists are filled and sized.
        SetSectionHost(this);
    }
    ~TTestSectionHost() override { SetSectionHost(nullptr); }

    int section = 0;
    int formsMode = 0;
    bool locked = false;
    QHash<int, QString> folders;
    QHash<int, int> itemIds;
    bool signedIn = false;
    QString userCaption, resourceId;
    int userImage = -1;
    QStringList rights;
    bool connected = false;
    QString databaseFile;
    QString url = QStringLiteral("note://{1234}");
    QString itemName = QStringLiteral("Shopping list");
    TVelmPngImageList small, sectionsSmall, sectionsMedium, sectionsLarge, main16, main24, main32, users;
    int lockCalls = 0, importExportCalls = 0, printerSetupCalls = 0, lookCalls = 0, customizeMain = 0,
        customizeSection = 0;

    int CurrentSection() const override { return section; }
    int FormsMode() const override { return formsMode; }
    bool ToolbarsLocked() const override { return locked; }
    void SetToolbarsLocked(bool Value) override { locked = Value; }
    // A section missing from the hash gives an empty caption, the same as a section without a
    // folder.
    QString FolderCaption(int Section) const override { return folders.value(Section); }
    // A missing section gives 0, which the item-link rule takes as no item.
    int CurrentItemId(int Section) const override { return itemIds.value(Section); }
    bool SignedIn() const override { return signedIn; }
    QString UserCaption() const override { return userCaption; }
    QString UserResourceId() const override { return resourceId; }
    int UserImageIndex() const override { return userImage; }
    // The match is exact, including case.
    bool HasRight(const QString& Right) const override { return rights.contains(Right); }
    bool Connected() const override { return connected; }
    QString DatabaseFileName() const override { return databaseFile; }
    TSectionImageLists ImageLists() const override
    {
        // The returned struct wants pointers to lists that can be changed, while this getter is
        // const. The pointers lead into this object and end with it, and their order here must
        // follow the fields of TSectionImageLists.
        auto* self = const_cast<TTestSectionHost*>(this);
        return {&self->small,  &self->sectionsSmall, &self->sectionsMedium, &self->sectionsLarge,
                &self->main16, &self->main24,        &self->main32,         &self->users};
    }
    // The data module's actions the test hands the window, by name.
    QHash<QString, QAction*> actions;
    // A name the test did not add gives null.
    QAction* Action(const QString& Name) const override { return actions.value(Name); }
    QString GetCurrentItemURL(bool WithName) override
    {
        // Without a url the answer is empty even when WithName is true, so itemName never stands
        // alone.
        if (url.isEmpty())
            return {};
        return WithName ? url + QStringLiteral(" ") + itemName : url;
    }
    void CustomizeMainToolbar(QToolBar*) override { ++customizeMain; }
    void CustomizeSectionToolbar(QToolBar*) override { ++customizeSection; }
    // Only counted: the argument is dropped and the locked field stays as it was, unlike in
    // SetToolbarsLocked, which changes the field and counts nothing.
    void LockAllToolbars(bool) override { ++lockCalls; }
    void ShowImportExport() override { ++importExportCalls; }
    void ApplyLookToForm(QWidget*) override { ++lookCalls; }
    void ShowPrinterSetup() override { ++printerSetupCalls; }
};
