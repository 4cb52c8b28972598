// Data sources and data links; see data_links.h.
#include "base/dataset/data_links.h"

#include <algorithm>

#include "base/dataset/database_error.h"

namespace {

// Carries a dataset's events down to its links and keeps each link's row window in step. An event
// enters TDataSource::DataEvent, goes to the links and then to the source's own handlers;
// TDataLink::DataEvent sorts it into the virtual notices. State is a separate event: the source
// caches the dataset's state and the links derive active and editing from the source, so the
// source must be updated first. A master link uses the same notices to make its detail dataset
// follow.
bool IsEditingState(TDataSetState state) {
  return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert || state == TDataSetState::dsSetKey;
}

}  // namespace

// --- TDataSource ------------------------------------------------------------

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() {
  // Walks a copy, because SetDataSource(nullptr) calls back into RemoveDataLink and erases from
  // links_.
  for (TDataLink* link : std::vector<TDataLink*>(links_)) link->SetDataSource(nullptr);
  SetDataSet(nullptr);
}

bool TDataSource::IsLinkedTo(TDataSet* dataSet) const {
  int guard = 0;
  // The step limit ends the walk if the masters form a ring that does not include this source.
  while (dataSet && guard++ < 1000) {
    TDataSource* source = dataSet->GetMasterSource();
    if (!source) break;
    if (source == this) return true;
    dataSet = source->DataSet();
  }
  return false;
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  if (dataSet && IsLinkedTo(dataSet)) DatabaseError("Circular datalinks are not allowed", this);
  if (dataSet_) {
    dataSet_->RemoveDataSource(this);
    RemoveFreeNotification(dataSet_);
  }
  dataSet_ = dataSet;
  if (dataSet_) {
    dataSet_->AddDataSource(this);
    FreeNotification(dataSet_);
  }
  UpdateState();
}

void TDataSource::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  UpdateState();
}

void TDataSource::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && component == dataSet_) {
    dataSet_ = nullptr;
    UpdateState();
  }
}

void TDataSource::UpdateState() {
  const TDataSetState state =
      enabled_ && dataSet_ ? dataSet_->State() : TDataSetState::dsInactive;
  if (state == state_) return;
  const bool wasEditing = IsEditingState(state_);
  state_ = state;
  (void)wasEditing;
  for (TDataLink* link : std::vector<TDataLink*>(links_)) link->DataEvent(TDataEvent::deUpdateState, nullptr, 0);
  if (OnStateChange) OnStateChange(*this);
}

// The state event is handled even while inactive, since it is what brings the source out of that
// state; other events stop here when the source is disabled or the dataset closed. The links run
// first, so OnDataChange sees them with their windows already moved.
void TDataSource::DataEvent(TDataEvent event, TField* field, int distance) {
  if (event == TDataEvent::deUpdateState) {
    UpdateState();
    return;
  }
  if (state_ == TDataSetState::dsInactive) return;
  for (TDataLink* link : std::vector<TDataLink*>(links_)) link->DataEvent(event, field, distance);
  switch (event) {
    case TDataEvent::deFieldChange:
      if (OnDataChange) OnDataChange(*this, field);
      break;
    case TDataEvent::deRecordChange:
    case TDataEvent::deDataSetChange:
    case TDataEvent::deDataSetScroll:
    case TDataEvent::deLayoutChange:
      if (OnDataChange) OnDataChange(*this, nullptr);
      break;
    case TDataEvent::deUpdateRecord:
      if (OnUpdateData) OnUpdateData(*this);
      break;
    default:
      break;
  }
}

void TDataSource::AddDataLink(TDataLink* link) {
  links_.push_back(link);
  if (dataSet_) dataSet_->UpdateBufferCount();
}

void TDataSource::RemoveDataLink(TDataLink* link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
  if (dataSet_) dataSet_->UpdateBufferCount();
}

// --- TDataLink --------------------------------------------------------------

TDataLink::~TDataLink() {
  if (dataSource_) {
    dataSource_->RemoveDataLink(this);
    dataSource_ = nullptr;
  }
}

TDataSet* TDataLink::DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

void TDataLink::SetDataSource(TDataSource* source) {
  if (source == dataSource_) return;
  if (source) {
    // Only a link with a detail can close a ring, and the check comes before the old source is let
    // go.
    TDataSet* detail = GetDetailDataSet();
    if (detail && detail->IsLinkedTo(source)) DatabaseError("Circular datalinks are not allowed", detail);
  }
  if (dataSource_) dataSource_->RemoveDataLink(this);
  dataSource_ = source;
  firstRecord_ = 0;
  if (dataSource_) dataSource_->AddDataLink(this);
  UpdateState();
}

void TDataLink::SetBufferCount(int count) {
  count = std::max(count, 1);
  if (count == bufferCount_) return;
  bufferCount_ = count;
  if (TDataSet* dataSet = DataSet()) dataSet->UpdateBufferCount();
  UpdateRange();
}

void TDataLink::UpdateState() {
  const bool active = dataSource_ && dataSource_->State() != TDataSetState::dsInactive;
  if (active != active_) {
    active_ = active;
    firstRecord_ = 0;
    UpdateRange();
    ActiveChanged();
  }
  const bool editing = active_ && IsEditingState(dataSource_->State()) && !ReadOnly;
  if (editing != editing_) {
    editing_ = editing;
    EditingChanged();
  }
}

void TDataLink::UpdateRange() {
  TDataSet* dataSet = DataSet();
  if (!active_ || !dataSet) {
    firstRecord_ = 0;
    return;
  }
  // The window must contain the active row. With 10 dataset buffers, 4 rows wanted and active row
  // 6, low is 3 and high is 6, so a start of 0 becomes 3 and the link sees rows 3 to 6.
  const int active = dataSet->activeRecord_;
  int low = std::max(active - bufferCount_ + 1, 0);
  int high = std::max(std::min(dataSet->bufferCount_ - bufferCount_, active), 0);
  firstRecord_ = std::clamp(firstRecord_, low, std::max(low, high));
}

int TDataLink::ActiveRecord() const {
  TDataSet* dataSet = DataSet();
  return dataSet ? dataSet->activeRecord_ - firstRecord_ : 0;
}

void TDataLink::SetActiveRecord(int row) {
  if (TDataSet* dataSet = DataSet()) dataSet->SetActiveRecord(firstRecord_ + row);
}

int TDataLink::RecordCount() const {
  TDataSet* dataSet = DataSet();
  if (!active_ || !dataSet) return 0;
  return std::clamp(dataSet->recordCount_ - firstRecord_, 0, bufferCount_);
}

bool TDataLink::Edit() {
  TDataSet* dataSet = DataSet();
  if (ReadOnly || !active_ || !dataSet) return false;
  if (!editing_) {
    if (!dataSet->CanModify()) return false;
    dataSet->Edit();
  }
  // The dataset's change of state comes back through the source to UpdateState, which sets
  // editing_ before this line reads it.
  return editing_;
}

void TDataLink::UpdateRecord() {
  // Writing the field in UpdateData can raise a field change that returns to this link; updating_
  // keeps the link from reloading the value it is just writing. It is cleared on an exception too,
  // or later changes would be ignored.
  updating_ = true;
  try {
    UpdateData();
  } catch (...) {
    updating_ = false;
    throw;
  }
  updating_ = false;
}

void TDataLink::DataEvent(TDataEvent event, TField* field, int distance) {
  if (event == TDataEvent::deUpdateState) {
    UpdateState();
    return;
  }
  if (!active_) return;
  switch (event) {
    case TDataEvent::deFieldChange:
    case TDataEvent::deRecordChange:
      if (!updating_) RecordChanged(field);
      break;
    case TDataEvent::deDataSetChange:
    case TDataEvent::deDataSetScroll:
    case TDataEvent::deLayoutChange: {
      int count = 0;
      TDataSet* dataSet = DataSet();
      if (dataSource_->State() != TDataSetState::dsSetKey && dataSet) {
        const int active = dataSet->activeRecord_;
        // distance is how far the kept rows moved inside the dataset's buffers. Say the window
        // starts at 6 with 4 rows and the active row is 9: a step down gives distance -1, so first
        // is 5 and last is 8, count becomes 1 and the start returns to 6. The link is told to
        // scroll by 1.
        const int first = firstRecord_ + (event == TDataEvent::deDataSetScroll ? distance : 0);
        const int last = first + bufferCount_ - 1;
        if (active > last)
          count = active - last;
        else if (active < first)
          count = active - first;
        firstRecord_ = first + count;
        UpdateRange();
      }
      if (event == TDataEvent::deDataSetChange)
        DataSetChanged();
      else if (event == TDataEvent::deDataSetScroll)
        DataSetScrolled(count);
      else
        LayoutChanged();
      break;
    }
    case TDataEvent::deUpdateRecord:
      UpdateRecord();
      break;
    case TDataEvent::deCheckBrowseMode:
      CheckBrowseMode();
      break;
    default:
      break;
  }
}

// --- TMasterDataLink --------------------------------------------------------

void TMasterDataLink::SetFieldNames(const std::string& names) {
  if (names == fieldNames_) return;
  fieldNames_ = names;
  ActiveChanged();
}

void TMasterDataLink::ActiveChanged() {
  // SetFieldNames takes this path as well: the old field pointers are dropped, the names are
  // looked up again, and the handlers run only while the detail is open.
  fields_.clear();
  if (Active() && DataSet()) fields_ = DataSet()->GetFieldList(fieldNames_);
  TDataSet* detail = GetDetailDataSet();
  if (!detail || !detail->Active()) return;
  if (Active() && !fields_.empty()) {
    if (OnMasterChange) OnMasterChange();
  } else if (OnMasterDisable) {
    OnMasterDisable();
  }
}

void TMasterDataLink::CheckBrowseMode() {
  TDataSet* detail = GetDetailDataSet();
  // Ends the detail's pending edit while the master still stands on the record it belongs to, as
  // the master sends this event before it moves or posts.
  if (detail && detail->Active()) detail->CheckBrowseMode();
}

void TMasterDataLink::RecordChanged(TField* field) {
  TDataSet* detail = GetDetailDataSet();
  if (!DataSource() || DataSource()->State() == TDataSetState::dsSetKey || !detail || !detail->Active() ||
      fields_.empty())
    return;
  // A null field means the whole record changed and passes. With names "Region;Id", a change to a
  // field outside these two does not disturb the detail.
  if (field && std::find(fields_.begin(), fields_.end(), field) == fields_.end()) return;
  if (OnMasterChange) OnMasterChange();
}
