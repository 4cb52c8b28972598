// Shared by the editor tests: a local engine database in a private folder
// with a table of one BLOB and one wide memo column, and a private settings
// folder (ZENTAVO_HOME).
#pragma once

#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "engine/base/test_support.h"
#include "engine/components/database.h"
#include "engine/components/session.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>

#include <memory>
#include <string>

class BodyTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(QString::fromStdString(folder_.File("home")));
        qputenv("ZENTAVO_HOME", QByteArray::fromStdString(folder_.File("home")));
        ruv::StartDatabaseEngine();
        db_ = std::make_unique<TVelmDB>("Zentv");
        db_->UseLocalEngine("Zentv");
        db_->SetDatabaseFileName(folder_.File("bodies.zt3"));
        db_->EngineDatabase()->CreateDatabase();
        db_->SetConnected(true);
        Exec("CREATE TABLE Bodies (id AUTOINC, Body BLOB, Memo WIDEMEMO)");
        table_ = std::make_unique<TVelmDBTable>(db_.get(), false, "Bodies");
        table_->CreateLocalTable();
        table_->SetActive(true);
    }
    void TearDown() override
    {
        table_.reset();
        db_.reset();
        ruv::StopDatabaseEngine();
    }
    void Exec(const std::string& sql)
    {
        TVelmDBQuery query(db_.get());
        query.GetSQL()->Add(sql);
        query.ExecSQL();
    }
    // A new row whose Body holds bytes; the table stays on it.
    void AppendBody(const QByteArray& bytes)
    {
        table_->Append();
        std::unique_ptr<TStream> stream = table_->CreateBlobStream("Body", TBlobStreamMode::bmWrite);
        stream->Write(bytes.constData(), bytes.size());
        table_->StoreBlobStream("Body", stream.get());
        stream.reset();
        table_->Post();
    }

    ruv::testsupport::ScratchFolder folder_;
    std::unique_ptr<TVelmDB> db_;
    std::unique_ptr<TVelmDBTable> table_;
};
