// The abstract dataset: state machine, record buffer ring, navigation,
// editing and data events; see dataset.h.
#include "base/dataset/dataset.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "base/codepage/codepage.h"
#include "base/dataset/data_links.h"
#include "base/dataset/database_error.h"

namespace {

// Keeps a sliding window of records in buffers_ over a cursor that descendants supply through
// GetRecord and the Internal methods. Navigation reads into the spare buffer behind the window and
// rotates it into place; currentRecord_ tells which row the cursor stands on, activeRecord_ which
// row is the dataset's current one. Opening goes from OpenCursor, which fills the first window, to
// OpenComplete, which enters browse state. Edits end in Post or Cancel, and both rebuild the
// window with Resync. Changes leave through DataEvent to the data sources unless controls are
// disabled.
bool IsEditState(TDataSetState state) {
  return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
}

// Wider than IsEditState. Because dsSetKey counts here, Post gets through UpdateRecord in that
// state and then returns at its own IsEditState test without touching a record.
bool IsWriteState(TDataSetState state) {
  switch (state) {
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
    case TDataSetState::dsSetKey:
    case TDataSetState::dsCalcFields:
    case TDataSetState::dsFilter:
    case TDataSetState::dsNewValue:
    case TDataSetState::dsInternalCalc:
      return true;
    default:
      return false;
  }
}

// Leaves 0xF7 alone because it is the division sign, not a letter: 0xE9 becomes 0xC9, while 0xF7,
// 0xFF and anything above stay as they are and match only themselves.
char16_t FoldCase(char16_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? char16_t(c - 'a' + 'A') : c;
  // Latin-1 and the Windows-1252 letters fold through their 8-bit upper form.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 0x20);
  return c;
}

std::u16string Folded(std::u16string text) {
  for (char16_t& c : text) c = FoldCase(c);
  return text;
}

}  // namespace

TDataSet::TDataSet(TComponent* owner)
    : TComponent(owner), fields_(this), fieldDefs_(this), indexDefs_(this) {
  FieldSlotsChanged();
}

TDataSet::~TDataSet() {
  // A descendant has closed the dataset already; what remains is to let go
  // of fields and data sources that outlive it.
  for (TField* field : std::vector<TField*>(fields_.Items())) {
    field->dataSet_ = nullptr;
    // Stamps handed out by FieldSlotsChanged start at 1, so 0 matches no dataset.
    field->slotStamp_ = 0;
  }
  fields_.Clear();
  for (TDataSource* source : std::vector<TDataSource*>(dataSources_)) source->dataSet_ = nullptr;
  dataSources_.clear();
}

std::string TDataSet::Described() const {
  return Name().empty() ? std::string("the dataset") : "the dataset '" + Name() + "'";
}

void TDataSet::CheckActive(const char* operation) const {
  if (!Active()) throw EDatabaseError(std::string("Cannot ") + operation + ": " + Described() + " is closed");
}

void TDataSet::CheckInactive(const char* operation) const {
  if (Active()) throw EDatabaseError(std::string("Cannot ") + operation + ": " + Described() + " is open");
}

void TDataSet::CheckCanModify(const char* operation) {
  if (!GetCanModify()) throw EDatabaseError(std::string("Cannot ") + operation + ": " + Described() + " is read-only");
}

void TDataSet::CheckEditState(const char* operation) const {
  if (!IsWriteState(state_))
    throw EDatabaseError(std::string("Cannot ") + operation + ": " + Described() + " is not in edit or insert mode");
}

// --- opening and closing ----------------------------------------------------

void TDataSet::SetActive(bool value) {
  if (value == Active()) return;
  if (value) {
    RunEvent(BeforeOpen);
    try {
      OpenCursor(false);
    } catch (...) {
      // The state is still inactive when OpenCursor fails, so dropping the buffers and the cursor
      // is enough to return to closed.
      CloseCursor();
      throw;
    }
    OpenComplete();
  } else {
    RunEvent(BeforeClose);
    // The state goes first, so that links turn inactive while the buffers still exist; CloseCursor
    // then frees them.
    SetState(TDataSetState::dsInactive);
    CloseCursor();
    RunEvent(AfterClose);
  }
}

void TDataSet::OpenCursor(bool infoQuery) {
  if (infoQuery) {
    InternalInitFieldDefs();
    return;
  }
  // Has to be noted before InternalOpen, which may add fields of its own.
  defaultFields_ = fields_.Count() == 0;
  InternalOpen();
  // UpdateBufferCount does nothing until this flag is set, so it must come before the call that
  // allocates the window and reads the first records.
  internalOpenComplete_ = true;
  ownCalcBuffer_ = AllocRecordBuffer();
  calcBuffer_ = ownCalcBuffer_;
  UpdateBufferCount();
  // Reading the first record went through ActivateBuffers, which cleared the flag.
  bof_ = true;
}

void TDataSet::OpenComplete() {
  SetState(TDataSetState::dsBrowse);
  RunEvent(AfterOpen);
  if (recordCount_ > 0) RunEvent(AfterScroll);
}

void TDataSet::CloseCursor() {
  ClearBuffers();
  FreeBuffers();
  // IsCursorOpen covers an InternalOpen that opened the cursor and then threw, before the flag
  // could be set.
  if (internalOpenComplete_ || IsCursorOpen()) InternalClose();
  internalOpenComplete_ = false;
  defaultFields_ = false;
}

void TDataSet::InitFieldDefs() {
  if (IsCursorOpen()) {
    InternalInitFieldDefs();
    return;
  }
  OpenCursor(true);
}

void TDataSet::CreateFields() {
  for (int i = 0; i < fieldDefs_.Count(); ++i) {
    const TFieldDef& def = fieldDefs_[i];
    if (def.DataType != ftUnknown) def.CreateField(this, this);
  }
}

void TDataSet::DestroyFields() {
  for (TField* field : std::vector<TField*>(fields_.Items())) {
    // Only fields owned by the dataset, such as those CreateFields makes, are deleted; fields
    // owned by another component stay.
    if (field->Owner() == this) delete field;
  }
}

// Data fields are matched by name to a definition and take its FieldNo. Calculated and lookup
// fields get -1 and an offset into the calculated part of the buffer, each taking its data size
// plus one byte: sizes 4 and 8 give offsets 0 and 5 and a calcFieldsSize_ of 14.
void TDataSet::BindFields(bool binding) {
  calcFieldsSize_ = 0;
  for (TField* field : fields_.Items()) {
    if (!binding) {
      field->Bind(field->FieldKind() == TFieldKind::fkData ? 0 : -1, 0);
      continue;
    }
    if (field->FieldKind() == TFieldKind::fkCalculated || field->FieldKind() == TFieldKind::fkLookup) {
      field->Bind(-1, calcFieldsSize_);
      calcFieldsSize_ += field->DataSize() + 1;
      continue;
    }
    const int index = fieldDefs_.IndexOf(field->FieldName());
    if (index < 0) DatabaseError("Field '" + field->FieldName() + "' not found", this);
    const TFieldDef& def = fieldDefs_[index];
    // ftString and ftFixedChar may stand in for each other; other differences of type are refused.
    if (def.DataType != field->DataType() &&
        !(field->DataType() == ftString && def.DataType == ftFixedChar) &&
        !(field->DataType() == ftFixedChar && def.DataType == ftString))
      DatabaseError("Type mismatch for field '" + field->FieldName() + "', expecting: " +
                        FieldTypeName(field->DataType()) + " actual: " + FieldTypeName(def.DataType),
                    this);
    field->Bind(def.FieldNo, 0);
  }
}

// --- fields -----------------------------------------------------------------

std::vector<TField*> TDataSet::GetFieldList(const std::string& names) const {
  std::vector<TField*> list;
  for (const std::string& name : SplitFieldNames(names)) list.push_back(FieldByName(name));
  return list;
}

TVariant TDataSet::FieldValues(const std::string& names) const {
  const std::vector<TField*> list = GetFieldList(names);
  // One name gives the plain value, several give an array in the order of the names.
  // SetFieldValues reads its value the same way and ignores whatever is left over on either side.
  if (list.size() == 1) return list[0]->AsVariant();
  std::vector<TVariant> values;
  for (TField* field : list) values.push_back(field->AsVariant());
  return TVariant::FromArray(std::move(values));
}

void TDataSet::SetFieldValues(const std::string& names, const TVariant& value) {
  const std::vector<TField*> list = GetFieldList(names);
  if (list.size() == 1) return list[0]->SetAsVariant(value);
  const std::vector<TVariant> values = value.Items();
  for (size_t i = 0; i < list.size() && i < values.size(); ++i) list[i]->SetAsVariant(values[i]);
}

void TDataSet::GetCalcFields(TRecordBuffer buffer) {
  if (calcFieldsSize_ <= 0) return;
  // FieldChanged ignores writes made in dsCalcFields, so filling calculated fields neither marks
  // the record modified nor starts another calculation.
  TempState calculating(*this, TDataSetState::dsCalcFields);
  CalculateFields(buffer);
}

void TDataSet::CalculateFields(TRecordBuffer buffer) {
  // The buffer stays the calculation buffer, so that the calculated values
  // can be read in the calc-fields state afterwards (Lookup does).
  calcBuffer_ = buffer;
  // Lookup fields are filled before the handler runs, so OnCalcFields can use their values.
  for (TField* field : fields_.Items())
    if (field->FieldKind() == TFieldKind::fkLookup) CalcLookupValue(field);
  RunEvent(OnCalcFields);
}

void TDataSet::CalcLookupValue(TField* field) {
  TDataSet* lookup = field->LookupDataSet;
  // Without an open lookup dataset or key fields the field is left as it is, not set to null.
  if (!lookup || !lookup->Active() || field->KeyFields.empty()) return;
  const TVariant keys = FieldValues(field->KeyFields);
  const TVariant value = lookup->Lookup(field->LookupKeyFields, keys, field->LookupResultField);
  field->SetAsVariant(value);
}

TFieldValueView TDataSet::ViewFieldValue(const TField*) { return {}; }

bool TDataSet::DescribeFieldSlot(const TField*, TFieldSlot&) { return false; }

void TDataSet::FieldSlotsChanged() {
  // One count for the process, so that a field that joins another dataset
  // (or one made at the same address) never finds its old stamp there.
  static std::atomic<uint64_t> lastStamp{0};
  // fetch_add returns the old count, so the first stamp is 1. Relaxed order is enough because the
  // stamps only have to differ; no other data depends on the counter.
  slotStamp_ = lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

void TDataSet::DataConvert(const TField* field, const void* source, void* dest, bool) {
  // A negative size is raised to 0 first, since as size_t it would become a huge copy length.
  std::memcpy(dest, source, size_t(std::max(field->DataSize(), 0)));
}

void TDataSet::CloseBlob(TField*) {}

bool TDataSet::GetIsIndexField(const TField*) { return false; }

// --- buffers ----------------------------------------------------------------

void TDataSet::UpdateBufferCount() {
  // Before the cursor is open there is nothing to size; OpenCursor calls again once it is. With
  // links asking for 1, 4 and 12 rows the window becomes 12, and without links it is 1.
  if (!internalOpenComplete_) return;
  int wanted = 1;
  for (TDataSource* source : dataSources_)
    for (TDataLink* link : source->links_) wanted = std::max(wanted, link->BufferCount());
  SetBufferCount(wanted);
}

void TDataSet::SetBufferCount(int count) {
  if (count == bufferCount_) return;
  if (count < bufferCount_ && recordCount_ > 0) {
    // Keep the active record inside the smaller window: drop rows before it
    // first, then the rows after the window.
    while (activeRecord_ >= count) {
      // Rotates the first row out to the end. Shrinking a full window of 10 to 5 with active row 7
      // does this three times, leaving active row 4 and 7 records; the cut below then leaves 5.
      MoveBuffer(0, bufferCount_);
      --activeRecord_;
      --recordCount_;
    }
    if (recordCount_ > count) {
      recordCount_ = count;
      // Records that follow the window were just dropped, so the dataset can no longer count as
      // being at its end.
      eof_ = false;
    }
    CursorPosChanged();
  }
  // Buffers [0, recordCount) keep their records; the rest are spare.
  std::vector<TRecordBuffer> kept(buffers_.begin(), buffers_.begin() + std::min<size_t>(buffers_.size(), size_t(count) + 1));
  // One buffer more than count is kept: the spare that the next read fills before a row has to
  // give way.
  for (size_t i = kept.size(); i < buffers_.size(); ++i) FreeRecordBuffer(buffers_[i]);
  while (kept.size() < size_t(count) + 1) kept.push_back(AllocRecordBuffer());
  buffers_ = std::move(kept);
  bufferCount_ = count;
  if (currentRecord_ >= bufferCount_) CursorPosChanged();
  // A larger window is filled at once from the records that follow; if that falls short, rows
  // before the window are not fetched here.
  GetNextRecords();
  for (TDataSource* source : dataSources_)
    for (TDataLink* link : source->links_) link->UpdateRange();
}

void TDataSet::FreeBuffers() {
  for (TRecordBuffer& buffer : buffers_) FreeRecordBuffer(buffer);
  buffers_.clear();
  if (ownCalcBuffer_) FreeRecordBuffer(ownCalcBuffer_);
  ownCalcBuffer_ = nullptr;
  calcBuffer_ = nullptr;
  bufferCount_ = 0;
  recordCount_ = 0;
}

// Forgets the rows but keeps the buffers allocated. Both end flags set together mean an empty
// dataset, and currentRecord_ of -1 means the cursor stands on no row.
void TDataSet::ClearBuffers() {
  recordCount_ = 0;
  activeRecord_ = 0;
  currentRecord_ = -1;
  bof_ = true;
  eof_ = true;
}

void TDataSet::ActivateBuffers() {
  recordCount_ = 1;
  activeRecord_ = 0;
  currentRecord_ = 0;
  bof_ = false;
  eof_ = false;
}

// Moves pointers only, never record contents. With buffers A B C D, moving 0 to 3 gives B C D A
// and moving 3 to 0 gives D A B C; the rows between keep their order.
void TDataSet::MoveBuffers(int from, int to) {
  TRecordBuffer moving = buffers_[size_t(from)];
  if (from < to)
    std::move(buffers_.begin() + from + 1, buffers_.begin() + to + 1, buffers_.begin() + from);
  else
    std::move_backward(buffers_.begin() + to, buffers_.begin() + from, buffers_.begin() + from + 1);
  buffers_[size_t(to)] = moving;
}

// The flag decides how to get there: a row from the data, or one that Insert gave a neighbour's
// bookmark, is found through its buffer, while a row inserted into an empty dataset or appended
// has no place in the data and sends the cursor to the matching end.
void TDataSet::PositionCursorAt(int index) {
  TRecordBuffer buffer = buffers_[size_t(index)];
  switch (GetBookmarkFlag(buffer)) {
    case TBookmarkFlag::bfCurrent:
    case TBookmarkFlag::bfInserted: InternalSetToRecord(buffer); break;
    case TBookmarkFlag::bfBOF: InternalFirst(); break;
    case TBookmarkFlag::bfEOF: InternalLast(); break;
  }
  currentRecord_ = index;
}

void TDataSet::UpdateCursorPos() {
  if (recordCount_ > 0) SetCurrentRecord(activeRecord_);
}

// Puts the cursor on the last loaded row and reads the following record into the spare buffer at
// index recordCount_. While the window has room the spare simply becomes its new last row; when it
// is full, row 0 is rotated out and becomes the next spare. On failure the rows are unchanged.
bool TDataSet::GetNextRecord() {
  if (recordCount_ > 0) SetCurrentRecord(recordCount_ - 1);
  const bool ok = GetRecord(buffers_[size_t(recordCount_)], TGetMode::gmNext, true) == TGetResult::grOK;
  if (!ok) {
    CursorPosChanged();
    return false;
  }
  if (recordCount_ == 0) {
    ActivateBuffers();
  } else if (recordCount_ < bufferCount_) {
    ++recordCount_;
  } else {
    MoveBuffer(0, recordCount_);
  }
  currentRecord_ = recordCount_ - 1;
  return true;
}

bool TDataSet::GetPriorRecord() {
  if (recordCount_ > 0) SetCurrentRecord(0);
  const bool ok = GetRecord(buffers_[size_t(recordCount_)], TGetMode::gmPrior, true) == TGetResult::grOK;
  if (!ok) {
    CursorPosChanged();
    return false;
  }
  if (recordCount_ == 0) {
    ActivateBuffers();
  } else {
    // Brings the freshly read spare to the front. In a full window the old last row ends up at
    // index recordCount_ and serves as the next spare. Other rows move down by one, so callers
    // must adjust activeRecord_ themselves.
    MoveBuffer(recordCount_, 0);
    if (recordCount_ < bufferCount_) ++recordCount_;
  }
  currentRecord_ = 0;
  return true;
}

int TDataSet::GetNextRecords() {
  int count = 0;
  while (recordCount_ < bufferCount_ && GetNextRecord()) ++count;
  return count;
}

int TDataSet::GetPriorRecords() {
  int count = 0;
  while (recordCount_ < bufferCount_ && GetPriorRecord()) ++count;
  return count;
}

// --- navigation -------------------------------------------------------------

void TDataSet::First() {
  CheckBrowseMode();
  RunEvent(BeforeScroll);
  ClearBuffers();
  try {
    InternalFirst();
    if (GetNextRecord()) GetNextRecords();
  } catch (...) {
    bof_ = true;
    DataEvent(TDataEvent::deDataSetChange);
    throw;
  }
  // Set again because the first successful read clears it in ActivateBuffers.
  bof_ = true;
  DataEvent(TDataEvent::deDataSetChange);
  RunEvent(AfterScroll);
}

void TDataSet::Last() {
  CheckBrowseMode();
  RunEvent(BeforeScroll);
  ClearBuffers();
  try {
    InternalLast();
    if (GetPriorRecord()) GetPriorRecords();
    // The last record is the lowest row of the window; the maximum keeps the index at 0 when
    // nothing was read.
    activeRecord_ = std::max(recordCount_ - 1, 0);
  } catch (...) {
    eof_ = true;
    DataEvent(TDataEvent::deDataSetChange);
    throw;
  }
  eof_ = true;
  DataEvent(TDataEvent::deDataSetChange);
  RunEvent(AfterScroll);
}

int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  int moved = 0;
  RunEvent(BeforeScroll);
  // BeforeScroll has already run by now, but at the end in the wanted direction nothing else
  // happens and AfterScroll is not raised.
  if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
    bof_ = false;
    eof_ = false;
    const int oldCount = recordCount_;
    int scrolled = 0;
    // A scroll notice is enough while some old rows are still in the window. If rows were added,
    // or as many went by as the window holds, the followers need a full change: with one buffer, a
    // single step gives scrolled -1 and already counts as that.
    auto finish = [&] {
      if (recordCount_ != oldCount || (scrolled != 0 && std::abs(scrolled) >= bufferCount_))
        DataEvent(TDataEvent::deDataSetChange);
      else
        DataEvent(TDataEvent::deDataSetScroll, nullptr, scrolled);
    };
    try {
      while (distance > 0) {
        if (activeRecord_ < recordCount_ - 1) {
          ++activeRecord_;
        } else {
          // Asked before the read, because only a read into a full window shifts the existing
          // rows. While the window still grows downwards, no row changes its index.
          const bool full = recordCount_ >= bufferCount_;
          if (!GetNextRecord()) {
            eof_ = true;
            break;
          }
          if (full) --scrolled;
          activeRecord_ = recordCount_ - 1;
        }
        --distance;
        ++moved;
      }
      while (distance < 0) {
        if (activeRecord_ > 0) {
          --activeRecord_;
        } else {
          const bool full = recordCount_ >= bufferCount_;
          if (!GetPriorRecord()) {
            bof_ = true;
            break;
          }
          if (full) ++scrolled;
          activeRecord_ = 0;
        }
        ++distance;
        --moved;
      }
    } catch (...) {
      // Rows may already have moved when the error came, so the followers are told before it goes
      // on.
      finish();
      throw;
    }
    finish();
    RunEvent(AfterScroll);
  }
  // Signed like distance and limited by the data: MoveBy(-3) with two records before the current
  // one returns -2.
  return moved;
}

void TDataSet::Resync(TResyncMode mode) {
  if (!internalOpenComplete_) return;
  // The buffer after the window is free to read into, so the old rows stay intact until a record
  // is found.
  TRecordBuffer spare = buffers_[size_t(recordCount_)];
  // An exact resync insists on the cursor's record. Otherwise the next and then the prior record
  // will do, which is how the dataset lands on a neighbour after a delete; if all three fail it is
  // shown as empty.
  if (mode & rmExact) {
    CursorPosChanged();
    if (GetRecord(spare, TGetMode::gmCurrent, true) != TGetResult::grOK) DatabaseError("Record not found", this);
  } else if (GetRecord(spare, TGetMode::gmCurrent, false) != TGetResult::grOK &&
             GetRecord(spare, TGetMode::gmNext, false) != TGetResult::grOK &&
             GetRecord(spare, TGetMode::gmPrior, false) != TGetResult::grOK) {
    ClearBuffers();
    DataEvent(TDataEvent::deDataSetChange);
    return;
  }
  // Rows wanted above the record: half the window when centring, else as many as before, so the
  // record keeps its place on screen.
  const int before = (mode & rmCenter) ? (bufferCount_ - 1) / 2 : activeRecord_;
  MoveBuffer(recordCount_, 0);
  ActivateBuffers();
  try {
    int count = 0;
    while (count < before && GetPriorRecord()) ++count;
    activeRecord_ = count;
    GetNextRecords();
    // Near the end of the data the rows below run out, so more are taken from above and the active
    // index moves down with them. With 5 buffers, centring and one record following: 2 above, 1
    // below, then 1 more above, and activeRecord_ goes from 2 to 3.
    activeRecord_ += GetPriorRecords();
  } catch (...) {
    DataEvent(TDataEvent::deDataSetChange);
    throw;
  }
  DataEvent(TDataEvent::deDataSetChange);
}

// --- bookmarks --------------------------------------------------------------

TBookmark TDataSet::GetBookmark() {
  TBookmark bookmark;
  // A row that is not in the data yet, such as one being inserted, gives an empty bookmark, which
  // GotoBookmark ignores.
  if ((state_ == TDataSetState::dsBrowse || IsEditState(state_)) && recordCount_ > 0 &&
      GetBookmarkFlag(ActiveBuffer()) == TBookmarkFlag::bfCurrent && bookmarkSize_ > 0) {
    bookmark.assign(size_t(bookmarkSize_), 0);
    GetBookmarkData(ActiveBuffer(), bookmark.data());
  }
  return bookmark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  if (bookmark.empty()) return;
  CheckBrowseMode();
  RunEvent(BeforeScroll);
  InternalGotoBookmark(bookmark.data());
  Resync(rmExact | rmCenter);
  RunEvent(AfterScroll);
}

bool TDataSet::BookmarkValid(const TBookmark&) { return false; }

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  if (a.empty() && b.empty()) return 0;
  if (a.empty()) return -1;
  if (b.empty()) return 1;
  return 0;
}

// --- editing ----------------------------------------------------------------

void TDataSet::InitRecord(TRecordBuffer buffer) {
  InternalInitRecord(buffer);
  ClearCalcFields(buffer);
  SetBookmarkFlag(buffer, TBookmarkFlag::bfInserted);
}

void TDataSet::BeginInsertAppend() {
  // A pending edit is posted or cancelled first, even if the insert itself is then refused as
  // read-only.
  CheckBrowseMode();
  CheckCanModify("insert a record");
  RunEvent(BeforeInsert);
  RunEvent(BeforeScroll);
}

void TDataSet::EndInsertAppend() {
  SetState(TDataSetState::dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    // A failing new-record handler takes the whole insert back: the cursor is repositioned, the
    // insert cancelled and the window read again.
    UpdateCursorPos();
    InternalCancel();
    SetState(TDataSetState::dsBrowse);
    Resync(0);
    throw;
  }
  // Defaults set by OnNewRecord do not count as changes, so CheckBrowseMode cancels a new record
  // nobody has touched instead of posting it.
  modified_ = false;
  DataEvent(TDataEvent::deDataSetChange);
  RunEvent(AfterInsert);
  RunEvent(AfterScroll);
}

void TDataSet::DoOnNewRecord() { RunEvent(OnNewRecord); }

void TDataSet::Insert() {
  BeginInsertAppend();
  // Taken before the buffers shift, while the active row is still the old record; the new row
  // borrows this bookmark as its place in the data.
  const TBookmark oldCurrent = GetBookmark();
  // Slides the spare in at the active row. With rows A B C, active row 1 and spare S the order
  // becomes A S B C; in a full window C falls behind the end and is the new spare.
  MoveBuffer(recordCount_, activeRecord_);
  CursorPosChanged();
  TRecordBuffer buffer = buffers_[size_t(activeRecord_)];
  InitRecord(buffer);
  if (recordCount_ == 0)
    SetBookmarkFlag(buffer, TBookmarkFlag::bfBOF);
  else if (!oldCurrent.empty())
    SetBookmarkData(buffer, oldCurrent.data());
  if (recordCount_ < bufferCount_) ++recordCount_;
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  ClearBuffers();
  TRecordBuffer buffer = buffers_[0];
  InitRecord(buffer);
  // The mark must be set before GetPriorRecords: it makes the cursor go to the end of the data,
  // from where the rows above the new one are read backwards.
  SetBookmarkFlag(buffer, TBookmarkFlag::bfEOF);
  recordCount_ = 1;
  bof_ = false;
  GetPriorRecords();
  activeRecord_ = recordCount_ - 1;
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Edit() {
  if (IsEditState(state_)) return;
  // With no record to edit, an insert is started instead, along with its events.
  if (recordCount_ == 0) return Insert();
  CheckBrowseMode();
  CheckCanModify("edit a record");
  RunEvent(BeforeEdit);
  UpdateCursorPos();
  InternalEdit();
  GetCalcFields(ActiveBuffer());
  SetState(TDataSetState::dsEdit);
  DataEvent(TDataEvent::deRecordChange);
  RunEvent(AfterEdit);
}

void TDataSet::UpdateRecord() {
  CheckEditState("update the record");
  DataEvent(TDataEvent::deUpdateRecord);
}

void TDataSet::InternalPost() {
  // Null is refused only for required data fields that the user could have filled; read-only and
  // calculated fields are passed over.
  for (TField* field : fields_.Items())
    if (field->Required() && !field->ReadOnly() && field->FieldKind() == TFieldKind::fkData && field->IsNull())
      DatabaseError("Field '" + field->DisplayName() + "' must have a value", this);
}

void TDataSet::Post() {
  // Links write their pending values into the fields first, so that the checks and BeforePost see
  // them.
  UpdateRecord();
  if (!IsEditState(state_)) return;
  DataEvent(TDataEvent::deCheckBrowseMode);
  RunEvent(BeforePost);
  UpdateCursorPos();
  InternalPost();
  // Reached only when InternalPost did not throw; after a refusal the dataset stays in its edit
  // state with the values kept.
  SetState(TDataSetState::dsBrowse);
  Resync(0);
  RunEvent(AfterPost);
}

void TDataSet::Cancel() {
  if (!IsEditState(state_)) return;
  DataEvent(TDataEvent::deCheckBrowseMode);
  RunEvent(BeforeCancel);
  UpdateCursorPos();
  InternalCancel();
  SetState(TDataSetState::dsBrowse);
  Resync(0);
  RunEvent(AfterCancel);
}

void TDataSet::Delete() {
  CheckActive("delete a record");
  // A record still being inserted is not in the data, so deleting it means cancelling the insert.
  if (state_ == TDataSetState::dsInsert || state_ == TDataSetState::dsSetKey) return Cancel();
  if (recordCount_ == 0) throw EDatabaseError("Cannot delete a record: " + Described() + " is empty");
  CheckCanModify("delete a record");
  DataEvent(TDataEvent::deCheckBrowseMode);
  RunEvent(BeforeDelete);
  RunEvent(BeforeScroll);
  UpdateCursorPos();
  InternalDelete();
  SetState(TDataSetState::dsBrowse);
  Resync(0);
  RunEvent(AfterDelete);
  RunEvent(AfterScroll);
}

void TDataSet::SetFields(const std::vector<TVariant>& values) {
  // An empty variant skips its field, leaving the default or the value from OnNewRecord in place;
  // surplus values are ignored.
  for (size_t i = 0; i < values.size() && int(i) < fields_.Count(); ++i)
    if (!values[i].IsEmpty()) fields_[int(i)]->SetAsVariant(values[i]);
}

void TDataSet::AddRecord(const std::vector<TVariant>& values, bool append) {
  BeginInsertAppend();
  if (!append) UpdateCursorPos();
  DisableControls();
  try {
    MoveBuffer(recordCount_, activeRecord_);
    CursorPosChanged();
    TRecordBuffer buffer = buffers_[size_t(activeRecord_)];
    InitRecord(buffer);
    // Assigned directly instead of through SetState: the insert begins and ends within this call,
    // so the links get no state event and see one refresh from EnableControls.
    state_ = TDataSetState::dsInsert;
    try {
      DoOnNewRecord();
      RunEvent(AfterInsert);
      SetFields(values);
      RunEvent(BeforePost);
      InternalAddRecord(buffer, append);
    } catch (...) {
      state_ = TDataSetState::dsBrowse;
      modified_ = false;
      // Undoes the rotation above: the unfinished row goes back behind the window and the old rows
      // return to their places. recordCount_ was never raised, so it needs no repair.
      MoveBuffer(activeRecord_, recordCount_);
      throw;
    }
    state_ = TDataSetState::dsBrowse;
    modified_ = false;
    CursorPosChanged();
    Resync(0);
    RunEvent(AfterPost);
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  UpdateCursorPos();
  InternalRefresh();
  Resync(0);
}

void TDataSet::InsertRecord(const std::vector<TVariant>& values) { AddRecord(values, false); }
void TDataSet::AppendRecord(const std::vector<TVariant>& values) { AddRecord(values, true); }

void TDataSet::CheckBrowseMode() {
  if (!Active()) CheckActive("end the edit");
  DataEvent(TDataEvent::deCheckBrowseMode);
  switch (state_) {
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
      // Has to come before the test of modified_, because a link that writes its value here is
      // what may set the flag.
      UpdateRecord();
      if (modified_)
        Post();
      else
        Cancel();
      break;
    case TDataSetState::dsSetKey: Post(); break;
    default: break;
  }
}

// --- filters and searches ---------------------------------------------------

bool TDataSet::FindRecord(bool, bool) {
  found_ = false;
  return false;
}

bool TDataSet::Locate(const std::string&, const TVariant&, TLocateOptions) { return false; }

TVariant TDataSet::Lookup(const std::string&, const TVariant&, const std::string&) { return TVariant::Null(); }

bool TDataSet::FilterAccepts(TRecordBuffer buffer) {
  if (!filtered_ || !onFilterRecord_) return true;
  // Saved and put back so that a filter run started from within another one does not lose the
  // outer buffer.
  TRecordBuffer savedBuffer = filterBuffer_;
  filterBuffer_ = buffer;
  bool accept = true;
  {
    TempState filtering(*this, TDataSetState::dsFilter);
    try {
      onFilterRecord_(*this, accept);
    } catch (...) {
      // The exception is reported and does not leave the read. accept keeps whatever the handler
      // had set, so a record is taken unless it had already been refused.
      InternalHandleException();
    }
  }
  filterBuffer_ = savedBuffer;
  return accept;
}

bool TDataSet::RecordMatches(const std::vector<TField*>& fields, const std::vector<TVariant>& values,
                             TLocateOptions options) const {
  for (size_t i = 0; i < fields.size(); ++i) {
    const TField* field = fields[i];
    // A missing value counts as null, and null matches only null. With two fields and the single
    // value 5, the second field must be null for the record to match.
    const TVariant key = i < values.size() ? values[i] : TVariant::Null();
    if (field->IsNull() || key.IsClear()) {
      if (field->IsNull() != key.IsClear()) return false;
      continue;
    }
    const TFieldType type = field->DataType();
    const bool text = type == ftString || type == ftFixedChar || type == ftWideString || type == ftMemo ||
                      type == ftFmtMemo;
    if (text) {
      std::u16string have = field->AsWideString();
      std::u16string want = key.AsWideString();
      if (options & loCaseInsensitive) {
        have = Folded(have);
        want = Folded(want);
      }
      if (options & loPartialKey) {
        // The key has to be the start of the text: "Smi" finds "Smith", while a text shorter than
        // the key does not match.
        if (have.compare(0, want.size(), want) != 0) return false;
      } else if (have != want) {
        return false;
      }
      continue;
    }
    try {
      switch (type) {
        case ftBoolean:
          if (field->AsBoolean() != key.AsBoolean()) return false;
          break;
        case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
          if (field->AsLargeInt() != key.AsInt64()) return false;
          break;
        case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic:
          if (field->AsBytes() != key.AsBytes()) return false;
          break;
        case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
          if (field->AsDateTime() != key.AsDateTime()) return false;
          break;
        default:
          if (field->AsFloat() != key.AsDouble()) return false;
          break;
      }
    } catch (const EVariantError&) {
      return false;  // a key of another kind matches nothing
    }
  }
  return true;
}

void TDataSet::InternalHandleException() { HandleApplicationException(std::current_exception()); }

// --- state and events -------------------------------------------------------

void TDataSet::SetState(TDataSetState value) {
  if (state_ == value) return;
  state_ = value;
  // Cleared before the event goes out, so listeners see the new state with no changes pending.
  modified_ = false;
  DataEvent(TDataEvent::deUpdateState);
}

TDataSetState TDataSet::SetTempState(TDataSetState value) {
  const TDataSetState saved = state_;
  state_ = value;
  // Counting as a disable silences the data sources during the temporary state. RestoreState
  // lowers the count directly, not through EnableControls, so no refresh follows.
  ++disableCount_;
  return saved;
}

void TDataSet::RestoreState(TDataSetState value) {
  state_ = value;
  if (disableCount_ > 0) --disableCount_;
}

void TDataSet::FieldChanged(TField* field) {
  if (state_ == TDataSetState::dsCalcFields || state_ == TDataSetState::dsFilter ||
      state_ == TDataSetState::dsNewValue)
    return;
  DataEvent(TDataEvent::deFieldChange, field);
}

// The event's own work stays out of line, so that an event nobody follows
// (two per Next of a dataset without data sources) costs only the tests.
void TDataSet::DataEvent(TDataEvent event, TField* field, int distance) {
  // Done even while controls are disabled: the modified flag, the calculated fields and OnChange
  // belong to the dataset, not to its followers.
  if (event == TDataEvent::deFieldChange && field) FieldChangeWork(field);
  if (disableCount_ == 0) {
    if (!dataSources_.empty()) SendToDataSources(event, field, distance);
  } else if ((event == TDataEvent::deUpdateState && state_ == TDataSetState::dsInactive) ||
             event == TDataEvent::deLayoutChange) {
    // Events are not queued while disabled. A close or a layout change only upgrades the one event
    // that EnableControls sends later, so a dataset closed and reopened in between reports
    // deLayoutChange.
    enableEvent_ = TDataEvent::deLayoutChange;
  }
}

void TDataSet::FieldChangeWork(TField* field) {
  if (field->FieldKind() == TFieldKind::fkData || field->FieldKind() == TFieldKind::fkInternalCalc) modified_ = true;
  if (state_ != TDataSetState::dsSetKey) {
    // A change to a data field recalculates the active row before OnChange runs, so the handler
    // reads current calculated values.
    if (field->FieldKind() == TFieldKind::fkData && AutoCalcFields && calcFieldsSize_ > 0 && ActiveBuffer())
      GetCalcFields(ActiveBuffer());
    if (field->OnChange) field->OnChange(*field);
  }
}

void TDataSet::SendToDataSources(TDataEvent event, TField* field, int distance) {
  for (TDataSource* source : std::vector<TDataSource*>(dataSources_)) source->DataEvent(event, field, distance);
}

void TDataSet::DisableControls() {
  // Only the outermost call records the state and resets the pending event; nested calls just
  // count, and each needs its own EnableControls.
  if (disableCount_ == 0) {
    disableState_ = state_;
    enableEvent_ = TDataEvent::deDataSetChange;
  }
  ++disableCount_;
}

void TDataSet::EnableControls() {
  if (disableCount_ == 0) return;
  if (--disableCount_ > 0) return;
  // The state event goes first, so that links are active before they receive data. The second
  // event is sent only if the dataset was open at both ends; opening or closing in between is
  // fully told by the first.
  if (disableState_ != state_) DataEvent(TDataEvent::deUpdateState);
  if (disableState_ != TDataSetState::dsInactive && state_ != TDataSetState::dsInactive) DataEvent(enableEvent_);
}

bool TDataSet::IsLinkedTo(TDataSource* dataSource) {
  int guard = 0;
  // Climbs from the source through its dataset's master source, looking for this dataset; the
  // limit stops the walk in a ring that does not contain it.
  while (dataSource && guard++ < 1000) {
    TDataSet* dataSet = dataSource->DataSet();
    if (!dataSet) break;
    if (dataSet == this) return true;
    dataSource = dataSet->GetMasterSource();
  }
  return false;
}

void TDataSet::AddDataSource(TDataSource* source) {
  if (std::find(dataSources_.begin(), dataSources_.end(), source) == dataSources_.end())
    dataSources_.push_back(source);
  // The new source's links may want more rows than the window has, in which case further records
  // are read right here.
  UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* source) {
  dataSources_.erase(std::remove(dataSources_.begin(), dataSources_.end(), source), dataSources_.end());
  UpdateBufferCount();
}
