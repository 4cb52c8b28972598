// Shared by the Files Explorer tests: a scratch folder, Python's own view of
// a folder (os.listdir / os.walk) to check our listing and commands against,
// and running one test again as an ordinary user, since rights mean nothing
// to root.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <unistd.h>

namespace explorer_test {

inline void WriteFile(const QString& Path, const QByteArray& Bytes)
{
    QDir().mkpath(QFileInfo(Path).path());
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << Path.toStdString();
    file.write(Bytes);
}

inline QByteArray ReadFile(const QString& Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Python's answer to Script (run with the arguments), one item a line,
// sorted; "FAILED ..." when Python failed.
inline QStringList Python(const QString& Script, const QStringList& Arguments)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), Script} + Arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {QStringLiteral("FAILED ") + QString::fromUtf8(process.readAllStandardError())};
    QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

// The names in Folder that do not start with a dot, as Python lists them.
inline QStringList PythonVisibleNames(const QString& Folder)
{
    return Python(QStringLiteral("import os,sys\n"
                                 "for n in os.listdir(sys.argv[1]):\n"
                                 "    if not n.startswith('.'): print(n)\n"),
                  {Folder});
}

// Every path below Folder (relative, "/" after folders) with the file's
// bytes' length, as Python walks it.
inline QStringList PythonTree(const QString& Folder)
{
    return Python(QStringLiteral("import os,sys\n"
                                 "root=sys.argv[1]\n"
                                 "for d,subs,files in os.walk(root):\n"
                                 "    for s in subs: print(os.path.relpath(os.path.join(d,s),root)+'/')\n"
                                 "    for f in files:\n"
                                 "        p=os.path.join(d,f)\n"
                                 "        print(os.path.relpath(p,root)+' '+str(os.path.getsize(p)))\n"),
                  {Folder});
}

// Runs the current test again in a child process as the user "nobody" when
// this process is root (rights do not bind root). True when the caller
// should go on and run the test body here (it is not root, or it is the
// child); False after the child ran (its result checked) or when it cannot.
inline bool RunTestAsOrdinaryUser()
{
    if (geteuid() != 0)
        return true;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromLatin1(info->test_suite_name()), QString::fromLatin1(info->name()));
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/setpriv"))) {
        ADD_FAILURE() << "setpriv (util-linux) is needed to test rights as root";
        return false;
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setWorkingDirectory(QDir::tempPath());
    child.start(QStringLiteral("/usr/bin/setpriv"),
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                 QCoreApplication::applicationFilePath(), filter});
    EXPECT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
    return false;
}

}  // namespace explorer_test
