// TRUVQuery: the dataset that runs SQL text. ExecSQL runs statements that
// return no rows and reports RowsAffected; Open shows the result set of the
// last statement. The text is run by an SQL processor (engine/sql/
// sql_command.h) that the query makes when it is prepared and frees when it
// is unprepared; the processor's last statement owns the result cursor,
// which the query shows as its KeptHandle.
//
// Parameters follow the ":name" markers of the text, found by the engine's
// own tokenizer rules (never inside quotes, backquotes or comments), and
// are handed to the processor with their engine types before each run. A
// detail query takes unbound parameters from the fields of a master dataset
// (DataSource) and opens again when the master moves to another record.
//
// Left out: the provider operations and the form-stream properties "Data"
// and "ParamData" (this program has neither a provider layer nor form
// streams). A query on a networked database runs its text on the server
// through the client processor (engine/net/client_sql_processor.h), whose
// result cursor the query owns and frees when it closes.
#pragma once

#include "engine/components/dataset.h"
#include "base/dataset/data_links.h"
#include "base/dataset/params.h"
#include "base/dataset/string_list.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruv {

class TRUVQuery;
class TRUVSQLProcessor;

// The link through which a detail query follows its master.
class TRUVQueryDataLink : public TDetailDataLink {
public:
    explicit TRUVQueryDataLink(TRUVQuery* query);

protected:
    // Both re-open an open query (a whole-record change only).
    void ActiveChanged() override;
    void RecordChanged(TField* field) override;
    // Posts pending changes of an open query.
    void CheckBrowseMode() override;

private:
    TRUVQuery* query_;
};

class TRUVQuery : public TRUVDataSet {
public:
    explicit TRUVQuery(TComponent* owner = nullptr);
    // Closes and unprepares.
    ~TRUVQuery() override;
    std::string ClassName() const override { return "TRUVQuery"; }

    // --- the SQL text ---
    // Editing the list closes and unprepares the query and, with ParamCheck,
    // rebuilds Params from the markers (values of surviving names kept).
    TStringList& SQL() { return sql_; }
    // Replaces the text; the same text changes nothing. The text runs byte
    // for byte as given (a line break inside a quoted literal stays what it
    // was), though the list holds it as lines.
    void SetSQL(const std::string& text);
    // The text that runs: the one SetSQL gave, else the list's lines.
    const std::string& ParsedText() const { return parsedText_; }
    bool ParamCheck = true;
    bool RequestLive = false;

    // --- parameters ---
    TParams& Params() { return params_; }
    // Copies the values of source's parameters into the same-named ones.
    void SetParams(const TParams& source) { params_.AssignValues(source); }
    // EDatabaseError "Parameter '<name>' not found" when there is none.
    TParam& ParamByName(const std::string& name) { return params_.ParamByName(name); }

    // --- master ---
    TDataSource* DataSource() const { return dataLink_.DataSource(); }
    // A circular link raises EDatabaseError "Circular datalinks are not
    // allowed".
    void SetDataSource(TDataSource* source);
    TDataSource* GetMasterSource() override { return dataLink_.DataSource(); }
    // For each parameter named as a field of the master dataset: that master
    // field, and this query's field of the name when it has one.
    void GetDetailLinkFields(std::vector<TField*>& masterFields, std::vector<TField*>& detailFields);
    // Closes and opens the query again when the master is open and not
    // setting a key (controls disabled meanwhile).
    void RefreshFromMaster();

    // --- preparing and running ---
    bool Prepared() const { return prepared_; }
    // Makes the processor (30142 "No SQL statement available" for a text
    // shorter than 2 characters; 30141 while a result is open).
    void Prepare();
    void Unprepare();
    // Runs the text without keeping a result (refused on an open query).
    // 20034 "No SQL statement available" for an empty text; the database's
    // BeforeExecuteSQL may block it ("Execute SQL script is blocked by
    // database event"). Statements before a failing one stay done.
    void ExecSQL();
    // The rows the last run changed; -1 before any run. Kept after the
    // query is unprepared.
    int32_t RowsAffected() const;
    TRUVSQLProcessor* SQLProcessor() const { return processor_.get(); }

    TRUVCursor* MakeEngineCursor() override;
    void Disconnect() override;

protected:
    // The run's result belongs to the processor's statement: closing leaves
    // it to its owner, and the next Open runs the statement again (with the
    // parameters as they are then) rather than showing the old rows.
    void CloseCursor() override;
    void SetUsageFlag(int32_t flag, bool value) override;

private:
    void SQLTextChanged();
    void ChangePrepared(bool value);
    void CreateProcessor();
    // Frees the last run's result when the query owns it (OwnedByQuery);
    // runResult_ is cleared either way.
    void FreeOwnedResult();
    // Runs the processor; with openResult the result cursor (or nullptr).
    TRUVCursor* Execute(bool openResult);
    TRUVCursor* ExecuteStatement(bool openResult);
    void CopyParamsToProcessor();
    void SetParamsFromMaster();

    TStringList sql_;
    TParams params_;
    TRUVQueryDataLink dataLink_;
    std::unique_ptr<TRUVSQLProcessor> processor_;
    std::string parsedText_;
    // The text SetSQL is putting into the list, while it does (the list's
    // own join would turn every line break into a line feed).
    const std::string* settingText_ = nullptr;
    bool prepared_ = false;
    bool noResultCursor_ = true;
    int32_t rowsAffected_ = -1;
    bool destroying_ = false;
    // The result cursor of the last run (owned by the processor, or by the
    // query when marked OwnedByQuery).
    TRUVCursor* runResult_ = nullptr;
};

}  // namespace ruv
