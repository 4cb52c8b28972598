// Secrets on the clipboard: the vault's "Copy Username to Clipboard" and
// "Copy Password to Clipboard". The text goes as Unicode plain text with
// the "x-kde-passwordManagerHint" format set to "secret", so clipboard
// managers keep no history of it, and it is taken off the clipboard 30
// seconds later (on the program's clock, base/datetime) when the
// clipboard still holds it. Main thread only.
#pragma once

#include <QString>

#include <vector>

inline constexpr char kSecretHintFormat[] = "x-kde-passwordManagerHint";
inline constexpr int kSecretClipboardSeconds = 30;

// The values joined by CR LF in the given order, empty values left out
// (no line break after the last).
QString JoinClipboardValues(const std::vector<QString>& Values);

// Puts Text on the clipboard marked as a secret and starts its clearing;
// nothing for an empty text.
void CopySecretToClipboard(const QString& Text);
// Clears the clipboard when the secret copied last is still on it and its
// time is up (the clearing timer calls it; tests call it after moving the
// clock). True when it cleared.
bool ExpireClipboardSecret();
// At quit: clears the clipboard when the secret copied last is still on it,
// however short its time was (the program connects it to aboutToQuit when a
// secret is first copied). True when it cleared.
bool ClearClipboardSecretAtQuit();
