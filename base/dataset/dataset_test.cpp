// The abstract dataset driven through a dataset over rows in memory: random
// sequences of navigation, bookmarks and edits against a plain model of the
// rows, the notices data links receive, master-detail, calculated and lookup
// fields, filters, temporary states and the buffers' life.
#include "base/dataset/dataset.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/dataset/data_links.h"
#include "base/dataset/database_error.h"
#include "base/dataset/test_dataset.h"

// Googletest finds this overload by argument-dependent lookup, which is why it stays outside the
// unnamed namespace below. Without it a failed comparison of two variants would print raw bytes.
void PrintTo(const TVariant& value, std::ostream* out) {
  *out << TVariant::TypeName(value.VarType());
  // Cleared variants and arrays print their type name alone, so no text conversion is asked of
  // them.
  if (!value.IsClear() && !value.IsArray()) *out << " " << value.AsUtf8();
}

namespace {

// Records the application exception handler's calls for one test.
class ExceptionRecorder {
 public:
  ExceptionRecorder() {
    // The lambda captures this, so the recorder has to stay at one address until its destructor
    // puts the previous handler back. Tests declare it before the dataset so that it is destroyed
    // after it.
    previous_ = SetApplicationExceptionHandler([this](std::exception_ptr error) {
      try {
        // An exception_ptr gives no access to its message; rethrowing it is the way to reach
        // what(). Something not derived from std::exception would leave the handler.
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        messages.push_back(e.what());
      }
    });
  }
  ~ExceptionRecorder() { SetApplicationExceptionHandler(previous_); }
  std::vector<std::string> messages;

 private:
  TExceptionHandler previous_;
};

// A data link that writes down every notice it receives.
class RecordingLink : public TDataLink {
 public:
  std::vector<std::string> notices;

 protected:
  // The text comes from asking the link's state during the notice, so the lists also prove that
  // the new state is already visible when the notice arrives.
  void ActiveChanged() override { notices.push_back(Active() ? "active" : "inactive"); }
  void CheckBrowseMode() override { notices.push_back("check"); }
  void DataSetChanged() override { notices.push_back("changed"); }
  void DataSetScrolled(int distance) override { notices.push_back("scrolled " + std::to_string(distance)); }
  void EditingChanged() override { notices.push_back(Editing() ? "editing" : "not editing"); }
  void LayoutChanged() override { notices.push_back("layout"); }
  // A null field means the whole record may have changed.
  void RecordChanged(TField* field) override { notices.push_back(field ? "field " + field->FieldName() : "record"); }
  void UpdateData() override { notices.push_back("update"); }
};

// The plain model of the rows: ids in order, values, the current row and the
// two end flags.
struct Model {
  std::vector<int32_t> ids;
  std::vector<int32_t> values;
  // Zero-based, while RecNo counts from 1; comparisons add 1.
  int cur = 0;
  // An empty dataset stands at both ends at once, so both flags start true and return to true when
  // the last row goes.
  bool bof = true;
  bool eof = true;
  // Has to follow the ids the test dataset gives its rows: 1 for the first posted row, then
  // upwards. Cancelled inserts use up no id, and deleted ids are not reused.
  int32_t nextId = 1;

  int Count() const { return int(ids.size()); }
  // The new row takes the current index and pushes the old one down. With ids {1, 2} and cur 1,
  // the next id 3 gives {1, 3, 2} and cur stays 1, now on the new row.
  void InsertBeforeCurrent(int32_t value) {
    const int at = ids.empty() ? 0 : cur;
    ids.insert(ids.begin() + at, nextId++);
    values.insert(values.begin() + at, value);
    cur = at;
    Settle();
  }
  void Append(int32_t value) {
    ids.push_back(nextId++);
    values.push_back(value);
    cur = Count() - 1;
    Settle();
  }
  void Settle() {  // after a post, cancel or delete: the dataset resynchronises
    if (ids.empty()) {
      bof = eof = true;
      cur = 0;
    } else {
      // Deleting the last of three rows leaves cur at 2 with two rows left; the clamp moves it to
      // 1. Deleting further up keeps cur, which then names the following row.
      cur = std::clamp(cur, 0, Count() - 1);
      // Both flags clear even when the row is the first or last one. They record an attempt to
      // pass an end, not the position.
      bof = eof = false;
    }
  }
  // Reaching an end does not set its flag; trying to go beyond it does. With three rows and cur 1,
  // a move by 1 gives cur 2 with eof false, a second gives target 3, so cur stays 2 and eof turns
  // true, and a third returns at once.
  void MoveBy(int distance) {
    if ((distance > 0 && eof) || (distance < 0 && bof) || distance == 0 || ids.empty()) return;
    bof = eof = false;
    const int target = cur + distance;
    if (target > Count() - 1) eof = true;
    if (target < 0) bof = true;
    cur = std::clamp(target, 0, Count() - 1);
  }
};

// Without an owner the caller has to delete the result, and the tests hold it in a unique_ptr. The
// name matters because error messages quote it. Some tests replace Columns, which they do before
// Open.
TTestDataSet* MakeNumbers(TComponent* owner = nullptr) {
  auto* dataSet = new TTestDataSet(owner);
  dataSet->SetName("Numbers");
  dataSet->Columns = {{"V", ftInteger}};
  return dataSet;
}

// Compares flags, counts, row ids, the current value, the buffer window and, if a link is given,
// the rows seen through it. A failed ASSERT leaves only this function, so the caller wraps the
// call in ASSERT_NO_FATAL_FAILURE to stop the sequence too.
void ExpectAgrees(TTestDataSet& dataSet, const Model& model, RecordingLink* link, const std::string& step) {
  SCOPED_TRACE(step);
  ASSERT_EQ(dataSet.Eof(), model.eof);
  ASSERT_EQ(dataSet.Bof(), model.bof);
  ASSERT_EQ(dataSet.RecordCount(), model.Count());
  ASSERT_EQ(int(dataSet.Rows().size()), model.Count());
  for (int i = 0; i < model.Count(); ++i) ASSERT_EQ(dataSet.Rows()[size_t(i)].id, model.ids[size_t(i)]) << i;
  // With no rows there is no current record, so the field and window checks below would have
  // nothing to read.
  if (model.ids.empty()) {
    ASSERT_TRUE(dataSet.IsEmpty());
    return;
  }
  ASSERT_EQ(dataSet.RecNo(), model.cur + 1);
  ASSERT_EQ(dataSet.FieldByName("V")->AsInteger(), model.values[size_t(model.cur)]);
  // Every buffer holds the record it was read for, in row order around the
  // active one.
  const int first = model.cur - dataSet.ActiveRecord();
  // The window must lie wholly inside the rows. With cur 5 and active buffer 3 it starts at row 2,
  // and with four buffers it ends at row 5.
  ASSERT_GE(first, 0);
  ASSERT_LE(first + dataSet.BufferedRecordCount(), model.Count());
  ASSERT_LE(dataSet.BufferedRecordCount(), dataSet.BufferCount());
  for (int i = 0; i < dataSet.BufferedRecordCount(); ++i)
    ASSERT_EQ(dataSet.BufferRowId(i), model.ids[size_t(first + i)]) << "buffer " << i;
  if (dataSet.BufferedRecordCount() < dataSet.BufferCount()) {
    ASSERT_EQ(dataSet.BufferedRecordCount(), model.Count());  // a short window holds every row
  }
  if (link) {
    // The link has its own window, which may be narrower than the dataset's, so its active row is
    // counted from the link's first row and not from the first buffer.
    const int row = link->ActiveRecord();
    ASSERT_GE(row, 0);
    ASSERT_LT(row, link->BufferCount());
    ASSERT_GE(link->RecordCount(), row + 1);
    const int firstOfLink = model.cur - row;
    for (int r = 0; r < link->RecordCount(); ++r) {
      // While the link's active record is moved, field reads come from that row of the window,
      // although the dataset's current record has not changed.
      link->SetActiveRecord(r);
      const int value = dataSet.FieldByName("V")->AsInteger();
      // Put back before the assertion, because a failing ASSERT returns at once and would leave
      // the link pointing at the wrong row.
      link->SetActiveRecord(row);
      ASSERT_EQ(value, model.values[size_t(firstOfLink + r)]) << "link row " << r;
    }
  }
}

// Applies the same random operation to the dataset and the model and compares them after it. A
// linkBuffers of 0 runs without a link. The seed fixes the generator's output, but how
// uniform_int_distribution maps it is left to the standard library, so a seed may give another
// sequence elsewhere.
void RunRandomSequence(unsigned seed, int linkBuffers) {
  SCOPED_TRACE("seed " + std::to_string(seed) + ", link buffers " + std::to_string(linkBuffers));
  std::mt19937 random(seed);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  // Declaration order matters: locals die in reverse, so the link goes before its source and the
  // source before the dataset they refer to.
  std::unique_ptr<TTestDataSet> dataSet(MakeNumbers());
  TDataSource source;
  source.SetDataSet(dataSet.get());
  std::unique_ptr<RecordingLink> link;
  if (linkBuffers > 0) {
    link = std::make_unique<RecordingLink>();
    link->SetBufferCount(linkBuffers);
    link->SetDataSource(&source);
  }
  dataSet->Open();
  Model model;
  TBookmark bookmark;
  // The id of the bookmarked row, kept beside the opaque bookmark so that the model can tell
  // whether the row still exists and where it now stands.
  int32_t bookmarkId = 0;
  for (int step = 0; step < 400; ++step) {
    // The row count before the operation. Operations that need a row use continue when it is 0,
    // which also skips the comparison, as nothing has changed.
    const int n = model.Count();
    std::string name;
    switch (pick(0, 17)) {
      case 0:
        name = "First";
        dataSet->First();
        model.bof = true;
        // First sets eof only when there are no rows; with a single row it still leaves eof false.
        model.eof = n == 0;
        model.cur = 0;
        break;
      case 1:
        name = "Last";
        dataSet->Last();
        model.eof = true;
        model.bof = n == 0;
        model.cur = std::max(n - 1, 0);
        break;
      case 2:
        name = "Next";
        dataSet->Next();
        model.MoveBy(1);
        break;
      case 3:
        name = "Prior";
        dataSet->Prior();
        model.MoveBy(-1);
        break;
      case 4: {
        const int distance = pick(-6, 6);
        name = "MoveBy " + std::to_string(distance);
        // MoveBy returns the distance really covered: from row 0 of three, a request for 5 yields
        // 2. The lambda works this out while moving the model, and reads the end flags first
        // because the move changes them. It touches only the model, so the order in which the two
        // arguments are evaluated does not matter.
        EXPECT_EQ(dataSet->MoveBy(distance), [&] {
          const int before = model.cur;
          const bool moves = !model.ids.empty() && !((distance > 0 && model.eof) || (distance < 0 && model.bof));
          model.MoveBy(distance);
          return moves ? model.cur - before : 0;
        }());
        break;
      }
      case 5:
        name = "GetBookmark";
        if (n == 0) continue;
        bookmark = dataSet->GetBookmark();
        bookmarkId = model.ids[size_t(model.cur)];
        break;
      // The bookmark may be many steps old. It has to find its row after inserts and deletes
      // around it, and be refused once that row is deleted. In the refused case the model is left
      // alone, so the comparison below also checks that the failed jump did not move the dataset.
      case 6: {
        name = "GotoBookmark";
        if (bookmark.empty()) continue;
        const auto found = std::find(model.ids.begin(), model.ids.end(), bookmarkId);
        EXPECT_EQ(dataSet->BookmarkValid(bookmark), found != model.ids.end());
        if (found == model.ids.end()) {
          EXPECT_THROW(dataSet->GotoBookmark(bookmark), EDatabaseError);
        } else {
          dataSet->GotoBookmark(bookmark);
          model.cur = int(found - model.ids.begin());
          model.bof = model.eof = false;
        }
        break;
      }
      case 7: {
        if (n == 0) continue;
        const int number = pick(1, n);
        name = "SetRecNo " + std::to_string(number);
        dataSet->SetRecNo(number);
        model.cur = number - 1;
        model.bof = model.eof = false;
        break;
      }
      // Two numbers lead here, so a plain Insert comes up twice as often as its neighbours. Five
      // of the 18 choices add a row and one deletes, so the table tends to grow during a run.
      case 8:
      case 9: {
        const int value = pick(-1000, 1000);
        name = "Insert " + std::to_string(value);
        dataSet->Insert();
        dataSet->FieldByName("V")->SetAsInteger(value);
        dataSet->Post();
        model.InsertBeforeCurrent(value);
        break;
      }
      case 10: {
        const int value = pick(-1000, 1000);
        name = "Append " + std::to_string(value);
        dataSet->Append();
        dataSet->FieldByName("V")->SetAsInteger(value);
        dataSet->Post();
        model.Append(value);
        break;
      }
      case 11: {
        if (n == 0) continue;
        const int value = pick(-1000, 1000);
        name = "Edit " + std::to_string(value);
        dataSet->Edit();
        dataSet->FieldByName("V")->SetAsInteger(value);
        dataSet->Post();
        model.values[size_t(model.cur)] = value;
        model.Settle();
        break;
      }
      case 12: {
        if (n == 0) continue;
        name = "Edit, Cancel";
        dataSet->Edit();
        // Lies outside the -1000 to 1000 range of the real values, so it would stand out if the
        // cancelled edit reached a row.
        dataSet->FieldByName("V")->SetAsInteger(424242);
        dataSet->Cancel();
        model.Settle();
        break;
      }
      case 13:
        name = "Insert, Cancel";
        dataSet->Insert();
        dataSet->FieldByName("V")->SetAsInteger(1);
        dataSet->Cancel();
        // The dataset returns to the row that was current before the insert, so cur is unchanged
        // and only the end flags are cleared.
        model.Settle();
        break;
      case 14:
        name = "Append, Cancel";
        dataSet->Append();
        dataSet->Cancel();
        // Appending moves to the end first, and cancelling leaves the dataset on the last row, not
        // on the one it came from. With no rows this gives -1, which Settle turns into 0.
        model.cur = n - 1;
        model.Settle();
        break;
      case 16: {
        const int value = pick(-1000, 1000);
        name = "InsertRecord " + std::to_string(value);
        dataSet->InsertRecord({TVariant::FromInteger(value)});
        model.InsertBeforeCurrent(value);
        break;
      }
      case 17: {
        const int value = pick(-1000, 1000);
        name = "AppendRecord " + std::to_string(value);
        dataSet->AppendRecord({TVariant::FromInteger(value)});
        model.Append(value);
        break;
      }
      case 15:
        name = "Delete";
        if (n == 0) continue;
        dataSet->Delete();
        model.ids.erase(model.ids.begin() + model.cur);
        model.values.erase(model.values.begin() + model.cur);
        // Runs after both vectors have shrunk, since it clamps cur to the new count and sets both
        // end flags if the last row went.
        model.Settle();
        break;
    }
    ASSERT_NO_FATAL_FAILURE(ExpectAgrees(*dataSet, model, link.get(), "step " + std::to_string(step) + ": " + name));
  }
  dataSet->Close();
  // Closing must release the buffers the moves and edits allocated, whatever sequence came before.
  EXPECT_EQ(dataSet->LiveBuffers(), 0);
}

}  // namespace

// Without a link nothing asks the dataset for a wider window, so this covers its own default
// buffering.
TEST(TDataSetRandomSequences, AgreeWithAPlainModelOfTheRows) {
  for (unsigned seed : {1u, 2u, 3u, 42u, 2026u}) RunRandomSequence(seed, 0);
}

// The two sizes exercise windows that fill quickly and windows that stay short for longer, where
// the buffers must hold the whole table.
TEST(TDataSetRandomSequences, AgreeWhileALinkAsksForSeveralBuffers) {
  for (unsigned seed : {5u, 6u, 7u}) {
    RunRandomSequence(seed, 4);
    RunRandomSequence(seed, 9);
  }
}

TEST(TDataLinkNotices, OrderOfTheNoticesPerOperation) {
  struct Case {
    std::string name;
    int linkBuffers;
    std::function<void(TTestDataSet&)> action;
    std::vector<std::string> notices;
  };
  // Each action starts on the first of three rows with the link attached. The same Next therefore
  // gives "scrolled 0" when three buffers already hold row 2, and "changed" when the only buffer
  // has to be replaced.
  const std::vector<Case> cases = {
      {"scroll inside the window", 3, [](TTestDataSet& d) { d.Next(); }, {"check", "scrolled 0"}},
      {"scroll past a one-row window", 1, [](TTestDataSet& d) { d.Next(); }, {"check", "changed"}},
      {"edit", 1, [](TTestDataSet& d) { d.Edit(); }, {"check", "editing", "record"}},
      {"field change", 1,
       [](TTestDataSet& d) {
         d.Edit();
         d.FieldByName("V")->SetAsInteger(9);
       },
       {"check", "editing", "record", "field V"}},
      {"post", 1,
       [](TTestDataSet& d) {
         // Even with no field set, Post asks the link to hand over pending input: "update" appears
         // here and is absent from the cancel case.
         d.Edit();
         d.Post();
       },
       {"check", "editing", "record", "update", "check", "not editing", "changed"}},
      {"cancel", 1,
       [](TTestDataSet& d) {
         d.Edit();
         d.Cancel();
       },
       {"check", "editing", "record", "check", "not editing", "changed"}},
      {"insert", 1, [](TTestDataSet& d) { d.Insert(); }, {"check", "editing", "changed"}},
      {"delete", 1, [](TTestDataSet& d) { d.Delete(); }, {"check", "changed"}},
      {"close", 1, [](TTestDataSet& d) { d.Close(); }, {"inactive"}},
      {"close and open", 1,
       [](TTestDataSet& d) {
         d.Close();
         d.Open();
       },
       {"inactive", "active"}},
      {"disabled controls", 2,
       [](TTestDataSet& d) {
         // Five operations are reduced to a single "changed" on EnableControls. The state is
         // browse at both ends, so the edit in between leaves no editing notice.
         d.DisableControls();
         d.Next();
         d.Edit();
         d.FieldByName("V")->SetAsInteger(5);
         d.Post();
         d.Last();
         d.EnableControls();
       },
       {"changed"}},
      {"disabled across a state change", 1,
       [](TTestDataSet& d) {
         // Here the state differs when the controls come back, so the link hears of the state
         // first and then of the data.
         d.DisableControls();
         d.Edit();
         d.EnableControls();
       },
       {"editing", "changed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TTestDataSet> dataSet(MakeNumbers());
    dataSet->Open();
    for (int v : {1, 2, 3}) dataSet->AppendRecord({TVariant::FromInteger(v)});
    dataSet->First();
    TDataSource source;
    source.SetDataSet(dataSet.get());
    RecordingLink link;
    link.SetBufferCount(c.linkBuffers);
    link.SetDataSource(&source);
    // Drops whatever attaching the link produced, so the list begins with the action.
    link.notices.clear();
    c.action(*dataSet);
    EXPECT_EQ(link.notices, c.notices);
    link.SetDataSource(nullptr);
  }
}

TEST(TDataLinkNotices, DataSourceTellsStateAndDataChanges) {
  std::unique_ptr<TTestDataSet> dataSet(MakeNumbers());
  TDataSource source;
  std::vector<std::string> seen;
  source.OnStateChange = [&](TDataSource& s) { seen.push_back("state " + std::to_string(int(s.State()))); };
  source.OnDataChange = [&](TDataSource&, TField* field) { seen.push_back(field ? "data " + field->FieldName() : "data"); };
  source.SetDataSet(dataSet.get());
  dataSet->Open();
  dataSet->Append();
  dataSet->FieldByName("V")->SetAsInteger(1);
  dataSet->Post();
  // Open reports only the state, here 1. Append gives state 3 and new data, the assignment names
  // its field, and Post returns to state 1 with the data reported again. A null field shows as
  // plain "data".
  const std::vector<std::string> expected = {"state 1", "state 3", "data", "data V", "state 1", "data"};
  EXPECT_EQ(seen, expected);
  source.SetEnabled(false);
  // A disabled source reports inactive although the dataset is still open.
  EXPECT_EQ(source.State(), TDataSetState::dsInactive);
}

TEST(TDataLinkWindow, ABufferCountChangesTheRowsTheLinkSees) {
  std::unique_ptr<TTestDataSet> dataSet(MakeNumbers());
  dataSet->Open();
  for (int v = 1; v <= 10; ++v) dataSet->AppendRecord({TVariant::FromInteger(v)});
  dataSet->First();
  TDataSource source;
  source.SetDataSet(dataSet.get());
  RecordingLink link;
  link.SetDataSource(&source);
  // A link that has asked for nothing sees one row.
  EXPECT_EQ(link.RecordCount(), 1);
  link.SetBufferCount(4);
  EXPECT_EQ(dataSet->BufferCount(), 4);
  EXPECT_EQ(link.RecordCount(), 4);
  // Reads the link's window through the dataset's fields and then restores the active row;
  // otherwise later reads would come from the last row visited.
  auto rows = [&] {
    std::vector<int> values;
    const int active = link.ActiveRecord();
    for (int r = 0; r < link.RecordCount(); ++r) {
      link.SetActiveRecord(r);
      values.push_back(dataSet->FieldByName("V")->AsInteger());
    }
    link.SetActiveRecord(active);
    return values;
  };
  EXPECT_EQ(rows(), (std::vector<int>{1, 2, 3, 4}));
  dataSet->MoveBy(5);  // to 6: the window follows
  EXPECT_EQ(link.ActiveRecord(), 3);
  // The window slides only as far as needed: going from row 1 to row 6 with four buffers puts 6 in
  // the last slot and starts the window at 3.
  EXPECT_EQ(rows(), (std::vector<int>{3, 4, 5, 6}));
  dataSet->Last();
  EXPECT_EQ(rows(), (std::vector<int>{7, 8, 9, 10}));
  link.SetBufferCount(2);
  EXPECT_EQ(dataSet->BufferCount(), 2);
  // Shrinking must keep the current row inside the window, so rows 9 and 10 remain and the current
  // value is still 10.
  EXPECT_EQ(rows(), (std::vector<int>{9, 10}));
  EXPECT_EQ(dataSet->FieldByName("V")->AsInteger(), 10);
  RecordingLink wider;
  wider.SetBufferCount(6);
  wider.SetDataSource(&source);  // the dataset keeps what its most demanding link asks for
  EXPECT_EQ(dataSet->BufferCount(), 6);
  wider.SetDataSource(nullptr);
  // Once the wider link lets go, the remaining link's request for 2 decides again.
  EXPECT_EQ(dataSet->BufferCount(), 2);
  link.SetDataSource(nullptr);
}

TEST(TDataSetMasterDetail, DetailFollowsItsMasterAndNewRowsTakeTheKey) {
  std::unique_ptr<TTestDataSet> master(MakeNumbers());
  master->SetName("Master");
  master->Columns = {{"Id", ftInteger}};
  std::unique_ptr<TTestDataSet> detail(MakeNumbers());
  detail->SetName("Detail");
  detail->Columns = {{"MasterId", ftInteger}, {"V", ftInteger}};
  master->Open();
  for (int id : {1, 2, 3}) master->AppendRecord({TVariant::FromInteger(id)});
  detail->Open();
  // The rows for one master are interleaved with others, so a correct result needs a real
  // selection by key and not a contiguous range.
  for (auto [m, v] : std::vector<std::pair<int, int>>{{1, 10}, {2, 20}, {1, 11}, {3, 30}, {2, 21}})
    detail->AppendRecord({TVariant::FromInteger(m), TVariant::FromInteger(v)});
  TDataSource masterSource;
  masterSource.SetDataSet(master.get());
  detail->SetMasterSource(&masterSource);
  // The master's field comes first, then the detail's matching field.
  detail->SetMasterFields("Id", "MasterId");
  auto detailValues = [&] {
    std::vector<int> values;
    // Walks the detail and leaves it at its end, so later checks should not count on the earlier
    // detail position.
    for (detail->First(); !detail->Eof(); detail->Next()) values.push_back(detail->FieldByName("V")->AsInteger());
    return values;
  };
  master->First();
  EXPECT_EQ(detailValues(), (std::vector<int>{10, 11}));
  master->Next();
  EXPECT_EQ(detail->FieldByName("V")->AsInteger(), 20);  // re-selected on the move
  EXPECT_EQ(detailValues(), (std::vector<int>{20, 21}));
  master->Last();
  EXPECT_EQ(detailValues(), (std::vector<int>{30}));
  detail->Append();
  // The new row takes its key from the master's current row, id 3, before the test sets anything.
  // That is why it belongs to the selection read back below.
  EXPECT_EQ(detail->FieldByName("MasterId")->AsInteger(), 3);
  detail->FieldByName("V")->SetAsInteger(31);
  detail->Post();
  EXPECT_EQ(detailValues(), (std::vector<int>{30, 31}));

  TDataSource detailSource;
  detailSource.SetDataSet(detail.get());
  try {
    // The detail already follows the master, so making the master follow the detail would close a
    // loop. The message begins with the name of the dataset that refused.
    master->SetMasterSource(&detailSource);
    FAIL() << "a circular link was accepted";
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "Master: Circular datalinks are not allowed");
  }
  // A dataset following its own source is the shortest loop and is refused as well.
  EXPECT_THROW(detail->SetMasterSource(&detailSource), EDatabaseError);
  // IsLinkedTo asks whether following the source leads to this dataset: masterSource leads to the
  // master but not on to the detail.
  EXPECT_TRUE(master->IsLinkedTo(&masterSource));
  EXPECT_FALSE(detail->IsLinkedTo(&masterSource));
  EXPECT_TRUE(master->IsLinkedTo(&detailSource));  // the detail's source leads back to the master
  detail->SetMasterSource(nullptr);
  // With no master the selection is lifted: five original rows plus the one posted for master 3.
  EXPECT_EQ(detail->RecordCount(), 6);
}

TEST(TDataSetEditing, CheckBrowseModePostsAModifiedEditAndCancelsAnUnmodifiedOne) {
  std::vector<std::string> events;
  std::unique_ptr<TTestDataSet> dataSet(MakeNumbers());
  dataSet->Open();
  dataSet->AppendRecord({TVariant::FromInteger(1)});
  // The handlers are set after the first AppendRecord, so its post is not among the events.
  dataSet->AfterPost = [&](TDataSet&) { events.push_back("post"); };
  dataSet->AfterCancel = [&](TDataSet&) { events.push_back("cancel"); };
  dataSet->Edit();
  EXPECT_FALSE(dataSet->Modified());
  dataSet->CheckBrowseMode();
  EXPECT_EQ(dataSet->State(), TDataSetState::dsBrowse);
  dataSet->Edit();
  dataSet->FieldByName("V")->SetAsInteger(2);
  EXPECT_TRUE(dataSet->Modified());
  dataSet->CheckBrowseMode();
  // The first Edit changed nothing and was cancelled; the second set a value and was posted.
  EXPECT_EQ(events, (std::vector<std::string>{"cancel", "post"}));
  EXPECT_EQ(dataSet->FieldByName("V")->AsInteger(), 2);
  dataSet->Close();
  EXPECT_THROW(dataSet->CheckBrowseMode(), EDatabaseError);
  try {
    dataSet->First();
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "Cannot end the edit: the dataset 'Numbers' is closed");
  }
}

TEST(TDataSetEditing, RequiredFieldsReadOnlyDataAndEvents) {
  std::vector<std::string> events;  // outlives the dataset, whose close still reports
  std::unique_ptr<TTestDataSet> dataSet(MakeNumbers());
  // The last member makes the field required, which the empty post below relies on.
  dataSet->Columns = {{"V", ftInteger, 0, true}};
  // Pairs the address of a handler with its label, so one loop can install them. The label is
  // copied by an init-capture because it is a structured binding, which C++17 lambdas cannot
  // capture directly, and because the list is gone when the events fire.
  for (auto [event, name] : std::vector<std::pair<TDataSet::TDataSetNotifyEvent*, std::string>>{
           {&dataSet->BeforeOpen, "before open"}, {&dataSet->AfterOpen, "after open"},
           {&dataSet->BeforeInsert, "before insert"}, {&dataSet->AfterInsert, "after insert"},
           {&dataSet->OnNewRecord, "new record"}, {&dataSet->BeforePost, "before post"},
           {&dataSet->AfterPost, "after post"}, {&dataSet->BeforeDelete, "before delete"},
           {&dataSet->AfterDelete, "after delete"}, {&dataSet->BeforeClose, "before close"},
           {&dataSet->AfterClose, "after close"}})
    *event = [&events, name = name](TDataSet&) { events.push_back(name); };
  dataSet->Open();
  dataSet->Append();
  try {
    dataSet->Post();
    FAIL();
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "Numbers: Field 'V' must have a value");
  }
  EXPECT_EQ(dataSet->State(), TDataSetState::dsInsert);  // a refused post keeps the edit
  dataSet->FieldByName("V")->SetAsInteger(3);
  dataSet->Post();
  dataSet->Delete();
  dataSet->Close();
  // "before post" comes twice because the refused post raises that event before the missing value
  // is detected; "after post" follows only the successful one.
  const std::vector<std::string> expected = {"before open",   "after open", "before insert", "new record",
                                             "after insert",  "before post", "before post",  "after post",
                                             "before delete", "after delete", "before close", "after close"};
  EXPECT_EQ(events, expected);
  dataSet->ReadOnlyData = true;
  dataSet->Open();
  EXPECT_THROW(dataSet->Append(), EDatabaseError);
  // The refused Append leaves the dataset browsing, not halfway into an insert.
  EXPECT_EQ(dataSet->State(), TDataSetState::dsBrowse);
}

TEST(TDataSetFilters, AHandlerThatRaisesReachesTheHookAndTheScanGoesOn) {
  ExceptionRecorder recorder;
  std::unique_ptr<TTestDataSet> dataSet(MakeNumbers());
  dataSet->Open();
  for (int v = 1; v <= 6; ++v) dataSet->AppendRecord({TVariant::FromInteger(v)});
  dataSet->SetOnFilterRecord([](TDataSet& d, bool& accept) {
    const int v = d.FieldByName("V")->AsInteger();
    // Has to be set before the throw: row 3 is odd, so accept is already true when the exception
    // leaves, and the row stays in the result.
    accept = v % 2 == 1;
    if (v == 3) throw std::runtime_error("filter failed on 3");
  });
  dataSet->SetFiltered(true);
  std::vector<int> values;
  for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) values.push_back(dataSet->FieldByName("V")->AsInteger());
  EXPECT_EQ(values, (std::vector<int>{1, 3, 5}));  // the accept value at the moment of the exception counts
  // Checks for at least one message and not for a number, since the filter may be run on row 3
  // more than once.
  ASSERT_FALSE(recorder.messages.empty());
  EXPECT_EQ(recorder.messages[0], "filter failed on 3");
  // The filter runs in a temporary state, which has to be undone even when the handler raises.
  EXPECT_EQ(dataSet->State(), TDataSetState::dsBrowse);
  EXPECT_FALSE(dataSet->ControlsDisabled());
  dataSet->SetFiltered(false);
  EXPECT_EQ(dataSet->RecordCount(), 6);
}

TEST(TDataSetSearches, FindLocateAndLookup) {
  std::unique_ptr<TTestDataSet> dataSet(MakeNumbers());
  dataSet->Columns = {{"V", ftInteger}, {"Name", ftString, 20}};
  dataSet->Open();
  for (auto [v, name] : std::vector<std::pair<int, const char*>>{{1, "Alpha"}, {2, "beta"}, {3, "Gamma"}, {4, "alphabet"}})
    dataSet->AppendRecord({TVariant::FromInteger(v), TVariant::FromString(name)});
  dataSet->First();
  EXPECT_TRUE(dataSet->Locate("Name", TVariant::FromString("gamma"), loCaseInsensitive));
  EXPECT_EQ(dataSet->FieldByName("V")->AsInteger(), 3);
  // Without the option case counts, so "gamma" does not match "Gamma".
  EXPECT_FALSE(dataSet->Locate("Name", TVariant::FromString("gamma"), 0));
  EXPECT_EQ(dataSet->FieldByName("V")->AsInteger(), 3);  // no move when nothing matches
  // A partial key matches a beginning but still respects case: "alph" skips "Alpha" in row 1 and
  // finds "alphabet" in row 4.
  EXPECT_TRUE(dataSet->Locate("Name", TVariant::FromString("alph"), loPartialKey));
  EXPECT_EQ(dataSet->FieldByName("V")->AsInteger(), 4);
  // Several fields take an array with one value per name, in the same order. The text "2" matches
  // the integer 2, so values are compared across types.
  EXPECT_TRUE(dataSet->Locate("V;Name", TVariant::FromArray({TVariant::FromString("2"), TVariant::FromString("beta")}), 0));
  EXPECT_EQ(dataSet->RecNo(), 2);
  EXPECT_EQ(dataSet->Lookup("V", TVariant::FromInteger(3), "Name"), TVariant::FromString("Gamma"));
  EXPECT_TRUE(dataSet->Lookup("V", TVariant::FromInteger(9), "Name").IsNull());
  EXPECT_EQ(dataSet->RecNo(), 2);  // Lookup leaves the dataset where it was
  // Asking for several result fields returns an array in the order of their names; a single field
  // returns a plain value.
  EXPECT_EQ(dataSet->Lookup("V", TVariant::FromInteger(1), "V;Name"),
            TVariant::FromArray({TVariant::FromInteger(1), TVariant::FromString("Alpha")}));

  // Only the handler is set; Filtered stays false. The Find calls visit the even rows 2 and 4
  // while ordinary navigation would still see four rows.
  dataSet->SetOnFilterRecord([](TDataSet& d, bool& accept) { accept = d.FieldByName("V")->AsInteger() % 2 == 0; });
  EXPECT_TRUE(dataSet->FindFirst());
  EXPECT_EQ(dataSet->FieldByName("V")->AsInteger(), 2);
  EXPECT_TRUE(dataSet->FindNext());
  EXPECT_EQ(dataSet->FieldByName("V")->AsInteger(), 4);
  // A failed search clears Found and leaves the current row at 4, so the FindPrior below starts
  // from there and reaches 2.
  EXPECT_FALSE(dataSet->FindNext());
  EXPECT_FALSE(dataSet->Found());
  EXPECT_EQ(dataSet->FieldByName("V")->AsInteger(), 4);
  EXPECT_TRUE(dataSet->FindPrior());
  EXPECT_EQ(dataSet->FieldByName("V")->AsInteger(), 2);
  EXPECT_TRUE(dataSet->FindLast());
  EXPECT_EQ(dataSet->FieldByName("V")->AsInteger(), 4);
  EXPECT_FALSE(dataSet->Filtered());  // the search applied the filter for itself only
  EXPECT_EQ(dataSet->RecordCount(), 4);
}

TEST(TDataSetStates, TemporaryStatesAreRestoredWhenTheCallInsideRaises) {
  std::unique_ptr<TTestDataSet> dataSet(MakeNumbers());
  // Creating fields by hand before Open makes them persistent, so the calculated one has to be
  // added beside V. The dataset is passed as their owner, and the test does not delete them.
  auto* value = new TIntegerField(dataSet.get());
  value->SetFieldName("V");
  value->SetDataSet(dataSet.get());
  auto* doubled = new TIntegerField(dataSet.get());
  doubled->SetFieldName("Doubled");
  doubled->SetFieldKind(TFieldKind::fkCalculated);
  doubled->SetDataSet(dataSet.get());
  bool failing = false;
  dataSet->OnCalcFields = [&](TDataSet& d) {
    if (failing) throw std::runtime_error("calculation failed");
    d.FieldByName("Doubled")->SetAsInteger(2 * d.FieldByName("V")->AsInteger());
  };
  dataSet->Open();
  dataSet->AppendRecord({TVariant::FromInteger(1)});
  try {
    // A scope guard: the exception thrown inside the block unwinds it, and its destructor must
    // bring back the browse state.
    TTestDataSet::TempState calculating(*dataSet, TDataSetState::dsCalcFields);
    EXPECT_EQ(dataSet->State(), TDataSetState::dsCalcFields);
    throw std::runtime_error("inside");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(dataSet->State(), TDataSetState::dsBrowse);
  EXPECT_FALSE(dataSet->ControlsDisabled());
  failing = true;
  // Looking up "Doubled" has to calculate it, so the handler's exception passes through Lookup to
  // the caller. The state and the control count must be restored on the way out.
  EXPECT_THROW(dataSet->Lookup("V", TVariant::FromInteger(1), "Doubled"), std::runtime_error);
  EXPECT_EQ(dataSet->State(), TDataSetState::dsBrowse);
  EXPECT_FALSE(dataSet->ControlsDisabled());
  failing = false;
  // The same lookup succeeds afterwards with 2 * 1, which shows that the failure left nothing
  // behind.
  EXPECT_EQ(dataSet->Lookup("V", TVariant::FromInteger(1), "Doubled"), TVariant::FromInteger(2));
}

TEST(TDataSetCalculatedFields, ComputedOncePerRecordReadAndNeverWrittenToTheRecordData) {
  std::unique_ptr<TTestDataSet> names(MakeNumbers());
  names->Columns = {{"Key", ftInteger}, {"Name", ftString, 10}};
  names->Open();
  for (auto [key, name] : std::vector<std::pair<int, const char*>>{{1, "one"}, {2, "two"}, {3, "three"}})
    names->AppendRecord({TVariant::FromInteger(key), TVariant::FromString(name)});

  std::unique_ptr<TTestDataSet> dataSet(MakeNumbers());
  auto* value = new TIntegerField(dataSet.get());
  value->SetFieldName("V");
  value->SetDataSet(dataSet.get());
  auto* doubled = new TIntegerField(dataSet.get());
  doubled->SetFieldName("Doubled");
  doubled->SetFieldKind(TFieldKind::fkCalculated);
  doubled->SetDataSet(dataSet.get());
  auto* name = new TStringField(dataSet.get());
  name->SetFieldName("Name");
  name->SetSize(10);
  // For this field the dataset takes its own V, finds the row of names with that Key and shows its
  // Name.
  name->SetFieldKind(TFieldKind::fkLookup);
  name->KeyFields = "V";
  name->LookupDataSet = names.get();
  name->LookupKeyFields = "Key";
  name->LookupResultField = "Name";
  name->SetDataSet(dataSet.get());
  int calculations = 0;
  dataSet->OnCalcFields = [&](TDataSet& d) {
    ++calculations;
    d.FieldByName("Doubled")->SetAsInteger(2 * d.FieldByName("V")->AsInteger());
  };
  dataSet->Open();
  // Each calculated value is stored with one has-value byte: 4 + 1 for the integer, and 11 + 1 for
  // the string of size 10 with one extra byte, 17 together.
  EXPECT_EQ(dataSet->CalcFieldsSize(), (4 + 1) + (11 + 1));
  EXPECT_EQ(doubled->FieldNo(), -1);
  // Follows the 5 bytes of Doubled, so the offset depends on the order in which the fields were
  // attached.
  EXPECT_EQ(name->Offset(), 5);
  // Value 4 has no key in names, so its lookup is empty and the list below ends in "8 ".
  for (int v : {1, 2, 3, 4}) dataSet->AppendRecord({TVariant::FromInteger(v)});
  const int readsBefore = dataSet->Reads();
  // Reset together with the snapshot of Reads, so the calculations made while appending are left
  // out of both sides of the comparison.
  calculations = 0;
  std::vector<std::string> seen;
  for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
    seen.push_back(std::to_string(doubled->AsInteger()) + " " + name->AsString());
  dataSet->Last();
  // Jumping to the end and back is meant to count too: rows read again must be calculated again,
  // once per read.
  dataSet->MoveBy(-2);
  EXPECT_EQ(seen, (std::vector<std::string>{"2 one", "4 two", "6 three", "8 "}));
  EXPECT_EQ(calculations, dataSet->Reads() - readsBefore);  // once per record read, never more
  for (const TTestDataSet::Row& row : dataSet->Rows()) {
    ASSERT_EQ(row.data.size(), 5u);  // the has-value byte and V, nothing of the calculated values
    EXPECT_EQ(row.data[0], 1);
  }
  EXPECT_THROW(doubled->SetAsInteger(7), EDatabaseError);  // not in browse mode
  dataSet->Edit();
  // Changing the key field refreshes both dependents at once, before any post: 2 * 3 is 6 and key
  // 3 is "three".
  value->SetAsInteger(3);
  EXPECT_EQ(doubled->AsInteger(), 6);  // recalculated on the field change
  EXPECT_EQ(name->AsString(), "three");
  dataSet->Cancel();
  dataSet->Close();
  EXPECT_EQ(dataSet->FieldCount(), 3);  // persistent fields stay
  EXPECT_EQ(dataSet->LiveBuffers(), 0);
}

TEST(TDataSetBlobs, AFailureWhileAStreamIsReleasedGoesToTheHook) {
  ExceptionRecorder recorder;
  std::unique_ptr<TTestDataSet> dataSet(MakeNumbers());
  dataSet->Columns = {{"V", ftInteger}, {"Data", ftBlob}};
  dataSet->Open();
  dataSet->Append();
  // Raises while the blob's stream is being released, where the exception goes to the application
  // handler and not to the caller.
  dataSet->FieldByName("Data")->OnChange = [](TField&) { throw std::runtime_error("change handler failed"); };
  dataSet->FieldByName("Data")->SetAsBytes({1, 2, 3});  // the release reports, the call returns
  ASSERT_EQ(recorder.messages.size(), 1u);
  EXPECT_EQ(recorder.messages[0], "change handler failed");
  dataSet->FieldByName("Data")->OnChange = nullptr;
  dataSet->Post();
  // The bytes were stored although the change handler failed, and the later post kept them.
  EXPECT_EQ(dataSet->FieldByName("Data")->AsBytes(), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(TDataSetEditing, InsertRecordGoesBeforeTheCurrentRowAndRefreshKeepsIt) {
  std::unique_ptr<TTestDataSet> dataSet(MakeNumbers());
  dataSet->Open();
  for (int v : {1, 3}) dataSet->AppendRecord({TVariant::FromInteger(v)});
  dataSet->Last();
  // The current row is 3, at position 2, so the new row goes between 1 and 3 and becomes current
  // at position 2.
  dataSet->InsertRecord({TVariant::FromInteger(2)});
  EXPECT_EQ(dataSet->FieldByName("V")->AsInteger(), 2);
  EXPECT_EQ(dataSet->RecNo(), 2);
  dataSet->Refresh();
  // Refresh rereads the rows but has to stay on the inserted one, not return to the first.
  EXPECT_EQ(dataSet->RecNo(), 2);
  std::vector<int> values;
  for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) values.push_back(dataSet->FieldByName("V")->AsInteger());
  EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(dataSet->State(), TDataSetState::dsBrowse);
}
