// Playing a sound file without waiting for it: the alert sound and the
// program's chimes. One player per process plays one sound at a time (a new
// sound replaces the one playing). Where the system has no sound output
// (a server, a test run) nothing plays and nothing is reported: a missing
// chime must never stop what asked for it. Call from the GUI thread.
//
// chime/make_chime.cpp is the build's tool that writes the program folder's
// "Sounds/Default.wav", the tone the chime settings point at.
#pragma once

#include <QString>

#include <functional>

enum class TSoundResult {
    Playing,     // started; it plays on while the caller goes on
    NoDevice,    // the system has no sound output: nothing played
    Unreadable,  // no such file, or not a WAV sound the player reads
};

TSoundResult PlaySoundFile(const QString& FileName);

// Whether the system offers a sound output.
bool SoundOutputAvailable();

// Replaces the sound output (tests install a recording one): every file
// that passes PlaySoundFile's checks goes to Output, whose answer is
// returned, instead of to the system's output. An empty Output restores it.
using TSoundOutput = std::function<TSoundResult(const QString& FileName)>;
void SetSoundOutput(TSoundOutput Output);
