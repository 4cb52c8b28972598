// Data sources and data links: how controls and detail datasets follow a
// dataset. A TDataSource stands between one dataset and any number of links;
// the dataset's data events go to every source and from there to every link,
// which turns them into its notices (record changed, dataset changed,
// scrolled, active changed, editing changed, check browse mode, update data).
// A link asks for BufferCount rows; the dataset keeps as many record buffers
// as its most demanding link asks for, and each link sees its own window of
// them (ActiveRecord, RecordCount).
//
// TDetailDataLink names the dataset that follows; TMasterDataLink is the
// detail's link to its master, with the master's key fields and the change
// and disable handlers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/dataset/component.h"
#include "base/dataset/dataset.h"

class TDataSource : public TComponent {
 public:
  using TNotifyEvent = std::function<void(TDataSource&)>;
  using TDataChangeEvent = std::function<void(TDataSource&, TField*)>;

  explicit TDataSource(TComponent* owner = nullptr);
  ~TDataSource() override;
  std::string ClassName() const override { return "TDataSource"; }

  TDataSet* DataSet() const { return dataSet_; }
  // Follows dataSet (may be null). A dataset that is linked to this source
  // through its master chain is refused with EDatabaseError "Circular
  // datalinks are not allowed".
  void SetDataSet(TDataSet* dataSet);
  // A disabled source passes no events and reads as inactive.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  TDataSetState State() const { return state_; }
  // Whether following dataSet's master chain reaches this source.
  bool IsLinkedTo(TDataSet* dataSet) const;

  // State changes; data changes (field: the changed field, or null for a
  // whole record or the dataset); the update-record event.
  TNotifyEvent OnStateChange;
  TDataChangeEvent OnDataChange;
  TNotifyEvent OnUpdateData;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TDataSet;
  friend class TDataLink;
  void DataEvent(TDataEvent event, TField* field, int distance);
  void UpdateState();
  void AddDataLink(TDataLink* link);
  void RemoveDataLink(TDataLink* link);

  TDataSet* dataSet_ = nullptr;
  bool enabled_ = true;
  TDataSetState state_ = TDataSetState::dsInactive;
  std::vector<TDataLink*> links_;
};

class TDataLink {
 public:
  TDataLink() = default;
  // Leaves its data source.
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return dataSource_; }
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const;
  // The source is enabled and its dataset open.
  bool Active() const { return active_; }
  // Active and the dataset in edit, insert or set-key state.
  bool Editing() const { return editing_; }
  bool ReadOnly = false;
  // Rows this link wants to see (at least 1).
  int BufferCount() const { return bufferCount_; }
  void SetBufferCount(int count);
  // The link's row of the dataset's active record (0-based), and making
  // another row of the link's window the dataset's active record (so that
  // the fields read it). Only valid while Active.
  int ActiveRecord() const;
  void SetActiveRecord(int row);
  // Rows of the window that hold records.
  int RecordCount() const;
  // Starts editing the dataset; false when the link is read-only or the
  // dataset cannot be edited.
  bool Edit();
  // Sends the update-data notice (the link writes its value into the field).
  void UpdateRecord();
  // The dataset that follows through this link (none for a plain link).
  virtual TDataSet* GetDetailDataSet() { return nullptr; }

 protected:
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int) { DataSetChanged(); }
  virtual void EditingChanged() {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField*) {}
  virtual void UpdateData() {}

 private:
  friend class TDataSource;
  friend class TDataSet;
  void DataEvent(TDataEvent event, TField* field, int distance);
  void UpdateState();
  void UpdateRange();

  TDataSource* dataSource_ = nullptr;
  bool active_ = false;
  bool editing_ = false;
  bool updating_ = false;
  int bufferCount_ = 1;
  int firstRecord_ = 0;
};

class TDetailDataLink : public TDataLink {
 public:
  explicit TDetailDataLink(TDataSet* detail = nullptr) : detail_(detail) {}
  TDataSet* GetDetailDataSet() override { return detail_; }

 private:
  TDataSet* detail_;
};

// A detail dataset's link to its master: FieldNames (";"-separated) name the
// master's key fields. OnMasterChange runs when the link becomes active with
// fields or the master moves to another record (or one of the key fields
// changes); OnMasterDisable when the link becomes inactive or has no fields.
class TMasterDataLink : public TDetailDataLink {
 public:
  using THandler = std::function<void()>;
  explicit TMasterDataLink(TDataSet* detail) : TDetailDataLink(detail) {}

  const std::string& FieldNames() const { return fieldNames_; }
  void SetFieldNames(const std::string& names);
  // The master's fields named by FieldNames (empty while inactive).
  const std::vector<TField*>& Fields() const { return fields_; }

  THandler OnMasterChange;
  THandler OnMasterDisable;

 protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void LayoutChanged() override { ActiveChanged(); }
  void RecordChanged(TField* field) override;

 private:
  std::string fieldNames_;
  std::vector<TField*> fields_;
};
