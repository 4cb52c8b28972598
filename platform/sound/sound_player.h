// Playing a sound file without waiting for it: the alert sound and the
// program's chimes. One player per process plays one sound at a time (a new
// sound replaces the one playing). Where the system has no sound output
// (a server, a test run) nothing plays and nothing is reported: a missing
// chime must never stop what asked for it. Call from the GUI thread.
#pragma once

#include <QString>

enum class TSoundResult {
    Playing,     // started; it plays on while the caller goes on
    NoDevice,    // the system has no sound output: nothing played
    Unreadable,  // no such file, or not a WAV sound the player reads
};

TSoundResult PlaySoundFile(const QString& FileName);

// Whether the system offers a sound output.
bool SoundOutputAvailable();
