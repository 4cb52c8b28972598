// TPersistent and TComponent: the object base of the dataset layer. A
// component has a name and an owner; the owner keeps the list of the
// components it owns and deletes them when it is deleted itself. Components
// that asked for it (FreeNotification) and the owner's other components hear
// of a component's insertion and removal through Notification, so nobody keeps
// a pointer to a deleted component.
//
// There is no designer and no form file here: components are never in a
// designing or loading state and are never streamed.
#pragma once

#include <string>
#include <vector>

enum class TOperation { opInsert, opRemove };

class TPersistent {
 public:
  virtual ~TPersistent() = default;
  // Copies source's state into this object. The base refuses every source
  // with std::invalid_argument "Cannot assign a <source class> to a <this
  // class>"; classes that can copy a source override it.
  virtual void Assign(const TPersistent& source);
  // The class name used in messages ("TField", "TParam", ...).
  virtual std::string ClassName() const { return "TPersistent"; }

 protected:
  [[noreturn]] void AssignError(const TPersistent* source) const;
};

class TComponent : public TPersistent {
 public:
  // Owner may be null; a component with an owner is deleted by it.
  explicit TComponent(TComponent* owner = nullptr);
  // Sends opRemove to everyone concerned, deletes the owned components (last
  // first), and leaves the owner's list.
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  std::string ClassName() const override { return "TComponent"; }

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return int(components_.size()); }
  TComponent* Components(int index) const { return components_.at(size_t(index)); }
  // The owned component of that name (compared without regard to ASCII case),
  // or null.
  TComponent* FindComponent(const std::string& name) const;

  // Takes over (or gives up) ownership of a component; the other owned
  // components and the new one hear of it.
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);

  // Asks for an opRemove notice when component is deleted (works both ways).
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

 protected:
  // Called when a component is inserted into or removed from the owner, or a
  // component this one watches is deleted. The base passes the notice on to
  // the owned components.
  virtual void Notification(TComponent* component, TOperation operation);

 private:
  void SendNotification(TComponent* component, TOperation operation);

  std::string name_;
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
};
