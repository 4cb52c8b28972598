// TGlobalHotKeys on xcb (see global_hotkeys.h): XGrabKey on the root window
// for the key code of the key's symbol with each of the four lock states,
// and a native event filter that turns the grabbed key presses into ids.
#include "platform/hotkeys/global_hotkeys.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <map>
#include <vector>

// One key and modifier combination grabbed on the root window. Not local to
// this file: the hot keys' state holds them.
struct THotKeyGrab {
    // Looked up in the keyboard mapping at registration; a later change of the mapping does not
    // update it.
    xcb_keycode_t keycode = 0;
    // The full mask of this one grab, lock bits included, because the server releases a grab only
    // for the same key and modifiers.
    uint16_t modifiers = 0;
};

namespace {

// The X key symbol of a Qt key; 0 for a key with none.
xcb_keysym_t keySymbol(int Key)
{
    // Qt letter keys have the upper-case codes, while this returns the lower-case symbol: Key_C
    // (0x43) becomes 'c' (0x63). The test must come before the Latin-1 range, which also covers
    // the letters.
    if (Key >= Qt::Key_A && Key <= Qt::Key_Z)
        return xcb_keysym_t(Key - Qt::Key_A + 'a');
    if (Key >= 0x20 && Key <= 0xff)  // Latin-1 keys are their own symbols
        return xcb_keysym_t(Key);
    // The function key symbols are consecutive, so F5 gives 0xffbe + 4 = 0xffc2.
    if (Key >= Qt::Key_F1 && Key <= Qt::Key_F35)
        return xcb_keysym_t(0xffbe + (Key - Qt::Key_F1));
    switch (Key) {
    case Qt::Key_Escape: return 0xff1b;
    case Qt::Key_Tab: return 0xff09;
    case Qt::Key_Backspace: return 0xff08;
    case Qt::Key_Return: return 0xff0d;
    // Qt's Enter is the one on the keypad, with a symbol of its own apart from Return.
    case Qt::Key_Enter: return 0xff8d;
    case Qt::Key_Insert: return 0xff63;
    case Qt::Key_Delete: return 0xffff;
    case Qt::Key_Pause: return 0xff13;
    case Qt::Key_Print: return 0xff61;
    case Qt::Key_Home: return 0xff50;
    case Qt::Key_End: return 0xff57;
    case Qt::Key_Left: return 0xff51;
    case Qt::Key_Up: return 0xff52;
    case Qt::Key_Right: return 0xff53;
    case Qt::Key_Down: return 0xff54;
    case Qt::Key_PageUp: return 0xff55;
    case Qt::Key_PageDown: return 0xff56;
    // Zero is X's "no symbol" and makes Register fail.
    default: return 0;
    }
}

// Alt and Meta are taken as Mod1 and Mod4 without asking the server, unlike Num Lock, which is
// looked up. Ctrl+Alt gives 0x04 | 0x08 = 0x0c. Other Qt modifiers, such as the keypad flag, are
// ignored.
uint16_t modifierMask(Qt::KeyboardModifiers Modifiers)
{
    uint16_t mask = 0;
    if (Modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (Modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (Modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (Modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

} // namespace

std::optional<QKeyCombination> HotKeyFromText(const QString& Text)
{
    const QString text = Text.trimmed();
    if (text.isEmpty() || text.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    // Portable text does not depend on the interface language and is the form HotKeyText writes.
    const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
    if (sequence.isEmpty() || sequence[0].key() == Qt::Key_unknown)
        return std::nullopt;
    // Only the first combination of a sequence counts: "Ctrl+K, Ctrl+C" gives Ctrl+K.
    return sequence[0];
}

QString HotKeyText(QKeyCombination Key)
{
    return QKeySequence(Key).toString(QKeySequence::PortableText);
}

struct TGlobalHotKeys::Impl : public QAbstractNativeEventFilter {
    TGlobalHotKeys* owner = nullptr;
    // Borrowed from Qt and not closed here. Null means hot keys are unavailable, and Register then
    // refuses.
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    // Mod2 stays in force when findNumLock finds no match.
    uint16_t numLock = XCB_MOD_MASK_2;
    // Holds an id only after all its lock-state grabs succeeded.
    std::map<int, std::vector<THotKeyGrab>> grabs;

    // The modifier bit Num Lock sets on this keyboard.
    void findNumLock()
    {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
        xcb_keycode_t* numLockCodes = symbols ? xcb_key_symbols_get_keycode(symbols, 0xff7f) : nullptr;
        xcb_get_modifier_mapping_reply_t* mapping =
            xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
        if (numLockCodes && mapping) {
            const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping);
            const int perModifier = mapping->keycodes_per_modifier;
            // The mapping has eight rows, one per modifier bit, each with perModifier key codes. A
            // Num Lock code in row 4 gives 1 << 4 = 0x10, which is Mod2. Unused slots hold 0 and
            // cannot match, since the code list ends at 0.
            for (int modifier = 0; modifier < 8; ++modifier)
                for (int i = 0; i < perModifier; ++i)
                    for (xcb_keycode_t* code = numLockCodes; *code; ++code)
                        if (codes[modifier * perModifier + i] == *code)
                            numLock = uint16_t(1u << modifier);
        }
        // The reply and the code list belong to the caller and come from malloc; free accepts
        // null, so a failed lookup needs no extra branch.
        std::free(mapping);
        std::free(numLockCodes);
        if (symbols)
            xcb_key_symbols_free(symbols);
    }

    std::vector<uint16_t> lockStates() const
    {
        // X matches a grab's modifiers exactly, so a single grab would stop working with Caps Lock
        // or Num Lock on. With Num Lock on Mod2 the states are 0, 0x02, 0x10 and 0x12.
        return {0, XCB_MOD_MASK_LOCK, numLock, uint16_t(numLock | XCB_MOD_MASK_LOCK)};
    }

    void ungrab(const std::vector<THotKeyGrab>& list)
    {
        for (const THotKeyGrab& grab : list)
            xcb_ungrab_key(connection, grab.keycode, root, grab.modifiers);
        // xcb buffers requests, so without the flush the keys could stay grabbed until something
        // else is sent.
        xcb_flush(connection);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit only marks events sent by another client and is masked off before comparing
        // the type.
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
            return false;
        const auto* press = static_cast<const xcb_key_press_event_t*>(message);
        // Removes the lock bits, and with 0xff the mouse button bits above the modifiers. Ctrl+Alt
        // with Num Lock on arrives as 0x1c and becomes 0x0c.
        const uint16_t pressed = press->state & ~uint16_t(XCB_MOD_MASK_LOCK | numLock) & 0xff;
        for (const auto& [id, list] : grabs)
            for (const THotKeyGrab& grab : list)
                if (grab.keycode == press->detail && (grab.modifiers & ~uint16_t(XCB_MOD_MASK_LOCK | numLock)) == pressed) {
                    if (owner->OnHotKey)
                        owner->OnHotKey(id);
                    // Keeps the key press from Qt. Returning right after the callback also means
                    // the loop does not go on over grabs, which the callback may have changed
                    // through Register or Unregister.
                    return true;
                }
        return false;
    }
};

TGlobalHotKeys::TGlobalHotKeys(QObject* Owner) : QObject(Owner), d(std::make_unique<Impl>())
{
    d->owner = this;
    // Each early return leaves connection null, so the object exists but Available is false and no
    // event filter is installed.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    d->connection = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(d->connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem) {
        // Reset because Available and Register judge by the connection alone.
        d->connection = nullptr;
        return;
    }
    d->root = screens.data->root;
    d->findNumLock();
    QCoreApplication::instance()->installNativeEventFilter(d.get());
}

TGlobalHotKeys::~TGlobalHotKeys()
{
    // Must run while Impl and its connection still exist, since the grabs are held in the X
    // server. The application object may already be gone, hence the check before removing the
    // filter.
    UnregisterAll();
    if (d->connection && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(d.get());
}

bool TGlobalHotKeys::Available() const
{
    return d->connection != nullptr;
}

bool TGlobalHotKeys::Register(int Id, QKeyCombination Key)
{
    // The old combination goes first, so a Register that fails leaves the id with no hot key
    // instead of the previous one.
    Unregister(Id);
    if (!d->connection)
        return false;
    const xcb_keysym_t symbol = keySymbol(Key.key());
    if (!symbol)
        return false;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(d->connection);
    if (!symbols)
        return false;
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, symbol);
    xcb_key_symbols_free(symbols);
    if (!codes || !codes[0]) {
        std::free(codes);
        return false;
    }
    // Several keys can carry the same symbol; only the first is grabbed.
    const xcb_keycode_t keycode = codes[0];
    std::free(codes);
    const uint16_t modifiers = modifierMask(Key.keyboardModifiers());
    std::vector<THotKeyGrab> made;
    for (uint16_t lock : d->lockStates()) {
        const uint16_t state = uint16_t(modifiers | lock);
        // The checked form lets xcb_request_check wait for the server's answer, so a refusal is
        // known before the next grab. The asynchronous modes keep keyboard and pointer events
        // flowing while the grab is active.
        xcb_void_cookie_t cookie = xcb_grab_key_checked(d->connection, 1, d->root, state, keycode,
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(d->connection, cookie)) {
            // Another program holds the combination: none of it stays grabbed.
            std::free(error);
            d->ungrab(made);
            return false;
        }
        made.push_back({keycode, state});
    }
    xcb_flush(d->connection);
    d->grabs[Id] = std::move(made);
    return true;
}

void TGlobalHotKeys::Unregister(int Id)
{
    const auto found = d->grabs.find(Id);
    if (found == d->grabs.end())
        return;
    if (d->connection)
        d->ungrab(found->second);
    d->grabs.erase(found);
}

void TGlobalHotKeys::UnregisterAll()
{
    // Unregister erases the entry, which would invalidate a running iterator, so each pass starts
    // again from the beginning.
    while (!d->grabs.empty())
        Unregister(d->grabs.begin()->first);
}

bool TGlobalHotKeys::IsRegistered(int Id) const
{
    return d->grabs.count(Id) != 0;
}
