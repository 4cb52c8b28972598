// A dataset over rows kept in memory, for the layer's own tests (and for
// tests above it that need a dataset without an engine). Its record buffers
// are laid out as an engine cursor's: the field data (per field a has-value
// byte, then the value in client form), the 6-byte record ID (int32 row id,
// int16 0), the bookmark flag byte, then the calculated-fields area.
//
// It filters with OnFilterRecord, follows a master through MasterSource and
// MasterFields (the detail shows the rows whose DetailFields equal the
// master's fields, and a new row takes the master's values), keeps BLOB
// values beside the rows, and counts its record reads.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/dataset/data_links.h"
#include "base/dataset/database_error.h"
#include "base/dataset/dataset.h"

// Drives TDataSet with a cursor over a vector of rows. cursor_ is an index into rows_, with -1
// before the first row, the row count after the last and -2 for nowhere. GetRecord moves it past
// rows that Accepted refuses and copies the row into a buffer; field access works on that buffer
// through SlotOf, and InternalPost stores it back. Rows are found again by ID, since inserts and
// deletes shift indexes. The searches share scratch_, and Accepted may overwrite it, so a row must
// be loaded into it after that call, not before.
class TTestDataSet : public TDataSet {
 public:
  struct Row {
    int32_t id = 0;
    // The field part alone, dataSize_ bytes; LoadRow adds the ID and the flag in the buffer.
    std::vector<uint8_t> data;
    std::map<int, std::vector<uint8_t>> blobs;  // by field number
  };

  explicit TTestDataSet(TComponent* owner = nullptr) : TDataSet(owner), masterLink_(this) {
    // Both notices rewind the detail. With the link inactive, Accepted skips the master test, so
    // rows are no longer limited by a master.
    masterLink_.OnMasterChange = [this] { MasterChanged(); };
    masterLink_.OnMasterDisable = [this] { MasterChanged(); };
  }
  ~TTestDataSet() override {
    // Closed here, while the overrides of this class can still be called; from the base destructor
    // they no longer could.
    Close();
    masterLink_.SetDataSource(nullptr);
  }

  // Field definitions to open with (kept across opens).
  struct Column {
    std::string name;
    TFieldType type;
    // Characters for the text kinds, bytes for ftBytes and ftVarBytes; ClientSize ignores it for
    // the other kinds.
    int size = 0;
    bool required = false;
  };
  // Read by InternalInitFieldDefs, so a change made while open does not move the slots until that
  // runs again.
  std::vector<Column> Columns;
  bool ReadOnlyData = false;
  // Whether the fields of the whole-number and text kinds read their values
  // in place in the browse state (DescribeFieldSlot) or through GetFieldData.
  bool DescribesSlots() const { return describeSlots_; }
  void SetDescribesSlots(bool value) {
    describeSlots_ = value;
    // The flag changes what DescribeFieldSlot answers, so the base class is told.
    FieldSlotsChanged();
  }

  // --- what tests look at -----------------------------------------------
  const std::vector<Row>& Rows() const { return rows_; }
  int Reads() const { return reads_; }
  int LiveBuffers() const { return liveBuffers_; }
  // Row id held by buffer index i of the ring.
  int32_t BufferRowId(int i) const { return LoadId(Buffer(i)); }
  using TDataSet::ActiveRecord;
  using TDataSet::BufferCount;
  using TDataSet::BufferedRecordCount;
  using TDataSet::DataEvent;
  using TDataSet::SetTempState;
  using TDataSet::RestoreState;
  using TDataSet::TempState;
  int DataSize() const { return dataSize_; }

  // --- master-detail -----------------------------------------------------
  void SetMasterSource(TDataSource* source) {
    // Tested before linking, since a dataset that is its own master, directly or through others,
    // would have its changes come back to it.
    if (source && IsLinkedTo(source)) DatabaseError("Circular datalinks are not allowed", this);
    masterLink_.SetDataSource(source);
  }
  void SetMasterFields(const std::string& masterFields, const std::string& detailFields) {
    // Stored before the link gets its names, so that a refresh started by SetFieldNames already
    // matches on the new detail fields.
    detailFields_ = detailFields;
    masterLink_.SetFieldNames(masterFields);
  }
  TDataSource* GetMasterSource() override { return masterLink_.DataSource(); }

  // --- overrides -----------------------------------------------------------
  bool GetFieldData(const TField* field, void* buffer) override {
    TRecordBuffer record = CurrentStateBuffer();
    if (!record) return false;
    const uint8_t* slot = SlotOf(field, record);
    // A has-value byte of 0 means null. A caller may pass a null buffer to learn just whether
    // there is a value.
    if (slot[0] == 0) return false;
    if (buffer && field->DataSize() > 0) std::memcpy(buffer, slot + 1, size_t(field->DataSize()));
    return true;
  }

  bool DescribeFieldSlot(const TField* field, TFieldSlot& slot) override {
    // Only where the column holds the field's own client form (a text field
    // may be shorter than its column: GetFieldData copies its DataSize bytes).
    if (!describeSlots_ || field->FieldNo() <= 0 || field->FieldKind() != TFieldKind::fkData ||
        size_t(field->FieldNo()) > offsets_.size() || clientSizes_[size_t(field->FieldNo() - 1)] != field->DataSize())
      return false;
    const int at = offsets_[size_t(field->FieldNo() - 1)];
    slot.nullByte = at;  // the has-value byte
    // The whole byte is compared with 0, the same null test as in GetFieldData.
    slot.nullMask = 0xFF;
    slot.nullBits = 0;
    slot.offset = at + 1;
    switch (field->DataType()) {
      case ftString:
      case ftFixedChar:
        slot.kind = TFieldSlot::Kind::Text;
        slot.limit = field->Size();
        return true;
      case ftSmallint: slot.kind = TFieldSlot::Kind::Int16; return true;
      case ftWord: slot.kind = TFieldSlot::Kind::UInt16; return true;
      case ftInteger:
      case ftAutoInc: slot.kind = TFieldSlot::Kind::Int32; return true;
      case ftLargeint: slot.kind = TFieldSlot::Kind::Int64; return true;
      default: return false;
    }
  }

  void SetFieldData(TField* field, const void* buffer) override {
    const TDataSetState state = State();
    // Other states pass, dsCalcFields among them, so that calculated fields can be written while a
    // record is being calculated.
    if (state == TDataSetState::dsInactive || state == TDataSetState::dsBrowse)
      DatabaseError("Dataset not in edit or insert mode", this);
    TRecordBuffer record = CurrentStateBuffer();
    if (!record) return;
    // Calculated fields have no positive field number and skip validation.
    if (field->FieldNo() > 0) field->Validate(buffer);
    uint8_t* slot = SlotOf(field, record);
    slot[0] = buffer ? 1 : 0;
    if (buffer && field->DataSize() > 0) std::memcpy(slot + 1, buffer, size_t(field->DataSize()));
    // Leaves an empty entry rather than none: StoreRow reads it as an order to erase the stored
    // BLOB, while a missing entry leaves that BLOB alone.
    if (!buffer && IsBlobFieldType(field->DataType())) pendingBlobs_[field->FieldNo()].clear();
    FieldChanged(field);
  }

  std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override {
    TRecordBuffer record = CurrentStateBuffer();
    if (mode != TBlobStreamMode::bmRead) {
      if (State() != TDataSetState::dsEdit && State() != TDataSetState::dsInsert)
        DatabaseError("Dataset not in edit or insert mode", this);
      // The writer starts empty in bmReadWrite too, so what is written replaces the old value as a
      // whole.
      return std::make_unique<BlobWriter>(*this, field);
    }
    std::vector<uint8_t> bytes;
    if (record && SlotOf(field, record)[0] != 0) {
      auto pending = pendingBlobs_.find(field->FieldNo());
      // During an edit, bytes not yet posted win over the stored ones. A new record has ID 0,
      // which no row carries, so it finds no stored bytes.
      if ((State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert) && pending != pendingBlobs_.end()) {
        bytes = pending->second;
      } else if (const Row* row = FindRow(LoadId(record))) {
        auto stored = row->blobs.find(field->FieldNo());
        if (stored != row->blobs.end()) bytes = stored->second;
      }
    }
    return std::make_unique<TMemoryStream>(std::move(bytes));
  }

  void SetFiltered(bool value) override {
    TDataSet::SetFiltered(value);
    // The cursor may stand on a row that the changed filter refuses, so reading starts over from
    // the first accepted one.
    if (Active()) First();
  }
  void SetOnFilterRecord(TFilterRecordEvent handler) override {
    TDataSet::SetOnFilterRecord(std::move(handler));
    if (Active() && Filtered()) First();
  }

  bool Locate(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options) override {
    CheckBrowseMode();
    DoBeforeScroll();
    const int index = FindMatch(keyFields, keyValues, options);
    // cursor_ has not moved during the search, so a miss keeps the current record.
    if (index < 0) return false;
    cursor_ = index;
    Resync(rmExact | rmCenter);
    DoAfterScroll();
    return true;
  }

  TVariant Lookup(const std::string& keyFields, const TVariant& keyValues, const std::string& resultFields) override {
    CheckBrowseMode();
    const int index = FindMatch(keyFields, keyValues, 0);
    if (index < 0) return TVariant::Null();
    LoadRow(scratch_, rows_[size_t(index)]);
    ClearCalcFields(scratch_);
    // Field reads pick their buffer by state, so this state has to last until FieldValues has run
    // in the return statement. cursor_ stays where it was.
    TempState calculating(*this, TDataSetState::dsCalcFields);
    CalculateFields(scratch_);
    return FieldValues(resultFields);
  }

  bool FindRecord(bool restart, bool goForward) override {
    CheckBrowseMode();
    DoBeforeScroll();
    UpdateCursorPos();
    CursorPosChanged();
    // The search applies the filter for itself when the dataset is unfiltered.
    const bool wasFiltered = Filtered();
    // Calls the base version because the override would run First and lose the position to search
    // from.
    TDataSet::SetFiltered(true);
    TGetResult result = TGetResult::grError;
    try {
      if (restart) goForward ? InternalFirst() : InternalLast();
      result = GetRecord(scratch_, goForward ? TGetMode::gmNext : TGetMode::gmPrior, false);
    } catch (...) {
      // Without this, an exception from a filter handler would leave the dataset filtered.
      TDataSet::SetFiltered(wasFiltered);
      throw;
    }
    TDataSet::SetFiltered(wasFiltered);
    SetFound(result == TGetResult::grOK);
    if (Found()) {
      Resync(rmExact | rmCenter);
      DoAfterScroll();
    } else {
      CursorPosChanged();
    }
    return Found();
  }

  void SetRecNo(int value) override {
    CheckBrowseMode();
    int seen = 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (!Accepted(int(i))) continue;
      // Counts accepted rows from 1. If the filter passes the second and fourth of five rows,
      // value 2 sets cursor_ to 3; a number out of range changes nothing.
      if (++seen == value) {
        DoBeforeScroll();
        cursor_ = int(i);
        Resync(rmCenter);
        DoAfterScroll();
        return;
      }
    }
  }

  bool BookmarkValid(const TBookmark& bookmark) override {
    if (bookmark.size() < 6) return false;
    const int index = IndexOfId(IdAt(bookmark.data()));
    return index >= 0 && Accepted(index);
  }

  int CompareBookmarks(const TBookmark& a, const TBookmark& b) override {
    if (a.empty() || b.empty()) return TDataSet::CompareBookmarks(a, b);
    // Compares places in rows_, not IDs: a row inserted in the middle has a higher ID than the
    // rows after it. A deleted row gives -1 and sorts before existing ones.
    const int x = IndexOfId(IdAt(a.data()));
    const int y = IndexOfId(IdAt(b.data()));
    return x == y ? 0 : (x > y ? 1 : -1);
  }

 protected:
  void DoOnNewRecord() override {
    if (masterLink_.Active() && !masterLink_.Fields().empty()) {
      const std::vector<TField*> mine = GetFieldList(detailFields_);
      // Pairs the fields by position and stops at the shorter list. This comes before the base
      // call, so what runs there finds the master's values in place.
      for (size_t i = 0; i < mine.size() && i < masterLink_.Fields().size(); ++i)
        mine[i]->SetAsVariant(masterLink_.Fields()[i]->AsVariant());
    }
    TDataSet::DoOnNewRecord();
  }

  void InternalOpen() override {
    InternalInitFieldDefs();
    if (DefaultFields()) CreateFields();
    BindFields(true);
    SetBookmarkSize(6);
    // The 7 bytes are the 6-byte record ID and the flag. InternalInitFieldDefs must have set
    // dataSize_ by now, and AllocRecordBuffer below needs recordSize_.
    recordSize_ = dataSize_ + 7;
    cursor_ = -1;
    scratch_ = AllocRecordBuffer();
    open_ = true;
  }

  void InternalClose() override {
    // FreeRecordBuffer also sets scratch_ to null, so a second close frees nothing. rows_ is kept
    // for the next open.
    if (scratch_) FreeRecordBuffer(scratch_);
    BindFields(false);
    if (DefaultFields()) DestroyFields();
    open_ = false;
  }

  void InternalInitFieldDefs() override {
    FieldDefs().Clear();
    offsets_.clear();
    clientSizes_.clear();
    dataSize_ = 0;
    for (const Column& column : Columns) {
      FieldDefs().Add(column.name, column.type, column.size, column.required);
      // An ftInteger followed by an ftString of size 10 gives offsets 0 and 5, and a dataSize_ of
      // 5 + 12 = 17.
      offsets_.push_back(dataSize_);
      clientSizes_.push_back(ClientSize(column));
      dataSize_ += 1 + ClientSize(column);
    }
    // Rows made before a change of columns keep fitting.
    for (Row& row : rows_) row.data.resize(size_t(dataSize_), 0);
    FieldSlotsChanged();
  }

  bool IsCursorOpen() override { return open_; }

  TRecordBuffer AllocRecordBuffer() override {
    // Counts scratch_ as well, so an open dataset has one live buffer more than the base class
    // asked for.
    ++liveBuffers_;
    // The trailing parentheses zero the memory, which makes every field null.
    return new uint8_t[size_t(recordSize_ + CalcFieldsSize())]();
  }
  void FreeRecordBuffer(TRecordBuffer& buffer) override {
    if (!buffer) return;
    --liveBuffers_;
    delete[] buffer;
    buffer = nullptr;
  }
  int GetRecordSize() override { return recordSize_; }

  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override {
    const int n = int(rows_.size());
    if (mode == TGetMode::gmCurrent) {
      if (cursor_ == -2) {
        if (doCheck) DatabaseError("Record not found", this);
        return TGetResult::grError;
      }
      if (cursor_ < 0) return TGetResult::grBOF;
      if (cursor_ >= n || !Accepted(cursor_)) return TGetResult::grEOF;
    } else if (mode == TGetMode::gmNext) {
      // From -1 or -2 the search starts at row 0.
      int i = std::max(cursor_ + 1, 0);
      while (i < n && !Accepted(i)) ++i;
      // Stops at n, not beyond, so that a gmPrior after the end starts with the last row.
      cursor_ = std::min(i, n);
      if (i >= n) return TGetResult::grEOF;
    } else {
      int i = std::min(cursor_, n) - 1;
      while (i >= 0 && !Accepted(i)) --i;
      cursor_ = std::max(i, -1);
      if (i < 0) return TGetResult::grBOF;
    }
    // Loaded after the search, because buffer may be scratch_ itself (see FindRecord), which
    // Accepted overwrites. LoadRow leaves the calculated area alone, so it is cleared before
    // GetCalcFields fills it.
    LoadRow(buffer, rows_[size_t(cursor_)]);
    ClearCalcFields(buffer);
    ++reads_;
    GetCalcFields(buffer);
    return TGetResult::grOK;
  }

  void InternalInitRecord(TRecordBuffer buffer) override {
    // Makes all stored fields null and the ID 0, a value no row has, since IDs start at 1.
    std::memset(buffer, 0, size_t(recordSize_));
    pendingBlobs_.clear();
  }
  void ClearCalcFields(TRecordBuffer buffer) override {
    std::memset(buffer + recordSize_, 0, size_t(CalcFieldsSize()));
  }

  void GetBookmarkData(TRecordBuffer buffer, uint8_t* data) override {
    std::memcpy(data, buffer + dataSize_, 6);
  }
  void SetBookmarkData(TRecordBuffer buffer, const uint8_t* data) override {
    if (data) std::memcpy(buffer + dataSize_, data, 6);
  }
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override {
    const uint8_t flag = buffer[dataSize_ + 6];
    return flag <= 3 ? TBookmarkFlag(flag) : TBookmarkFlag::bfCurrent;
  }
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override {
    buffer[dataSize_ + 6] = uint8_t(flag);
  }
  // A bookmark of a row that is gone leaves the cursor nowhere, so that the
  // read that follows finds no current record.
  void InternalGotoBookmark(const uint8_t* bookmark) override {
    const int index = IndexOfId(IdAt(bookmark));
    cursor_ = index < 0 ? -2 : index;
  }
  void InternalSetToRecord(TRecordBuffer buffer) override { InternalGotoBookmark(buffer + dataSize_); }

  void InternalFirst() override { cursor_ = -1; }
  void InternalLast() override { cursor_ = int(rows_.size()); }

  int GetRecordCount() override {
    int count = 0;
    // Evaluates the master range and the filter for each row on every call, so handlers run here
    // too.
    for (size_t i = 0; i < rows_.size(); ++i) count += Accepted(int(i)) ? 1 : 0;
    return count;
  }

  int GetRecNo() override {
    if (State() == TDataSetState::dsInsert) return -1;
    TRecordBuffer record = ActiveBuffer();
    if (!record) return -1;
    const int32_t id = LoadId(record);
    int number = 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (!Accepted(int(i))) continue;
      ++number;
      if (rows_[i].id == id) return number;
    }
    return -1;
  }

  void InternalEdit() override { pendingBlobs_.clear(); }
  void InternalCancel() override { pendingBlobs_.clear(); }

  void InternalPost() override {
    TDataSet::InternalPost();
    TRecordBuffer record = ActiveBuffer();
    if (State() == TDataSetState::dsEdit) {
      // Looked up by the ID in the buffer, because cursor_ may have moved since the record was
      // read.
      const int index = IndexOfId(LoadId(record));
      if (index < 0) DatabaseError("Record was deleted", this);
      StoreRow(rows_[size_t(index)], record);
      cursor_ = index;
    } else {
      AddRow(record, GetBookmarkFlag(record) == TBookmarkFlag::bfEOF);
    }
    pendingBlobs_.clear();
  }

  void InternalAddRecord(TRecordBuffer buffer, bool append) override { AddRow(buffer, append); }

  void InternalDelete() override {
    const int index = IndexOfId(LoadId(ActiveBuffer()));
    if (index < 0) DatabaseError("Record was deleted", this);
    rows_.erase(rows_.begin() + index);
    // The row after the deleted one now has this index; after deleting the last row the cursor
    // stands past the end.
    cursor_ = index;
  }

  bool GetCanModify() override { return !ReadOnlyData; }

 private:
  // The BLOB stream for writing: collects the bytes and stores them in the
  // edited record when released.
  class BlobWriter : public TMemoryStream {
   public:
    BlobWriter(TTestDataSet& dataSet, TField* field) : dataSet_(dataSet), field_(field) {}
    ~BlobWriter() override {
      // An exception leaving a destructor would end the program, so it is passed to
      // InternalHandleException.
      try {
        // Goes to the pending set, not to the row; StoreRow copies it at the post and a cancel
        // drops it. The writer must therefore be released before the post.
        dataSet_.pendingBlobs_[field_->FieldNo()] = Bytes();
        // Empty content counts as null.
        if (TRecordBuffer record = dataSet_.CurrentStateBuffer()) dataSet_.SlotOf(field_, record)[0] = Bytes().empty() ? 0 : 1;
        dataSet_.FieldChanged(field_);
      } catch (...) {
        dataSet_.InternalHandleException();
      }
    }

   private:
    // A reference, so the dataset must outlive the stream, and so must the field.
    TTestDataSet& dataSet_;
    TField* field_;
  };

  // Bytes a value takes behind its has-value byte: an ftString of size 10 needs 11, an
  // ftWideString 22. The result has to cover the field's DataSize, or SetFieldData would write
  // into the next slot.
  static int ClientSize(const Column& column) {
    switch (column.type) {
      case ftString: case ftFixedChar: return column.size + 1;
      case ftWideString: return (column.size + 1) * 2;
      case ftSmallint: case ftWord: case ftBoolean: return 2;
      case ftInteger: case ftAutoInc: case ftDate: case ftTime: return 4;
      case ftLargeint: case ftFloat: case ftCurrency: case ftDateTime: return 8;
      case ftTimeStamp: return 16;
      case ftBytes: return column.size;
      case ftVarBytes: return column.size + 2;
      default: return 0;  // BLOB kinds keep their value beside the row
    }
  }

  // Ties field access to the dataset's state, which is how TempState redirects reads to a
  // calculated or filtered record. In other states there is no buffer, and GetFieldData reports
  // null.
  TRecordBuffer CurrentStateBuffer() const {
    switch (State()) {
      case TDataSetState::dsBrowse:
      case TDataSetState::dsEdit:
      case TDataSetState::dsInsert: return ActiveBuffer();
      case TDataSetState::dsCalcFields: return CalcBuffer();
      case TDataSetState::dsFilter: return FilterBuffer();
      default: return nullptr;
    }
  }

  uint8_t* SlotOf(const TField* field, TRecordBuffer record) const {
    // Field numbers start at 1. Fields without one lie in the calculated area behind the record.
    if (field->FieldNo() > 0) return record + offsets_.at(size_t(field->FieldNo() - 1));
    return record + recordSize_ + field->Offset();
  }

  int32_t LoadId(const uint8_t* record) const { return IdAt(record + dataSize_); }
  static int32_t IdAt(const uint8_t* bookmark) {
    int32_t id;
    // Copied by memcpy because the ID may lie at any address, aligned or not.
    std::memcpy(&id, bookmark, 4);
    return id;
  }

  void LoadRow(TRecordBuffer buffer, const Row& row) {
    std::memcpy(buffer, row.data.data(), size_t(dataSize_));
    std::memcpy(buffer + dataSize_, &row.id, 4);
    buffer[dataSize_ + 4] = buffer[dataSize_ + 5] = 0;
    buffer[dataSize_ + 6] = uint8_t(TBookmarkFlag::bfCurrent);
  }

  void StoreRow(Row& row, TRecordBuffer buffer) {
    row.data.assign(buffer, buffer + dataSize_);
    // Holds just the BLOBs touched in this edit; others in the row stay as they are.
    for (auto& [fieldNo, bytes] : pendingBlobs_) {
      if (bytes.empty())
        row.blobs.erase(fieldNo);
      else
        row.blobs[fieldNo] = bytes;
    }
  }

  void AddRow(TRecordBuffer buffer, bool append) {
    Row row;
    // IDs are not reused, so a bookmark of a deleted row can't match a newer one.
    row.id = nextId_++;
    StoreRow(row, buffer);
    const int n = int(rows_.size());
    // Inserts before the cursor's row: with three rows and cursor_ 1, the new row gets index 1 and
    // the old one moves to 2. Without a current row it goes to the end.
    const int at = (append || cursor_ < 0 || cursor_ >= n) ? n : cursor_;
    rows_.insert(rows_.begin() + at, std::move(row));
    cursor_ = at;
  }

  const Row* FindRow(int32_t id) const {
    const int index = IndexOfId(id);
    return index < 0 ? nullptr : &rows_[size_t(index)];
  }

  int IndexOfId(int32_t id) const {
    for (size_t i = 0; i < rows_.size(); ++i)
      if (rows_[i].id == id) return int(i);
    return -1;
  }

  // Whether row i passes the master range and the filter.
  bool Accepted(int i) {
    if (masterLink_.Active() && !masterLink_.Fields().empty()) {
      LoadRow(scratch_, rows_[size_t(i)]);
      // Makes the detail fields read from scratch_ instead of the active record while they are
      // compared. The master's fields belong to another dataset and give its current values.
      TempState filtering(*this, TDataSetState::dsFilter);
      SetFilterBuffer(scratch_);
      const std::vector<TField*> mine = GetFieldList(detailFields_);
      std::vector<TVariant> keys;
      for (TField* master : masterLink_.Fields()) keys.push_back(master->AsVariant());
      if (!RecordMatches(mine, keys, 0)) return false;
    }
    if (!Filtered() || !OnFilterRecord()) return true;
    // Loaded here as well, because the master test above may have been skipped.
    LoadRow(scratch_, rows_[size_t(i)]);
    return FilterAccepts(scratch_);
  }

  int FindMatch(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options) {
    const std::vector<TField*> fields = GetFieldList(keyFields);
    const std::vector<TVariant> keys = keyValues.Items();
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (!Accepted(int(i))) continue;
      // Accepted returns without loading anything when neither a master nor a filter applies.
      LoadRow(scratch_, rows_[i]);
      TempState filtering(*this, TDataSetState::dsFilter);
      SetFilterBuffer(scratch_);
      if (RecordMatches(fields, keys, options)) return int(i);
    }
    return -1;
  }

  void MasterChanged() {
    if (!Active()) return;
    CheckBrowseMode();
    // The rows Accepted lets through depend on the master's values, so the old position may no
    // longer be valid.
    First();
  }

  TMasterDataLink masterLink_;
  std::string detailFields_;
  std::vector<Row> rows_;
  // Indexed by field number less 1, as is clientSizes_.
  std::vector<int> offsets_;
  std::vector<int> clientSizes_;
  std::map<int, std::vector<uint8_t>> pendingBlobs_;
  TRecordBuffer scratch_ = nullptr;
  int dataSize_ = 0;
  int recordSize_ = 0;
  int cursor_ = -1;
  int32_t nextId_ = 1;
  int reads_ = 0;
  int liveBuffers_ = 0;
  bool open_ = false;
  bool describeSlots_ = true;
};
