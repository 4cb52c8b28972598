// A data module with a database for the finance window's tests: the
// program's pictures, a private settings folder, the administrator session,
// the test clock, the window wired to the data module as ShowSection wires
// it, and a fixture of ledgers written by SQL (ztsql) before the database
// opens: the top folder and the four fixed ledgers, a user folder "Cash"
// under "General", contacts, types, a flag marker and a category, sales
// headers with their lines, general rows (one without a date) and two bank
// lines.
#pragma once

#include "app/datamodule/dm.h"
#include "app/datamodule/dm_test_support.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"
#include "sections/finance/transactions/finance_form.h"
#include "sections/finance/transactions/finance_list_model.h"

#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The fixture's folder ids.
enum TFinanceFixtureFolder : int {
    kFixTop = 101,
    kFixSales = 102,
    kFixPurchases = 103,
    kFixBanking = 104,
    kFixGeneral = 105,
    kFixCash = 106,
};

inline std::string FinanceFixtureSql()
{
    const auto date = [](const char* Day) {
        return std::string("TODATE('") + Day + " 00:00:00', 'YYYY-MM-DD HH24:NN:SS')";
    };
    std::string sql =
        "INSERT INTO Folders (id, ParentId, FolderType, Name, ImageIndex, NumOfItems) VALUES "
        "(101, 0, 1700, 'Finance', 42, 0);"
        "INSERT INTO Folders (id, ParentId, FolderType, Name, ImageIndex, NumOfItems) VALUES "
        "(102, 101, 1760, 'Sales', 54, 0);"
        "INSERT INTO Folders (id, ParentId, FolderType, Name, ImageIndex, NumOfItems) VALUES "
        "(103, 101, 1770, 'Purchases', 55, 0);"
        "INSERT INTO Folders (id, ParentId, FolderType, Name, ImageIndex, NumOfItems) VALUES "
        "(104, 101, 1780, 'Banking', 56, 0);"
        "INSERT INTO Folders (id, ParentId, FolderType, Name, ImageIndex, NumOfItems) VALUES "
        "(105, 101, 1790, 'General', 57, 0);"
        "INSERT INTO Folders (id, ParentId, FolderType, Name, ImageIndex, NumOfItems) VALUES "
        "(106, 105, 1730, 'Cash', 44, 0);"
        "INSERT INTO Contacts (id, FileAs) VALUES (501, 'Ann Archer');"
        "INSERT INTO Contacts (id, FileAs) VALUES (502, 'Bob Baker');"
        "INSERT INTO FinanceTransTypes (id, Name, Position) VALUES (601, 'Fees', 1);"
        "INSERT INTO FinanceTransTypes (id, Name, Position) VALUES (602, 'Rent', 2);"
        "INSERT INTO FlagMarkers (id, Name, Position) VALUES (701, 'Red Flag', 1);"
        "INSERT INTO FinanceTransCategories (id, Name, Position) VALUES (801, 'Office', 1);";
    const auto trans = [&](int Folder, const char* Type, const char* Ref, const char* Day, double Net, int Contact,
                           int TransType, int Flag, int Importance, int Category, const char* Description) {
        sql += "INSERT INTO FinanceTrans (FolderId, FinanceType, TransactionRef, TransDate, NetAmount, TaxAmount, "
               "GrossAmount, ContactId, TransType, flag01, Importance, TransCategory, Description, Quantity) VALUES (" +
               std::to_string(Folder) + ", " + Type + ", '" + Ref + "', " + date(Day) + ", " + std::to_string(Net) +
               ", 0, " + std::to_string(Net) + ", " + std::to_string(Contact) + ", " + std::to_string(TransType) +
               ", " + std::to_string(Flag) + ", " + std::to_string(Importance) + ", " + std::to_string(Category) +
               ", '" + Description + "', 1);";
    };
    // Sales: three headers and their lines.
    trans(102, "10", "123-A", "2026-03-01", 100, 501, 0, 0, 0, 0, "Order one");
    trans(102, "1", "123-A", "2026-03-01", 100, 0, 0, 0, 0, 0, "Line of one");
    trans(102, "10", "A-77", "2026-03-02", 50, 502, 0, 0, 0, 0, "Order two");
    trans(102, "1", "A-77", "2026-03-02", 50, 0, 0, 0, 0, 0, "Line of two");
    trans(102, "10", "B-5", "2026-03-03", 30, 501, 0, 0, 0, 0, "Order three");
    trans(102, "1", "B-5", "2026-03-03", 30, 0, 0, 0, 0, 801, "Line of three");
    // General: empty and 0 kinds, one row without a date.
    trans(105, "NULL", "G1", "2026-03-01", 10, 501, 601, 701, 10, 0, "Stamps");
    trans(105, "NULL", "G2", "2026-03-02", 10, 0, 0, 0, 25, 0, "Paper");
    trans(105, "NULL", "G3", "1899-12-30", -5, 502, 602, 701, 0, 801, "Refund");
    trans(105, "0", "G4", "2026-03-05", 20, 501, 0, 0, 0, 0, "Rent share");
    trans(106, "NULL", "C1", "2026-03-03", 7, 0, 0, 0, 0, 0, "Petty cash");
    // Banking: a deposit and a withdrawal.
    trans(104, "3", "K1", "2026-03-01", 100, 0, 0, 0, 0, 0, "Deposit");
    trans(104, "3", "K2", "2026-03-04", -40, 0, 0, 0, 0, 0, "Withdrawal");
    return sql;
}

class FinanceWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir_.isValid());
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
        environment_.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir_.path().toStdString() + "/no-bus");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SetTestClock(EncodeDate(2026, 3, 15) + 0.5);
        ruv::StartDatabaseEngine();
        file_ = (dir_.path() + "/finance.zt3").toStdString();
        schema::WriteTemplate(file_);
    }
    void TearDown() override
    {
        closeWindow();
        module_.reset();
        QLocale::setDefault(QLocale::c());
        ClearTestClock();
        ruv::StopDatabaseEngine();
    }
    // Statements run by ztsql on the database file (while it is closed).
    std::string ztsql(const std::string& Sql)
    {
        const ProgramResult result = RunProgram({ZT_ZTSQL, "-c", Sql, file_});
        EXPECT_EQ(result.exitCode, 0) << Sql;
        return result.output;
    }
    void openModule()
    {
        module_ = std::make_unique<Tdm>();
        ASSERT_TRUE(OpenLocalTestDatabase(*module_, file_));
        module_->Options.ConfirmDeleteItem = true;
    }
    void closeModule()
    {
        closeWindow();
        for (TVelmDBTable* table : module_->ZentvTables())
            table->SetActive(false);
        module_->Zentv->SetConnected(false);
        module_.reset();
    }
    // A window as the data module makes one, shown.
    TFinanceForm* open()
    {
        closeWindow();
        window_ = new TFinanceForm;
        ShowTestSectionWindow(*module_, 12, window_, QSize(1280, 820), true);
        return window_;
    }
    // Closed as a user closes it: its settings written.
    void closeWindow()
    {
        if (!window_)
            return;
        window_->close();
        if (module_)
            module_->SectionWindows[12] = nullptr;
        delete window_;
        window_ = nullptr;
    }
    void select(int FolderId)
    {
        module_->LoadAndSelectNodeById(window_->NavTree, FolderId);
        QApplication::processEvents();
    }
    // The ids of the rows (group rows as "G:<key>:<n>") in list order.
    QStringList rows()
    {
        QStringList out;
        for (TFinanceListNode* node : window_->Model()->NodesInOrder())
            out << (node->IsGroup() ? QStringLiteral("G:%1:%2").arg(node->GroupKey).arg(node->Children.size())
                                    : QString::number(node->Id));
        return out;
    }
    QString cell(int Id, int Column)
    {
        for (TFinanceListNode* node : window_->Model()->NodesInOrder())
            if (node->Id == Id)
                return window_->Model()->CellText(*node, Column);
        return QStringLiteral("<missing>");
    }
    std::string query(const std::string& Sql) { return ztsqlOpen(Sql); }
    // A statement through the open module (for what the window wrote).
    std::string ztsqlOpen(const std::string& Sql)
    {
        TVelmDBQuery q(module_->Zentv.get());
        q.GetSQL()->SetText(Sql);
        q.Open();
        std::string out;
        for (q.First(); !q.GetEof(); q.Next()) {
            for (int n = 0; n < q.GetFieldCount(); ++n)
                out += (n ? "\t" : "") + q.GetFieldText(n).toStdString();
            out += "\n";
        }
        return out;
    }
    void restrictTo(std::initializer_list<int> Rights)
    {
        module_->CurrentUser.IsAdministrator = false;
        module_->CurrentUser.Permissions = QByteArray(308, '\0');
        for (int right : Rights)
            module_->CurrentUser.Permissions[3 + right] = 1;
    }

    // A message no test answers is cancelled, never left waiting.
    TScopedDynaMessPresenter quiet_{[](TteDynaMess&) { return int(mrNoSlot); }};
    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    std::string file_;
    std::unique_ptr<Tdm> module_;
    TFinanceForm* window_ = nullptr;
};
