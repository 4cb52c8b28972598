// A main database made from the template and an index database beside it,
// with a host over both, for the tests of this folder.
#pragma once

#include "app/database/full_text_index.h"
#include "app/fulltext/index_pass.h"
#include "app/fulltext/index_test_support.h"
#include "app/fulltext/word_store.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/open/schema_open.h"
#include "data/schema/schema_engine.h"
#include "engine/components/database.h"
#include "engine/components/session.h"

#include <QHash>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include <gtest/gtest.h>

// The host of the passes over the two databases; its dbBoss values are the
// main database's own table.
class TTestFullTextHost : public TFullTextHost {
public:
    TVelmDB* Main = nullptr;
    TFullTextWordStore* Words = nullptr;
    QHash<int, int> FolderIds;  // by folder type
    QStringList Statuses;
    int PassesStarted = 0;
    int PassesEnded = 0;

    TVelmDB* MainDatabase() override { return Main; }
    TFullTextWordStore* WordStore() override { return Words; }
    QString ReadValue(const QString& Key) override
    {
        QString value;
        schema::ReadDBValue(*Main, 1, Key, value);
        return value;
    }
    void WriteValue(const QString& Key, const QString& Value) override { schema::WriteDBValue(*Main, Key, Value); }
    int FolderIdOfType(int FolderType) override { return FolderIds.value(FolderType); }
    void ShowStatus(const QString& Text, int, int) override { Statuses << Text; }
    void PassStarted() override { ++PassesStarted; }
    void PassEnded() override { ++PassesEnded; }
};

class FullTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ruv::StartDatabaseEngine();
        mainFile_ = (dir_.path() + "/office.zt3").toStdString();
        schema::WriteTemplate(mainFile_);
        main_ = std::make_unique<TVelmDB>("Zentv");
        main_->UseLocalEngine("Zentv");
        main_->SetDatabaseFileName(mainFile_);
        main_->SetConnected(true);
        index_ = std::make_unique<TVelmDB>("VyrFT");
        index_->UseLocalEngine("VyrFT");
        index_->SetLocalDatabase(true);
        index_->SetDatabaseFileName(mainFile_ + "si");
        index_->EngineDatabase()->CreateDatabase();
        index_->SetConnected(true);
        CreateMissingFullTextTables(*index_);
        lexicon_ = std::make_unique<TVelmDBTable>(index_.get(), false, "FTLexicon");
        lexicon_->CreateLocalTable();
        lexicon_->SetActive(true);
        words_ = std::make_unique<TFullTextWordStore>(*index_, *lexicon_);
        host_.Main = main_.get();
        host_.Words = words_.get();
    }
    void TearDown() override
    {
        words_.reset();
        lexicon_.reset();
        index_.reset();
        main_.reset();
        ruv::StopDatabaseEngine();
    }

    void ExecMain(const std::string& sql)
    {
        TVelmDBQuery query(main_.get());
        query.GetSQL()->SetText(sql);
        query.ExecSQL();
    }
    int IntOf(TVelmDB& db, const std::string& sql)
    {
        TVelmDBQuery query(&db);
        query.GetSQL()->SetText(sql);
        query.Open();
        query.First();
        return query.GetEof() ? -1 : query.GetAsInteger("N");
    }
    // The BLOB column of the row whose KeyColumn is Key, written through a
    // table object as the program writes bodies.
    void SetBlob(const char* Table, const char* KeyColumn, int Key, const char* Column, const QByteArray& Bytes)
    {
        TVelmDBTable table(main_.get(), false, Table);
        table.CreateLocalTable();
        table.SetActive(true);
        ASSERT_TRUE(table.Locate(KeyColumn, TVariant::FromInteger(Key)));
        table.Edit();
        {
            std::unique_ptr<TStream> stream = table.CreateBlobStream(Column, TBlobStreamMode::bmWrite);
            stream->Write(Bytes.constData(), Bytes.size());
            table.StoreBlobStream(Column, stream.get());
        }
        table.Post();
        table.SetActive(false);
    }
    int LexiconRows() { return IntOf(*index_, "SELECT COUNT(*) AS N FROM FTLexicon"); }
    int Rows(int Owner = 0, int Id = 0) { return CountIndexRows(*index_, Owner, Id); }
    int PositionOf(const char* Word, int Owner, int Id)
    {
        return IndexedPosition(*index_, QString::fromUtf8(Word), Owner, Id);
    }

    QTemporaryDir dir_;
    std::string mainFile_;
    std::unique_ptr<TVelmDB> main_, index_;
    std::unique_ptr<TVelmDBTable> lexicon_;
    std::unique_ptr<TFullTextWordStore> words_;
    TTestFullTextHost host_;
};
