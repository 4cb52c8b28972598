// The settings window's frame: the page tree, the notebook, the moving of
// values in and out of the controls and the window's own section (see
// settings_form.h). The program-wide pages are settings_program_pages.cpp.
#include "app/dialogs/settings_form.h"

#include "app/navigator/folder_properties_form.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/pngimagelist/png_loading.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/launch/help_launcher.h"
#include "foundation/settings/fast_ini_file.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "platform/hotkeys/global_hotkeys.h"
#include "platform/sound/sound_player.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTimeEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Each tree item carries its page number and its caption as the page tree gives it. The caption is
// kept apart because the visible text goes through SettingsTreeText first, while the group title
// is made from the stored one.
constexpr int kPageRole = Qt::UserRole;
constexpr int kCaptionRole = Qt::UserRole + 1;
const QString kFormSection = QStringLiteral("SettingsForm");

// A local static, so pages can be registered during start-up before anything else of this unit has
// been used.
QHash<int, TSettingsPageMaker>& pageMakers()
{
    static QHash<int, TSettingsPageMaker> makers;
    return makers;
}

// Draws a one-pixel line across the top of each top-level row, a shade
// darker than the tree's background.
class TSettingsTreeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The row is drawn first and the line afterwards, or the row's background would cover it. Rows
    // with a valid parent are children and get no line.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (index.parent().isValid())
            return;
        const QColor window = ToQColor(ThemePalette.Window);
        // Each channel is lowered by 8 and stopped at 0: 240 becomes 232 and 5 becomes 0. A
        // negative channel would make the colour invalid.
        const QColor line(std::max(0, window.red() - 8), std::max(0, window.green() - 8),
                          std::max(0, window.blue() - 8));
        // The view paints all rows with the same painter, so the changed pen must not carry over
        // to the next row.
        painter->save();
        painter->setPen(line);
        painter->drawLine(option.rect.topLeft(), option.rect.topRight());
        painter->restore();
    }
};

// Unchecks a radio button even when it is the checked one of its group.
void setRadio(QRadioButton* button, bool checked)
{
    // Qt accepts checking a button, and unchecking one that is not checked, without further steps.
    if (checked || !button->isChecked()) {
        button->setChecked(checked);
        return;
    }
    // Qt does not let the checked button of an exclusive group be unchecked, so exclusiveness is
    // lifted for that moment. Thanks to this, the values of a group can be put in whatever order
    // they come.
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(true);
}

// Only the first key combination of the sequence counts. An empty field gives the word "None", not
// an empty text.
QString hotKeyEditText(const QKeySequenceEdit* edit)
{
    const QKeySequence sequence = edit->keySequence();
    if (sequence.isEmpty())
        return QStringLiteral("None");
    return HotKeyText(sequence[0]);
}

// Finds the setter by the control's class; takeValue is the way back, and a new kind of control
// needs a branch in both. A class not listed is left as it is. A spin box limits the number to its
// range, and a combo box that is not editable ignores a text that is not in its list.
void putValue(QWidget* widget, const QVariant& value)
{
    if (auto* button = dynamic_cast<TSettingsValueButton*>(widget))
        button->SetValue(value);
    else if (auto* colour = dynamic_cast<TFolderColorButton*>(widget))
        colour->SetColor(value.toInt(), false);
    else if (auto* radio = qobject_cast<QRadioButton*>(widget))
        setRadio(radio, value.toBool());
    else if (auto* check = qobject_cast<QCheckBox*>(widget))
        check->setChecked(value.toBool());
    else if (auto* spin = qobject_cast<QSpinBox*>(widget))
        spin->setValue(value.toInt());
    else if (auto* keys = qobject_cast<QKeySequenceEdit*>(widget)) {
        // A text that names no key empties the field.
        const std::optional<QKeyCombination> key = HotKeyFromText(value.toString());
        keys->setKeySequence(key ? QKeySequence(*key) : QKeySequence());
    } else if (auto* time = qobject_cast<QTimeEdit*>(widget))
        time->setTime(value.toTime());
    else if (auto* line = qobject_cast<QLineEdit*>(widget))
        line->setText(value.toString());
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        combo->setCurrentText(value.toString());
}

// The two application classes are asked before QAbstractButton, because for a control that is also
// a button that branch would return its checked state instead of its value. Radio buttons and
// check boxes share that branch. An unlisted class gives an invalid QVariant.
QVariant takeValue(const QWidget* widget)
{
    if (auto* button = dynamic_cast<const TSettingsValueButton*>(widget))
        return button->Value();
    if (auto* colour = dynamic_cast<const TFolderColorButton*>(widget))
        return colour->Color();
    if (auto* check = qobject_cast<const QAbstractButton*>(widget))
        return check->isChecked();
    if (auto* spin = qobject_cast<const QSpinBox*>(widget))
        return spin->value();
    if (auto* keys = qobject_cast<const QKeySequenceEdit*>(widget))
        return hotKeyEditText(keys);
    if (auto* time = qobject_cast<const QTimeEdit*>(widget))
        return time->time();
    if (auto* line = qobject_cast<const QLineEdit*>(widget))
        return line->text();
    if (auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->currentText();
    return {};
}

// A page whose options come with a later version says so.
void makePendingPage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(QStringLiteral("The options of this page are not available in this version yet."), page);
    label->setObjectName(QStringLiteral("lblPendingPage"));
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addStretch(1);
}

}  // namespace

// A later maker for the same page replaces the earlier one, and an empty one removes it. The
// makers are called in the form's constructor, so a window that is already open does not change.
void RegisterSettingsPage(int Page, TSettingsPageMaker Maker)
{
    if (Maker)
        pageMakers().insert(Page, std::move(Maker));
    else
        pageMakers().remove(Page);
}

QString SettingsSoundsFolder() { return ProgramFolder() + QStringLiteral("/Sounds"); }

// The sign-in state is read once, so the tree, the captions and the storing all go by the state at
// opening. The pages are built before the tree, because showing a page needs its widget. The
// controls get their values only from LoadOptions, which is not called here.
TSettingsForm::TSettingsForm(TSettingsHost& Host, QWidget* Parent)
    : TWinMagnetForm(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FHost(Host), FSignedIn(Host.SettingsSignedIn()), FBindings(SettingsBindings())
{
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(QStringLiteral("Zentavo Settings"));
    resize(840, 610);

    // The tree pictures, in the two sizes the tree and its menus use.
    auto* source = new TVelmPngImageList(this);
    ImagesLarge = new TVelmPngImageList(this);
    ImagesLarge->Width = 24;
    ImagesSmall = new TVelmPngImageList(this);
    ImagesSmall->Width = 16;
    try {
        LoadPngIconResources(source, QStringLiteral("SettingsTree_"), kSettingsTreeImageCount - 1);
        CopyPngImageListScaled(source, ImagesLarge);
        CopyPngImageListScaled(source, ImagesSmall);
    } catch (const std::exception&) {
        // A build without the pictures shows the tree without them.
    }

    vst = new QTreeWidget(this);
    vst->setObjectName(QStringLiteral("vst"));
    vst->setHeaderHidden(true);
    vst->setRootIsDecorated(true);
    vst->setIconSize(QSize(24, 24));
    vst->setUniformRowHeights(true);
    // The view does not take ownership of its delegate, so the tree is made its parent.
    vst->setItemDelegate(new TSettingsTreeDelegate(vst));
    vst->setFixedWidth(230);
    QPalette treePalette = vst->palette();
    treePalette.setColor(QPalette::Base, ToQColor(ThemePalette.Window));
    vst->setPalette(treePalette);

    GroupBox = new QGroupBox(this);
    GroupBox->setObjectName(QStringLiteral("GroupBox"));
    Notebook = new QStackedWidget(GroupBox);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    auto* groupLayout = new QVBoxLayout(GroupBox);
    groupLayout->addWidget(Notebook);

    // Every page number gets a widget, also one without a caption, which then stays empty. This
    // keeps the index in Notebook equal to the page number, as CurrentPage relies on.
    for (int page = 0; page < kSettingsPageCount; ++page) {
        auto* widget = new QWidget(Notebook);
        widget->setObjectName(QStringLiteral("Page%1").arg(page));
        widget->setProperty("caption", SettingsPageCaption(page));
        Notebook->addWidget(widget);
        FPages[size_t(page)] = widget;
        if (SettingsPageCaption(page).isEmpty())
            continue;
        // A registered maker wins over the program-wide one, and that one over the section's. When
        // none of the three exists, the page shows the notice.
        TSettingsPageMaker maker = pageMakers().value(page);
        if (!maker)
            maker = ProgramSettingsPageMaker(page);
        if (!maker)
            maker = SectionSettingsPageMaker(page);
        if (maker)
            maker(*this, widget);
        else
            makePendingPage(widget);
    }

    ButtonHelp = new QPushButton(QStringLiteral("&Help"), this);
    ButtonHelp->setObjectName(QStringLiteral("ButtonHelp"));
    MMButton2 = new QPushButton(QStringLiteral("&OK"), this);
    MMButton2->setObjectName(QStringLiteral("MMButton2"));
    MMButton2->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ButtonHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(QStringLiteral("Welcome")); });
    // Accepting only ends the dialog. The edited values are written by StoreOptions, which this
    // button does not call.
    connect(MMButton2, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* body = new QHBoxLayout;
    body->addWidget(vst);
    body->addWidget(GroupBox, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonHelp);
    buttons->addStretch(1);
    buttons->addWidget(MMButton2);
    buttons->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    buildTree();
    // Connected after the tree is filled, so that building it does not switch pages.
    connect(vst, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { vstFocusChanged(current); });
    // Page 0 is the fallback: readFormSection changes it only when a usable page number was saved.
    ShowPage(0);
    readFormSection();
}

TSettingsForm::~TSettingsForm() = default;

// Turns the node tree from SettingsPageTree into tree items, parents before their children. Which
// nodes there are is decided by that function from the sign-in state and the host's permissions.
void TSettingsForm::buildTree()
{
    const TSettingsAccess access{FSignedIn, [this](int p) { return FHost.SettingsPermission(p); }};
    // A named std::function, because the lambda calls itself for the children. It captures by
    // reference and must not outlive this method.
    const std::function<void(const TSettingsTreeNode&, QTreeWidgetItem*)> add =
        [&](const TSettingsTreeNode& node, QTreeWidgetItem* parent) {
            auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(vst);
            item->setText(0, SettingsTreeText(node.Caption));
            item->setData(0, kPageRole, node.Page);
            item->setData(0, kCaptionRole, node.Caption);
            // A node without a picture, or one whose picture was not loaded, gets no icon; when
            // loading failed, the list may be empty.
            if (node.Image >= 0 && node.Image < ImagesLarge->Count())
                item->setIcon(0, ImagesLarge->Icon(node.Image));
            for (const TSettingsTreeNode& child : node.Children)
                add(child, item);
        };
    for (const TSettingsTreeNode& node : SettingsPageTree(access))
        add(node, nullptr);
    vst->expandAll();
}

void TSettingsForm::vstFocusChanged(QTreeWidgetItem* Item)
{
    // There is no current item when ShowPage clears the selection for a page the tree does not
    // list.
    if (!Item)
        return;
    const int page = Item->data(0, kPageRole).toInt();
    // A node whose number has no page leaves the notebook where it is, but the group title still
    // follows the node.
    if (QWidget* widget = PageWidget(page))
        Notebook->setCurrentWidget(widget);
    GroupBox->setTitle(SettingsGroupCaption(Item->data(0, kCaptionRole).toString()));
}

// Shows a page by its number and brings tree and title in line with it. A number out of range, or
// a page without a caption, changes nothing, so a saved number that no longer fits does no harm.
void TSettingsForm::ShowPage(int Page)
{
    QWidget* widget = PageWidget(Page);
    if (!widget || SettingsPageCaption(Page).isEmpty())
        return;
    Notebook->setCurrentWidget(widget);
    for (QTreeWidgetItemIterator it(vst); *it; ++it)
        if ((*it)->data(0, kPageRole).toInt() == Page) {
            // Selecting the item normally runs vstFocusChanged through the signal. The direct call
            // after it covers the case where the item was current already and no signal comes;
            // running it twice has no further effect.
            vst->setCurrentItem(*it);
            vstFocusChanged(*it);
            return;
        }
    // A page this opening does not list (a section page after signing
    // out) still shows.
    vst->setCurrentItem(nullptr);
    // There is no tree item to take the caption from, so it is looked up by page number.
    GroupBox->setTitle(SettingsGroupCaption(SettingsTreeCaption(Page, FSignedIn)));
}

int TSettingsForm::CurrentPage() const { return Notebook->currentIndex(); }

// Gives null for a number outside the notebook, which both callers test for.
QWidget* TSettingsForm::PageWidget(int Page) const
{
    return Page >= 0 && Page < kSettingsPageCount ? FPages[size_t(Page)] : nullptr;
}

// The keys are object names, searched at any depth below the form. A value whose control does not
// exist, for instance because its page shows only the notice, is skipped.
void TSettingsForm::putValues(const TSettingsValues& Values)
{
    for (auto it = Values.begin(); it != Values.end(); ++it)
        if (QWidget* widget = findChild<QWidget*>(it.key()))
            putValue(widget, it.value());
}

// Keeps the loaded values in FLoaded, which StoreOptions later passes on together with the edited
// ones. It must therefore run before StoreOptions. The play button comes last, since its state
// depends on the values just put in.
void TSettingsForm::LoadOptions()
{
    TAlertLook alert = FHost.AlertLook();
    TSettingsSource source{FHost.SettingsOptions(), alert};
    FLoaded = LoadSettingsValues(FBindings, source);
    putValues(FLoaded);
    UpdatePlayButton();
}

// Goes by the controls the bindings name, so other controls on the pages are not collected. A
// named control that does not exist gets no entry, rather than an empty value.
TSettingsValues TSettingsForm::EditedValues() const
{
    TSettingsValues values;
    for (const TSettingsBinding& binding : FBindings)
        for (const QString& control : binding.Controls)
            if (const QWidget* widget = findChild<QWidget*>(control))
                values.insert(control, takeValue(widget));
    return values;
}

// The alert look is fetched anew, because the preview and the colour reset may have changed the
// host's look since loading. It is a local copy and goes back to the host only for a signed-in
// user.
void TSettingsForm::StoreOptions()
{
    TAlertLook alert = FHost.AlertLook();
    TSettingsSource source{FHost.SettingsOptions(), alert};
    StoreSettingsValues(FBindings, FLoaded, EditedValues(), FSignedIn, source);
    if (FSignedIn)
        FHost.SetAlertLook(alert);
}

// ---- The sound chooser.

TSettingsValueButton* TSettingsForm::soundChooser() const
{
    // Null when the page with the chooser was not built; the callers test for that.
    return findChild<TSettingsValueButton*>(QStringLiteral("cbSoundFile"));
}

// Sets the file, remembers it in the recent list and refreshes the play button, then plays the
// file if previews are on.
void TSettingsForm::ChooseSoundFile(const QString& FileName)
{
    if (TSettingsValueButton* chooser = soundChooser())
        chooser->SetValue(FileName);
    SoundFiles.Add(FileName);
    UpdatePlayButton();
    bool preview = FHost.SettingsOptions().PlayPreviewSound;
    // The box as it stands now goes before the stored option, since the user may have changed it
    // without saving yet.
    if (auto* box = findChild<QCheckBox*>(QStringLiteral("cbPlayPreviewSound")))
        preview = box->isChecked();
    if (preview)
        PlaySoundFile(FileName);
}

// Only the choice is emptied; the recent list keeps its files.
void TSettingsForm::ClearSoundFile()
{
    if (TSettingsValueButton* chooser = soundChooser())
        chooser->SetValue(QString());
    UpdatePlayButton();
}

// Fills the chooser's menu in this order: the commands, the recent files, the files of the sounds
// folder, then clearing and cancel. The menu object is made once and reused.
void TSettingsForm::RebuildSoundMenu()
{
    TSettingsValueButton* chooser = soundChooser();
    if (!chooser)
        return;
    QMenu* menu = chooser->menu();
    if (!menu) {
        menu = new QMenu(chooser);
        menu->setObjectName(QStringLiteral("smiSoundFiles"));
        chooser->setMenu(menu);
    }
    // Also deletes the old actions and with them their connections, so repeated rebuilding does
    // not pile up handlers.
    menu->clear();
    QAction* choose = menu->addAction(QStringLiteral("Choose a Sound File..."));
    choose->setObjectName(QStringLiteral("smiChooseSoundFile"));
    connect(choose, &QAction::triggered, this, [this] { TeButton10Click(); });
    QAction* none = menu->addAction(QStringLiteral("No Sound"));
    none->setObjectName(QStringLiteral("SpTBXItem86"));
    connect(none, &QAction::triggered, this, [this] { ClearSoundFile(); });
    menu->addSeparator();
    const auto addFile = [this, menu](const QString& path, const char* name) {
        // Only the last extension is dropped: "ding.dong.wav" is listed as "ding.dong". As files
        // in different folders can share a name, the full path is in the tool tip and the data.
        QAction* item = menu->addAction(QFileInfo(path).completeBaseName());
        item->setObjectName(QString::fromLatin1(name));
        item->setToolTip(path);
        item->setData(path);
        // The path is captured by value, because the action outlives the loop that made it.
        connect(item, &QAction::triggered, this, [this, path] { ChooseSoundFile(path); });
    };
    // One copy serves both for listing the recent files and for leaving them out of the folder's
    // list below.
    const QStringList recent = SoundFiles.Items();
    for (const QString& path : recent)
        addFile(path, "MRUSoundFiles");
    menu->addSeparator();
    QStringList folderFiles;
    QDir sounds(SettingsSoundsFolder());
    for (const QFileInfo& info : sounds.entryInfoList({QStringLiteral("*.wav")}, QDir::Files))
        folderFiles << info.absoluteFilePath();
    // Sorted by character code, so capitals come before small letters: "Zing.wav" stands before
    // "ding.wav". A missing folder simply gives an empty list.
    std::sort(folderFiles.begin(), folderFiles.end());
    // A file is left out only if its path is spelled exactly as in the recent list.
    for (const QString& path : folderFiles)
        if (!recent.contains(path))
            addFile(path, "sbmSoundFiles");
    menu->addSeparator();
    QAction* clear = menu->addAction(QStringLiteral("Clear History"));
    clear->setObjectName(QStringLiteral("SpTBXItem87b"));
    connect(clear, &QAction::triggered, this, [this] { SoundFiles.Clear(); });
    // Has no handler: choosing it just closes the menu.
    QAction* cancel = menu->addAction(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("smiSoundCancel"));
}

void TSettingsForm::TeButton10Click()
{
    TFileDialog dialog(TFileDialog::TKind::Open);
    dialog.InitialDir = SettingsSoundsFolder();
    dialog.Filter = QStringLiteral("Sound files (*.wav)|*.wav");
    dialog.FileMustExist = true;
    // When the dialog is cancelled, the earlier choice stays.
    if (dialog.Execute() && !dialog.FileName.isEmpty())
        ChooseSoundFile(dialog.FileName);
}

// Plays the chosen file on request, whatever the preview box says. With no file chosen nothing
// happens.
void TSettingsForm::btnAlarmFileClick()
{
    if (TSettingsValueButton* chooser = soundChooser()) {
        const QString file = chooser->Value().toString();
        if (!file.isEmpty())
            PlaySoundFile(file);
    }
}

// The button is enabled only while the sound box is ticked and a file is chosen; a control that is
// not there counts as "no". It does not follow those controls by itself, so the methods that
// change them call this afterwards.
void TSettingsForm::UpdatePlayButton()
{
    auto* play = findChild<QAbstractButton*>(QStringLiteral("btnAlarmFile"));
    if (!play)
        return;
    const auto* playSound = findChild<QCheckBox*>(QStringLiteral("cbPlaySoundOnAlert"));
    const TSettingsValueButton* chooser = soundChooser();
    play->setEnabled(playSound && playSound->isChecked() && chooser && !chooser->Value().toString().isEmpty());
}

// ---- The alert window's preview.

TAlertLook TSettingsForm::PageAlertLook() const
{
    // Starts from the host's look and overlays what the page shows, so a missing control keeps the
    // host's value. For the time, 7500 milliseconds compare as 7 seconds: a field showing 7 leaves
    // 7500 alone, while 8 gives 8000.
    TAlertLook look = FHost.AlertLook();
    for (const TSettingsChoice& choice : AlertPositionChoices())
        if (const auto* button = findChild<QRadioButton*>(choice.Control); button && button->isChecked())
            look.WindowPosition = choice.Value;
    // A time the field shows rounded keeps its milliseconds.
    if (const auto* time = findChild<QSpinBox*>(QStringLiteral("spAlertWindowDisplayTime"));
        time && time->value() != look.DisplayTime / 1000)
        look.DisplayTime = time->value() * 1000;
    if (const auto* start = findChild<TFolderColorButton*>(QStringLiteral("cpStartGradientColor")))
        look.WindowColor = start->Color();
    if (const auto* end = findChild<TFolderColorButton*>(QStringLiteral("cpEndGradientColor")))
        look.WindowColorTo = end->Color();
    return look;
}

void TSettingsForm::btnShowAlertClick()
{
    // Handed to the host first, because the preview call itself takes only the text.
    FHost.SetAlertLook(PageAlertLook());
    FHost.ShowAlertPreview(QStringLiteral("This is what the Alert Window looks like..."));
}

// Puts the two default colours into the host's look at once and into the page's buttons. Both are
// needed: a button still showing the old colour would bring it back with the next preview.
// Position and display time stay as they are.
void TSettingsForm::velmButton1Click()
{
    TAlertLook look = FHost.AlertLook();
    look.WindowColor = kAlertDefaultColor;
    look.WindowColorTo = kAlertDefaultColorTo;
    FHost.SetAlertLook(look);
    if (auto* start = findChild<TFolderColorButton*>(QStringLiteral("cpStartGradientColor")))
        start->SetColor(kAlertDefaultColor, false);
    if (auto* end = findChild<TFolderColorButton*>(QStringLiteral("cpEndGradientColor")))
        end->SetColor(kAlertDefaultColorTo, false);
}

// ---- The window's own section.

void TSettingsForm::readFormSection()
{
    TvelmRegistry registry(MainSettingsFile());
    // Without a saved section, page 0 and the recent list stay as they are.
    if (!registry.OpenKey(kFormSection, false))
        return;
    const int count = registry.ReadInteger(QStringLiteral("mruAlarms.Count"));
    // Runs backwards so that number 0, the first in the saved order, is added last: a count of 3
    // adds mruAlarm2, mruAlarm1 and mruAlarm0. The count is limited to what the list can hold, and
    // 0 or less adds nothing.
    for (int i = std::min(count, SoundFiles.MaxLength()) - 1; i >= 0; --i) {
        const QString file = registry.ReadString(QStringLiteral("mruAlarm%1").arg(i)).trimmed();
        // Files that have gone since the last time are dropped from the list.
        if (!file.isEmpty() && QFileInfo(file).isFile())
            SoundFiles.Add(file);
    }
    // Asked first, so that a missing value is not taken for a page number.
    if (registry.ValueExists(QStringLiteral("last.pageindex")))
        ShowPage(registry.ReadInteger(QStringLiteral("last.pageindex")));
    registry.CloseKey();
}

void TSettingsForm::writeFormSection()
{
    TvelmRegistry registry(MainSettingsFile());
    if (!registry.OpenKey(kFormSection, true))
        return;
    registry.WriteBool(QStringLiteral("Maximized"), isMaximized());
    // The coordinates are written only for a normal window. In the other states they would not be
    // the place the user gave it, so the values saved earlier stay.
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
        registry.WriteInteger(QStringLiteral("Top"), y());
        registry.WriteInteger(QStringLiteral("Left"), x());
    }
    registry.WriteInteger(QStringLiteral("mruAlarms.Count"), SoundFiles.Count());
    // An empty entry is skipped, but its number is not reused. The count still includes it, and
    // reading skips empty texts as well.
    for (int i = 0; i < SoundFiles.Count(); ++i)
        if (!SoundFiles.Items().at(i).isEmpty())
            registry.WriteString(QStringLiteral("mruAlarm%1").arg(i), SoundFiles.Items().at(i));
    registry.WriteInteger(QStringLiteral("last.pageindex"), CurrentPage());
    registry.CloseKey();
    registry.UpdateFile();
}

// Gives the tree the keyboard focus and centres the window each time it is shown. The frame
// includes the title bar, and the available area leaves out task bars: a frame of 840 by 640 in an
// area of 1920 by 1040 starting at 0, 0 goes to 540, 200.
void TSettingsForm::showEvent(QShowEvent* Event)
{
    TWinMagnetForm::showEvent(Event);
    vst->setFocus();
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// OK, Cancel and closing the window all end here, so the page, the position and the recent sounds
// are saved even when the options are not.
void TSettingsForm::done(int Result)
{
    FClosed = true;
    // A failed write is only reported. The window must still close with its result, so the error
    // does not leave this method.
    try {
        writeFormSection();
    } catch (const EFileStreamError& e) {
        DynaMessOK(mkError, QStringLiteral("The settings could not be saved: %1").arg(QString::fromUtf8(e.what())));
    }
    // Called last, because it hides the window, and the section above is written from the window's
    // state while it is still open.
    TWinMagnetForm::done(Result);
}
