// The folder picker over QFileSystemModel (folders only, rooted at "/", names
// editable). Enter in the tree acts as OK and Escape as Cancel.
#include "app/printing/sel_disk_folder_form.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

// Builds a modal folder picker around an editable file system model and a tree that shows only its
// name column. The tree's current index is the single record of the choice: the buttons are
// enabled from it, new folders are made inside it, and its path becomes the answer.
// SelectDiskFolder creates the form, sets its texts, moves the tree to the starting folder, runs
// it and reads the path back only after it was accepted. Keys pressed in the tree pass through an
// event filter first, so Enter and Escape close the form instead of reaching the tree.
TSelDiskFolderForm::TSelDiskFolderForm(QWidget* Owner) : TWinMagnetForm(Owner)
{
    setWindowTitle(QStringLiteral("Select Folder"));
    resize(420, 460);

    auto* top = new QWidget(this);
    // A plain child widget does not paint its own background unless this is on; the Base role
    // alone would have no effect.
    top->setAutoFillBackground(true);
    top->setBackgroundRole(QPalette::Base);
    Picture = new QLabel(top);
    Picture->setPixmap(style()->standardIcon(QStyle::SP_DirIcon).pixmap(32, 32));
    Picture->setFixedSize(32, 32);
    MessageLabel = new QLabel(
        QStringLiteral("Select a folder from the list below. Click on New Folder to create a folder."), top);
    MessageLabel->setWordWrap(true);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->addWidget(Picture, 0, Qt::AlignTop);
    topLayout->addWidget(MessageLabel, 1);

    // A view does not own its model, so the form is made the parent and deletes it.
    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // The model is read-only by default, and then its names could not be edited in the tree.
    model_->setReadOnly(false);
    model_->setRootPath(QStringLiteral("/"));
    VirtualExplorerTreeview1 = new QTreeView(this);
    VirtualExplorerTreeview1->setModel(model_);
    for (int column = 1; column < model_->columnCount(); ++column)
        VirtualExplorerTreeview1->hideColumn(column);
    VirtualExplorerTreeview1->setHeaderHidden(true);
    VirtualExplorerTreeview1->setSortingEnabled(true);
    // Turning sorting on uses whatever order the header holds; this call settles it as names
    // ascending, and with the header hidden the user cannot click to change it.
    VirtualExplorerTreeview1->sortByColumn(0, Qt::AscendingOrder);
    VirtualExplorerTreeview1->setRootIsDecorated(true);
    // Double click is left out as an edit trigger, so it stays free to open and close branches.
    VirtualExplorerTreeview1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    VirtualExplorerTreeview1->installEventFilter(this);
    QPalette white = VirtualExplorerTreeview1->palette();
    white.setColor(QPalette::Base, Qt::white);
    VirtualExplorerTreeview1->setPalette(white);

    Button3 = new QPushButton(QStringLiteral("&New Folder"), this);
    Button1 = new QPushButton(QStringLiteral("&OK"), this);
    Button2 = new QPushButton(QStringLiteral("&Cancel"), this);
    Button1->setDefault(true);
    connect(Button3, &QPushButton::clicked, this, [this] { NewFolder(); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // setModel gives the view a new selection model, so this connection has to come after it.
    connect(VirtualExplorerTreeview1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { UpdateButtons(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button3);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(VirtualExplorerTreeview1, 1);
    layout->addLayout(buttons);
    UpdateButtons();
}

QString TSelDiskFolderForm::SelectedFolder() const
{
    // Reads the current index, the same one UpdateButtons tests, so an enabled OK means there is a
    // path here.
    const QModelIndex current = VirtualExplorerTreeview1->currentIndex();
    return current.isValid() ? model_->filePath(current) : QString();
}

void TSelDiskFolderForm::BrowseTo(const QString& folder)
{
    if (!QDir(folder).exists())
        return;
    // A relative path is resolved against the working directory before the model looks it up.
    const QModelIndex index = model_->index(QDir(folder).absolutePath());
    if (!index.isValid())
        return;
    VirtualExplorerTreeview1->setCurrentIndex(index);
    VirtualExplorerTreeview1->scrollTo(index);
    VirtualExplorerTreeview1->expand(index);
    // Selecting the index that is already current sends no currentChanged, so the buttons are
    // refreshed here as well.
    UpdateButtons();
}

// The folder is made on disk first and renamed by the editor afterwards, so giving up the edit
// leaves it under its default name. The path returned is the one before any renaming.
QString TSelDiskFolderForm::NewFolder()
{
    const QModelIndex current = VirtualExplorerTreeview1->currentIndex();
    if (!current.isValid() || !model_->isDir(current))
        return {};
    const QDir parent(model_->filePath(current));
    QString name = QStringLiteral("New Folder");
    // Tries "New Folder", then "New Folder (2)", "New Folder (3)" and so on. The check is made on
    // disk, so a file of that name, which the tree does not show, also counts as taken.
    for (int n = 2; parent.exists(name); ++n)
        name = QStringLiteral("New Folder (%1)").arg(n);
    const QModelIndex created = model_->mkdir(current, name);
    if (!created.isValid())
        return {};
    VirtualExplorerTreeview1->expand(current);
    // The new folder becomes the current one, so calling this again creates inside it.
    VirtualExplorerTreeview1->setCurrentIndex(created);
    VirtualExplorerTreeview1->edit(created);
    return model_->filePath(created);
}

bool TSelDiskFolderForm::eventFilter(QObject* watched, QEvent* event)
{
    // Keys typed into a name being edited go to the editor, not the tree.
    if (watched == VirtualExplorerTreeview1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (Button1->isEnabled())
                accept();
            // Enter is swallowed even while OK is disabled, so it does nothing then.
            return true;
        }
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return TWinMagnetForm::eventFilter(watched, event);
}

void TSelDiskFolderForm::UpdateButtons()
{
    // OK needs a selected folder: without one there is no path to answer.
    const bool selected = VirtualExplorerTreeview1->currentIndex().isValid();
    Button1->setEnabled(selected);
    Button3->setEnabled(selected);
}

bool SelectDiskFolder(const QString& Prompt, const QString& Caption, QString& Folder)
{
    TSelDiskFolderForm form(QApplication::activeWindow());
    form.MessageLabel->setText(Prompt);
    form.setWindowTitle(Caption);
    // QDir takes an empty path as the working directory, so without this test the tree would open
    // there.
    if (!Folder.isEmpty())
        form.BrowseTo(Folder);
    if (form.exec() != QDialog::Accepted)
        return false;
    // Written only after acceptance; the caller's text stays untouched on Cancel.
    Folder = form.SelectedFolder();
    return true;
}
