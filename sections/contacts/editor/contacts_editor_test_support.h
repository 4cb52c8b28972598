// A data module with a fresh local database for the contact editor's tests:
// the program's pictures, a private settings folder (ZENTAVO_HOME), the
// administrator session, and a contacts folder; and the same with the
// contact editors a test opens, which go without their question at its end.
#pragma once

#include "app/datamodule/dm_local_database_test_support.h"
#include "data/front/velm_db_table.h"
#include "sections/contacts/editor/contact_editor_form.h"
#include "sections/contacts/editor/contact_record.h"

#include <QApplication>
#include <QDir>
#include <QList>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class ContactsDatabaseTest : public TdmLocalDatabaseTest {
protected:
    ContactsDatabaseTest() : TdmLocalDatabaseTest(QStringLiteral("contacts.zt3")) {}
    void SetUp() override
    {
        TdmLocalDatabaseTest::SetUp();
        if (HasFatalFailure())
            return;
        top_ = module_->GetFolderIdByType(600);
        if (!top_)
            top_ = module_->AddFolder(0, 600, QString(), 0, 0, 1, QStringLiteral("Contacts"));
        folder_ = module_->AddFolder(top_, 601, QString(), 1, 0, 2, QStringLiteral("Friends"));
    }

    int top_ = 0;
    int folder_ = 0;
};

// New contacts go to the contacts folder; the editors of editors_ are
// deleted after the test, their changes dropped.
class ContactEditorsTest : public ContactsDatabaseTest {
protected:
    void SetUp() override
    {
        ContactsDatabaseTest::SetUp();
        if (HasFatalFailure())
            return;
        module_->DatabaseState.LastContactFolderId = folder_;
    }
    void TearDown() override
    {
        for (const QPointer<TContactEditorForm>& editor : editors_)
            if (editor) {
                editor->SetModified(false);
                delete editor.data();
            }
        ContactsDatabaseTest::TearDown();
    }
    // An editor of a new contact, shown.
    TContactEditorForm* newEditor()
    {
        auto* editor = new TContactEditorForm;
        editors_ << editor;
        editor->ContactId = -1;
        editor->InitNewContact();
        editor->show();
        QApplication::processEvents();
        return editor;
    }
    // An editor of the contact Id, loaded and shown.
    TContactEditorForm* openEditor(int Id)
    {
        auto* editor = new TContactEditorForm;
        editors_ << editor;
        editor->ContactId = Id;
        EXPECT_TRUE(editor->LoadContact());
        editor->show();
        QApplication::processEvents();
        return editor;
    }
    // The build's screenshot file Name + ".png".
    static QString shotPath(const char* Name)
    {
        const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
        QDir().mkpath(folder);
        return folder + QLatin1Char('/') + QLatin1String(Name) + QStringLiteral(".png");
    }

    QList<QPointer<TContactEditorForm>> editors_;
};
