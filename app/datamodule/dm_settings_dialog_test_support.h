// Shared by the settings window's tests of the data module: the fixture
// that opens the window over the module and runs steps in it, the settings
// file's sections as Python's configparser reads them, and setting a control
// by its kind.
#pragma once

#include "app/datamodule/dm_sections_test_support.h"

#include "app/dialogs/settings_form.h"
#include "app/navigator/folder_properties_form.h"
#include "foundation/appstate/app_state.h"
#include "foundation/launch/launch_switches.h"
#include "testing/support/python_reference.h"
#include "foundation/folders/folders.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimeEdit>

#include <functional>
#include <map>
#include <string>

class TdmSettingsDialog : public TdmSectionsBase {
protected:
    void TearDown() override
    {
        // The switches live outside the module: back to their defaults.
        SetAskBeforeLaunchingURL(true);
        SetAskBeforeLaunchingMail(true);
        SetAskBeforeLaunchingFile(true);
        SetLaunchURLsInOwnBrowser(true);
        WantSplashGraphic = true;
        ShowOrganizerMiniBar = true;
        TdmSectionsBase::TearDown();
    }
    void SignInEverything()
    {
        std::vector<int> all;
        for (int p = 1; p <= 113; ++p)
            all.push_back(p);
        SignIn(all);
    }
    // Opens the window and runs Steps in it; Steps' answer closes it.
    void run(std::function<int(TSettingsForm&)> Steps, QObject* Sender = nullptr)
    {
        module->RunSettingsDialog = [Steps](QDialog& dialog) { return Steps(static_cast<TSettingsForm&>(dialog)); };
        module->actSettingsExecute(Sender);
    }
    // Section Section of the settings file as configparser reads it, one
    // "key=value" a line (quotes of text values removed).
    std::map<std::string, std::string> section(const std::string& Section)
    {
        const std::string output =
            RunProgram({"/usr/bin/python3", "-c",
                        "import configparser, sys\n"
                        "c = configparser.ConfigParser(interpolation=None, strict=False)\n"
                        "c.optionxform = str\n"
                        "c.read(sys.argv[1], encoding='utf-8')\n"
                        "for k, v in (c[sys.argv[2]].items() if c.has_section(sys.argv[2]) else []):\n"
                        "    print(k + '=' + v.strip('\"'))\n",
                        MainSettingsFile().toStdString(), Section})
                .output;
        std::map<std::string, std::string> keys;
        for (const QString& line : QString::fromStdString(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            keys[line.section(QLatin1Char('='), 0, 0).toStdString()] = line.section(QLatin1Char('='), 1).toStdString();
        return keys;
    }
    static QString shotPath(const char* Name)
    {
        QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
        return QStringLiteral(ZT_BINARY_DIR "/screenshots/%1.png").arg(QString::fromLatin1(Name));
    }
};

// Sets a control of the window by its kind.
inline void put(TSettingsForm& form, const QString& name, const QVariant& value)
{
    QWidget* widget = form.findChild<QWidget*>(name);
    ASSERT_TRUE(widget) << name.toStdString();
    if (auto* button = dynamic_cast<TSettingsValueButton*>(widget))
        button->SetValue(value);
    else if (auto* colour = dynamic_cast<TFolderColorButton*>(widget))
        colour->SetColor(value.toInt(), true);
    else if (auto* check = qobject_cast<QAbstractButton*>(widget))
        check->setChecked(value.toBool());
    else if (auto* spin = qobject_cast<QSpinBox*>(widget))
        spin->setValue(value.toInt());
    else if (auto* keys = qobject_cast<QKeySequenceEdit*>(widget))
        keys->setKeySequence(QKeySequence::fromString(value.toString(), QKeySequence::PortableText));
    else if (auto* time = qobject_cast<QTimeEdit*>(widget))
        time->setTime(value.toTime());
    else if (auto* line = qobject_cast<QLineEdit*>(widget))
        line->setText(value.toString());
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        combo->setCurrentText(value.toString());
    else
        FAIL() << "no way to set " << name.toStdString();
}

