// "Send Network Note": the receiver, the sender's name, the note's title and
// its format (the program's rich text, plain text or a sticky note), asked
// before a document goes to another computer.
#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QLineEdit;
class QLabel;
class QMenu;
class QRadioButton;
class QSpinBox;
class QToolButton;

// The checks of "&Send" and "&Test It", in order; the first failure names
// the field to focus (1 own name, 2 host, 3 title) and its message.
struct TSendNoteCheck {
    int Field = 0;  // 0: all passed
    QString Message;
};
TSendNoteCheck CheckSendNoteFields(const QString& SelfHost, const QString& Host, const QString& Title, bool ForTest);

// The connection test of "&Test It": opens a connection to Host:Port and
// closes it at once; True with the message to show as information, False
// with the error.
bool TestNoteConnection(const QString& Host, quint16 Port, QString& Message);

class TSendNoteToForm : public QDialog {
public:
    // SettingsFile holds the section "SendNoteToForm".
    explicit TSendNoteToForm(const QString& SettingsFile, QWidget* Parent = nullptr);
    ~TSendNoteToForm() override;

    QLineEdit* edSelfHost = nullptr;
    QLineEdit* edHost = nullptr;
    QSpinBox* spPort = nullptr;
    QLineEdit* edTitle = nullptr;
    QRadioButton* rbRichText = nullptr;
    QRadioButton* rbPlainText = nullptr;
    QRadioButton* rbStickiesv5 = nullptr;
    QToolButton* btnRecent = nullptr;
    QMenu* RecentMenu = nullptr;
    QLabel* velmLabel4 = nullptr;  // the sticky program's maker

    // The receivers sent to before, the last first; at most 100.
    QStringList MRUReceivers;
    void AddReceiver(const QString& Host);

    // The contact chooser of "Choose from Contacts..." (its host, or empty
    // when nothing was chosen); while it is empty the entry is disabled.
    std::function<QString()> ChooseContactHost;
    std::function<bool()> DatabaseOpen;
    // The address the maker's label opens ("StickiesMakerAddress" of the
    // settings, empty at first), empty: the label is hidden.
    void SetMakerAddress(const QString& Address);
    std::function<void(const QString& Address)> OpenAddress;

    // "&Send" and "&Test It" as a click runs them.
    void velmButton2Click();
    void velmButton4Click();
    void FillRecentMenu();

protected:
    void closeEvent(QCloseEvent* Event) override;
    void done(int Result) override;

private:
    void readSettings();
    void writeSettings();
    bool checkFields(bool ForTest);
    QString FSettingsFile;
    QString FMakerAddress;
    bool FWritten = false;
};
