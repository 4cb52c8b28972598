// Controls inside formatted documents: the registry of control classes and
// the live objects it makes.
//
// A control item stores its class name and its properties as named byte
// blocks. Only a class registered here gets a live object; every other class
// name stays an inert placeholder that keeps its name, size and bytes and
// gives them back unchanged, so a document never creates anything it was not
// told about (a document may come from another computer). Registration is
// done once at start-up by the windows that own a class (annotations,
// embedded notes, movies, OLE objects, the doodle); main thread only.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Named byte blocks, in the order the control writes them.
using ControlProperties = std::vector<std::pair<QString, QByteArray>>;

// The live object of a registered control class.
class RichControl {
public:
    virtual ~RichControl() = default;
    // Take the stored properties; unknown names are the class's to ignore.
    virtual void readProperties(const ControlProperties& properties) = 0;
    // The properties to store.
    virtual ControlProperties writeProperties() const = 0;
};

using RichControlFactory = std::function<std::unique_ptr<RichControl>()>;

class ControlRegistry {
public:
    // The registry of the process.
    static ControlRegistry& instance();

    // Register (or replace) the factory of a class name.
    void registerClass(const QString& className, RichControlFactory factory);
    void unregisterClass(const QString& className);
    bool isRegistered(const QString& className) const;

    // A live object of the class holding properties, or null for a class that
    // is not registered.
    std::unique_ptr<RichControl> create(const QString& className, const ControlProperties& properties) const;

private:
    std::vector<std::pair<QString, RichControlFactory>> classes_;
};
