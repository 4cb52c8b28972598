// The MariaDB tests of the section editors: a data module on the fresh
// server schema (TdmMySQLTest) with the administrator signed in, a message
// dialog that keeps and answers what it is asked, and the section's folders.
#pragma once

#include "app/datamodule/dm_mysql_test_support.h"
#include "foundation/dialogs/dyna_mess.h"

#include <QLabel>
#include <QStringList>

// TdmMySQLTest for a section's editors: the administrator signed in, and
// every message dialog's text kept in messages and answered with answer.
class TdmMySQLEditorTest : public TdmMySQLTest {
protected:
    void SetUp() override
    {
        TdmMySQLTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        module->StartAdministratorSession();
    }
    // The section's top folder (TopType, named Top) with one folder of
    // TopType + 1 named Name below it; the latter's id.
    int AddSectionFolders(int TopType, const QString& Top, const QString& Name)
    {
        const int top = module->AddFolder(0, TopType, QString(), 0, 0, 1, Top);
        return module->AddFolder(top, TopType + 1, QString(), 1, 0, 2, Name);
    }

    QStringList messages;
    int answer = mrYesSlot;

private:
    TScopedDynaMessPresenter presenter{[this](TteDynaMess& Dialog) {
        messages << Dialog.MessageLabel->text();
        return answer;
    }};
};
