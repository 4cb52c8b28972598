// The two windows of the encrypted-file tools (see the header).
#include "tools/desktop/encryption/encrypt_files_forms.h"

#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/utils/date_texts.h"
#include "foundation/utils/text_utils.h"
#include "app/printing/sel_disk_folder_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// Runs the encrypt and decrypt windows over a list of files. TVsfFilesForm builds both from one
// flag and keeps the start button in step with the list, the folder and the passwords, while
// TVsfFileListModel holds the paths, dates and sizes behind the view. A run goes from
// OkButtonClick through a refusal check and StartProgress to RunEncryption or RunDecryption, which
// get ShowProgress as their callback. Settings are read once the controls exist and written on
// closing. Column numbers 0 to 3 mean the same in these titles, in data, in sort and in the saved
// settings.
const char* const kColumns[] = {"Folder", "Filename", "Date", "Size"};

// The cast to 32 bits is made only when the size fits: 2,147,483,647 bytes still take the first
// branch, one byte more takes SizeToText64.
QString SizeText(int64_t size)
{
    return size <= std::numeric_limits<int32_t>::max() ? SizeToShortText(static_cast<int32_t>(size))
                                                       : SizeToText64(size);
}

}  // namespace

// ---- TVsfFileListModel ----

bool TVsfFileListModel::AddFile(const QString& fileName)
{
    // A missing file or a folder is turned away before the model announces a change. LoadSettings
    // relies on this to drop remembered files that are gone. A path already listed gets a second
    // row.
    const QFileInfo info(fileName);
    if (!info.exists() || !info.isFile())
        return false;
    // The new row's number is the old count: with three entries the added one is row 3.
    const auto row = static_cast<int>(entries_.size());
    beginInsertRows({}, row, row);
    // The absolute path keeps the entry valid if the current folder changes. Date and size are
    // read once, here, so later changes to the file do not show in the list.
    entries_.push_back({info.absoluteFilePath(), DateTimeFromLocalUnixTime(info.lastModified().toSecsSinceEpoch()),
                        info.size()});
    endInsertRows();
    return true;
}

// Takes the rows by value because it reorders them. Out-of-range numbers are skipped and repeated
// ones count once.
void TVsfFileListModel::RemoveEntries(std::vector<int> rows)
{
    // Reverse iterators sort from high to low, so a removal does not shift the rows still to come:
    // {1, 3, 3} becomes {3, 1}, and taking out row 3 leaves row 1 in place. The sort also brings
    // duplicates together, which std::unique needs.
    std::sort(rows.rbegin(), rows.rend());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows) {
        if (row < 0 || row >= rowCount())
            continue;
        // Rows go one at a time because beginRemoveRows announces a single unbroken range, and the
        // chosen rows may have gaps.
        beginRemoveRows({}, row, row);
        entries_.erase(entries_.begin() + row);
        endRemoveRows();
    }
}

void TVsfFileListModel::Clear()
{
    // A reset clears the view's selection without a selectionChanged signal, so the caller has to
    // refresh the buttons itself.
    beginResetModel();
    entries_.clear();
    endResetModel();
}

int TVsfFileListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is one of its rows, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int TVsfFileListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant TVsfFileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TVsfListEntry& entry = entries_[static_cast<size_t>(index.row())];
    // Sizes are aligned right so that their digits line up.
    if (role == Qt::TextAlignmentRole && index.column() == 3)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    // Folder and name are cut from the stored path without asking the disk, so the row still reads
    // correctly after the file is gone.
    const QFileInfo info(entry.path);
    switch (index.column()) {
    case 0: return QDir::toNativeSeparators(info.path());
    case 1: return info.fileName();
    // A date of 1 or less is shown as blank.
    case 2: return entry.date > 1 ? DateTimeToDisplayText(entry.date) : QString();
    default: return SizeText(entry.size);
    }
}

QVariant TVsfFileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
        return QString::fromLatin1(kColumns[section]);
    return {};
}

// Reorders the entries themselves, so the sorted order is also the order in which RunEntries hands
// files to a run and SaveSettings stores them.
void TVsfFileListModel::sort(int column, Qt::SortOrder order)
{
    // Folder and name ignore case, so "a.txt" and "A.txt" count as equal. Dates and sizes compare
    // as numbers, not as the texts shown.
    auto less = [column](const TVsfListEntry& a, const TVsfListEntry& b) {
        const QFileInfo x(a.path);
        const QFileInfo y(b.path);
        switch (column) {
        case 0: return QString::compare(x.path(), y.path(), Qt::CaseInsensitive) < 0;
        case 1: return QString::compare(x.fileName(), y.fileName(), Qt::CaseInsensitive) < 0;
        case 2: return a.date < b.date;
        default: return a.size < b.size;
        }
    };
    emit layoutAboutToBeChanged();
    // Descending order swaps the operands instead of negating less: a negated test would put equal
    // entries before each other, which std::stable_sort does not permit. Equal entries keep their
    // order both ways.
    if (order == Qt::AscendingOrder)
        std::stable_sort(entries_.begin(), entries_.end(), less);
    else
        std::stable_sort(entries_.begin(), entries_.end(), [&](const auto& a, const auto& b) { return less(b, a); });
    emit layoutChanged();
}

// ---- TVsfFilesForm ----

TVsfFilesForm::TVsfFilesForm(bool encryption, const QString& settingsFile, QWidget* Owner)
    : TWinMagnetForm(Owner),
      encryption_(encryption),
      settingsFile_(settingsFile),
      section_(encryption ? QStringLiteral("EncryptFiles") : QStringLiteral("DecryptFiles"))
{
    // The flag decides the texts, the first size and which controls exist. It also picks the
    // settings section, so the two windows remember separate lists, folders and layouts.
    setWindowTitle(encryption ? QStringLiteral("Encrypt Files") : QStringLiteral("Decrypt Files"));
    setMinimumSize(400, 470);
    resize(480, encryption ? 620 : 520);
    auto* layout = new QVBoxLayout(this);

    auto* header = new QWidget(this);
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Base);
    HdrTitle = new QLabel(encryption ? QStringLiteral("Creating Encrypted Files") : QStringLiteral("Decrypting Files"),
                          header);
    QFont bold = HdrTitle->font();
    bold.setBold(true);
    HdrTitle->setFont(bold);
    HdrText = new QLabel(encryption ? QStringLiteral("Always remember your master password. It is practically "
                                                     "impossible to get to your data without the correct password.")
                                    : QStringLiteral("Zentavo can only restore and decrypt files that were originally "
                                                     "encrypted and created using Zentavo."),
                         header);
    HdrText->setWordWrap(true);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->addWidget(HdrTitle);
    headerLayout->addWidget(HdrText);
    layout->addWidget(header);

    FilesGroup = new QGroupBox(encryption ? QStringLiteral(" Files to be encrypted ")
                                          : QStringLiteral(" Files to be decrypted "),
                               this);
    Files = new TVsfFileListModel(this);
    vst = new QTreeView(FilesGroup);
    // Must come before selectionModel() is used below, because setting a model gives the view a
    // new selection model.
    vst->setModel(Files);
    vst->setRootIsDecorated(false);
    vst->setAllColumnsShowFocus(true);
    // selectedRows() returns rows whose columns are all selected, so the Remove button depends on
    // whole-row selection.
    vst->setSelectionBehavior(QAbstractItemView::SelectRows);
    vst->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vst->header()->setSectionsClickable(true);
    vst->header()->setSortIndicatorShown(true);
    TeButton1 = new QPushButton(QStringLiteral("&Add file(s)"), FilesGroup);
    TeButton2 = new QPushButton(QStringLiteral("&Remove file"), FilesGroup);
    TeButton3 = new QPushButton(QStringLiteral("R&emove All"), FilesGroup);
    auto* filesLayout = new QHBoxLayout(FilesGroup);
    filesLayout->addWidget(vst, 1);
    auto* fileButtons = new QVBoxLayout;
    fileButtons->addWidget(TeButton1);
    fileButtons->addWidget(TeButton2);
    fileButtons->addWidget(TeButton3);
    fileButtons->addStretch(1);
    filesLayout->addLayout(fileButtons);
    layout->addWidget(FilesGroup, 1);

    OptionsGroup = new QGroupBox(encryption ? QStringLiteral(" Encryption Options ")
                                            : QStringLiteral(" Decryption Options "),
                                 this);
    auto* options = new QVBoxLayout(OptionsGroup);
    // Makes a hidden-text field of at most 128 characters that rechecks the start button on each
    // change.
    auto masked = [this](QWidget* parent) {
        auto* edit = new QLineEdit(parent);
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(128);
        connect(edit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
        return edit;
    };
    if (encryption) {
        options->addWidget(new QLabel(QStringLiteral("Encryption method"), OptionsGroup));
        TeComboBox1 = new QComboBox(OptionsGroup);
        // Cipher numbers start at 1 and list positions at 0, so position 0 shows cipher 1. The
        // position is what a run receives as its method and what the settings store.
        for (int32_t number = 1; number <= kVsfCipherCount; ++number)
            TeComboBox1->addItem(QString::fromStdString(VsfCipherText(number)));
        TeComboBox1->setCurrentIndex(0);
        options->addWidget(TeComboBox1);
        options->addWidget(new QLabel(QStringLiteral("Assign a password"), OptionsGroup));
        ValueEdit = masked(OptionsGroup);
        options->addWidget(ValueEdit);
        options->addWidget(new QLabel(QStringLiteral("Re-enter the password"), OptionsGroup));
        Edit1 = masked(OptionsGroup);
        options->addWidget(Edit1);
        cbDelAfterEncryption = new QCheckBox(QStringLiteral("Delete original files after encryption"), OptionsGroup);
        options->addWidget(cbDelAfterEncryption);
        velmLabel1 = new QLabel(
            QStringLiteral("Warning: You should make a backup of these files if you choose this option."), OptionsGroup);
        velmLabel1->setWordWrap(true);
        options->addWidget(velmLabel1);
    } else {
        options->addWidget(new QLabel(QStringLiteral("Enter the password"), OptionsGroup));
        ValueEdit = masked(OptionsGroup);
        options->addWidget(ValueEdit);
    }
    layout->addWidget(OptionsGroup);

    FolderGroup = new QGroupBox(encryption ? QStringLiteral(" Destination Folder of Encrypted Files ")
                                           : QStringLiteral(" Destination Folder of Decrypted Files "),
                                this);
    TeEditButton1 = new QLineEdit(FolderGroup);
    velmButton1 = new QPushButton(QStringLiteral("..."), FolderGroup);
    velmButton1->setToolTip(QStringLiteral("Choose Destination Folder"));
    auto* folderLayout = new QHBoxLayout(FolderGroup);
    folderLayout->addWidget(TeEditButton1, 1);
    folderLayout->addWidget(velmButton1);
    layout->addWidget(FolderGroup);

    ProgressGroup = new QGroupBox(QStringLiteral(" Progress "), this);
    Label1 = new QLabel(ProgressGroup);
    TeProgressBar1 = new QProgressBar(ProgressGroup);
    // A range of 0 to 0 would show the moving busy bar; raising the maximum to 1 gives an empty,
    // idle one.
    TeProgressBar1->setRange(0, 0);
    TeProgressBar1->setMaximum(1);
    TeProgressBar1->setValue(0);
    auto* progressLayout = new QVBoxLayout(ProgressGroup);
    progressLayout->addWidget(Label1);
    progressLayout->addWidget(TeProgressBar1);
    layout->addWidget(ProgressGroup);

    OkButton = new QPushButton(encryption ? QStringLiteral("&Start Encrypting Files")
                                          : QStringLiteral("&Start Decrypting Files"),
                               this);
    CancelButton = new QPushButton(QStringLiteral("&Close"), this);
    MMButton4 = new QPushButton(QStringLiteral("&Help"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(MMButton4);
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);

    connect(TeButton1, &QPushButton::clicked, this, [this] {
        // The filter just narrows the dialog; AddFiles does not look at extensions. A cancelled
        // dialog returns an empty list, which adds nothing.
        const QString filter = encryption_ ? QStringLiteral("All files (*.*)") : QStringLiteral("Secured Files (*.VSF)");
        AddFiles(QFileDialog::getOpenFileNames(this, QString(), QString(), filter));
    });
    connect(TeButton2, &QPushButton::clicked, this, [this] {
        // Row numbers are collected first because the model indexes change once rows are removed.
        std::vector<int> rows;
        for (const QModelIndex& index : vst->selectionModel()->selectedRows())
            rows.push_back(index.row());
        if (!rows.empty())
            Files->RemoveEntries(rows);
        UpdateButtons();
    });
    connect(TeButton3, &QPushButton::clicked, this, [this] {
        Files->Clear();
        UpdateButtons();
    });
    connect(velmButton1, &QPushButton::clicked, this, [this] { ChooseFolder(); });
    connect(TeEditButton1, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(vst->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateButtons(); });
    connect(vst->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // A second click on the same column turns the order round, and a click on another column
        // keeps it: from size ascending, clicking size gives descending, and then clicking the
        // name sorts names descending.
        if (column == sortColumn_)
            sortOrder_ = sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        sortColumn_ = column;
        vst->header()->setSortIndicator(sortColumn_, sortOrder_);
        Files->sort(sortColumn_, sortOrder_);
    });
    connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, &QWidget::close);
    // "&Help" has no action.
    LoadSettings();
    // LoadSettings returns early when nothing is stored yet, so the first button states are set
    // here in that case.
    UpdateButtons();
}

// Returns true when the run must stop, after showing the reason and moving the focus to the field
// that needs attention. No refusal means false, with nothing shown.
bool TVsfFilesForm::Refused(const std::optional<std::string>& refusal, QWidget* focus)
{
    if (!refusal)
        return false;
    DynaMessOK(mkError, QString::fromStdString(*refusal));
    focus->setFocus();
    return true;
}

void TVsfFilesForm::StartProgress()
{
    // One step per listed file. The floor of 1 keeps an empty list from turning the bar into a
    // busy bar.
    TeProgressBar1->setMaximum(std::max(1, Files->rowCount()));
    TeProgressBar1->setValue(0);
}

void TVsfFilesForm::AddFiles(const QStringList& files)
{
    for (const QString& file : files)
        Files->AddFile(file);
    // New files are appended, so the list is sorted again to put them in their places.
    Files->sort(sortColumn_, sortOrder_);
    UpdateButtons();
}

// Must run after a change to the list, the selection, the folder or a password, since the button
// states are computed here from scratch.
void TVsfFilesForm::UpdateButtons()
{
    const bool listed = Files->rowCount() > 0;
    TeButton2->setEnabled(vst->selectionModel()->hasSelection());
    TeButton3->setEnabled(listed);
    bool passwords = !ValueEdit->text().isEmpty();
    // Edit1 exists in the encryption window alone. There both fields must be filled and equal:
    // "abc" with "abd" keeps the start button grey.
    if (encryption_)
        passwords = !Edit1->text().isEmpty() && ValueEdit->text() == Edit1->text();
    const QString folder = TeEditButton1->text();
    // The folder must exist already; a path still being typed leaves the button disabled until it
    // names a real folder.
    OkButton->setEnabled(listed && !folder.isEmpty() && QFileInfo(folder).isDir() && passwords);
}

void TVsfFilesForm::ChooseFolder()
{
    // The text is copied first, so a cancelled choice leaves the field as it was.
    QString folder = TeEditButton1->text();
    if (SelectDiskFolder(encryption_ ? QStringLiteral("Choose a folder to store the encrypted files in")
                                     : QStringLiteral("Choose a folder to store the decrypted files in"),
                         QString(), folder))
        TeEditButton1->setText(folder);
    // Choosing the same folder again fires no textChanged, so the check is repeated here.
    UpdateButtons();
}

// Copies the list for a run, with paths turned into UTF-8 and the sizes taken when the files were
// added.
std::vector<TVsfFileEntry> TVsfFilesForm::RunEntries() const
{
    std::vector<TVsfFileEntry> entries;
    for (const TVsfListEntry& entry : Files->Entries())
        entries.push_back({entry.path.toStdString(), entry.size});
    return entries;
}

void TVsfFilesForm::ShowProgress(const std::string& label, int32_t position)
{
    // An empty label keeps the text already shown and moves the bar alone; the deletion pass uses
    // this.
    if (!label.empty())
        Label1->setText(QString::fromStdString(label));
    TeProgressBar1->setValue(position);
}

void TVsfFilesForm::LoadSettings()
{
    TvelmRegistry registry(settingsFile_);
    if (!registry.KeyExists(section_) || !registry.OpenKey(section_, false))
        return;
    // A maximized window takes no stored place or size. Otherwise the stored width stands for all
    // four values, which SaveSettings writes together.
    if (registry.ValueExists("MainWindow.Maximized") && registry.ReadBool("MainWindow.Maximized")) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else if (registry.ValueExists("MainWindow.Width")) {
        move(registry.ReadInteger("MainWindow.Left"), registry.ReadInteger("MainWindow.Top"));
        resize(registry.ReadInteger("MainWindow.Width"), registry.ReadInteger("MainWindow.Height"));
    }
    if (registry.ValueExists("vst.Header.SortColumn")) {
        // The clamp keeps a damaged value within the four columns: 7 becomes 3.
        sortColumn_ = std::clamp(registry.ReadInteger("vst.Header.SortColumn"), 0, 3);
        sortOrder_ = registry.ReadInteger("vst.Header.SortDirection") == 1 ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
    for (int column = 0; column < 4; ++column) {
        const QString n = QString::number(column);
        if (registry.ValueExists("vst.ListViewColWid." + n))
            vst->header()->resizeSection(column, registry.ReadInteger("vst.ListViewColWid." + n));
        // moveSection works with places on screen, so the column's present place is looked up
        // before it is moved.
        if (registry.ValueExists("vst.ListViewColPos." + n))
            vst->header()->moveSection(vst->header()->visualIndex(column),
                                       std::clamp(registry.ReadInteger("vst.ListViewColPos." + n), 0, 3));
        if (registry.ValueExists("vst.ListViewColVis." + n))
            vst->header()->setSectionHidden(column, !registry.ReadBool("vst.ListViewColVis." + n));
    }
    // The list was written in order; read from the last to the first as the
    // window always has (sorting puts them in place afterwards).
    for (int i = registry.ReadInteger("MRU.Count") - 1; i >= 0; --i)
        Files->AddFile(registry.ReadString("MRU" + QString::number(i)));
    // -1 is a combo box with nothing chosen, and is kept as such; a number past the last cipher
    // falls back to the last one.
    if (encryption_ && registry.ValueExists("Enc.Method"))
        TeComboBox1->setCurrentIndex(std::clamp(registry.ReadInteger("Enc.Method"), -1, kVsfCipherCount - 1));
    TeEditButton1->setText(registry.ReadString("LastSaveFolder"));
    vst->header()->setSortIndicator(sortColumn_, sortOrder_);
    // Puts the remembered files into the restored order, which was not known to the model while
    // they were being added.
    Files->sort(sortColumn_, sortOrder_);
    UpdateButtons();
}

// The password fields and the delete option are not written, so they start out empty and unticked
// in a new window.
void TVsfFilesForm::SaveSettings()
{
    TvelmRegistry registry(settingsFile_);
    if (!registry.OpenKey(section_, true))
        return;
    const bool maximized = isMaximized();
    // While maximized, place and size are left out, so the full-screen figures do not replace the
    // normal ones.
    if (!maximized) {
        registry.WriteInteger("MainWindow.Top", y());
        registry.WriteInteger("MainWindow.Left", x());
        registry.WriteInteger("MainWindow.Width", width());
        registry.WriteInteger("MainWindow.Height", height());
    }
    registry.WriteBool("MainWindow.Maximized", maximized);
    const std::vector<TVsfListEntry>& entries = Files->Entries();
    for (size_t i = 0; i < entries.size(); ++i)
        registry.WriteString("MRU" + QString::number(i), entries[i].path);
    // LoadSettings reads just this many names, so numbers left over from a longer list do no harm:
    // after a count of 2, MRU2 and above are ignored.
    registry.WriteInteger("MRU.Count", static_cast<int>(entries.size()));
    for (int column = 0; column < 4; ++column) {
        const QString n = QString::number(column);
        registry.WriteInteger("vst.ListViewColWid." + n, vst->header()->sectionSize(column));
        // The place on screen is stored under the column's own number, so dragging a column does
        // not change which settings belong to it.
        registry.WriteInteger("vst.ListViewColPos." + n, vst->header()->visualIndex(column));
        registry.WriteBool("vst.ListViewColVis." + n, !vst->header()->isSectionHidden(column));
    }
    registry.WriteInteger("vst.Header.SortColumn", sortColumn_);
    registry.WriteInteger("vst.Header.SortDirection", sortOrder_ == Qt::DescendingOrder ? 1 : 0);
    if (encryption_)
        registry.WriteInteger("Enc.Method", TeComboBox1->currentIndex());
    registry.WriteString("LastSaveFolder", TeEditButton1->text());
}

void TVsfFilesForm::closeEvent(QCloseEvent* event)
{
    // Saved before the base class handles the closing, while the window still has its size and
    // list.
    SaveSettings();
    TWinMagnetForm::closeEvent(event);
}

// ---- TEncryptFilesForm ----

TEncryptFilesForm::TEncryptFilesForm(const QString& settingsFile, QWidget* Owner)
    : TVsfFilesForm(true, settingsFile, Owner)
{
}

// Runs in order: refusal check, encryption, then either a plain message or the question about the
// originals. Deletion is reached only after RunEncryption has returned without an exception and
// the user has agreed.
void TEncryptFilesForm::OkButtonClick()
{
    UpdateButtons();
    const int method = TeComboBox1->currentIndex();
    const std::optional<std::string> refusal =
        EncryptionRunRefusal(method, ValueEdit->text().toStdString(), Edit1->text().toStdString());
    // A negative method means no cipher is chosen, so the focus goes to the list; other refusals
    // send it to the first password field.
    if (Refused(refusal, method < 0 ? static_cast<QWidget*>(TeComboBox1) : ValueEdit))
        return;
    // One copy serves both the encryption and the later deletion pass.
    const std::string password = ValueEdit->text().toStdString();
    StartProgress();
    // Declared outside the try block because the question and the deletion pass need it
    // afterwards.
    TVsfEncryptionRun run;
    try {
        run = RunEncryption(RunEntries(), method, password, TeEditButton1->text().toStdString(),
                            [this](const std::string& label, int32_t position) { ShowProgress(label, position); });
    } catch (const std::exception& e) {
        DynaMessOK(mkError, QString::fromStdString(e.what()));
        TeProgressBar1->setValue(0);
        // A failed run ends here with the list intact and without asking about deletion.
        return;
    }
    if (cbDelAfterEncryption->isChecked()) {
        // The question takes the place of the closing message. Choosing Close keeps both the
        // originals and the list.
        if (DynaMessCustom2(mkConfirmation, QString::fromStdString(run.question), QString(),
                            QStringLiteral("&Delete Originals"), QStringLiteral("&Close")) == mrYesSlot) {
            TeProgressBar1->setValue(0);
            // Gets the run's own record together with the same method and password. Its labels are
            // dropped, so the last text of the encryption stays on show.
            DeleteVerifiedOriginals(run, method, password,
                                    [this](const std::string&, int32_t position) { ShowProgress({}, position); });
            // The list is emptied once the deletion pass returns, since its entries stood for the
            // originals.
            Files->Clear();
            UpdateButtons();
        }
    } else {
        DynaMessOK(mkInformation, QString::fromStdString(run.message));
    }
    TeProgressBar1->setValue(0);
}

// ---- TDecryptFilesForm ----

TDecryptFilesForm::TDecryptFilesForm(const QString& settingsFile, QWidget* Owner)
    : TVsfFilesForm(false, settingsFile, Owner)
{
}

// Decryption has no second password and no deletion step, so a run ends in one message, either the
// summary or the error.
void TDecryptFilesForm::OkButtonClick()
{
    UpdateButtons();
    if (Refused(DecryptionRunRefusal(ValueEdit->text().toStdString()), ValueEdit))
        return;
    StartProgress();
    try {
        // The list is left as it is afterwards, so the same files can be run again with another
        // folder or password.
        const TVsfDecryptionRun run =
            RunDecryption(RunEntries(), ValueEdit->text().toStdString(), TeEditButton1->text().toStdString(),
                          [this](const std::string& label, int32_t position) { ShowProgress(label, position); });
        DynaMessOK(mkInformation, QString::fromStdString(run.message));
    } catch (const std::exception& e) {
        DynaMessOK(mkError, QString::fromStdString(e.what()));
    }
    // Placed after the catch so that the bar returns to empty after success and failure alike.
    TeProgressBar1->setValue(0);
}
