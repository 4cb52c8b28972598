// Secrets on the clipboard (see vault_clipboard.h).
#include "sections/vault/passwords/vault_clipboard.h"

#include "base/datetime/datetime.h"
#include "sections/vault/passwords/vault_secrets.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

namespace {

// Puts a secret on the clipboard and takes it off again, remembering one copied text in a single
// shared record. A new copy replaces the record and restarts a one-second timer. Each tick checks
// whether the time is up, while a quit does not look at the time. Both end in one step that clears
// the clipboard only if it still holds the remembered text, then drops the record.
struct TCopiedSecret {
    QString Text;
    TDateTime At = 0;
    QPointer<QTimer> Timer;
};

TCopiedSecret& copied()
{
    static TCopiedSecret secret;
    return secret;
}

void forget()
{
    TCopiedSecret& secret = copied();
    vault::WipeText(secret.Text);
    secret.Text.clear();
    if (secret.Timer)
        secret.Timer->stop();
}

bool clearIfOurs()
{
    TCopiedSecret& secret = copied();
    if (secret.Text.isEmpty())
        return false;
    QClipboard* clipboard = QApplication::clipboard();
    // Text copied since then differs from the remembered one and stays; the record is dropped
    // either way.
    const bool ours = clipboard->text() == secret.Text;
    if (ours)
        clipboard->clear();
    forget();
    return ours;
}

}  // namespace

QString JoinClipboardValues(const std::vector<QString>& Values)
{
    QString joined;
    for (const QString& value : Values) {
        if (value.isEmpty())
            continue;
        if (!joined.isEmpty())
            joined += QStringLiteral("\r\n");
        joined += value;
    }
    return joined;
}

void CopySecretToClipboard(const QString& Text)
{
    if (Text.isEmpty())
        return;
    auto* data = new QMimeData;
    data->setText(Text);
    data->setData(QString::fromLatin1(kSecretHintFormat), QByteArrayLiteral("secret"));
    QApplication::clipboard()->setMimeData(data);
    TCopiedSecret& secret = copied();
    vault::WipeText(secret.Text);
    secret.Text = Text;
    secret.At = Now();
    if (!secret.Timer) {
        secret.Timer = new QTimer(qApp);
        secret.Timer->setInterval(1000);
        QObject::connect(secret.Timer, &QTimer::timeout, [] { ExpireClipboardSecret(); });
        // A secret must not outlive a quick quit on the desktop's clipboard.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, secret.Timer, [] { ClearClipboardSecretAtQuit(); });
    }
    secret.Timer->start();
}

bool ExpireClipboardSecret()
{
    TCopiedSecret& secret = copied();
    // Dates count in days, so 86400 turns the difference into seconds. The 0.001 absorbs rounding:
    // 29.9995 seconds counts as 30, 29.5 does not.
    if (secret.Text.isEmpty() || (Now() - secret.At) * 86400.0 < kSecretClipboardSeconds - 0.001)
        return false;
    return clearIfOurs();
}

bool ClearClipboardSecretAtQuit() { return clearIfOurs(); }
