// Components: ownership, free notifications and Assign refusals.
#include "base/dataset/component.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "base/dataset/database_error.h"

namespace {

// Exercises ownership, free notification, refused assignment and the database error text with
// small component trees. Watcher logs each notice it gets before handing it to the base, which
// forwards it to owned components, and Counted adds to a caller's counter when destroyed. Logged
// pointers may outlive their components, so the tests look at the operation alone.
class Watcher : public TComponent {
 public:
  using TComponent::TComponent;
  std::vector<std::pair<TComponent*, TOperation>> notices;

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    notices.emplace_back(component, operation);
    TComponent::Notification(component, operation);
  }
};

class Counted : public TComponent {
 public:
  Counted(TComponent* owner, int& deleted) : TComponent(owner), deleted_(deleted) {}
  ~Counted() override { ++deleted_; }

 private:
  int& deleted_;
};

}  // namespace

TEST(TComponent, OwnerDeletesWhatItOwnsAndTellsTheOthers) {
  int deleted = 0;
  // On the heap because the test itself decides when the owner is deleted.
  auto* owner = new Watcher;
  auto* sibling = new Watcher(owner);
  auto* child = new Counted(owner, deleted);
  child->SetName("Child");
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->FindComponent("child"), child);
  EXPECT_EQ(sibling->notices.size(), 1u);  // the child's insertion
  delete child;
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(owner->ComponentCount(), 1);
  // The child's destructor calls the owner's RemoveComponent, whose notice is forwarded to the
  // sibling: one insertion plus one removal.
  ASSERT_EQ(sibling->notices.size(), 2u);
  EXPECT_EQ(sibling->notices[1].second, TOperation::opRemove);
  // The owner holds the sole pointer, so the count reaches 2 only if deleting the owner deletes
  // this one.
  new Counted(owner, deleted);
  delete owner;
  EXPECT_EQ(deleted, 2);
}

TEST(TComponent, FreeNotificationReachesAWatcherOutsideTheOwner) {
  Watcher watcher;
  auto* watched = new TComponent;
  watcher.FreeNotification(watched);
  delete watched;
  // With no owner there is just the direct notice, hence exactly one.
  ASSERT_EQ(watcher.notices.size(), 1u);
  EXPECT_EQ(watcher.notices[0].second, TOperation::opRemove);
}

TEST(TPersistent, AssignOfAnotherClassIsRefused) {
  TComponent a, b;
  try {
    // Even an object of the same class is refused, since TComponent does not override Assign.
    a.Assign(b);
    FAIL();
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "Cannot assign a TComponent to a TComponent");
  }
}

TEST(EDatabaseError, TextPrecededByTheComponentName) {
  TComponent named;
  named.SetName("Table1");
  TComponent unnamed;
  // Checks that the call throws at all; the try block below would pass silently if it did not.
  EXPECT_THROW(DatabaseError("x", &named), EDatabaseError);
  try {
    DatabaseError("Circular datalinks are not allowed", &named);
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "Table1: Circular datalinks are not allowed");
  }
  try {
    DatabaseError("plain", &unnamed);
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "plain");
  }
}
