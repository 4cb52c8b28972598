// The older engine's table as a detail dataset: the master link, the master
// condition over the current index's key fields, and the link's events.
#include "legacy/dataset/session_lock.h"
#include "legacy/dataset/table.h"

#include "base/codepage/codepage.h"
#include "legacy/storage/legacy_errors.h"

namespace ruv::legacy {

namespace {

// Keeps a detail table limited to the records that belong to the current record of its master. The
// link resolves the master field names whenever its state or the names change, and raises
// OnMasterChange or OnMasterDisable while the detail is open. MasterChanged pairs the master
// fields by position with the current index's key fields, prepares a condition text from them and
// rebuilds the visible list before going to its first record. MasterDisabled takes that condition
// away again. DoOnNewRecord uses the same pairing to fill the key of a new detail record.
bool IsText(TFieldType type) { return type == ftString || type == ftWideString; }

// A master field's value as the condition writes it (UTF-8).
std::string MasterText(const TField& field)
{
    return field.DataType() == ftWideString ? utf16ToUtf8(field.AsWideString()) : ansiToUtf8(field.AsString());
}

}  // namespace

// --- The link ---------------------------------------------------------------------

TDataSet* TvelmMasterDataLink::GetDetailDataSet() { return &detail_; }

void TvelmMasterDataLink::SetFieldNames(const std::string& names)
{
    if (names == fieldNames_)
        return;
    fieldNames_ = names;
    ActiveChanged();
}

void TvelmMasterDataLink::ActiveChanged()
{
    fields_.clear();
    if (Active()) {
        // If a lookup throws halfway, the fields found so far are dropped, so RecordChanged meets
        // an empty list and returns instead of working with part of the key.
        try {
            for (const std::string& name : SplitFieldNames(fieldNames_))
                fields_.push_back(DataSet()->FieldByName(name));
        } catch (...) {
            fields_.clear();
            throw;
        }
    }
    if (!detail_.Active())
        return;
    // An active link without field names counts as disabled, so the detail shows its records
    // without a master.
    if (Active() && !fields_.empty()) {
        if (OnMasterChange)
            OnMasterChange();
    } else if (OnMasterDisable) {
        OnMasterDisable();
    }
}

void TvelmMasterDataLink::RecordChanged(TField* field)
{
    if (DataSource() == nullptr || DataSource()->State() == TDataSetState::dsSetKey || !detail_.Active() ||
        fields_.empty())
        return;
    // A null field passes this test and refreshes the detail; a named field matters when it is one
    // of the linked ones.
    if (field != nullptr && std::find(fields_.begin(), fields_.end(), field) == fields_.end())
        return;
    if (OnMasterChange)
        OnMasterChange();
}

void TvelmMasterDataLink::CheckBrowseMode()
{
    if (detail_.Active())
        detail_.CheckBrowseMode();
}

// --- The detail --------------------------------------------------------------------

void TvelmDataset::SetMasterSource(TDataSource* source)
{
    if (source != nullptr && IsLinkedTo(source))
        throw ELegacyError("TvelmDataSet.SetDataSource - Invalid DataSource");
    masterLink_->SetDataSource(source);
}

bool TvelmDataset::HasMasterLink()
{
    const std::vector<TField*>& masters = masterLink_->Fields();
    // The count is checked before the loop because GetIndexField is asked for one key field per
    // master field.
    if (!masterLink_->Active() || masters.empty() || Table() == nullptr ||
        GetIndexFieldCount() < static_cast<int32_t>(masters.size()))
        return false;
    for (size_t i = 0; i < masters.size(); ++i)
        if (masters[i] == nullptr || masters[i]->DataType() != GetIndexField(static_cast<int32_t>(i))->DataType())
            return false;
    return true;
}

void TvelmDataset::BuildMasterCondition(const std::vector<TField*>& masterFields)
{
    // MasterChanged already holds a guard on this session when it calls here, so the guard has to
    // allow nesting.
    TSessionLockGuard lock(connection_.Session());
    if (Table() == nullptr || GetIndexFieldCount() == 0)
        return;
    std::string text;
    for (size_t i = 0; i < masterFields.size() && static_cast<int32_t>(i) < GetIndexFieldCount(); ++i) {
        const TField& master = *masterFields[i];
        const TField& detail = *GetIndexField(static_cast<int32_t>(i));
        std::string value = MasterText(master);
        if (IsText(detail.DataType())) {
            // A literal with its quotes doubled.
            std::string quoted = "'";
            // O'Brien becomes 'O''Brien', so the quote does not end the literal.
            for (const char c : value) {
                quoted += c;
                if (c == '\'')
                    quoted += '\'';
            }
            value = quoted + "'";
        }
        const std::string name = "[" + detail.FieldName() + "]";
        // An empty master text is treated like null: for a text key it has become '' by now and
        // gives IS NULL.
        if (!master.IsNull() && !value.empty() && value != "''")
            text += (i == 0 ? "(" : " and (") + name + " = " + value + ")";
        else
            text += (i == 0 ? "(" : " and (") + name + " IS NULL)";
    }
    masterParser_->Prepare(text);
}

void TvelmDataset::DoOnNewRecord()
{
    if (HasMasterLink()) {
        const std::vector<TField*>& masters = masterLink_->Fields();
        // The key is filled before the base class's step runs, which therefore finds it in place.
        for (size_t i = 0; i < masters.size(); ++i)
            AssignIndexField(static_cast<int32_t>(i), masters[i]);
    }
    TDataSet::DoOnNewRecord();
}

void TvelmDataset::MasterChanged()
{
    TSessionLockGuard lock(connection_.Session());
    BuildMasterCondition(masterLink_->Fields());
    if (Table() != nullptr && Active()) {
        BuildVisibleList();
        First();
    }
}

void TvelmDataset::MasterDisabled()
{
    TSessionLockGuard lock(connection_.Session());
    if (Table() == nullptr)
        return;
    masterParser_->Prepare("");
    BuildVisibleList();
    if (Active())
        First();
}

}  // namespace ruv::legacy
