// The control-class registry.
#include "platform/richtext/document/controls.h"

// Built on the first call, so a class can register during start-up whatever the order in which
// other statics are initialised.
ControlRegistry& ControlRegistry::instance()
{
    static ControlRegistry registry;
    return registry;
}

void ControlRegistry::registerClass(const QString& className, RichControlFactory factory)
{
    // Replacing in place keeps at most one entry per name, which lets the lookups stop at the
    // first match.
    for (auto& entry : classes_) {
        if (entry.first == className) {
            entry.second = std::move(factory);
            return;
        }
    }
    classes_.emplace_back(className, std::move(factory));
}

void ControlRegistry::unregisterClass(const QString& className)
{
    std::erase_if(classes_, [&](const auto& entry) { return entry.first == className; });
}

bool ControlRegistry::isRegistered(const QString& className) const
{
    for (const auto& entry : classes_)
        if (entry.first == className)
            return true;
    return false;
}

// The properties are read before the object is handed out. A null result means an unknown name, an
// empty factory or a factory that returned null.
std::unique_ptr<RichControl> ControlRegistry::create(const QString& className,
                                                     const ControlProperties& properties) const
{
    for (const auto& entry : classes_) {
        if (entry.first == className && entry.second) {
            std::unique_ptr<RichControl> control = entry.second();
            if (control)
                control->readProperties(properties);
            return control;
        }
    }
    return nullptr;
}
