// Sendora's settings, message file and keyring entry; see vlm_settings.h.
#include "supportsender/vlm_settings.h"

#include "crypto/engine/secure_buffer.h"
#include "base/codepage/codepage.h"
#include "foundation/filesaving/file_saving.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "platform/secrets/keyring.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Loads and saves a window's state across three places: a text file, one section of a settings
// file and a credential store. Load and Save mirror each other, so the line break and the plain
// number that one handles must match what the other does. A failing store or file does not stop
// the remaining steps of a save. Each call opens the settings file anew, so no values are cached
// between calls.
const QString section = QStringLiteral("VLM");
const QString regNumKey = QStringLiteral("edRegNum");

}  // namespace

// store_ is a reference to this object's own keyring_, so a copy would refer to the other object's
// member; copying is deleted in the header.
TVlmSettings::TVlmSettings()
    : settingsFile_(SupportSettingsFile()),
      messageFile_(DataFolder() + QStringLiteral("/vlm.txt")),
      store_(keyring_)
{
}

// Store is held by reference and must outlive this object; keyring_ then goes unused.
TVlmSettings::TVlmSettings(QString SettingsFile, QString MessageFile, TVlmCredentialStore& Store)
    : settingsFile_(std::move(SettingsFile)), messageFile_(std::move(MessageFile)), store_(Store)
{
}

TVlmState TVlmSettings::Load()
{
    TVlmState state;
    QFile message(messageFile_);
    if (message.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = message.readAll();
        QString text = QString::fromStdU16String(decodeUtf8OrAnsi(std::string_view(bytes.constData(), bytes.size())));
        // The file ends every line with a line break, the last one included.
        if (text.endsWith(QLatin1String("\r\n")))
            text.chop(2);
        else if (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        // Runs after one final break is cut: "a\r\nb\r\n" becomes "a\r\nb", then "a\nb".
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        state.MessageText = text;
    }

    TvelmRegistry registry(settingsFile_);
    // Without the section the placement and e-mail keep their defaults, but the number can still
    // come from the store.
    if (!registry.OpenKey(section, false) || !registry.KeyExists(section)) {
        state.RegNum = keptRegNum();
        return state;
    }
    state.SectionFound = true;
    TVlmPlacement& placement = state.Placement;
    placement.Maximized = registry.ReadBool(QStringLiteral("Maximized"));
    // Leaves value empty when the key is absent, so a missing position differs from a stored 0.
    const auto readInteger = [&registry](const char* name, std::optional<int>& value) {
        if (registry.ValueExists(QLatin1String(name)))
            value = registry.ReadInteger(QLatin1String(name));
    };
    readInteger("Top", placement.Top);
    readInteger("Left", placement.Left);
    readInteger("Width", placement.Width);
    readInteger("Height", placement.Height);
    if (registry.ValueExists(QStringLiteral("edEmail")))
        state.Email = registry.ReadString(QStringLiteral("edEmail"));
    // A plain number of an older file wins: it is what the user last saw.
    state.RegNum = registry.ValueExists(regNumKey) ? registry.ReadString(regNumKey) : keptRegNum();
    return state;
}

QString TVlmSettings::keptRegNum()
{
    try {
        return store_.Read().value_or(QString());
    } catch (const secrets::TKeyringUnavailable&) {
        return QString();  // nothing was kept; the close tells the user when it cannot keep one
    }
}

bool TVlmSettings::Save(const TVlmState& State, QString& Error)
{
    Error.clear();
    // On failure the old text stays.
    QString text = State.MessageText;
    // Load cuts exactly one break, so "a\n" is written as "a\n\n" and comes back as "a\n". Empty
    // text gives an empty file.
    if (!text.isEmpty())
        text += QLatin1Char('\n');
    const FileSaveResult saved = writeFileAtomically(messageFile_, text.toUtf8());
    if (!saved.saved())
        Error = QStringLiteral("\"%1\" could not be written: %2").arg(messageFile_, saved.reason);

    bool kept = true;
    bool storeTookIt = false;
    try {
        if (State.RegNum.isEmpty())
            store_.Delete();
        else
            store_.Store(State.RegNum);
        storeTookIt = true;
    } catch (const secrets::TKeyringUnavailable&) {
        // With an empty number there was nothing to keep, so an unreachable keyring still counts
        // as success.
        kept = State.RegNum.isEmpty();
    }

    TvelmRegistry registry(settingsFile_);
    if (!registry.OpenKey(section, true))
        return kept;
    const TVlmPlacement& placement = State.Placement;
    registry.WriteBool(QStringLiteral("Maximized"), placement.Maximized);
    // While maximised, the bounds already in the file stay untouched. Otherwise an empty bound is
    // written as 0 and loads as 0 next time.
    if (!placement.Maximized) {
        registry.WriteInteger(QStringLiteral("Top"), placement.Top.value_or(0));
        registry.WriteInteger(QStringLiteral("Left"), placement.Left.value_or(0));
        registry.WriteInteger(QStringLiteral("Width"), placement.Width.value_or(0));
        registry.WriteInteger(QStringLiteral("Height"), placement.Height.value_or(0));
    }
    registry.WriteString(QStringLiteral("edEmail"), State.Email);
    // If the store refused a non-empty number, a plain one in the file stays, and Load will prefer
    // it.
    if (storeTookIt || State.RegNum.isEmpty())
        registry.DeleteValue(regNumKey);
    try {
        // A failure here is reported through Error only if the message file has not already set
        // it; the return value speaks for the number alone.
        registry.UpdateFile();
    } catch (const std::exception& error) {
        if (Error.isEmpty())
            Error = QStringLiteral("\"%1\" could not be written: %2").arg(settingsFile_, QString::fromLocal8Bit(error.what()));
    }
    return kept;
}

TVlmService TVlmSettings::Service()
{
    TVlmService service;
    TvelmRegistry registry(settingsFile_);
    if (registry.OpenKey(section, false)) {
        service.ServiceAddress = registry.ReadString(QStringLiteral("ServiceAddress"));
        service.AcceptanceCode = registry.ReadString(QStringLiteral("AcceptanceCode"));
    }
    return service;
}
