// Shared by the Archive Files tests: a private temporary folder, a sample
// tree (non-ASCII names, an empty folder, a hidden file, a picture that is
// stored), and the outside readers (Python's zipfile, 7z, sh) run on it.
#pragma once

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace backup_test {

// Gives the archive tests a temporary folder with a known tree and ways to run outside programs on
// the result. RunProgram collects exit code and output, Python builds on it, and ZipListing turns
// an archive into sorted text that is compared with SampleListing. The two listings must keep the
// same line format.
struct TRunOutput {
    int exitCode = -1;
    QString output;
};

inline TRunOutput RunProgram(const QString& Program, const QStringList& Arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Empty input makes a program that asks a question, such as for a password, see the end of
    // input and not wait for an answer.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(Program, Arguments);
    TRunOutput result;
    // False after two minutes or when the program could not be started; the exit code then stays
    // -1, as it does after a crash.
    if (!process.waitForFinished(120000))
        return result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

inline QString Python(const QString& Script, const QStringList& Arguments)
{
    const TRunOutput run = RunProgram("/usr/bin/python3", QStringList {"-c", Script} + Arguments);
    // The marker and the script's own error output end up in the failed comparison, so the cause
    // shows in the test log.
    return run.exitCode == 0 ? run.output : "FAILED " + run.output;
}

// A failed ASSERT leaves only this function; the calling test goes on.
inline void WriteText(const QString& Path, const QByteArray& Bytes)
{
    QDir().mkpath(QFileInfo(Path).path());
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
}

inline QByteArray ReadText(const QString& Path)
{
    QFile file(Path);
    // The marker tells a file that cannot be opened from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline QString Sha8(const QByteArray& Bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(Bytes, QCryptographicHash::Sha1).toHex().left(8));
}

inline QByteArray SampleText() { return "Grüße aus der Küche – 日本語\n"; }

// Python's view of an archive: "name|is folder|method|sha1 prefix" a line,
// sorted; the UTF-8 flag must be set on every entry.
inline QString ZipListing(const QString& Archive)
{
    // A failed assert in the script gives a non-zero exit code, so the result starts with FAILED
    // and matches no listing.
    return Python("import sys, zipfile, hashlib\n"
                  "z = zipfile.ZipFile(sys.argv[1])\n"
                  "assert z.testzip() is None\n"
                  "lines = []\n"
                  "for i in z.infolist():\n"
                  "    assert i.filename.isascii() or i.flag_bits & 0x800, i.filename\n"
                  "    data = b'' if i.is_dir() else z.read(i)\n"
                  "    lines.append('%s|%d|%d|%s' % (i.filename, i.is_dir(), i.compress_type,\n"
                  "                 hashlib.sha1(data).hexdigest()[:8]))\n"
                  "print('\\n'.join(sorted(lines)))\n",
                  {Archive});
}

class BackupFolderTest : public ::testing::Test {
protected:
    QString Path(const QString& Name) const { return folder_.filePath(Name); }

    void MakeSampleTree()
    {
        WriteText(Path("src/Ünïcødé/ñote.txt"), SampleText());
        QDir().mkpath(Path("src/empty folder"));
        WriteText(Path("src/.hidden"), "hidden bytes");
        WriteText(Path("src/picture.png"), "png bytes");
        WriteText(Path("src/sub/deep/readme.txt"), QByteArray(100000, 'r'));
        // The target folder is made here because the tests write their archives straight into it.
        QDir().mkpath(Path("out"));
    }

    static QString SampleListing()
    {
        // Method 8 is deflate and 0 is stored, which applies to folders and the picture. Changes
        // to MakeSampleTree must be repeated here.
        QStringList lines {".hidden|0|8|" + Sha8("hidden bytes"),
                           "empty folder/|1|0|" + Sha8(""),
                           "picture.png|0|0|" + Sha8("png bytes"),
                           "sub/|1|0|" + Sha8(""),
                           "sub/deep/|1|0|" + Sha8(""),
                           "sub/deep/readme.txt|0|8|" + Sha8(QByteArray(100000, 'r')),
                           "Ünïcødé/|1|0|" + Sha8(""),
                           "Ünïcødé/ñote.txt|0|8|" + Sha8(SampleText())};
        lines.sort();
        return lines.join('\n') + '\n';
    }

    // Each test gets its own folder, removed with the fixture object.
    QTemporaryDir folder_ {QDir::tempPath() + "/zt_test_archive_XXXXXX"};
};

}  // namespace backup_test
