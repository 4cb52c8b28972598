// vlmprobe: Sendora's window without a screen, for tests that need a process
// of its own (a private keyring session, or none at all).
//   vlmprobe show                     the loaded fields: "email=", "regnum=",
//                                     "message=" lines (nothing is saved)
//   vlmprobe close EMAIL REGNUM TEXT  loads, fills the fields, closes the
//                                     window the ordinary way
// Every message dialog shown is printed as a "dialog=" line and answered.
// The files are those of the installation (ZENTAVO_HOME in the tests).
#include "foundation/controls/edits/velm_edit.h"
#include "foundation/controls/program_resources.h"
#include "foundation/controls/scrolling/wrappers.h"
#include "foundation/dialogs/dyna_mess.h"
#include "supportsender/program/sendora_artwork.h"
#include "supportsender/vlm_form.h"

#include <QApplication>
#include <QLabel>

#include <cstdio>

namespace {

void printLine(const char* name, const QString& value)
{
    std::printf("%s=%s\n", name, value.toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const bool show = arguments.size() == 2 && arguments[1] == QLatin1String("show");
    const bool close = arguments.size() == 5 && arguments[1] == QLatin1String("close");
    if (!show && !close) {
        std::fprintf(stderr, "usage: vlmprobe show | close EMAIL REGNUM TEXT\n");
        return 64;
    }
    AppTitlePrefix = QString::fromLatin1(kSendoraTitle);
    UseProgramResources(SendoraArtwork());
    const TScopedDynaMessPresenter presenter([](TteDynaMess& dialog) {
        printLine("dialog", dialog.MessageLabel->text());
        return int(mrYesSlot);
    });
    TVlmSettings settings;
    TForm1 form(settings);
    if (show) {
        printLine("email", form.edEmail->text());
        printLine("regnum", form.edRegNum->text());
        printLine("message", form.edMemo->toPlainText());
        return 0;
    }
    form.show();
    form.edEmail->setText(arguments[2]);
    form.edRegNum->setText(arguments[3]);
    form.edMemo->setPlainText(arguments[4]);
    form.close();
    return 0;
}
