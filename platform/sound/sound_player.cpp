// PlaySoundFile on QSoundEffect (see sound_player.h). QSoundEffect plays
// WAV files through the audio output directly, with no media back end.
#include "platform/sound/sound_player.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include <memory>

namespace {

std::unique_ptr<QSoundEffect>& player()
{
    static std::unique_ptr<QSoundEffect> effect;
    return effect;
}

// The RIFF/WAVE header QSoundEffect needs; anything else is refused before
// the player is asked.
bool looksLikeWave(const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

TSoundOutput& replacedOutput()
{
    static TSoundOutput output;
    return output;
}

} // namespace

void SetSoundOutput(TSoundOutput Output) { replacedOutput() = std::move(Output); }

bool SoundOutputAvailable()
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

TSoundResult PlaySoundFile(const QString& FileName)
{
    if (!QFileInfo(FileName).isFile() || !looksLikeWave(FileName))
        return TSoundResult::Unreadable;
    if (replacedOutput())
        return replacedOutput()(FileName);
    if (!SoundOutputAvailable())
        return TSoundResult::NoDevice;
    auto& effect = player();
    if (!effect) {
        effect = std::make_unique<QSoundEffect>();
        // The player goes with the application, before the audio system.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { player().reset(); });
    }
    effect->stop();
    effect->setSource(QUrl::fromLocalFile(QFileInfo(FileName).absoluteFilePath()));
    effect->play();
    return TSoundResult::Playing;
}
