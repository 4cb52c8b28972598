// The "Archive Files" dialog of backup_form.h.
#include "tools/desktop/archive/backup_form.h"

#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/help_launcher.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/utils/date_texts.h"
#include "app/printing/sel_disk_folder_form.h"
#include "app/printing/window_placement.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Section of the settings file that holds the window placement, read at the end of the constructor
// and written by SaveSettings. The archive options go through TBackupSettings instead, so a change
// of this name loses just the remembered placement.
const QString kFormSection = QStringLiteral("BackupFiles");
// Bytes that one step of the file bar stands for. The newFile handler divides a file's size by it
// to get the number of steps, and each progressUpdate then moves the bar by one, so the two have
// to agree with the pace at which the worker reports.
constexpr int kBlock = 32768;

QString nowText() { return DateTimeToDisplayText(Now()); }

// Darkens a colour by By in each channel, stopping at 0 because QColor takes no negative channel.
// With By = 16, (255, 255, 255) becomes (239, 239, 239) and (10, 20, 0) becomes (0, 4, 0). The
// result is opaque, as alpha is not carried over.
QColor lowered(QColor Color, int By)
{
    return QColor(std::max(0, Color.red() - By), std::max(0, Color.green() - By), std::max(0, Color.blue() - By));
}

}  // namespace

// Builds both pages, connects the signals and then loads the settings, in that order: LoadSettings
// writes into the widgets, and its changes reach UpdateArchiveName through the connections.
// Widgets belong to their Qt parents once they are in a layout, so the members pointing at them
// own nothing. DataFolder is the source folder offered to the settings as the default.
TBackupForm::TBackupForm(const QString& SettingsFile, const QString& DataFolder, const QString& StubFile,
                         QWidget* Owner)
    : TWinMagnetForm(Owner), settingsFile_(SettingsFile), stubFile_(StubFile)
{
    setObjectName(QStringLiteral("TBackupForm"));
    setWindowTitle(QStringLiteral("Archive Files"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* header = new QLabel(QStringLiteral(
        "<b>Creating an Archive File</b><br>Use this facility to archive a complete folder and it's sub-folders "
        "into a Zip file or a self-extracting archive file. First choose the folder then choose a destination "
        "folder where you want to save the resulting archive file."));
    header->setObjectName(QStringLiteral("HeaderPanel"));
    header->setWordWrap(true);
    header->setMargin(8);
    header->setAutoFillBackground(true);
    QPalette headerPalette = header->palette();
    headerPalette.setColor(QPalette::Window, lowered(palette().color(QPalette::Base), 16));
    header->setPalette(headerPalette);
    layout->addWidget(header);

    Pages = new QTabWidget(this);
    layout->addWidget(Pages, 1);

    // The settings page.
    auto* settingsPage = new QWidget;
    auto* settingsLayout = new QVBoxLayout(settingsPage);
    // Box and Button are references to the member pointers, so the call itself fills in
    // RzComboBox1, MMButton2 and their like. They must be made here before the connect calls
    // further down use them.
    auto folderRow = [&](const QString& Caption, QComboBox*& Box, QToolButton*& Button, const QString& BoxName,
                         const QString& ButtonName, const QString& Hint) {
        settingsLayout->addWidget(new QLabel(Caption));
        auto* row = new QHBoxLayout;
        Box = new QComboBox;
        Box->setObjectName(BoxName);
        Box->setEditable(true);
        // Pressing Enter in the box must not add the typed text to its list: the list mirrors the
        // recent folders in settings_, which grow when an archive completes.
        Box->setInsertPolicy(QComboBox::NoInsert);
        Button = new QToolButton;
        Button->setObjectName(ButtonName);
        Button->setText(QStringLiteral("..."));
        Button->setToolTip(Hint);
        Button->setPopupMode(QToolButton::MenuButtonPopup);
        // The menu starts empty and is filled by FillFolderMenu each time it is about to show.
        Button->setMenu(new QMenu(Button));
        row->addWidget(Box, 1);
        row->addWidget(Button);
        settingsLayout->addLayout(row);
    };
    folderRow(QStringLiteral("Source Folder to backup:"), RzComboBox1, MMButton2, QStringLiteral("RzComboBox1"),
              QStringLiteral("MMButton2"), QStringLiteral("Choose Source Folder"));
    folderRow(QStringLiteral("Destination Folder (where the resulting archive file will be saved to)"), RzComboBox2,
              MMButton3, QStringLiteral("RzComboBox2"), QStringLiteral("MMButton3"),
              QStringLiteral("Choose Destination Folder"));

    auto* groups = new QHBoxLayout;
    auto* backupGroup = new QGroupBox(QStringLiteral(" Backup Settings "));
    auto* backupLayout = new QFormLayout(backupGroup);
    RzMultiEdit3 = new QLineEdit;
    RzMultiEdit3->setObjectName(QStringLiteral("RzMultiEdit3"));
    backupLayout->addRow(QStringLiteral("Filename prefix"), RzMultiEdit3);
    // A spin box clamps setValue to its range, and the default range ends at 99. The range is
    // therefore set before LoadSettings puts the saved numbers in, or larger ones would be cut.
    for (QSpinBox** spin : {&RzMultiEdit1, &RzMultiEdit2}) {
        *spin = new QSpinBox;
        (*spin)->setRange(0, TBackupSettings::kMaximumNumber);
    }
    RzMultiEdit1->setObjectName(QStringLiteral("RzMultiEdit1"));
    RzMultiEdit2->setObjectName(QStringLiteral("RzMultiEdit2"));
    backupLayout->addRow(QStringLiteral("Current number"), RzMultiEdit1);
    backupLayout->addRow(QStringLiteral("Maximum number"), RzMultiEdit2);
    velmRadioButton1 = new QRadioButton(QStringLiteral("Easy Restore Archive (Creates a self extracting file)"));
    velmRadioButton1->setObjectName(QStringLiteral("velmRadioButton1"));
    velmRadioButton2 = new QRadioButton(QStringLiteral("ZIP Compatible Archive (Third party software is needed)"));
    velmRadioButton2->setObjectName(QStringLiteral("velmRadioButton2"));
    auto* types = new QVBoxLayout;
    types->addWidget(velmRadioButton1);
    types->addWidget(velmRadioButton2);
    backupLayout->addRow(QStringLiteral("Archive Type:"), types);
    velmEdit1 = new QLineEdit;
    velmEdit1->setObjectName(QStringLiteral("velmEdit1"));
    // Display only: the text is derived from the prefix, the number and the archive type by
    // UpdateArchiveName.
    velmEdit1->setReadOnly(true);
    velmEdit1->setToolTip(QStringLiteral("This will be the filename of the resulting archive"));
    backupLayout->addRow(QStringLiteral("Archive Filename"), velmEdit1);
    velmCheckBox2 = new QCheckBox(QStringLiteral("Exit Zentavo after completion (use with care)"));
    velmCheckBox2->setObjectName(QStringLiteral("velmCheckBox2"));
    backupLayout->addRow(velmCheckBox2);
    groups->addWidget(backupGroup, 3);

    auto* rightColumn = new QVBoxLayout;
    auto* securityGroup = new QGroupBox(QStringLiteral(" Optional Archive Security "));
    auto* securityLayout = new QFormLayout(securityGroup);
    velmEdit2 = new QLineEdit;
    velmEdit2->setObjectName(QStringLiteral("velmEdit2"));
    velmEdit3 = new QLineEdit;
    velmEdit3->setObjectName(QStringLiteral("velmEdit3"));
    for (QLineEdit* edit : {velmEdit2, velmEdit3}) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setMinimumWidth(140);
    }
    securityLayout->addRow(QStringLiteral("Optional Password"), velmEdit2);
    securityLayout->addRow(QStringLiteral("Password (again)"), velmEdit3);
    velmCheckBox1 = new QCheckBox(QStringLiteral("Encrypted"));
    velmCheckBox1->setObjectName(QStringLiteral("velmCheckBox1"));
    securityLayout->addRow(velmCheckBox1);
    rightColumn->addWidget(securityGroup);
    auto* lastGroup = new QGroupBox(QStringLiteral(" Last archive was made on "));
    auto* lastLayout = new QVBoxLayout(lastGroup);
    velmLabel6 = new QLabel;
    velmLabel6->setObjectName(QStringLiteral("velmLabel6"));
    velmLabel7 = new QLabel;
    velmLabel7->setObjectName(QStringLiteral("velmLabel7"));
    lastLayout->addWidget(velmLabel6);
    lastLayout->addWidget(velmLabel7);
    rightColumn->addWidget(lastGroup);
    rightColumn->addStretch();
    groups->addLayout(rightColumn, 2);
    settingsLayout->addLayout(groups);
    settingsLayout->addStretch();
    Pages->addTab(settingsPage, QStringLiteral("&Settings"));

    // The progress page.
    auto* progressPage = new QWidget;
    auto* progressLayout = new QVBoxLayout(progressPage);
    auto* progressGroup = new QGroupBox(QStringLiteral(" Progress "));
    auto* grid = new QGridLayout(progressGroup);
    auto named = [](QLabel* Label, const char* Name) {
        Label->setObjectName(QLatin1String(Name));
        return Label;
    };
    lbCurrentFilename = named(new QLabel, "lbCurrentFilename");
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar2 = new QProgressBar;
    ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
    lbElapsed = named(new QLabel, "lbElapsed");
    lbRemaining = named(new QLabel, "lbRemaining");
    lbNumOfFiles = named(new QLabel, "lbNumOfFiles");
    lbTotalFileSize = named(new QLabel, "lbTotalFileSize");
    grid->addWidget(new QLabel(QStringLiteral("Current file:")), 0, 0);
    grid->addWidget(lbCurrentFilename, 0, 1, 1, 3);
    grid->addWidget(ProgressBar1, 1, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Backup progress:")), 2, 0);
    grid->addWidget(ProgressBar2, 3, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Elapsed:")), 4, 0);
    grid->addWidget(lbElapsed, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Remaining:")), 4, 2);
    grid->addWidget(lbRemaining, 4, 3);
    grid->addWidget(new QLabel(QStringLiteral("Total Progress:")), 5, 0);
    grid->addWidget(lbNumOfFiles, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("Remaining:")), 5, 2);
    grid->addWidget(lbTotalFileSize, 5, 3);
    progressLayout->addWidget(progressGroup);
    RzPanel1 = named(new QLabel, "RzPanel1");
    RzPanel1->setAlignment(Qt::AlignCenter);
    // Hidden until a run starts; from then on it carries the state of the run, from calculating to
    // completed, stopped or not completed.
    RzPanel1->hide();
    progressLayout->addWidget(RzPanel1);
    rzm = new QPlainTextEdit;
    rzm->setObjectName(QStringLiteral("rzm"));
    rzm->setReadOnly(true);
    progressLayout->addWidget(rzm, 1);
    Pages->addTab(progressPage, QStringLiteral("&Progress"));

    auto* buttons = new QHBoxLayout;
    auto button = [&](const QString& Caption, const char* Name) {
        auto* b = new QPushButton(Caption);
        b->setObjectName(QLatin1String(Name));
        // In a dialog, push buttons are auto-default unless told otherwise, and Enter in a text
        // field would then press one of them, which could start a backup or close the window.
        b->setAutoDefault(false);
        return b;
    };
    Button_Help = button(QStringLiteral("&Help"), "Button_Help");
    B_Connect = button(QStringLiteral("&Start backup"), "B_Connect");
    MMButton5 = button(QStringLiteral("S&top backup"), "MMButton5");
    MMButton1 = button(QStringLiteral("&Close"), "MMButton1");
    // Matches running_ being false; from here on SetRunning keeps the two in step.
    MMButton5->setEnabled(false);
    buttons->addWidget(Button_Help);
    buttons->addStretch();
    buttons->addWidget(B_Connect);
    buttons->addWidget(MMButton5);
    buttons->addWidget(MMButton1);
    layout->addLayout(buttons);

    clock_ = new QTimer(this);
    clock_->setInterval(1000);
    // Refreshes the time labels once a second during a run, even while a large file brings no new
    // file report. The clock runs from B_ConnectClick until the run ends.
    connect(clock_, &QTimer::timeout, this, [this] { ShowTimes(started_.elapsed()); });
    connect(B_Connect, &QPushButton::clicked, this, [this] { B_ConnectClick(); });
    connect(MMButton5, &QPushButton::clicked, this, [this] { MMButton5Click(); });
    connect(MMButton1, &QPushButton::clicked, this, [this] { done(1); });
    connect(Button_Help, &QPushButton::clicked, this, [] { ShowHelpTopic(QStringLiteral("Making Archives of Files")); });
    connect(MMButton2, &QToolButton::clicked, this, [this] { ChooseFolder(RzComboBox1, true); });
    connect(MMButton3, &QToolButton::clicked, this, [this] { ChooseFolder(RzComboBox2, false); });
    connect(MMButton2->menu(), &QMenu::aboutToShow, this, [this] { FillFolderMenu(MMButton2, RzComboBox1, true); });
    connect(MMButton3->menu(), &QMenu::aboutToShow, this, [this] { FillFolderMenu(MMButton3, RzComboBox2, false); });
    connect(RzMultiEdit3, &QLineEdit::textChanged, this, [this] { UpdateArchiveName(); });
    connect(RzMultiEdit1, &QSpinBox::valueChanged, this, [this] { UpdateArchiveName(); });
    connect(RzMultiEdit2, &QSpinBox::valueChanged, this, [this] { UpdateArchiveName(); });
    // One radio button is enough to watch: the two share a parent and exclude each other, so
    // choosing either one toggles this one.
    connect(velmRadioButton1, &QRadioButton::toggled, this, [this] { UpdateArchiveName(); });

    // Parks the default source folder in settings_, where LoadSettings picks it up. It has to be
    // set before that call.
    settings_.fromText = DataFolder;
    LoadSettings();
    ShowLastBackup();
    Pages->setCurrentIndex(0);
    // The size used when no placement has been saved; a stored placement is read after it so that
    // it takes precedence.
    resize(640, 520);
    TvelmRegistry registry(settingsFile_);
    if (registry.OpenKey(kFormSection, false))
        ReadWindowPlacement(*this, registry);
}

// The thread must be joined before the members go: it uses cancel_ and this, and destroying a
// std::thread that is still joinable terminates the program. Reports still queued for this window
// are dropped by Qt with the object. The wait cursor belongs to the application, not the window,
// so a run cut short here has to give it back.
TBackupForm::~TBackupForm()
{
    // A run still going when the window goes is stopped; its unfinished
    // archive goes with it.
    StopWorker();
    if (running_)
        QApplication::restoreOverrideCursor();
}

// Asks the worker to stop and waits until it has. The flag must be set before the join, or the
// join would last until the whole archive is written. Waiting on the main thread cannot deadlock,
// because the worker's reports are queued and it never waits for them to be handled; a blocking
// connection would change that. Without a worker it does nothing but set the flag.
void TBackupForm::StopWorker()
{
    cancel_ = true;
    if (worker_.joinable())
        worker_.join();
}

void TBackupForm::LoadSettings()
{
    // Copied out first, because Load works on the very object that holds this text.
    const QString dataFolder = settings_.fromText;
    settings_.Load(settingsFile_, dataFolder);
    RzComboBox1->clear();
    RzComboBox1->addItems(settings_.fromFolders);
    // The edit text is set last in each box: clear() empties it, and adding items to an empty box
    // selects the first one, which would replace the saved folder with the most recent entry of
    // the list.
    RzComboBox1->setEditText(settings_.fromText);
    RzComboBox2->clear();
    RzComboBox2->addItems(settings_.toFolders);
    RzComboBox2->setEditText(settings_.toText);
    RzMultiEdit3->setText(settings_.prefix);
    RzMultiEdit1->setValue(settings_.currentNumber);
    RzMultiEdit2->setValue(settings_.maximumNumber);
    velmRadioButton1->setChecked(settings_.selfExtracting);
    // Both buttons are set because an exclusive button that is checked cannot simply be unchecked;
    // checking the other one is what switches it off.
    velmRadioButton2->setChecked(!settings_.selfExtracting);
    velmCheckBox2->setChecked(settings_.exitAfterBackup);
    // Change signals are sent only when a value really changes, so settings equal to the widgets'
    // initial state would leave the archive name blank without this call.
    UpdateArchiveName();
}

// Copies the widgets into settings_ and writes them out, then adds the window placement. The
// recent folders and lastBackup have no editable widget; they are saved as they stand in
// settings_, so RunFinished updates them before calling this. The passwords are not copied.
void TBackupForm::SaveSettings()
{
    settings_.fromText = RzComboBox1->currentText();
    settings_.toText = RzComboBox2->currentText();
    settings_.prefix = RzMultiEdit3->text();
    settings_.currentNumber = RzMultiEdit1->value();
    settings_.maximumNumber = RzMultiEdit2->value();
    settings_.selfExtracting = velmRadioButton1->isChecked();
    settings_.exitAfterBackup = velmCheckBox2->isChecked();
    settings_.Save(settingsFile_);
    // Opened after Save has returned, as both write to the same settings file.
    TvelmRegistry registry(settingsFile_);
    if (registry.OpenKey(kFormSection, true)) {
        WriteWindowPlacement(*this, registry);
        registry.CloseKey();
        registry.UpdateFile();
    }
}

// A lastBackup of 0 or less counts as no archive yet. Called at start and again after a completed
// run, once lastBackup has its new value.
void TBackupForm::ShowLastBackup()
{
    if (settings_.lastBackup > 0) {
        velmLabel6->setText(DateTimeToDisplayText(settings_.lastBackup));
        velmLabel7->setText(AgoText(false, settings_.lastBackup, Now()));
    } else {
        velmLabel6->setText(QStringLiteral("Never"));
        velmLabel7->clear();
    }
}

// Uses the same three inputs as B_ConnectClick does for the real file, so the name shown is the
// name written.
void TBackupForm::UpdateArchiveName()
{
    velmEdit1->setText(BackupArchiveName(RzMultiEdit3->text(), RzMultiEdit1->value(), velmRadioButton1->isChecked()));
}

// Lets the user pick a folder for Box, starting from its present text; Source only selects the
// caption. The variable folder serves as both the start and the result, and is taken over only
// when the selection succeeds.
void TBackupForm::ChooseFolder(QComboBox* Box, bool Source)
{
    QString folder = Box->currentText();
    if (SelectDiskFolder(Source ? QStringLiteral("Choose a folder to archive")
                                : QStringLiteral("Choose a folder to store the archive file"),
                         folder, folder))
        Box->setEditText(folder);
    // Done after a cancelled choice too, so a folder typed by hand gets its slash as well.
    Box->setEditText(WithTrailingSlash(Box->currentText()));
}

// Rebuilds the drop-down menu from the current recent folders, which may have changed since it
// last showed. Clearing it first also drops the old actions with their connections, so entries do
// not pile up.
void TBackupForm::FillFolderMenu(QToolButton* Button, QComboBox* Box, bool Source)
{
    QMenu* menu = Button->menu();
    menu->clear();
    menu->addAction(Source ? QStringLiteral("Choose Source Folder...") : QStringLiteral("Choose Destination Folder..."),
                    this, [this, Box, Source] { ChooseFolder(Box, Source); });
    menu->addSeparator();
    // A recent folder, when picked, becomes the folder text.
    for (const QString& folder : Source ? settings_.fromFolders : settings_.toFolders)
        menu->addAction(folder, this, [Box, folder] { Box->setEditText(folder); });
    menu->addSeparator();
    // Has no handler: picking it just closes the menu.
    menu->addAction(QStringLiteral("Cancel"));
}

void TBackupForm::Log(const QString& Line)
{
    rzm->appendPlainText(Line);
}

// Freezes the folders, prefix and numbers for the length of a run. RunFinished reads the folders
// and the number back from these widgets, so an edit in between would record a folder that was not
// archived. The exit box stays enabled, and since it is read at the end, ticking it during a run
// still counts.
void TBackupForm::SetRunning(bool Running)
{
    running_ = Running;
    for (QWidget* control : std::initializer_list<QWidget*> {RzComboBox1, RzComboBox2, RzMultiEdit1, RzMultiEdit2,
                                                             RzMultiEdit3, B_Connect, MMButton1, MMButton2, MMButton3})
        control->setEnabled(!Running);
    MMButton5->setEnabled(Running);
}

// Checks the input, prepares the progress page and starts the worker thread. From then on the run
// ends in one of three places: RunFinished, MMButton5Click or the destructor. Each of them joins
// the thread and gives the wait cursor back. The checks return before anything has been changed,
// so a refused start leaves nothing to undo.
void TBackupForm::B_ConnectClick()
{
    if (running_)
        return;
    // Compared even when encryption is off, so differing passwords stop the start in either case.
    if (velmEdit2->text() != velmEdit3->text()) {
        DynaMessOK(mkError, QStringLiteral("You must enter the same password in both boxes."));
        velmEdit2->setFocus();
        return;
    }
    if (velmCheckBox1->isChecked() && velmEdit2->text().isEmpty()) {
        DynaMessOK(mkError, QStringLiteral("You must enter a password if you want the archive encrypted."));
        velmEdit2->setFocus();
        return;
    }
    const QString source = RzComboBox1->currentText();
    if (source.isEmpty() || !QFileInfo(source).isDir()) {
        DynaMessOK(mkError, QStringLiteral("Source folder doesn't exist or is unavailable."));
        RzComboBox1->setFocus();
        return;
    }
    const QString destination = RzComboBox2->currentText();
    if (destination.isEmpty() || !QFileInfo(destination).isDir()) {
        DynaMessOK(mkError, QStringLiteral("Destination folder doesn't exist or is unavailable."));
        RzComboBox2->setFocus();
        return;
    }
    // The archive path below is made by plain concatenation, so the destination needs its slash.
    // That is why the path reads the box again rather than the variable destination, which was
    // taken before.
    RzComboBox1->setEditText(WithTrailingSlash(source));
    RzComboBox2->setEditText(WithTrailingSlash(destination));
    const bool selfExtracting = velmRadioButton1->isChecked();
    const QString archive = RzComboBox2->currentText()
                            + BackupArchiveName(RzMultiEdit3->text(), RzMultiEdit1->value(), selfExtracting);
    // An existing archive is added to, not started afresh, so the user has to agree. Any answer
    // but the first button, including closing the question, leaves everything as it was.
    if (QFileInfo::exists(archive)
        && DynaMessCustom2(mkWarning,
                           archive + QStringLiteral("\n\nFiles that already exist inside this archive will be replaced "
                                                    "with newer ones and brand new files will be added."),
                           QString(), QStringLiteral("&Continue Archive"), QStringLiteral("&Cancel"))
               != mrYesSlot)
        return;

    Pages->setCurrentIndex(1);
    RzPanel1->setText(QStringLiteral("Calculating Archive...."));
    RzPanel1->show();
    SetRunning(true);
    // An earlier stop leaves the flag set; it must be cleared before the thread starts, or the new
    // run would be told to stop at once.
    cancel_ = false;
    started_.start();
    clock_->start();
    rzm->clear();
    Log(QStringLiteral("Started Archive at ") + nowText() + QStringLiteral("...."));
    Log(QStringLiteral("Saving Archive File to: "));
    Log(archive);
    // A provisional range that shows an empty bar until totalFiles brings the real count.
    ProgressBar2->setRange(1, 2);
    ProgressBar2->setValue(1);
    ProgressBar1->setRange(1, 2);
    ProgressBar1->setValue(1);

    TBackupJob job;
    job.source = RzComboBox1->currentText();
    job.archive = archive;
    job.encrypted = velmCheckBox1->isChecked();
    // A password typed without ticking the encryption box is not handed to the job.
    job.password = job.encrypted ? velmEdit2->text() : QString();
    job.selfExtracting = selfExtracting;
    job.stubFile = stubFile_;

    // The worker only reads files and writes the archive; what it reports
    // reaches the window as queued calls on the main thread.
    TBackupEvents events;
    // The range has one position more than there are files, so that the bar starts empty and is
    // full after the last one. With 10 files it runs from 1 to 11, and ten newFile reports take it
    // from 1 to 11.
    events.totalFiles = [this](int Count) {
        QMetaObject::invokeMethod(this, [this, Count] {
            RzPanel1->hide();
            ProgressBar2->setRange(1, Count + 1);
            ProgressBar2->setValue(1);
        }, Qt::QueuedConnection);
    };
    // The name and size are captured by value, since the handler runs later on the main thread,
    // when the worker has moved on.
    events.newFile = [this](const QString& Name, int64_t Size) {
        QMetaObject::invokeMethod(this, [this, Name, Size] {
            ProgressBar2->setValue(std::min(ProgressBar2->value() + 1, ProgressBar2->maximum()));
            lbCurrentFilename->setText(Name);
            // A file of 100000 bytes gives 100000 / 32768 + 1 = 4, so the bar runs from 1 to 4 and
            // three block reports fill it. The minimum of 2 keeps the range from collapsing for
            // small files.
            ProgressBar1->setRange(1, int(std::max<int64_t>(2, Size / kBlock + 1)));
            // A file shorter than one block is shown as full straight away: 10000 bytes give the
            // range 1 to 2 with the value at 2.
            ProgressBar1->setValue(Size < kBlock ? ProgressBar1->maximum() : 1);
        }, Qt::QueuedConnection);
    };
    events.progressUpdate = [this] {
        QMetaObject::invokeMethod(this, [this] {
            // Capped, because a value outside the range would be ignored by the bar.
            ProgressBar1->setValue(std::min(ProgressBar1->value() + 1, ProgressBar1->maximum()));
        }, Qt::QueuedConnection);
    };
    events.endOfBatch = [this] {
        QMetaObject::invokeMethod(this, [this] {
            ProgressBar1->setValue(ProgressBar1->maximum());
            ProgressBar2->setValue(ProgressBar2->maximum());
            lbCurrentFilename->clear();
        }, Qt::QueuedConnection);
    };
    // Assigning to a std::thread that is still joinable terminates the program, so any earlier
    // worker is joined first.
    if (worker_.joinable())
        worker_.join();
    // Override cursors form a stack, so this call needs exactly one restore for each run.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Gives the run its own number. Its final report carries that number and is heeded only while
    // it is still the current one.
    const int run = ++runId_;
    // The job, the events and the number are copied into the thread, as this function returns long
    // before the worker is done. Of the form itself the worker's own code touches just cancel_;
    // widgets are left to the queued calls.
    worker_ = std::thread([this, job, events, run] {
        const TBackupResult result = RunBackup(job, events, cancel_);
        QMetaObject::invokeMethod(this, [this, result, run] {
            if (run == runId_)
                RunFinished(result);
        }, Qt::QueuedConnection);
    });
}

// Ends a run that was not stopped by the user; runs on the main thread as the worker's last queued
// call. The join is short, since the worker posts this report as its final act. Failed and
// unfinished runs keep the number, the recent folders and the last archive time as they were.
void TBackupForm::RunFinished(const TBackupResult& Result)
{
    if (worker_.joinable())
        worker_.join();
    QApplication::restoreOverrideCursor();
    clock_->stop();
    ShowTimes(started_.elapsed());
    if (Result.outcome == TBackupOutcome::Failed) {
        Log(QStringLiteral("Archive not completed. Error in file creation at ") + nowText());
        Log(Result.error);
        RzPanel1->setText(QStringLiteral("Archive not completed"));
        RzPanel1->show();
        SetRunning(false);
        return;
    }
    if (Result.outcome != TBackupOutcome::Completed) {
        SetRunning(false);
        return;
    }
    ProgressBar1->setValue(ProgressBar1->maximum());
    ProgressBar2->setValue(ProgressBar2->maximum());
    RzPanel1->setText(QStringLiteral("Archive completed"));
    RzPanel1->show();
    Log(QStringLiteral("Finished Archive at ") + nowText());
    settings_.lastBackup = Now();
    ShowLastBackup();
    // Moves on to the next number, up to kMaximumNumber, so that the next archive gets another
    // file name. The change signal refreshes the name shown.
    RzMultiEdit1->setValue(std::min(RzMultiEdit1->value() + 1, TBackupSettings::kMaximumNumber));
    // Has to come before done() below, which refuses to close while running_ is set.
    SetRunning(false);
    AddRecentFolder(settings_.fromFolders, RzComboBox1->currentText());
    AddRecentFolder(settings_.toFolders, RzComboBox2->currentText());
    // The texts are kept aside because refilling the boxes with the updated lists overwrites them.
    const QString from = RzComboBox1->currentText();
    const QString to = RzComboBox2->currentText();
    RzComboBox1->clear();
    RzComboBox1->addItems(settings_.fromFolders);
    RzComboBox1->setEditText(from);
    RzComboBox2->clear();
    RzComboBox2->addItems(settings_.toFolders);
    RzComboBox2->setEditText(to);
    SaveSettings();
    if (velmCheckBox2->isChecked())
        done(mrYesSlot);
}

// Asks, then stops the run. The first button means carry on with the archive, so mrYesSlot is the
// answer that leaves the run alone. The question lets events through, so the run can finish behind
// it.
void TBackupForm::MMButton5Click()
{
    if (!running_)
        return;
    if (DynaMessCustom2(mkConfirmation, QStringLiteral("Are you sure you want to stop the current archive?"), QString(),
                        QStringLiteral("&Continue"), QStringLiteral("&Stop Archive"))
        == mrYesSlot)
        return;
    if (!running_)
        return;  // the run ended while the question was open
    // The worker stops within one block; its own report of the end is
    // dropped, and the unfinished archive with it.
    ++runId_;
    StopWorker();
    QApplication::restoreOverrideCursor();
    clock_->stop();
    Log(QStringLiteral("Aborted archive at ") + nowText());
    RzPanel1->setText(QStringLiteral("Archive stopped"));
    RzPanel1->show();
    SetRunning(false);
}

// Fills the time and count labels from the overall bar. The counts are bar positions, one more
// than the files: with 10 files and the bar at 4 they read "4 of 11" and "7 to go". With no time
// elapsed there is nothing to estimate from, and the labels stay as they are.
void TBackupForm::ShowTimes(int64_t ElapsedMs)
{
    if (ElapsedMs <= 0)
        return;
    const int position = ProgressBar2->value();
    const int maximum = ProgressBar2->maximum();
    lbElapsed->setText(BackupTimeText(ElapsedMs));
    lbRemaining->setText(BackupTimeText(BackupRemainingMs(ElapsedMs, position, maximum), true));
    lbNumOfFiles->setText(QStringLiteral("%1 of %2").arg(position).arg(maximum));
    lbTotalFileSize->setText(QStringLiteral("%1 to go").arg(maximum - position));
}

// After a stop the window stays open, so the user can read the log; closing it takes a second
// request.
void TBackupForm::reject()
{
    // Escape and the title bar's close button do what "Close" does, and
    // during a run what "Stop backup" does.
    if (running_) {
        MMButton5Click();
        return;
    }
    done(1);
}

void TBackupForm::closeEvent(QCloseEvent* Event)
{
    if (running_) {
        // Without this the window would close whatever the user answers to the question.
        Event->ignore();
        MMButton5Click();
        return;
    }
    TWinMagnetForm::closeEvent(Event);
}

// The common way out, which saves the settings on each close. During a run it does nothing, so the
// window cannot be closed under a working thread. The result is 1 for an ordinary close and
// mrYesSlot when a completed archive is to be followed by leaving the program.
void TBackupForm::done(int Result)
{
    if (running_)
        return;
    clock_->stop();
    SaveSettings();
    TWinMagnetForm::done(Result);
}
