// The contacts slice opens the contact editor: a new contact, a linked new
// contact with its link request, an existing contact (an open editor of it
// brought forward instead of a second one), and a contact that is gone.
#include "sections/contacts/contacts_slice.h"

#include "app/datamodule/contacts_slice.h"
#include "app/sections/item_editor.h"
#include "foundation/dialogs/dyna_mess.h"
#include "sections/contacts/editor/contact_editor_form.h"
#include "sections/contacts/editor/contact_store.h"
#include "sections/contacts/editor/contacts_editor_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

namespace {

// Drives the contacts slice through the fixture's data module and checks the editors it returns by
// their fields. SetUp registers the section before the base SetUp runs, and TearDown replaces the
// factory and the editor maker with empty ones after the base has finished. One test follows new,
// linked and existing contacts in a single run, so its editor count adds up over the steps; the
// other asks for a missing row.
class ContactsSliceTest : public ContactsDatabaseTest {
protected:
    void SetUp() override
    {
        RegisterContactsSection();
        ContactsDatabaseTest::SetUp();
    }
    void TearDown() override
    {
        ContactsDatabaseTest::TearDown();
        SetContactsSliceFactory({});
        RegisterItemEditor(QStringLiteral("TContactEditorForm"), {});
    }
    // Works only while the slice came from the factory registered in SetUp, as the cast depends on
    // that type.
    TdmContacts& slice() { return *dynamic_cast<TdmContacts*>(module_->ContactsSlice()); }
};

TEST_F(ContactsSliceTest, OpensNewLinkedAndExistingContactsOncePerContact)
{
    ASSERT_NE(module_->ContactsSlice(), nullptr);
    // A new contact is expected to take this folder, which is checked through FolderId below.
    module_->DatabaseState.LastContactFolderId = folder_;
    auto* fresh = dynamic_cast<TContactEditorForm*>(slice().AddNewContact());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->ContactId, -1);
    EXPECT_EQ(fresh->FolderId, folder_);
    EXPECT_EQ(fresh->LinkRequested, 0);
    auto* linked = dynamic_cast<TContactEditorForm*>(slice().AddLinkedContact(1, 4000, 77));
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->LinkRequested, 1);
    EXPECT_EQ(linked->LinkFromIdType, 4000);
    EXPECT_EQ(linked->LinkFromId, 77);
    EXPECT_EQ(linked->LinkToIdType, 2000);
    EXPECT_EQ(slice().AddLinkedContact(0, 4000, 77), nullptr);

    TContactRecord record;
    record.Folder = folder_;
    record.LastName = QStringLiteral("Smith");
    QString error;
    ASSERT_EQ(SaveContactRecord(*module_, record, {}, error), TContactSaveResult::Saved);
    auto* first = dynamic_cast<TContactEditorForm*>(slice().EditContact(record.Id));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->TeSEdit3->text(), QStringLiteral("Smith"));
    // Minimized first, so the second EditContact has to return the same window and also restore
    // it.
    first->showMinimized();
    EXPECT_EQ(slice().EditContact(record.Id), first);
    EXPECT_FALSE(first->isMinimized());
    // The three are the new, the linked and the existing contact; kind 0 and the second
    // EditContact added none.
    EXPECT_EQ(slice().Editors().size(), 3);
    module_->SetCurrentContactID(record.Id);
    EXPECT_EQ(module_->CurrentContactID(), record.Id);
    EXPECT_EQ(module_->DatabaseState.CurrentContactID, record.Id);
}

TEST_F(ContactsSliceTest, AContactThatIsGoneIsNotOpened)
{
    QStringList messages;
    // Stands in for the user: it records the dialog's text and answers at once.
    TScopedDynaMessPresenter presenter([&messages](TteDynaMess& Dialog) {
        messages << Dialog.MessageLabel->text();
        return int(mrYesSlot);
    });
    EXPECT_EQ(slice().EditContact(4711), nullptr);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Unable to edit this record because it no longer exists in the database.")});
    // The list is shared by the whole process, so this also relies on earlier slices having been
    // destroyed, which empties it.
    EXPECT_TRUE(slice().Editors().isEmpty());
}

} // namespace
