// The driver's run: the command registry, the script reader, the presenters
// that answer the dialogs, and the start-up it drives (see drive.h).
#include "program/drive/drive.h"

#include <vector>

#include "app/dialogs/passwd_change_form.h"
#include "app/splash/splash_form.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/dialogs/passwd_form.h"
#include "program/startup/zentavo_main.h"
#include "foundation/folders/folders.h"
#include "tools/minibar/small_main.h"

#include <QCoreApplication>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

// The map is built on the first call, so commands can register during static initialisation
// whatever order the source files are initialised in.
QMap<QString, TDriveHandler>& registry()
{
    static QMap<QString, TDriveHandler> commands;
    return commands;
}

// Keeps a message of several lines on one output line, so that a reader can match it by its
// prefix.
QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

// The first visible button from the left: Yes slot, No slot, Cancel slot.
int firstButton(const TteDynaMess& dialog)
{
    // The dialog has not been shown when the presenter gets it, so isVisible would be false for
    // each button. isHidden is true only for a button hidden on purpose.
    if (!dialog.Button2->isHidden())
        return mrYesSlot;
    if (!dialog.MMButton1->isHidden())
        return mrNoSlot;
    return mrCancelSlot;
}

// Reads the script and runs one command for each timer shot, so the program's event loop gets to
// work between commands.
class TScriptRunner {
public:
    TScriptRunner(TDriveContext& context, const QString& scriptPath) : context_(context)
    {
        if (scriptPath == QLatin1String("-")) {
            stream_ = std::make_unique<QTextStream>(stdin);
        } else {
            file_.setFileName(scriptPath);
            // If the file cannot be opened, stream_ stays null and Readable reports it. Schedule
            // must not be called then, because step uses the stream unchecked.
            if (file_.open(QIODevice::ReadOnly | QIODevice::Text))
                stream_ = std::make_unique<QTextStream>(&file_);
        }
    }

    bool Readable() const { return stream_ != nullptr; }

    // The anchor is the timer's context object: if it is destroyed, Qt drops the pending shot.
    void Schedule(QObject* anchor)
    {
        anchor_ = anchor;
        QTimer::singleShot(0, anchor, [this] { step(); });
    }

private:
    void step()
    {
        // A shot may still be pending when a failure ends the run, and it must not start another
        // command.
        if (context_.Finished)
            return;
        QString line;
        bool found = false;
        while (!found && stream_->readLineInto(&line)) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            found = !line.trimmed().isEmpty() && !line.trimmed().startsWith(QLatin1Char('#'));
        }
        if (!found) {
            finish();
            return;
        }
        QString text = line;
        // Only leading blanks are removed. Trailing ones stay, since they may belong to the
        // argument.
        while (!text.isEmpty() && text.front().isSpace())
            text.remove(0, 1);
        // The first blank alone divides the line: "resources add-folder Staff" gives the name
        // "resources" and the argument "add-folder Staff", which the handler splits further as it
        // likes.
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        const QString name = blank < 0 ? text : text.left(blank);
        const QString argument = blank < 0 ? QString() : text.mid(blank + 1);
        const TDriveHandler handler = FindDriveCommand(name);
        if (!handler) {
            context_.Fail(QStringLiteral("unknown command \"%1\"").arg(name));
            return;
        }
        // An exception must not escape into Qt's event loop, so it becomes an ordinary failure
        // naming the command.
        try {
            handler(context_, argument);
        } catch (const std::exception& e) {
            context_.Fail(QStringLiteral("%1 failed: %2").arg(name, QString::fromUtf8(e.what())));
        }
        // The handler may have ended the run or destroyed the main window, and then there is
        // nothing left to schedule on.
        if (context_.Finished || !anchor_)
            return;
        // The delay a handler asks for holds once. It is cleared here so that the command after
        // next follows at once.
        const int delay = context_.DelayMs;
        context_.DelayMs = 0;
        QTimer::singleShot(delay, anchor_, [this] { step(); });
    }

    void finish()
    {
        context_.Finished = true;
        if (TSmallMain* form = context_.MainForm())
            form->close();
    }

    TDriveContext& context_;
    // Declared before stream_, which points to it, so the stream is destroyed first and can still
    // reach the file.
    QFile file_;
    std::unique_ptr<QTextStream> stream_;
    QPointer<QObject> anchor_;
};

// Turns null by itself when the window is destroyed, which MainForm relies on.
QPointer<TSmallMain> mainForm;

// The presenters keep a reference to context, so they must be taken out before it goes out of
// scope, as ZentavoDriveMain does at its end.
void installPresenters(TDriveContext& context)
{
    SetDynaMessPresenter([&context](TteDynaMess& dialog) {
        context.Print(QStringLiteral("DIALOG: %1|%2").arg(dialog.windowTitle(), oneLine(dialog.MessageLabel->text())));
        if (context.Answers.empty())
            return firstButton(dialog);
        const int answer = context.Answers.front();
        context.Answers.pop_front();
        return answer;
    });
    SetFileDialogPresenter([&context](TFileDialog& dialog) {
        // The optional tells an empty queue, which cancels the dialog, from a queued answer that
        // is itself an empty text.
        std::optional<QString> answer;
        if (!context.Files.empty()) {
            answer = context.Files.front();
            context.Files.pop_front();
        }
        context.Print(QStringLiteral("FILE: %1|%2").arg(dialog.Title, answer ? *answer : QStringLiteral("cancel")));
        if (!answer)
            return false;
        dialog.FileName = *answer;
        return true;
    });
    SetPasswdPresenter([&context](TPasswdForm& form) {
        context.Print(QStringLiteral("PASSWORD: %1|%2").arg(form.windowTitle(), form.Label3->text()));
        std::optional<QString> answer;
        if (!context.Passwords.empty()) {
            answer = context.Passwords.front();
            context.Passwords.pop_front();
        }
        // With nothing queued the form is answered with 2. A queued password is put into the edit
        // field and answered with 1.
        if (!answer)
            return 2;
        form.TeEdit1->setText(*answer);
        return 1;
    });
    // A password-change window nothing answers (the vault's offer as its
    // section opens) is cancelled, never left waiting; "vault password"
    // answers its own.
    SetPasswdChangePresenter([&context](TPasswdChangeForm& form) {
        // The flag serves one window. It is cleared before exec, so a second such window opened
        // meanwhile is cancelled.
        if (context.KeepPasswordWindow) {
            context.KeepPasswordWindow = false;
            context.Print(QStringLiteral("PASSWORD DIALOG: %1|open").arg(form.windowTitle()));
            return form.exec();
        }
        context.Print(QStringLiteral("PASSWORD DIALOG: %1|cancel").arg(form.windowTitle()));
        return int(QDialog::Rejected);
    });
}

} // namespace

void TDriveContext::Print(const QString& Line)
{
    std::printf("%s\n", Line.toUtf8().constData());
    // Flushed line by line, so output sent to a pipe is there even if the program ends abruptly.
    std::fflush(stdout);
}

// Sets the exit code and Finished before closing the window, so a step that runs meanwhile stops
// at once. It returns normally, so a handler must itself return after calling it.
void TDriveContext::Fail(const QString& Message)
{
    Print(QStringLiteral("ERROR: ") + Message);
    ExitCode = 2;
    Finished = true;
    if (TSmallMain* form = MainForm())
        form->close();
    // A window that refuses to close (an unsaved note asking) must not keep
    // a failed run alive.
    QCoreApplication::exit(ExitCode);
}

TSmallMain* TDriveContext::MainForm() const
{
    // Once the window is gone mainForm is null, so a Form that is still set no longer matches and
    // callers get null.
    return Form && Form == mainForm.data() ? Form : nullptr;
}

// The first handler under a name stays; a second registration is refused with false.
bool RegisterDriveCommand(const QString& Name, TDriveHandler Handler)
{
    if (registry().contains(Name))
        return false;
    registry().insert(Name, std::move(Handler));
    return true;
}

TDriveHandler FindDriveCommand(const QString& Name)
{
    // An unknown name gives an empty handler, which the script runner tests for.
    return registry().value(Name);
}

static std::vector<TDriveEditorHandler>& editorHandlers()
{
    static std::vector<TDriveEditorHandler> handlers;
    return handlers;
}

bool RegisterDriveEditorHandler(TDriveEditorHandler Handler)
{
    editorHandlers().push_back(std::move(Handler));
    return true;
}

// Handlers are asked in the order they registered, and the first to return true ends the search.
bool RunDriveEditorHandlers(TDriveContext& Context, const QString& Argument, bool OnlyWhenActive)
{
    for (const TDriveEditorHandler& handler : editorHandlers())
        if (handler(Context, Argument, OnlyWhenActive))
            return true;
    return false;
}

int ZentavoDriveMain(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: zentavo_drive SCRIPT [program arguments...]   (SCRIPT - reads standard input)\n");
        return 2;
    }
    if (qEnvironmentVariable("ZENTAVO_HOME").isEmpty()) {
        std::fprintf(stderr, "zentavo_drive: set ZENTAVO_HOME to a private folder for the settings of the run\n");
        return 2;
    }
    // Has to happen before QApplication is built, which reads the variable. A platform set by the
    // caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // The program sees its own name and the arguments after SCRIPT.
    std::vector<char*> programArgv{argv[0]};
    // Starts at 2 to leave out SCRIPT: "zentavo_drive s.txt -nosplash" passes on the program name
    // and "-nosplash". With the closing null the vector has three entries, so the count below is
    // 2.
    for (int i = 2; i < argc; ++i)
        programArgv.push_back(argv[i]);
    programArgv.push_back(nullptr);
    // QApplication keeps a reference to this count and may lower it as it takes out its own
    // options, so it must outlive the application object.
    static int applicationArgc;
    applicationArgc = static_cast<int>(programArgv.size()) - 1;
    QApplication application(applicationArgc, programArgv.data());
    SetProgramFolder(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")).absolutePath());

    TDriveContext context;
    TScriptRunner runner(context, QString::fromLocal8Bit(argv[1]));
    if (!runner.Readable()) {
        std::fprintf(stderr, "zentavo_drive: cannot read the script %s\n", argv[1]);
        return 2;
    }
    installPresenters(context);
    TStartupHooks hooks;
    // The driver never waits for the splash's minimum time.
    hooks.onSplashCreated = [](TSplashForm& splash) { splash.MinimumShowMs = 0; };
    hooks.onMainFormCreated = [&context, &runner](TSmallMain& form) {
        mainForm = &form;
        context.Form = &form;
        // The script starts once the MiniBar has taken the start's own
        // arguments, so no command runs inside the start's own work.
        form.OnRemoteParams = [&runner, &form, previous = form.OnRemoteParams, started = false](
                                  const QStringList& arguments, const std::vector<TRemoteAction>& actions) mutable {
            // A handler already in place runs first. The started flag lives in the closure, so
            // later remote arguments do not start the script again.
            if (previous)
                previous(arguments, actions);
            if (!started) {
                started = true;
                runner.Schedule(&form);
            }
        };
    };
    SetStartupHooks(hooks);
    ZentavoMain(applicationArgc, programArgv.data());
    // Reached with Finished unset when the program closed before the script ended or failed.
    if (!context.Finished)
        context.Print(QStringLiteral("EXIT"));
    // The hooks and presenters refer to context and runner, which are locals here, so they are
    // cleared before returning.
    SetStartupHooks({});
    SetDynaMessPresenter({});
    SetFileDialogPresenter({});
    SetPasswdPresenter({});
    SetPasswdChangePresenter({});
    return context.ExitCode;
}
