// The sound player: files that are no WAV sounds are refused, and a system
// without sound output plays nothing and says so.
#include "platform/sound/sound_player.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A short WAV chime written by sox when it is there, else by hand.
QString writeChime(const QString& folder)
{
    const QString path = folder + "/chime.wav";
    if (QProcess::execute("sox", {"-n", "-r", "8000", "-c", "1", "-b", "16", path, "synth", "0.1", "sine", "880"}) ==
        0)
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    const quint32 samples = 800;
    auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    file.write("RIFF" + le32(36 + samples * 2) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(8000) +
               le32(16000) + le16(2) + le16(16) + "data" + le32(samples * 2));
    file.write(QByteArray(int(samples * 2), '\0'));
    return path;
}

TEST(PlaySoundFile, RefusesWhatIsNoWaveSound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile text(dir.path() + "/not.wav");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just some text, no sound");
    text.close();
    EXPECT_EQ(PlaySoundFile(dir.path() + "/missing.wav"), TSoundResult::Unreadable);
    EXPECT_EQ(PlaySoundFile(text.fileName()), TSoundResult::Unreadable);
    EXPECT_EQ(PlaySoundFile(dir.path()), TSoundResult::Unreadable);
}

TEST(PlaySoundFile, PlaysOrStaysSilentByTheSoundOutput)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString chime = writeChime(dir.path());
    ASSERT_FALSE(chime.isEmpty());
    EXPECT_EQ(PlaySoundFile(chime), SoundOutputAvailable() ? TSoundResult::Playing : TSoundResult::NoDevice);
}

} // namespace
