// The password prompt; see passwd_form.h.
#include "foundation/dialogs/passwd_form.h"

#include "crypto/engine/secure_buffer.h"
#include "base/codepage/codepage.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

// Builds the password window, runs it through a replaceable presenter and turns the typed text
// into single bytes in a secure buffer. AskPassword creates the form, sets its caption and file
// name, hands it to PresentPasswdForm and calls TakePassword only when the result is 1. The
// presenter and the help handler are function-local statics shared by all windows, so a new one
// takes effect at the next call or click.
TPasswdPresenter& passwdPresenter()
{
    static TPasswdPresenter presenter;
    return presenter;
}

std::function<void()>& passwdHelp()
{
    static std::function<void()> handler;
    return handler;
}

// Overwrites the characters before releasing them, because clear() alone would leave them in freed
// memory. Only this string's own storage is written: detach() splits it from a QString sharing the
// data, which keeps its characters.
void wipeText(QString& text)
{
    if (text.isEmpty())
        return;
    text.detach();
    std::fill(text.data(), text.data() + text.size(), QChar(u'\0'));
    text.clear();
}

} // namespace

TPasswdForm::TPasswdForm(QWidget* Owner)
    : TWinMagnetForm(Owner ? Owner : QApplication::activeWindow(),
                     Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Enter Password"));
    setFixedSize(344, 164);
    Panel1 = new TvelmPanel(this);
    Panel1->setGeometry(0, 0, 344, 44);
    Panel1->BevelOuter = bvNone;
    Panel1->SetColor(ThemePalette.GenHeaders);
    LabelHeader = new QLabel(QStringLiteral("Please enter the required password to access this file."), Panel1);
    LabelHeader->setGeometry(12, 4, 320, 36);
    LabelHeader->setWordWrap(true);
    Label1 = new QLabel(QStringLiteral("Enter the password:"), this);
    Label1->setGeometry(12, 54, 320, 16);
    Label3 = new QLabel(QStringLiteral("FILENAME"), this);
    QFont bold = Label3->font();
    bold.setBold(true);
    Label3->setFont(bold);
    Label3->setGeometry(12, 72, 320, 16);
    TeEdit1 = new QLineEdit(this);
    TeEdit1->setEchoMode(QLineEdit::Password);
    TeEdit1->setGeometry(12, 92, 320, 22);
    TeButton1 = new QPushButton(QStringLiteral("&OK"), this);
    TeButton2 = new QPushButton(QStringLiteral("&Cancel"), this);
    TeButton3 = new QPushButton(QStringLiteral("&Help"), this);
    TeButton3->setGeometry(12, 128, 75, 25);
    TeButton1->setGeometry(176, 128, 75, 25);
    TeButton2->setGeometry(257, 128, 75, 25);
    TeButton1->setDefault(true);
    // AskPassword accepts no result but 1, so every other way of ending the window counts as
    // Cancel.
    connect(TeButton1, &QPushButton::clicked, this, [this] { done(1); });
    connect(TeButton2, &QPushButton::clicked, this, [this] { done(2); });
    connect(TeButton3, &QPushButton::clicked, this, [] {
        if (passwdHelp())
            passwdHelp()();
    });
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // An area smaller than the window would give a negative margin; max makes it 0, so the top
        // left corner stays on the screen. A width of 1920 gives (1920 - 344) / 2 = 788.
        move(area.x() + std::max(0, (area.width() - width()) / 2), area.y() + std::max(0, (area.height() - height()) / 2));
    }
    TeEdit1->setFocus();
}

TPasswdForm::~TPasswdForm()
{
    QString left = TeEdit1->text();
    TeEdit1->clear();
    wipeText(left);
}

void TPasswdForm::TakePassword(ruv::TSecureBuffer& Password)
{
    QString text = TeEdit1->text();
    TeEdit1->clear();
    // Count the characters first so the secret is written once, into its buffer.
    size_t count = 0;
    // A surrogate pair counts as one character: "a", an emoji and "b" are four QChars but give 3.
    // The condition must match the one in the writing loop below, or that loop would write past
    // the count or leave bytes unfilled.
    for (qsizetype i = 0; i < text.size(); ++i, ++count)
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    Password.Reset(count);
    size_t out = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t ch = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        Password[out++] = unicodeToAnsiChar(ch);
    }
    wipeText(text);
}

TPasswdPresenter SetPasswdPresenter(TPasswdPresenter presenter)
{
    TPasswdPresenter old = std::move(passwdPresenter());
    passwdPresenter() = std::move(presenter);
    return old;
}

int PresentPasswdForm(TPasswdForm& form)
{
    if (passwdPresenter())
        return passwdPresenter()(form);
    return form.exec();
}

void SetPasswdHelpHandler(std::function<void()> handler)
{
    passwdHelp() = std::move(handler);
}

bool AskPassword(ruv::TSecureBuffer& Password, const QString& Caption, const QString& FileName)
{
    TPasswdForm form;
    form.setWindowTitle(Caption);
    form.Label3->setText(FileName);
    // After a Cancel the edit still holds what was typed; the form's destructor clears it on
    // return.
    if (PresentPasswdForm(form) != 1)
        return false;
    form.TakePassword(Password);
    return true;
}
