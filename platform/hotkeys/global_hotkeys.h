// Global hot keys: key combinations that reach the program whichever window
// has the keyboard. On X11 a combination is grabbed on the root window (also
// with Num Lock and Caps Lock, so it works whatever their state) and a press
// is delivered on the GUI thread as its id. Under a windowing system without
// such a service (Wayland, the offscreen platform) nothing registers: the
// caller learns it from Register's result and goes on without the key.
#pragma once

#include <QKeyCombination>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The combination of a stored hot-key text ("Ctrl+Alt+N", the portable
// key-sequence text): its first key. Nothing for an empty text, "None" or a
// text that names no key.
std::optional<QKeyCombination> HotKeyFromText(const QString& Text);
// The stored text of a combination.
QString HotKeyText(QKeyCombination Key);

class TGlobalHotKeys : public QObject {
public:
    explicit TGlobalHotKeys(QObject* Owner = nullptr);
    // Releases every combination still registered.
    ~TGlobalHotKeys() override;
    TGlobalHotKeys(const TGlobalHotKeys&) = delete;
    TGlobalHotKeys& operator=(const TGlobalHotKeys&) = delete;

    // Whether this windowing system offers global hot keys.
    bool Available() const;
    // Registers Key under Id (any id already under it is released first).
    // False when it could not: no such service, a key without a key code on
    // this keyboard, or a combination another program holds.
    bool Register(int Id, QKeyCombination Key);
    // Releases Id; nothing when it is not registered.
    void Unregister(int Id);
    void UnregisterAll();
    bool IsRegistered(int Id) const;

    // A press of a registered combination, on the GUI thread.
    std::function<void(int Id)> OnHotKey;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
