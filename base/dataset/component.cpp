// TPersistent and TComponent; see component.h.
#include "base/dataset/component.h"

#include <algorithm>
#include <stdexcept>

#include "base/dataset/name_compare.h"

// Keeps two relations between components consistent while they are made, moved and destroyed:
// ownership, held as owner_ on one side and components_ on the other, and watching, held in the
// freeNotifies_ of both parties. Notices enter through Notification, which passes them down the
// tree of owned components, so an override must call the base for them to travel further.
// Destruction tells the watchers, then deletes the owned components, then leaves the owner.
void TPersistent::Assign(const TPersistent& source) { AssignError(&source); }

void TPersistent::AssignError(const TPersistent* source) const {
  const std::string sourceName = source ? source->ClassName() : std::string("nil");
  throw std::invalid_argument("Cannot assign a " + sourceName + " to a " + ClassName());
}

TComponent::TComponent(TComponent* owner) {
  // The derived constructor has not run yet, so those who hear of this insertion see an unnamed
  // object whose virtual calls reach the TComponent versions.
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Watchers forget this component first, so none of them reaches it later.
  const std::vector<TComponent*> watchers = freeNotifies_;
  // The loop works on a copy because a watcher's handler may call RemoveFreeNotification, which
  // edits this list.
  freeNotifies_.clear();
  for (TComponent* watcher : watchers) {
    auto& list = watcher->freeNotifies_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // A watcher with the same owner also hears of the removal through that owner, so handlers must
    // accept a repeated opRemove.
    watcher->Notification(this, TOperation::opRemove);
  }
  while (!components_.empty()) {
    TComponent* last = components_.back();
    // Removing first clears the child's owner_, so its destructor does not come back to this list.
    RemoveComponent(last);
    delete last;
  }
  if (owner_) owner_->RemoveComponent(this);
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  // Unnamed components are never found; among equal names the earliest inserted wins.
  if (name.empty()) return nullptr;
  for (TComponent* component : components_)
    if (SameName(component->Name(), name)) return component;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  if (!component || component->owner_ == this) return;
  // Leaving the former owner first keeps a component in one list at a time.
  if (component->owner_) component->owner_->RemoveComponent(component);
  components_.push_back(component);
  component->owner_ = this;
  SendNotification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  auto found = std::find(components_.begin(), components_.end(), component);
  if (found == components_.end()) return;
  SendNotification(component, TOperation::opRemove);
  // Searched for again because a handler may have changed components_ and made found invalid.
  components_.erase(std::find(components_.begin(), components_.end(), component));
  component->owner_ = nullptr;
}

void TComponent::SendNotification(TComponent* component, TOperation operation) {
  Notification(component, operation);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == TOperation::opRemove) {
    auto& list = freeNotifies_;
    list.erase(std::remove(list.begin(), list.end(), component), list.end());
  }
  // The children as they stand now (a child may change the list): a
  // dataset tells each of its fields about every field made or freed, so a
  // list of usual length is copied without taking memory each time.
  constexpr size_t kOnStack = 128;
  const size_t count = components_.size();
  if (count <= kOnStack) {
    TComponent* owned[kOnStack];
    std::copy(components_.begin(), components_.end(), owned);
    // The subject itself is skipped: on opRemove it may already be in its destructor.
    for (size_t i = 0; i < count; ++i)
      if (owned[i] != component) owned[i]->Notification(component, operation);
    return;
  }
  const std::vector<TComponent*> owned = components_;
  for (TComponent* child : owned)
    if (child != component) child->Notification(component, operation);
}

void TComponent::FreeNotification(TComponent* component) {
  // Both sides record each other once, so whichever is destroyed first can notify the other and
  // take itself off the other's list.
  if (!component || component == this) return;
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end())
    freeNotifies_.push_back(component);
  if (std::find(component->freeNotifies_.begin(), component->freeNotifies_.end(), this) ==
      component->freeNotifies_.end())
    component->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (!component) return;
  auto& mine = freeNotifies_;
  mine.erase(std::remove(mine.begin(), mine.end(), component), mine.end());
  auto& theirs = component->freeNotifies_;
  theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
}
