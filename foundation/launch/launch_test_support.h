// Test helpers of the launching layer: a private desktop whose xdg-open hands
// every link and file type it knows to a recording program, a recording
// launch host, and a message dialog presenter that writes down each dialog.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/launch_host.h"
#include "foundation/launch/launch_switches.h"
#include "testing/support/scoped_environment.h"
#include "testing/support/temp_dir.h"
#include "foundation/folders/folders.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

// HOME, the XDG folders and the runtime folder all lie in one private folder;
// "recorder.desktop" is the handler of http, https, mailto, tel and PNG files
// and writes each call into calls/ as the argument count and one argument a line,
// in a file named after the time it ran (so the names sort in the calls' order,
// which process numbers, read as text, do not).
class PrivateDesktop {
public:
    PrivateDesktop()
    {
        root = QString::fromStdString(dir_.path());
        const std::string home = root.toStdString();
        for (const char* folder : {"config", "data/applications", "dirs", "configdirs", "calls", "runtime", "program",
                                   "zentavo"})
            QDir().mkpath(root + "/" + folder);
        QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment_.Set("HOME", home);
        environment_.Set("XDG_CONFIG_HOME", home + "/config");
        environment_.Set("XDG_DATA_HOME", home + "/data");
        environment_.Set("XDG_DATA_DIRS", home + "/dirs");
        environment_.Set("XDG_CONFIG_DIRS", home + "/configdirs");
        environment_.Set("XDG_RUNTIME_DIR", home + "/runtime");
        environment_.Set("ZENTAVO_HOME", home + "/zentavo");
        // xdg-open's generic path asks the associations only "with a display".
        environment_.Set("DISPLAY", ":97");
        environment_.Set("BROWSER", "false");
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                                 "WAYLAND_DISPLAY", "XDG_SESSION_DESKTOP"})
            environment_.Unset(name);
        SetProgramFolder(root + "/program");

        const QString recorder = root + "/recorder.sh";
        writeFile(recorder, "#!/bin/sh\n"
                            "out=\"" + root.toUtf8() + "/calls/call-$(date +%s%N)-$$\"\n"
                            "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$out.tmp\"\n"
                            "mv \"$out.tmp\" \"$out\"\n");
        QFile::setPermissions(recorder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        writeFile(root + "/data/applications/recorder.desktop",
                  "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + recorder.toUtf8() + " %u\n");
        QProcess mime;
        mime.start("xdg-mime", {"default", "recorder.desktop", "x-scheme-handler/http", "x-scheme-handler/https",
                                "x-scheme-handler/mailto", "x-scheme-handler/tel", "image/png"});
        ready = mime.waitForFinished(15000) && mime.exitCode() == 0;
    }
    ~PrivateDesktop() { SetProgramFolder(QString()); }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    // Each finished call of the recorder, in the order they ran: its arguments
    // (the count checked).
    QList<QStringList> Calls() const
    {
        QList<QStringList> calls;
        for (const QString& name : QDir(root + "/calls").entryList({"call-*"}, QDir::Files, QDir::Name)) {
            if (name.endsWith(".tmp"))
                continue;
            QFile file(root + "/calls/" + name);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
            if (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast();
            const int count = lines.isEmpty() ? -1 : lines.takeFirst().toInt();
            if (count != lines.size())
                lines.prepend(QStringLiteral("<argument count %1>").arg(count));
            calls << lines;
        }
        return calls;
    }

    // Waits up to 15 s until count calls are recorded.
    QList<QStringList> WaitForCalls(int count) const
    {
        QElapsedTimer timer;
        timer.start();
        while (Calls().size() < count && timer.elapsed() < 15000)
            QThread::msleep(20);
        return Calls();
    }

    void ClearCalls() const
    {
        for (const QString& name : QDir(root + "/calls").entryList(QDir::Files))
            QFile::remove(root + "/calls/" + name);
    }

    QString root;
    bool ready = false;

private:
    TestTempDir dir_;
    ScopedEnvironment environment_;
};

// Writes down every dialog and answers with answer, ticking "Don't show this
// again." when tick is set.
class DialogRecorder {
public:
    explicit DialogRecorder(int answer = mrYesSlot, bool tick = false)
        : answer(answer), tick(tick), presenter_([this](TteDynaMess& dialog) {
              messages << dialog.MessageLabel->text();
              captions << dialog.Button2->text();
              if (this->tick && !dialog.cbdaa->isHidden())
                  dialog.cbdaa->setChecked(true);
              return this->answer;
          })
    {
    }
    int answer;
    bool tick;
    QStringList messages;
    QStringList captions;  // the Yes slot's caption of each dialog

private:
    TScopedDynaMessPresenter presenter_;
};

// Records every request of the launching layer to the data module.
class RecordingLaunchHost : public TLaunchHost {
public:
    RecordingLaunchHost() { previous_ = SetLaunchHost(this); }
    ~RecordingLaunchHost() override { SetLaunchHost(previous_); }

    void OpenLink(const QString& URL, bool CountVisit) override
    {
        calls << QStringLiteral("OpenLink %1 %2").arg(URL).arg(CountVisit);
    }
    QString CurrentDatabaseFile() override { return openDatabase; }
    void ShowOpenProgress(const QString& Caption, int Max, int Position) override
    {
        calls << QStringLiteral("ShowOpenProgress %1 %2 %3").arg(Caption).arg(Max).arg(Position);
    }
    void CloseOpenProgress() override { calls << QStringLiteral("CloseOpenProgress"); }
    bool ConfirmDatabaseLink(const QString& FileName) override
    {
        calls << QStringLiteral("ConfirmDatabaseLink ") + FileName;
        return switchConfirmed;
    }
    void CloseDatabase() override { calls << QStringLiteral("CloseDatabase"); }
    bool OpenDatabaseFile(const QString& FileName) override
    {
        calls << QStringLiteral("OpenDatabaseFile ") + FileName;
        return openSucceeds;
    }
    void RememberDatabaseFile(const QString& FileName) override
    {
        calls << QStringLiteral("RememberDatabaseFile ") + FileName;
    }
    bool OpenInOwnBrowser(const QString& URL) override
    {
        calls << QStringLiteral("OpenInOwnBrowser ") + URL;
        return hasBrowser;
    }
    QString OwnBrowserURL() override { return browserUrl; }

    QStringList calls;
    QString openDatabase;
    bool openSucceeds = true;
    bool switchConfirmed = true;
    bool hasBrowser = true;
    QString browserUrl;

private:
    TLaunchHost* previous_ = nullptr;
};

// Readable failure output for texts and lists of texts.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << "{";
    for (const QString& text : list)
        *out << " \"" << text.toStdString() << "\"";
    *out << " }";
}
