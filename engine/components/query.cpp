// TRUVQuery and its master link.
#include "engine/components/query.h"

#include "engine/base/data_types.h"
#include "base/errors/errors.h"
#include "engine/components/database.h"
#include "engine/core/cursor.h"
#include "engine/net/client_session.h"
#include "engine/net/client_sql_processor.h"
#include "engine/sql/lexer.h"
#include "engine/sql/sql_command.h"
#include "base/dataset/database_error.h"
#include "base/dataset/fields.h"

namespace ruv {

// --- TRUVQueryDataLink -----------------------------------------------------------------

TRUVQueryDataLink::TRUVQueryDataLink(TRUVQuery* query) : TDetailDataLink(query), query_(query) {}

void TRUVQueryDataLink::ActiveChanged()
{
    if (query_->Active())
        query_->RefreshFromMaster();
}

// A null field means the master moved to another record. An edit of one master field doesn't rerun
// the query.
void TRUVQueryDataLink::RecordChanged(TField* field)
{
    if (field == nullptr && query_->Active())
        query_->RefreshFromMaster();
}

void TRUVQueryDataLink::CheckBrowseMode()
{
    if (query_->Active())
        query_->CheckBrowseMode();
}

// --- TRUVQuery -------------------------------------------------------------------------

TRUVQuery::TRUVQuery(TComponent* owner) : TRUVDataSet(owner), params_(this), dataLink_(this)
{
    isTableDataSet_ = false;
    sql_.OnChange = [this](TStringList&) { SQLTextChanged(); };
}

// Disconnect runs while the members are still alive. The flag set first keeps SQLTextChanged from
// doing work if the list reports a change meanwhile.
TRUVQuery::~TRUVQuery()
{
    destroying_ = true;
    try {
        Disconnect();
    } catch (...) {
        // Nothing can report from a destructor; the processor goes with us.
    }
    sql_.OnChange = nullptr;
}

void TRUVQuery::SetSQL(const std::string& text)
{
    TStringList lines;
    lines.SetText(text);
    // Both the lines and the raw text must match. "SELECT 1\nFROM t" and the same text with "\r\n"
    // split into equal lines, yet count as a change.
    if (lines.Lines() == sql_.Lines() && text == parsedText_)
        return;
    Disconnect();
    // SQLTextChanged takes the text from here, so parsedText_ keeps the caller's own line breaks
    // rather than those sql_.Text() would join with. It points at the argument, so every way out
    // must reset it.
    settingText_ = &text;
    try {
        // Compared before Assign, after which the two lists would be equal anyway.
        const bool sameLines = lines.Lines() == sql_.Lines();
        sql_.BeginUpdate();
        sql_.Assign(lines.Lines());
        sql_.EndUpdate();
        // Lines that differ only in their breaks may not tell the list of a change.
        if (sameLines && parsedText_ != text)
            SQLTextChanged();
    } catch (...) {
        settingText_ = nullptr;
        throw;
    }
    settingText_ = nullptr;
}

void TRUVQuery::SQLTextChanged()
{
    if (destroying_)
        return;
    Disconnect();
    const std::string text = settingText_ != nullptr ? *settingText_ : sql_.Text();
    if (ParamCheck) {
        // The new list holds the names found in the new text, and values already set carry over by
        // name. Going from ":id" to ":id, :w" keeps the value of id and leaves w without one.
        TParams fresh(this);
        for (const std::string& name : FindParameterNames(text))
            fresh.CreateParam(ftUnknown, name, TParamType::ptInput);
        fresh.AssignValues(params_);
        params_.Assign(fresh);
    }
    // Stored only once the parameters are rebuilt. If that throws, setting the same text again
    // isn't mistaken for no change.
    parsedText_ = text;
    DataEvent(TDataEvent::dePropertyChange);
}

void TRUVQuery::SetDataSource(TDataSource* source)
{
    if (source != nullptr && IsLinkedTo(source))
        DatabaseError("Circular datalinks are not allowed", this);
    dataLink_.SetDataSource(source);
}

// Pairs fields through the parameter names. A parameter the master has no field for is skipped; a
// master field is listed even when the query has no field of that name, so the two lists can
// differ in length.
void TRUVQuery::GetDetailLinkFields(std::vector<TField*>& masterFields, std::vector<TField*>& detailFields)
{
    masterFields.clear();
    detailFields.clear();
    TDataSource* master = GetMasterSource();
    if (master == nullptr || master->DataSet() == nullptr)
        return;
    for (int i = 0; i < params_.Count(); ++i) {
        TField* masterField = master->DataSet()->FindField(params_[i].Name);
        if (masterField == nullptr)
            continue;
        masterFields.push_back(masterField);
        if (TField* own = FindField(params_[i].Name))
            detailFields.push_back(own);
    }
}

void TRUVQuery::RefreshFromMaster()
{
    DisableControls();
    // Turns the controls on again at the early returns below and also when Close or Open throws.
    struct Enable {
        TRUVQuery& query;
        ~Enable() { query.EnableControls(); }
    } enable{*this};
    TDataSource* master = GetMasterSource();
    if (master == nullptr || master->DataSet() == nullptr)
        return;
    TDataSet* masterSet = master->DataSet();
    if (!masterSet->Active() || masterSet->State() == TDataSetState::dsSetKey)
        return;
    // CloseCursor leaves no kept handle, so Open runs the statement again, and Execute first
    // fetches the unbound parameters from the master's current record.
    Close();
    Open();
}

void TRUVQuery::Prepare()
{
    SetUsageFlag(1, true);
    ChangePrepared(true);
}

void TRUVQuery::Unprepare()
{
    ChangePrepared(false);
    SetUsageFlag(1, false);
}

// Creates or drops the processor; asking for the state already held does nothing more. prepared_
// changes last, so a failed preparation leaves the query unprepared.
void TRUVQuery::ChangePrepared(bool value)
{
    if (handle_ != nullptr) {
        if (value)
            throw ERUVException(30141, "Cannot perform this operation on an open dataset");
        // The result cursor belongs to the processor's last statement, or
        // to the query when it is marked so.
        FreeOwnedResult();
        handle_ = nullptr;
        KeptHandle = nullptr;
        DropReadPlans();
    }
    if (value == prepared_)
        return;
    if (value) {
        rowsAffected_ = -1;
        noResultCursor_ = true;
        if (parsedText_.size() < 2)
            throw ERUVException(30142, "No SQL statement available");
        CreateProcessor();
    } else {
        // The count is saved before the processor goes, so RowsAffected can still answer
        // afterwards. After a run that returned a cursor it stays at the -1 set on preparing.
        if (noResultCursor_ && processor_ != nullptr)
            rowsAffected_ = static_cast<int32_t>(processor_->RowsAffected);
        // An owned result is deleted first. Any other result goes with the processor's statement,
        // so KeptHandle must not outlive it.
        FreeOwnedResult();
        processor_.reset();
        KeptHandle = nullptr;
    }
    prepared_ = value;
}

void TRUVQuery::CreateProcessor()
{
    TRUVDatabase* database = Database();
    std::unique_ptr<TRUVSQLProcessor> processor;
    // Only a query on a database that isn't local, and not itself in memory, runs through the
    // client session. Without a database it gets the local processor.
    if (database != nullptr && !database->LocalDatabase && !InMemory()) {
        auto* client = dynamic_cast<TRUVClientSession*>(database->EngineSession());
        if (client == nullptr)
            DatabaseError("Database is not opened", this);
        processor = std::make_unique<TRUVClientSQLProcessor>(this, client);
    } else {
        processor = std::make_unique<TRUVLocalSQLProcessor>(this);
    }
    processor->RequestLive = RequestLive;
    processor->InMemory = InMemory();
    processor->QueryReadOnly = ReadOnly();
    processor->SetSQLText(parsedText_.c_str());
    processor_ = std::move(processor);
}

// Deletes the last result only if the query owns it, after clearing the other pointers to it. A
// result of the processor's statement is merely forgotten here.
void TRUVQuery::FreeOwnedResult()
{
    if (runResult_ != nullptr && runResult_->OwnedByQuery) {
        if (handle_ == runResult_)
            handle_ = nullptr;
        if (KeptHandle == runResult_)
            KeptHandle = nullptr;
        DropReadPlans();
        runResult_->KeepFieldDefs = false;
        delete runResult_;
    }
    runResult_ = nullptr;
}

void TRUVQuery::SetUsageFlag(int32_t flag, bool value)
{
    // Clearing the last flag in use also unprepares. After a lone ExecSQL the mask is 4, equal to
    // 1 << 2, so the processor goes; after Prepare it is 6, and the processor stays for the next
    // run.
    if (!value && UsageFlags() == static_cast<uint16_t>(1u << flag))
        ChangePrepared(false);
    TRUVDataSet::SetUsageFlag(flag, value);
}

TRUVCursor* TRUVQuery::Execute(bool openResult)
{
    if (sql_.Count() == 0)
        throw ERUVException(20034, "No SQL statement available");
    TRUVDatabase* database = Database();
    if (database != nullptr && database->DoBeforeExecuteSQL(this))
        DatabaseError("Execute SQL script is blocked by database event", this);
    ChangePrepared(true);
    // Must come before ExecuteStatement, which copies the parameter values to the processor.
    if (DataSource() != nullptr)
        SetParamsFromMaster();
    TRUVCursor* cursor = ExecuteStatement(openResult);
    if (database != nullptr)
        database->DoAfterExecuteSQL(this);
    noResultCursor_ = cursor == nullptr;
    return cursor;
}

void TRUVQuery::CopyParamsToProcessor()
{
    TRUVSQLParams& target = processor_->Params;
    target.Clear();
    for (int i = 0; i < params_.Count(); ++i) {
        const TParam& param = params_[i];
        TRUVSQLParam* copy = target.AddParam();
        copy->Name = param.Name;
        // A NULL parameter still takes its place in the list, with a name but neither type nor
        // value.
        if (param.IsNull())
            continue;
        if (param.DataType == ftBlob || param.DataType == ftGraphic) {
            // Bytes as they are: a text copy would end them at their first
            // zero and add one.
            const std::vector<uint8_t> bytes = param.AsBlob();
            copy->SetDataType(BaseType::Blob);
            if (!bytes.empty())
                copy->SetData(bytes.data(), int32_t(bytes.size()), true, BaseType::Blob);
            continue;
        }
        copy->SetDataType(AdvancedTypeToBaseType(FieldTypeToAdvancedType(param.DataType)));
        copy->SetAsVariant(param.Value());
    }
}

TRUVCursor* TRUVQuery::ExecuteStatement(bool openResult)
{
    if (params_.Count() > 0)
        CopyParamsToProcessor();
    // The previous run's owned result is freed before the statement runs again, since runResult_
    // is about to be replaced.
    FreeOwnedResult();
    if (!openResult) {
        processor_->ExecuteNoResult();
        return nullptr;
    }
    TRUVCursor* cursor = processor_->Execute();
    runResult_ = cursor;
    if (cursor != nullptr) {
        cursor->KeepFieldDefs = true;
        // Lets MakeEngineCursor hand out this cursor instead of running the statement a second
        // time.
        KeptHandle = cursor;
    }
    readOnly_ = processor_->ReadOnlyResult;
    return cursor;
}

void TRUVQuery::SetParamsFromMaster()
{
    TDataSet* master = DataSource()->DataSet();
    if (master == nullptr)
        return;
    master->FieldDefs().Update();
    for (int i = 0; i < params_.Count(); ++i) {
        TParam& param = params_[i];
        // A value the caller bound wins over the master's field of the same name.
        if (param.Bound)
            continue;
        TField* field = master->FieldByName(param.Name);
        param.AssignField(*field);
        // Assigning a field marks the parameter bound. Unmarking it lets the next master record
        // replace the value.
        param.Bound = false;
    }
}

TRUVCursor* TRUVQuery::MakeEngineCursor()
{
    if (KeptHandle != nullptr)
        return KeptHandle;
    return Execute(true);
}

void TRUVQuery::ExecSQL()
{
    CheckInactive();
    // Flag 2 holds the preparation during the run. Clearing it on both ways out drops the
    // processor unless another flag, such as the one Prepare sets, still holds it.
    SetUsageFlag(2, true);
    try {
        Execute(false);
    } catch (...) {
        SetUsageFlag(2, false);
        throw;
    }
    SetUsageFlag(2, false);
}

int32_t TRUVQuery::RowsAffected() const
{
    if (prepared_ && processor_ != nullptr)
        return static_cast<int32_t>(processor_->RowsAffected);
    return rowsAffected_;
}

void TRUVQuery::CloseCursor()
{
    // A result the query owns goes with the close (FreeEngineCursor).
    if (runResult_ != nullptr && runResult_->OwnedByQuery && Handle() == runResult_ && !ReopeningKeptHandle()) {
        // The base close frees this result, so the query's pointers to it are cleared first;
        // otherwise FreeOwnedResult would later delete it again.
        if (KeptHandle == runResult_)
            KeptHandle = nullptr;
        runResult_->KeepFieldDefs = false;
        runResult_ = nullptr;
    }
    // A result the query doesn't own is named as kept only while the base class closes.
    if (runResult_ != nullptr && Handle() == runResult_ && !ReopeningKeptHandle())
        KeptHandle = runResult_;
    TRUVDataSet::CloseCursor();
    // Cleared again after the close, so the next Open runs the statement rather than returning the
    // old rows. A reopen of the kept handle leaves it in place.
    if (runResult_ != nullptr && KeptHandle == runResult_ && !ReopeningKeptHandle())
        KeptHandle = nullptr;
}

void TRUVQuery::Disconnect()
{
    // Closing comes first, so that ChangePrepared doesn't have to drop the handle under an open
    // dataset.
    Close();
    Unprepare();
}

}  // namespace ruv
