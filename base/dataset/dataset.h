// TDataSet, the abstract dataset both database engines build on. It keeps the
// state machine (inactive, browse, edit, insert, set-key, calc-fields, filter,
// new-value, internal-calc), a ring of record buffers that the descendant
// allocates and fills, the field objects, navigation, bookmarks, editing with
// its Before and After events, calculated and lookup fields, and the data
// events that data sources and data links follow (data_links.h).
//
// Buffers: the dataset holds BufferCount record buffers (as many as its
// linked data links ask for, at least one) plus one spare at the end that
// reads land in, plus the calculation buffer. Buffers [0, recordCount) hold
// consecutive records of the cursor; the active one is the record shown. A
// descendant says where a buffer's record is through the bookmark data and
// flag it keeps in the buffer.
//
// A descendant implements the pure operations below (each says what it must
// achieve) and overrides the others where it has more to do. Its GetRecord
// calls GetCalcFields for every record it reads; its field access reads the
// buffer of the current state (ActiveBuffer in browse, edit and insert,
// CalcBuffer in calc-fields, FilterBuffer in filter).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/dataset/component.h"
#include "base/dataset/definitions.h"
#include "base/dataset/fields.h"
#include "base/dataset/streams.h"
#include "base/dataset/variant.h"

class TDataSource;
class TDataLink;

using TRecordBuffer = uint8_t*;
using TBookmark = std::vector<uint8_t>;  // empty: no bookmark

enum class TDataSetState {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsInternalCalc,
};

enum class TGetMode { gmCurrent, gmNext, gmPrior };
enum class TGetResult { grOK, grBOF, grEOF, grError };
enum class TBookmarkFlag : uint8_t { bfCurrent = 0, bfBOF = 1, bfEOF = 2, bfInserted = 3 };

enum class TDataEvent {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deLayoutChange,
  deUpdateRecord,
  deUpdateState,
  deCheckBrowseMode,
  dePropertyChange,
  deFieldListChange,
};

// Resync options.
enum TResyncOption : unsigned { rmExact = 1, rmCenter = 2 };
using TResyncMode = unsigned;

// Locate options.
enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;

// Filter options.
enum TFilterOption : unsigned { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using TFilterOptions = unsigned;

class TDataSet : public TComponent {
 public:
  using TDataSetNotifyEvent = std::function<void(TDataSet&)>;
  using TFilterRecordEvent = std::function<void(TDataSet&, bool& accept)>;

  explicit TDataSet(TComponent* owner = nullptr);
  // REQUIRES: closed. A descendant closes the dataset in its own destructor
  // (Close), while its operations still exist; the base then only lets go of
  // fields and data sources.
  ~TDataSet() override;
  std::string ClassName() const override { return "TDataSet"; }

  // --- opening and closing -------------------------------------------------
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  bool Active() const { return state_ != TDataSetState::dsInactive; }
  // Opening: BeforeOpen, OpenCursor, the first records read, browse state,
  // AfterOpen, AfterScroll when there is a record. Closing: BeforeClose,
  // inactive state, CloseCursor, AfterClose. A failed open leaves the dataset
  // closed.
  virtual void SetActive(bool value);
  TDataSetState State() const { return state_; }

  // --- fields --------------------------------------------------------------
  TFields& Fields() { return fields_; }
  const TFields& Fields() const { return fields_; }
  int FieldCount() const { return fields_.Count(); }
  TFieldDefs& FieldDefs() { return fieldDefs_; }
  TIndexDefs& IndexDefs() { return indexDefs_; }
  TField* FindField(const std::string& name) const { return fields_.FindField(name); }
  // Raises EDatabaseError "Field '<name>' not found" (after the dataset's name).
  TField* FieldByName(const std::string& name) const { return fields_.FieldByName(name); }
  // The fields named in a ";"-separated list, in order (each must exist).
  std::vector<TField*> GetFieldList(const std::string& names) const;
  // The value of one field, or an array of the values of several (";").
  TVariant FieldValues(const std::string& names) const;
  void SetFieldValues(const std::string& names, const TVariant& value);
  // True while the field objects are the ones the dataset made from its
  // definitions at open (they are destroyed at close).
  bool DefaultFields() const { return defaultFields_; }
  // Bytes of the calculated-fields area: one has-value byte plus the data
  // size of each calculated or lookup field.
  int CalcFieldsSize() const { return calcFieldsSize_; }
  bool AutoCalcFields = true;

  // --- navigation ----------------------------------------------------------
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Moves up to distance records (negative: back); returns how far it moved.
  int MoveBy(int distance);
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty() const { return Active() && recordCount_ == 0; }
  // 1-based number of the active record (-1 when unknown) and the number of
  // records (-1 when unknown); descendants answer through GetRecNo,
  // SetRecNo and GetRecordCount.
  int RecNo() { return GetRecNo(); }
  // Moves to the record of that number (nothing in the base).
  virtual void SetRecNo(int) {}
  int RecordCount() { return GetRecordCount(); }

  // --- bookmarks -----------------------------------------------------------
  // The active record's bookmark (empty when there is no current record).
  TBookmark GetBookmark();
  // Moves to the record of the bookmark; raises EDatabaseError "Record not
  // found" when it no longer exists.
  void GotoBookmark(const TBookmark& bookmark);
  void FreeBookmark(TBookmark& bookmark) { bookmark.clear(); }
  int BookmarkSize() const { return bookmarkSize_; }
  // Whether the bookmark's record still exists (false for an empty one).
  virtual bool BookmarkValid(const TBookmark& bookmark);
  // -1, 0 or 1 as a's record comes before, at or after b's; an empty
  // bookmark sorts first.
  virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b);

  // Refills the buffers around the cursor's record: rmExact requires that
  // record to exist (else EDatabaseError "Record not found"), rmCenter puts it
  // in the middle of the buffers; otherwise it keeps its row where possible.
  void Resync(TResyncMode mode);
  // Puts the cursor on the active record / forgets where the cursor is.
  void UpdateCursorPos();
  void CursorPosChanged() { currentRecord_ = -1; }

  // --- editing -------------------------------------------------------------
  void Append();
  void Insert();
  void Edit();
  virtual void Post();
  virtual void Cancel();
  void Delete();
  // Inserts (appends) a record with the values given for the first fields in
  // order (an empty value leaves a field as the new record has it) and posts it.
  void InsertRecord(const std::vector<TVariant>& values);
  void AppendRecord(const std::vector<TVariant>& values);
  // Reads the records afresh (InternalRefresh), keeping the current one
  // where it still exists.
  void Refresh();
  bool Modified() const { return modified_; }
  // Sends the update-record data event so that controls write their values;
  // outside the editing states it raises EDatabaseError.
  void UpdateRecord();
  // Ends editing before an operation: posts a modified edit or insert,
  // cancels an unmodified one, posts a set-key edit.
  void CheckBrowseMode();
  // EDatabaseError naming the dataset and the operation when it is closed /
  // open.
  void CheckActive(const char* operation = "perform this operation") const;
  void CheckInactive(const char* operation = "perform this operation") const;
  bool CanModify() { return GetCanModify(); }

  // --- filters and searches ------------------------------------------------
  const std::string& Filter() const { return filterText_; }
  bool Filtered() const { return filtered_; }
  TFilterOptions FilterOptions() const { return filterOptions_; }
  const TFilterRecordEvent& OnFilterRecord() const { return onFilterRecord_; }
  // The property setters store the value; descendants override them to
  // re-read their records where needed.
  virtual void SetFiltered(bool value) { filtered_ = value; }
  virtual void SetFilterText(const std::string& text) { filterText_ = text; }
  virtual void SetFilterOptions(TFilterOptions options) { filterOptions_ = options; }
  virtual void SetOnFilterRecord(TFilterRecordEvent handler) { onFilterRecord_ = std::move(handler); }
  bool FindFirst() { return FindRecord(true, true); }
  bool FindNext() { return FindRecord(false, true); }
  bool FindPrior() { return FindRecord(false, false); }
  bool FindLast() { return FindRecord(true, false); }
  bool Found() const { return found_; }
  // Moves to the first record whose keyFields (";"-separated) hold keyValues
  // (one value, or an array for several fields); false and no move when none.
  virtual bool Locate(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options);
  // The resultFields values of the first record whose keyFields hold
  // keyValues, without moving; null when none.
  virtual TVariant Lookup(const std::string& keyFields, const TVariant& keyValues, const std::string& resultFields);

  // --- controls ------------------------------------------------------------
  // Between DisableControls and the matching EnableControls no data event
  // reaches a data source; the last EnableControls sends one state notice
  // when the state changed and one dataset change (layout change when the
  // layout changed).
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }
  // Whether following dataSource's master chain reaches this dataset.
  bool IsLinkedTo(TDataSource* dataSource);
  // The data source this dataset follows as a detail (none in the base).
  virtual TDataSource* GetMasterSource() { return nullptr; }

  // --- field data (called by the field objects) ----------------------------
  // Whether the field has a value in the buffer of the current state; with a
  // buffer, copies the value there in the field's client form.
  virtual bool GetFieldData(const TField* field, void* buffer) = 0;
  // The field's value in place in the buffer of the current state, where the
  // dataset keeps it in a form TFieldValueView can show (what GetFieldData
  // would give, without the copy into the client form); kind None otherwise
  // (the base: always).
  virtual TFieldValueView ViewFieldValue(const TField* field);
  // The record the browse state shows (null in any other state and while
  // there is none): where the fields read the values of their slots
  // (DescribeFieldSlot).
  TRecordBuffer BrowseRecord() const {
    // A record counted means its buffer exists (freeing the buffers counts none).
    if (state_ != TDataSetState::dsBrowse || recordCount_ == 0) return nullptr;
    return buffers_[size_t(activeRecord_)];
  }
  // The slots the fields took hold while this stays the same (never 0; no
  // two datasets share one).
  uint64_t FieldSlotStamp() const { return slotStamp_; }
  // Stores the value (client form; null stores null) into the buffer of the
  // current state. Outside the writing states it raises EDatabaseError. A
  // descendant validates the value (Field::Validate) before it stores it and
  // then sends the field-change event (FieldChanged).
  virtual void SetFieldData(TField* field, const void* buffer) = 0;
  // Converts between the dataset's own form of a field's value and the
  // client form (toNative: client to own). The base copies DataSize bytes.
  virtual void DataConvert(const TField* field, const void* source, void* dest, bool toNative);
  // A stream on the BLOB field's value of the current record (write modes
  // need the edit or insert state). The caller owns the stream; releasing it
  // ends the access (CloseBlob).
  virtual std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) = 0;
  virtual void CloseBlob(TField* field);
  // Whether the field belongs to the current index.
  virtual bool GetIsIndexField(const TField* field);

  // --- events --------------------------------------------------------------
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent OnNewRecord, OnCalcFields;

 protected:
  // --- opening and closing (descendants) ----------------------------------
  // infoQuery: only fill the field definitions (InternalInitFieldDefs);
  // otherwise InternalOpen.
  virtual void OpenCursor(bool infoQuery);
  // Clears the buffers, InternalClose, frees the buffers.
  virtual void CloseCursor();
  // Opens the cursor: definitions read, fields made (CreateFields when
  // DefaultFields) and bound (BindFields), BookmarkSize set; the cursor
  // stands before the first record.
  virtual void InternalOpen() = 0;
  // Closes the cursor: BindFields(false), DestroyFields when DefaultFields.
  virtual void InternalClose() = 0;
  // Fills FieldDefs from the cursor.
  virtual void InternalInitFieldDefs() = 0;
  virtual bool IsCursorOpen() = 0;
  // FieldDefs filled through InternalInitFieldDefs (opening the cursor for
  // the purpose when it is closed).
  virtual void InitFieldDefs();
  // Fills IndexDefs (nothing in the base).
  virtual void UpdateIndexDefs() {}
  // Called when field or index definitions change (nothing in the base).
  virtual void DefChanged() {}

  // --- field slots ---------------------------------------------------------
  // Where the field's value lies in the browse state's records (TFieldSlot),
  // answering exactly as ViewFieldValue (and GetFieldData) would in that
  // state for as long as FieldSlotStamp stays the same, whatever record is
  // shown; false (kind None) when it has no such slot: the base.
  virtual bool DescribeFieldSlot(const TField* field, TFieldSlot& slot);
  // Moves FieldSlotStamp on: every slot described before is taken afresh.
  // A descendant calls it whenever what it described may change (its record
  // layout or the columns it reads for its fields).
  void FieldSlotsChanged();

  // --- record buffers ----------------------------------------------------
  // A new buffer of the descendant's full record size (including the
  // calculated-fields area), and its release.
  virtual TRecordBuffer AllocRecordBuffer() = 0;
  virtual void FreeRecordBuffer(TRecordBuffer& buffer) = 0;
  virtual int GetRecordSize() = 0;
  // Reads the current, next or prior record of the cursor into buffer and
  // makes it the cursor's current record: data, bookmark data and flag
  // (bfCurrent), calculated fields (GetCalcFields). grBOF / grEOF when there
  // is none (the cursor then stands before the first / after the last
  // record); with doCheck an error raises instead of answering grError.
  virtual TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) = 0;
  // InternalInitRecord, ClearCalcFields, bookmark flag bfInserted.
  virtual void InitRecord(TRecordBuffer buffer);
  // Fills buffer as a new empty record.
  virtual void InternalInitRecord(TRecordBuffer buffer) = 0;
  // Zero-fills the calculated-fields area of buffer.
  virtual void ClearCalcFields(TRecordBuffer buffer) = 0;

  // --- bookmarks ---------------------------------------------------------
  virtual void GetBookmarkData(TRecordBuffer buffer, uint8_t* data) = 0;
  virtual void SetBookmarkData(TRecordBuffer buffer, const uint8_t* data) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) = 0;
  virtual void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) = 0;
  // Makes the bookmark's record the cursor's current record.
  virtual void InternalGotoBookmark(const uint8_t* bookmark) = 0;
  // Makes the buffer's record the cursor's current record.
  virtual void InternalSetToRecord(TRecordBuffer buffer) = 0;
  void SetBookmarkSize(int size) { bookmarkSize_ = size; }

  // --- positions ---------------------------------------------------------
  // Cursor before the first / after the last record.
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual int GetRecordCount() { return -1; }
  virtual int GetRecNo() { return -1; }
  // Reads the active record afresh into buffer; false when there is none.
  virtual bool GetCurrentRecord(TRecordBuffer) { return false; }
  virtual void InternalRefresh() {}

  // --- editing -----------------------------------------------------------
  // Called when an insert or append starts (the new buffer is active).
  virtual void InternalInsert() {}
  // Called when editing starts on the active record (the cursor is on it).
  virtual void InternalEdit() {}
  // Writes the active buffer (insert: a new record at the cursor; the base
  // checks the required fields).
  virtual void InternalPost();
  // Drops the changes of the edit or insert.
  virtual void InternalCancel() {}
  // Deletes the cursor's record (the cursor is on the active record).
  virtual void InternalDelete() = 0;
  // Adds the record in buffer (append: at the end) as InsertRecord and
  // AppendRecord ask.
  virtual void InternalAddRecord(TRecordBuffer buffer, bool append) = 0;
  virtual bool GetCanModify() { return true; }
  // Runs OnNewRecord.
  virtual void DoOnNewRecord();

  // --- filters and searches ----------------------------------------------
  // Moves to the first, next, prior or last record that passes the filter
  // (none in the base); sets Found.
  virtual bool FindRecord(bool restart, bool goForward);
  void SetFound(bool value) { found_ = value; }
  // Whether OnFilterRecord accepts the record in buffer (true when not
  // Filtered or without a handler). Runs the handler in the filter state with
  // FilterBuffer = buffer; an exception of the handler goes to
  // InternalHandleException and the accept value at that moment counts.
  bool FilterAccepts(TRecordBuffer buffer);
  // Whether the record of the current state holds the values in the fields
  // (text compared without case and as a prefix when the options say so).
  bool RecordMatches(const std::vector<TField*>& fields, const std::vector<TVariant>& values,
                     TLocateOptions options) const;
  // Hands the exception being handled to the application's handler. Call it
  // only inside a catch block.
  virtual void InternalHandleException();

  // --- state and events --------------------------------------------------
  void SetState(TDataSetState value);
  // Enters a state for the length of a call without any notice; returns the
  // previous state for RestoreState. TempState does both around a scope.
  TDataSetState SetTempState(TDataSetState value);
  void RestoreState(TDataSetState value);
  class TempState {
   public:
    TempState(TDataSet& dataSet, TDataSetState state) : dataSet_(dataSet), saved_(dataSet.SetTempState(state)) {}
    ~TempState() { dataSet_.RestoreState(saved_); }
    TempState(const TempState&) = delete;
    TempState& operator=(const TempState&) = delete;

   private:
    TDataSet& dataSet_;
    TDataSetState saved_;
  };
  // Dispatches a data event to the data sources (field: the changed field;
  // distance: rows scrolled for deDataSetScroll). A field change marks the
  // record modified and recalculates the calculated fields.
  virtual void DataEvent(TDataEvent event, TField* field = nullptr, int distance = 0);
  // The field-change event for field unless the state is calc-fields, filter
  // or new-value (descendants call it after storing a value).
  void FieldChanged(TField* field);
  void SetModified(bool value) { modified_ = value; }
  // The BeforeScroll and AfterScroll events (for descendants that move on
  // their own, as Locate and FindRecord do).
  void DoBeforeScroll() { RunEvent(BeforeScroll); }
  void DoAfterScroll() { RunEvent(AfterScroll); }

  // --- fields (descendants) ----------------------------------------------
  // Makes one field object per field definition (owned by the dataset).
  void CreateFields();
  // Deletes the fields made by CreateFields.
  void DestroyFields();
  // Binding: numbers every data field after its definition (EDatabaseError
  // when a definition is missing) and places calculated and lookup fields in
  // the calculated-fields area; unbinding resets the numbers.
  void BindFields(bool binding);
  // Runs the calculation for buffer in the calc-fields state: lookup values,
  // then OnCalcFields. Nothing when there are no calculated fields.
  void GetCalcFields(TRecordBuffer buffer);
  virtual void CalculateFields(TRecordBuffer buffer);

  // --- buffers (descendants) ---------------------------------------------
  TRecordBuffer ActiveBuffer() const {
    if (buffers_.empty() ||
        (recordCount_ == 0 && state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert))
      return nullptr;
    return buffers_[size_t(activeRecord_)];
  }
  TRecordBuffer CalcBuffer() const { return calcBuffer_; }
  TRecordBuffer FilterBuffer() const { return filterBuffer_; }
  void SetFilterBuffer(TRecordBuffer buffer) { filterBuffer_ = buffer; }
  int BufferCount() const { return bufferCount_; }
  int BufferedRecordCount() const { return recordCount_; }
  int ActiveRecord() const { return activeRecord_; }
  TRecordBuffer Buffer(int index) const { return buffers_.at(size_t(index)); }

 private:
  friend class TDataSource;
  friend class TDataLink;
  friend class TFieldDefs;
  friend class TIndexDefs;
  friend class TField;

  void OpenComplete();
  void UpdateBufferCount();
  void SetBufferCount(int count);
  void FreeBuffers();
  void ClearBuffers();
  void ActivateBuffers();
  // A move by one place (each step of a walk with one buffer) swaps the two
  // buffers inline; MoveBuffers shifts the ones between for a longer move.
  void MoveBuffer(int from, int to) {
    if (to == from + 1 || from == to + 1)
      std::swap(buffers_[size_t(from)], buffers_[size_t(to)]);
    else if (from != to)
      MoveBuffers(from, to);
  }
  void MoveBuffers(int from, int to);
  // Inline: a walk asks it at every step for the record it is on already.
  void SetCurrentRecord(int index) {
    if (currentRecord_ != index) PositionCursorAt(index);
  }
  void PositionCursorAt(int index);
  bool GetNextRecord();
  bool GetPriorRecord();
  int GetNextRecords();
  int GetPriorRecords();
  void BeginInsertAppend();
  void EndInsertAppend();
  void AddRecord(const std::vector<TVariant>& values, bool append);
  void SetFields(const std::vector<TVariant>& values);
  void CheckCanModify(const char* operation);
  void CheckEditState(const char* operation) const;
  void CalcLookupValue(TField* field);
  // DataEvent's parts: the field-change work (modified flag, calculated
  // fields, OnChange) and the notice to every data source.
  [[gnu::noinline]] void FieldChangeWork(TField* field);
  [[gnu::noinline]] void SendToDataSources(TDataEvent event, TField* field, int distance);
  void RunEvent(const TDataSetNotifyEvent& event) {
    if (event) event(*this);
  }
  void AddDataSource(TDataSource* source);
  void RemoveDataSource(TDataSource* source);
  void SetActiveRecord(int index) { activeRecord_ = index; }
  std::string Described() const;

  TDataSetState state_ = TDataSetState::dsInactive;
  TFields fields_;
  TFieldDefs fieldDefs_;
  TIndexDefs indexDefs_;
  bool defaultFields_ = false;
  int calcFieldsSize_ = 0;
  int bookmarkSize_ = 0;

  std::vector<TRecordBuffer> buffers_;  // bufferCount_ + 1 (the spare) while open
  TRecordBuffer calcBuffer_ = nullptr;
  TRecordBuffer ownCalcBuffer_ = nullptr;
  TRecordBuffer filterBuffer_ = nullptr;
  int bufferCount_ = 0;
  int recordCount_ = 0;
  int activeRecord_ = 0;
  int currentRecord_ = -1;
  bool bof_ = true;
  bool eof_ = true;
  bool modified_ = false;
  bool found_ = false;
  bool internalOpenComplete_ = false;
  uint64_t slotStamp_ = 0;

  std::string filterText_;
  bool filtered_ = false;
  TFilterOptions filterOptions_ = 0;
  TFilterRecordEvent onFilterRecord_;

  std::vector<TDataSource*> dataSources_;
  int disableCount_ = 0;
  TDataSetState disableState_ = TDataSetState::dsInactive;
  TDataEvent enableEvent_ = TDataEvent::deDataSetChange;
};
