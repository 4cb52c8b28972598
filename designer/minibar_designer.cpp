// Barwright's window.
#include "designer/minibar_designer.h"

#include "designer/designer_canvas.h"
#include "foundation/controls/graytheme/gray_theme.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/pngimagelist/png_loading.h"
#include "foundation/controls/program_resources.h"
#include "foundation/controls/splitter.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/minibardef/minibar_drawing.h"
#include "foundation/minibardef/minibar_folders.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "foundation/themes/theme_registry.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QPainter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <climits>
#include <exception>

namespace barwright {
namespace {

// The save dialog shows this text while it stays open, so it asks for another name. The text below
// is for Save and SaveAs, where no dialog is left to type into.
const char* const kDefaultRefusedInDialog =
    "You can not overwrite the default MiniBar definition file. Please enter a different filename";
const char* const kDefaultRefusedOnSave =
    "You can not overwrite the default MiniBar definition file. Please save the current file as a different filename";
const char* const kFilter = "MiniBar Definition files (*.mbd)";
// loadSettings reads this section and saveSettings writes it, so both must go on using the same
// name or the stored dock and visibility are not found again.
const char* const kToolbarSection = "MiniBarDesigner\\Toolbar_tbObjects";
// Used as the width of the upright splitter and as the height of the level one. arrangeBody
// subtracts it from the space it shares out, so the splitters and the layout must take it from
// here.
constexpr int kSplitterSize = 6;

// A box that lays its children out when it is resized.
class TArrangedBox : public QWidget {
 public:
  using QWidget::QWidget;
  // May be empty. buildBody sets it last, after every child that arrangeBody touches exists, so a
  // resize during construction lays nothing out.
  std::function<void()> OnResize;

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (OnResize) OnResize();
  }
};

// The inspector's rows: grid lines in the theme's shadow colour.
class TInspectorDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The base class paints first, so the lines lie on top of the cell's background and text. The
  // colour is read at each paint, so a changed palette shows at the next repaint. The painter is
  // shared between cells, which is why its pen is put back.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setPen(ToQColor(ThemePalette.BtnShadow));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
  }
};

// The save dialog refuses the protected default definition in place.
class TSaveDefinitionDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;
  // Returning without calling the base class keeps the dialog open, so the user can type another
  // name at once. An empty selection is passed on to the base class to handle.
  void accept() override {
    const QStringList files = selectedFiles();
    if (!files.isEmpty() && IsProtectedDefinition(files.first())) {
      DynaMessOK(mkError, QString::fromLatin1(kDefaultRefusedInDialog));
      return;
    }
    QFileDialog::accept();
  }
};

QString FileNameOnly(const QString& path) { return QFileInfo(path).fileName(); }

}  // namespace

// The order of the steps matters. The pictures come before buildActions, which puts icons on the
// toolbar. The actions and the body come before loadSettings, which moves the toolbar and the
// panels. loadSettings comes before the definition is loaded, because it supplies openFilename_.
TMiniBarDesigner::TMiniBarDesigner(QWidget* parent)
    : QMainWindow(parent),
      miniBarImages_(new TVelmPngImageList(this)),
      toolbarImages32_(new TVelmPngImageList(this)),
      toolbarImages24_(new TVelmPngImageList(this)),
      toolbarImages16_(new TVelmPngImageList(this)) {
  setObjectName(QStringLiteral("MiniBarDesigner"));
  setWindowTitle(QStringLiteral("Velm MiniBar Designer"));
  // Open and SaveAs run their dialogs through this function, and ChooseBarColor uses ColorChooser
  // in the same way, so either can be replaced without touching those methods.
  FileDialogPresenter = [](QFileDialog& dialog) { return dialog.exec(); };
  ColorChooser = [this](QColor& color) {
    const QColor chosen = QColorDialog::getColor(color, this);
    // QColorDialog returns an invalid colour when the user cancels. The caller's colour is then
    // left as it was and false tells it to change nothing.
    if (!chosen.isValid()) return false;
    color = chosen;
    return true;
  };
  // 1. The dialogs' title prefix.
  AppTitlePrefix = QStringLiteral("MiniBarDesigner");
  // 2. The image lists.
  loadImages();
  // 3. Defaults.
  selected_ = -1;
  openFilename_ = QString::fromLatin1(kUntitled);
  openFolder_ = ProgramFile(QStringLiteral("System/MiniBar"));
  definition_ = minibar::TMiniBarDefinition();
  SetThemeBaseColor(clBtnFace);
  buildActions();
  buildBody();
  statusBar()->showMessage(QStringLiteral("Left+Click to select.  Mouse-wheel to Zoom.  Right-Click+Drag to Pan."));
  // 5. Ready; settings; the theme.
  ready_ = true;
  loadSettings();
  SetThemeBaseColor(clBtnFace);
  InstallVelmGrayTheme();
  SelectTheme(QString::fromLatin1(kVelmGrayThemeName));
  // 6. The definition.
  if (openFilename_ == QLatin1String(kUntitled)) {
    definition_ = minibar::TMiniBarDefinition();
    ResetCanvas(definition_.Bar.Width, definition_.Bar.Height);
    fillTree();
    RenderAll();
    fillInspector();
  } else if (!LoadFromFile(openFilename_)) {
    openFilename_ = QString::fromLatin1(kUntitled);
    ResetCanvas(definition_.Bar.Width, definition_.Bar.Height);
    RenderAll();
  }
  // Called last because it also writes the window caption, which must show the name that the
  // branches above settled on.
  SetModified(false);
}

TMiniBarDesigner::~TMiniBarDesigner() = default;

// Fills the picture lists once, guarded by their counts, then decodes the button pictures into
// images_ for RenderButton. The two smaller toolbar lists are scaled from the 32 pixel one, so
// that list has to be loaded first.
void TMiniBarDesigner::loadImages() {
  images_.clear();
  try {
    if (miniBarImages_->Count() == 0) LoadPngIconResources(miniBarImages_, QStringLiteral("MiniBar_"), 26);
    if (toolbarImages32_->Count() == 0) {
      toolbarImages32_->Width = toolbarImages32_->Height = 32;
      toolbarImages24_->Width = toolbarImages24_->Height = 24;
      toolbarImages16_->Width = toolbarImages16_->Height = 16;
      LoadPngIconResources(toolbarImages32_, QStringLiteral("IL1_"), 6);
      CopyPngImageListScaled(toolbarImages32_, toolbarImages24_);
      CopyPngImageListScaled(toolbarImages32_, toolbarImages16_);
    }
  } catch (const std::exception&) {
    // A program without the pictures still works; buttons show no images.
  }
  for (int i = 0; i < miniBarImages_->Count(); ++i) {
    const QImage* picture = nullptr;
    try {
      picture = miniBarImages_->DecodedPicture(i);
    } catch (const std::exception&) {
    }
    // A picture that cannot be decoded still takes a place as a null image. Otherwise each later
    // picture would move down by one and buttons would show the wrong ones.
    images_.push_back(picture ? *picture : QImage());
  }
}

// Creates the actions and shares them between the menus and the toolbar, so enabling or disabling
// one shows in both. Several slots use iv_, which buildBody creates later. That works because they
// run on a user's click, not here.
void TMiniBarDesigner::buildActions() {
  // The slot may take the action's checked state or no argument at all, since Qt drops signal
  // arguments that a functor does not accept. The window owns each action as its parent.
  const auto make = [this](const QString& caption, const QKeySequence& keys, auto slot) {
    auto* action = new QAction(caption, this);
    if (!keys.isEmpty()) action->setShortcut(keys);
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  actNew_ = make(QStringLiteral("New MiniBar Definition"), QKeySequence(QStringLiteral("Ctrl+N")), [this] { New(); });
  actOpen_ = make(QStringLiteral("Open..."), QKeySequence(QStringLiteral("Ctrl+O")), [this] { Open(); });
  actSave_ = make(QStringLiteral("Save"), QKeySequence(QStringLiteral("Ctrl+S")), [this] { Save(); });
  actSaveAs_ = make(QStringLiteral("Save As..."), QKeySequence(QStringLiteral("Ctrl+Shift+S")), [this] { SaveAs(); });
  actExit_ = make(QStringLiteral("Close and Exit"), QKeySequence(), [this] { close(); });
  actZoom100_ = make(QStringLiteral("Zoom 100%"), QKeySequence(), [this] { ZoomTo(1.0); });
  actZoomIn_ = make(QStringLiteral("Zoom In"), QKeySequence(), [this] { ZoomIn(); });
  actZoomOut_ = make(QStringLiteral("Zoom Out"), QKeySequence(), [this] { ZoomOut(); });
  actQualityLow_ = make(QStringLiteral("Anti-Aliased"), QKeySequence(), [this](bool checked) { iv_->SetSmooth(checked); });
  actQualityLow_->setCheckable(true);

  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addActions({actNew_, actOpen_, actSave_, actSaveAs_});
  file->addSeparator();
  file->addAction(actExit_);
  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  view->addActions({actZoom100_, actZoomIn_, actZoomOut_});
  view->addSeparator();
  view->addAction(actQualityLow_);

  tbObjects_ = new QToolBar(QStringLiteral("Objects Toolbar"), this);
  tbObjects_->setObjectName(QStringLiteral("tbObjects"));
  tbObjects_->addActions({actNew_, actOpen_, actSave_, actSaveAs_});
  tbObjects_->addSeparator();
  tbObjects_->addActions({actZoom100_, actZoomIn_, actZoomOut_});
  trbZoom_ = new QSlider(Qt::Horizontal, tbObjects_);
  trbZoom_->setObjectName(QStringLiteral("trbZoom"));
  // The range is set before valueChanged is connected. Setting it can move the slider's value, and
  // onTrackBar would then use the canvas before buildBody has created it.
  trbZoom_->setRange(kTrackMin, kTrackMax);
  tbObjects_->addWidget(trbZoom_);
  connect(trbZoom_, &QSlider::valueChanged, this, [this](int position) { onTrackBar(position); });
  addToolBar(Qt::TopToolBarArea, tbObjects_);
  // The main window knows the toolbar's new dock only after the toolbar
  // reports its new orientation.
  connect(tbObjects_, &QToolBar::orientationChanged, this, [this] {
    // Waits for the next pass of the event loop. Giving the window as context drops the call if
    // the window is destroyed first.
    QTimer::singleShot(0, this, [this] { placeTrackBar(); });
  });
  connect(tbObjects_, &QToolBar::topLevelChanged, this, [this] { placeTrackBar(); });
  tbObjects_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tbObjects_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Large Icons"), this, [this] { SetToolbarImages(0); });
    menu.addAction(QStringLiteral("Medium Icons"), this, [this] { SetToolbarImages(1); });
    menu.addAction(QStringLiteral("Small Icons"), this, [this] { SetToolbarImages(2); });
    menu.addSeparator();
    // Has no slot: choosing it just closes the menu.
    menu.addAction(QStringLiteral("Cancel"));
    menu.exec(tbObjects_->mapToGlobal(at));
  });
  SetToolbarImages(0);
  placeTrackBar();
}

// Takes 0 for large, 1 for medium and 2 for small icons. Any other number, such as one from the
// settings file, becomes 0. The choice is kept in toolbarImages_ for saveSettings.
void TMiniBarDesigner::SetToolbarImages(int which) {
  toolbarImages_ = which >= 0 && which <= 2 ? which : 0;
  TVelmPngImageList* lists[] = {toolbarImages32_, toolbarImages24_, toolbarImages16_};
  TVelmPngImageList* list = lists[toolbarImages_];
  // Gives 32 for 0, 24 for 1 and 16 for 2, matching the order of the lists above.
  const int size = 32 - 8 * toolbarImages_;
  tbObjects_->setIconSize(QSize(size, size));
  // The position here is the picture's index in the list, so New takes picture 0 and Zoom Out
  // picture 6. Reordering this array changes which icon each action gets. An index past the end of
  // the list, or a picture that fails to decode, gives an empty icon.
  QAction* actions[] = {actNew_, actOpen_, actSave_, actSaveAs_, actZoom100_, actZoomIn_, actZoomOut_};
  for (int i = 0; i < 7; ++i) {
    try {
      actions[i]->setIcon(i < list->Count() ? list->Icon(i) : QIcon());
    } catch (const std::exception&) {
      actions[i]->setIcon(QIcon());
    }
  }
}

// Stands the slider upright when the toolbar is docked on the left and lays it flat otherwise,
// swapping the fixed width and height to match. It reads the current dock, so it must run after
// the toolbar has moved.
void TMiniBarDesigner::placeTrackBar() {
  if (toolBarArea(tbObjects_) == Qt::LeftToolBarArea) {
    trbZoom_->setOrientation(Qt::Vertical);
    trbZoom_->setFixedSize(25, 137);
  } else {
    trbZoom_->setOrientation(Qt::Horizontal);
    trbZoom_->setFixedSize(137, 25);
  }
}

// Builds the client area: the left panel with the tree above the inspector, the canvas beside it,
// and a splitter for each division. No Qt layout manages these parts. arrangeBody places them, and
// the callbacks set at the end connect resizing, splitters, tree and canvas to the methods that
// respond.
void TMiniBarDesigner::buildBody() {
  auto* body = new TArrangedBox(this);
  body_ = body;
  auto* left = new TArrangedBox(body);
  panelLeft_ = left;
  panelLeft_->setObjectName(QStringLiteral("PanelLeft"));
  SetControlAlign(panelLeft_, alLeft);
  splitterV_ = new TVelmSplitter(body);
  splitterV_->setObjectName(QStringLiteral("SplitterV"));
  splitterV_->SetAlign(alLeft);
  splitterV_->resize(kSplitterSize, 100);
  iv_ = new TDesignerCanvas(body);
  iv_->setObjectName(QStringLiteral("iv"));
  SetControlAlign(iv_, alClient);

  panelNav_ = new QWidget(panelLeft_);
  panelNav_->setObjectName(QStringLiteral("PanelNav"));
  SetControlAlign(panelNav_, alTop);
  auto* navLayout = new QVBoxLayout(panelNav_);
  navLayout->setContentsMargins(0, 0, 0, 0);
  vst_ = new QTreeWidget(panelNav_);
  vst_->setObjectName(QStringLiteral("vst"));
  vst_->setColumnCount(3);
  vst_->setHeaderLabels({QStringLiteral("Obj"), QStringLiteral("Button"), QStringLiteral("Caption")});
  vst_->setRootIsDecorated(false);
  vst_->setColumnWidth(0, 36);
  vst_->setColumnWidth(1, 110);
  navLayout->addWidget(vst_);
  splitterH_ = new TVelmSplitter(panelLeft_);
  splitterH_->setObjectName(QStringLiteral("SplitterH"));
  splitterH_->SetAlign(alTop);
  splitterH_->resize(100, kSplitterSize);
  inspector_ = new QTreeWidget(panelLeft_);
  inspector_->setObjectName(QStringLiteral("RepInspector"));
  inspector_->setColumnCount(2);
  inspector_->setHeaderHidden(true);
  inspector_->setIndentation(8);
  inspector_->setItemDelegate(new TInspectorDelegate(inspector_));
  SetControlAlign(inspector_, alClient);

  panelLeft_->resize(260, 400);
  panelNav_->resize(260, 200);
  // These hooks are set after all the panels, splitters, canvas and inspector exist, because
  // arrangeBody uses every one of them without a null test.
  body->OnResize = [this] { arrangeBody(); };
  left->OnResize = [this] { arrangeBody(); };
  splitterV_->OnMoved = [this] {
    // The splitter has already resized the panel, so the new width is read back from it.
    // arrangeBody and saveSettings work from leftWidth_, and without this line the next layout
    // would undo the drag.
    leftWidth_ = panelLeft_->width();
    arrangeBody();
  };
  splitterH_->OnMoved = [this] {
    navHeight_ = panelNav_->height();
    arrangeBody();
  };
  setCentralWidget(body_);
  resize(900, 600);

  // fillTree adds one top-level item per button in order, so the row number is the button's index.
  // No current item gives -1, which clears the selection. The flag stops SelectButton from setting
  // the tree's current item again while the tree is still reporting the change.
  connect(vst_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (synchronising_ || !ready_) return;
    synchronising_ = true;
    SelectButton(item ? vst_->indexOfTopLevelItem(item) : -1);
    synchronising_ = false;
  });
  iv_->OnLayerPressed = [this](int index) { onLayerPressed(index); };
  iv_->OnFrameDragged = [this](const QRectF& old, const QRectF& dragged, TDragState state, bool ctrl) {
    RubberbandResizing(old, dragged, state, ctrl);
  };
  // Goes through ZoomTo, so wheel steps are clamped and the slider follows them.
  iv_->OnWheel = [this](bool up) { ZoomTo(WheelScale(iv_->Scale(), up)); };
  // The result tells the canvas whether the key was used. It is false when no button is selected
  // or the key is not one that ArrowKeyRect handles.
  iv_->OnArrowKey = [this](int key, bool ctrl) { return onArrowKey(key, ctrl); };
}

void TMiniBarDesigner::arrangeBody() {
  // The remembered sizes are kept; a window too small for them only shows less.
  const int w = body_->width();
  const int h = body_->height();
  // With a body 900 wide and leftWidth_ 260, the panel takes 260, the splitter starts there and
  // the canvas gets 634 from 266 on. With a body 200 wide the panel is cut to 193 and the canvas
  // keeps 1, while leftWidth_ stays 260 for when the window grows. The inner max keeps the upper
  // bound at 1 or more, since std::clamp needs its bounds in order.
  const int lw = std::clamp(leftWidth_, 1, std::max(1, w - kSplitterSize - 1));
  // This may call arrangeBody again through the panel's OnResize. The nested call works out the
  // same size, and setting an unchanged geometry sends no further resize event, so the recursion
  // ends there.
  panelLeft_->setGeometry(0, 0, lw, h);
  splitterV_->setGeometry(lw, 0, kSplitterSize, h);
  iv_->setGeometry(lw + kSplitterSize, 0, std::max(0, w - lw - kSplitterSize), h);
  // The same split downwards: with a height of 400 and navHeight_ 200, the tree takes 200, the
  // splitter 6 and the inspector the remaining 194.
  const int nh = std::clamp(navHeight_, 1, std::max(1, h - kSplitterSize - 1));
  panelNav_->setGeometry(0, 0, lw, nh);
  splitterH_->setGeometry(0, nh, lw, kSplitterSize);
  inspector_->setGeometry(0, nh + kSplitterSize, lw, std::max(0, h - nh - kSplitterSize));
}

void TMiniBarDesigner::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  arrangeBody();
}

// The body gets its final size when the window is shown, so the layout is repeated here and the
// slider is matched to the canvas scale.
void TMiniBarDesigner::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  setTrackFromScale();
  arrangeBody();
}

// Keeps the flag, the Save action and the caption in step. The caption is built from
// openFilename_, so a caller that changes the name must do so before calling this.
void TMiniBarDesigner::SetModified(bool modified) {
  isModified_ = modified;
  actSave_->setEnabled(modified);
  updateCaption();
}

void TMiniBarDesigner::updateCaption() { setWindowTitle(DesignerCaption(openFilename_, isModified_)); }

// Reads into a local definition first. If that throws, the error is shown and the current
// definition, canvas, selection and file name stay as they were. Returns true when the new file is
// on screen.
bool TMiniBarDesigner::LoadFromFile(const QString& fileName) {
  minibar::TMiniBarDefinition loaded;
  try {
    minibar::LoadMiniBarDefinition(fileName, minibar::TNameTable::Designer, loaded);
  } catch (const std::exception& error) {
    DynaMessOK(mkError, QString::fromUtf8(error.what()));
    return false;
  }
  definition_ = std::move(loaded);
  // Clears the old layers and the selection before anything is drawn. RenderAll adds layers
  // without removing any, and the old selected index may not exist in the new definition.
  ResetCanvas(definition_.Bar.Width, definition_.Bar.Height);
  openFilename_ = fileName;
  fillTree();
  RenderAll();
  fillInspector();
  SetModified(false);
  return true;
}

bool TMiniBarDesigner::SaveToFile(const QString& fileName) {
  try {
    minibar::SaveMiniBarDefinition(fileName, definition_);
  } catch (const std::exception& error) {
    DynaMessOK(mkError, QString::fromUtf8(error.what()));
    return false;
  }
  // Reached after a write that did not throw. After a failure the window keeps its old name and
  // stays marked as modified, and the false result tells callers that nothing may be discarded.
  openFilename_ = fileName;
  SetModified(false);
  return true;
}

// Returns true when the caller may go on and drop the current definition. Not saving gives true
// and cancelling gives false. After the Save answer the result is that of Save(), unless
// keepOnFailedSave is false: then saving is still tried, but a failure does not stop the caller.
bool TMiniBarDesigner::askToSave(bool keepOnFailedSave) {
  const int answer = DynaMessThreeButtons(
      mkConfirmation, QStringLiteral("Do you want to save changes to: %1").arg(FileNameOnly(openFilename_)), {},
      QStringLiteral("&Save"), QStringLiteral("Do &Not Save"), QStringLiteral("&Cancel"));
  if (answer == mrYesSlot) return Save() || !keepOnFailedSave;
  return answer == mrNoSlot;
}

// A menu shortcut does not move the focus, so text still being typed has not reached the
// definition. Emitting editingFinished by hand runs the edit's own handler, which stores the text
// and clears its modified mark, so a later loss of focus does not apply it twice.
void TMiniBarDesigner::commitInspectorEdit() {
  // Only the edit typed into last can be unfinished: leaving an edit ends it.
  for (QLineEdit* edit : inspector_->findChildren<QLineEdit*>()) {
    if (!edit->isModified()) continue;
    emit edit->editingFinished();  // the edit may refill the inspector: stop here
    return;
  }
}

void TMiniBarDesigner::New() {
  // Must come before isModified_ is tested, because applying the unfinished edit is what marks the
  // definition as modified. Otherwise the typed change would be dropped without a question.
  commitInspectorEdit();
  if (isModified_ && !askToSave(true)) return;
  const QString defaults = ProgramFile(QStringLiteral("System/defaults.mbd"));
  if (QFileInfo::exists(defaults)) LoadFromFile(defaults);
  // LoadFromFile has set the name to the defaults file. Resetting it makes the next Save ask for a
  // name instead of writing over the defaults.
  openFilename_ = QString::fromLatin1(kUntitled);
  SetModified(false);
}

void TMiniBarDesigner::Open() {
  commitInspectorEdit();
  if (isModified_ && !askToSave(true)) return;
  QFileDialog dialog(this, QStringLiteral("Open an Existing MiniBar Definition File"), openFolder_,
                     QString::fromLatin1(kFilter));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (FileDialogPresenter(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString file = dialog.selectedFiles().first();
  // Remembered before loading, so the next Open starts in this folder even if the file could not
  // be read. saveSettings stores it for the next session.
  openFolder_ = QFileInfo(file).absolutePath();
  LoadFromFile(file);
}

// Returns true when a file was written, and closeEvent and askToSave depend on that before they
// let changes go. An untitled definition goes to SaveAs, and the protected default is refused with
// a message.
bool TMiniBarDesigner::Save() {
  commitInspectorEdit();
  if (openFilename_ == QLatin1String(kUntitled)) return SaveAs();
  if (IsProtectedDefinition(openFilename_)) {
    DynaMessOK(mkError, QString::fromLatin1(kDefaultRefusedOnSave));
    return false;
  }
  return SaveToFile(openFilename_);
}

bool TMiniBarDesigner::SaveAs() {
  commitInspectorEdit();
  QString folder;
  // A definition with its own file is saved beside it by default. An untitled or protected one
  // starts in the definition save folder, which is created first so that the dialog can open
  // there.
  if (openFilename_ != QLatin1String(kUntitled) && !IsProtectedDefinition(openFilename_)) {
    folder = QFileInfo(openFilename_).absolutePath();
  } else {
    folder = minibar::DefinitionSaveFolder();
    QDir().mkpath(folder);
  }
  TSaveDefinitionDialog dialog(this, QStringLiteral("MiniBarDesigner - Save MiniBar Definition File as..."), folder,
                               QString::fromLatin1(kFilter));
  // The dialog's accept() can refuse a name and stay open because Qt draws the dialog itself. A
  // native dialog would not be held open that way.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // A name typed without an extension gets this one, so "bar" is saved as "bar.mbd".
  dialog.setDefaultSuffix(QStringLiteral("mbd"));
  if (FileDialogPresenter(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  const QString file = dialog.selectedFiles().first();
  // Checked again because FileDialogPresenter can be replaced, and an accepted result does not
  // prove that the dialog's own accept() ran.
  if (IsProtectedDefinition(file)) {
    DynaMessOK(mkError, QString::fromLatin1(kDefaultRefusedOnSave));
    return false;
  }
  return SaveToFile(file);
}

// The unfinished edit is applied first, so that it counts in the isModified_ test. The settings
// are written before the question, so they are stored even if the user then cancels the close.
void TMiniBarDesigner::closeEvent(QCloseEvent* event) {
  commitInspectorEdit();
  saveSettings();
  if (isModified_) {
    const int answer = DynaMessThreeButtons(
        mkConfirmation, QStringLiteral("Do you want to save changes to: %1").arg(FileNameOnly(openFilename_)), {},
        QStringLiteral("&Save"), QStringLiteral("Do &Not Save"), QStringLiteral("&Cancel"));
    // The window stays open when "&Save" wrote nothing, so no change is lost.
    if (answer == mrCancelSlot || (answer == mrYesSlot && !Save())) {
      event->ignore();
      return;
    }
  }
  isModified_ = false;
  // From here on SelectButton, fillInspector and the edit handlers do nothing, so signals from
  // widgets that lose focus or are torn down cannot change the definition.
  ready_ = false;
  event->accept();
}

// The common way to set a scale from the menu, the wheel and the zoom actions: it clamps the scale
// and then moves the slider to match. The slider itself sets the canvas directly in onTrackBar.
void TMiniBarDesigner::ZoomTo(double scale) {
  iv_->SetScale(ClampScale(scale));
  setTrackFromScale();
}

void TMiniBarDesigner::ZoomIn() { ZoomTo(StepScale(iv_->Scale(), true)); }
void TMiniBarDesigner::ZoomOut() { ZoomTo(StepScale(iv_->Scale(), false)); }

// The flag keeps onTrackBar from answering the slider's own signal. Without it the scale would be
// converted to a whole slider position and back, and could come out changed. The flag is cleared
// at the end, not restored, so do not call this inside a block that needs it to stay set.
void TMiniBarDesigner::setTrackFromScale() {
  synchronising_ = true;
  trbZoom_->setValue(TrackPositionForScale(iv_->Scale()));
  synchronising_ = false;
}

void TMiniBarDesigner::onTrackBar(int position) {
  if (synchronising_) return;
  iv_->SetScale(ScaleForTrackPosition(position));
}

// --- drawing -------------------------------------------------------------

QImage TMiniBarDesigner::buttonBitmap(const minibar::TvFormObj& button) const {
  QImage bitmap;
  minibar::RenderButton(bitmap, button, definition_.Bar.Color, images_);
  return bitmap;
}

// The layer is filed under the button's Index, and UpdateButtonLayer and RubberbandResizing must
// use the same number to find it again.
void TMiniBarDesigner::addButtonLayer(const minibar::TvFormObj& button) {
  iv_->AddLayer(button.Index, QRect(button.Left, button.Top, button.Width, button.Height), buttonBitmap(button));
}

// Draws the background and adds a new layer for every button. Call it after ResetCanvas has
// emptied the canvas. RefreshAllButtons is the one to use when the layers already exist.
void TMiniBarDesigner::RenderAll() {
  QImage background = iv_->Background();
  minibar::RenderBackground(background, definition_.Bar);
  iv_->SetBackground(background);
  for (const minibar::TvFormObj& button : definition_.Buttons) addButtonLayer(button);
  iv_->viewport()->update();
}

// Redraws one existing layer at the button's present position and size. An index out of range,
// including the -1 for no selection, is ignored. The frame is moved just for the selected button,
// so refreshing the others leaves it where it is.
void TMiniBarDesigner::UpdateButtonLayer(int index) {
  if (index < 0 || index >= static_cast<int>(definition_.Buttons.size())) return;
  const minibar::TvFormObj& button = definition_.Buttons[static_cast<size_t>(index)];
  const QRect rect(button.Left, button.Top, button.Width, button.Height);
  iv_->UpdateLayer(button.Index, rect, buttonBitmap(button));
  if (index == selected_) iv_->ShowFrame(rect);
}

void TMiniBarDesigner::RefreshAllButtons() {
  QImage background = iv_->Background();
  minibar::RenderBackground(background, definition_.Bar);
  iv_->SetBackground(background);
  for (int i = 0; i < static_cast<int>(definition_.Buttons.size()); ++i) UpdateButtonLayer(i);
}

void TMiniBarDesigner::ResetCanvas(int width, int height) {
  selected_ = -1;
  iv_->Clear();
  // At least one pixel each way, because a QImage with a zero side is null and could not be filled
  // or drawn on.
  QImage bitmap(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32);
  bitmap.fill(Qt::white);
  iv_->SetBackground(bitmap);
  setTrackFromScale();
}

// --- selection, mouse and keys -------------------------------------------

void TMiniBarDesigner::SelectButton(int index) {
  if (!ready_) return;
  if (index < 0 || index >= static_cast<int>(definition_.Buttons.size())) index = -1;
  selected_ = index;
  if (index >= 0) {
    const minibar::TvFormObj& b = definition_.Buttons[static_cast<size_t>(index)];
    iv_->ShowFrame(QRect(b.Left, b.Top, b.Width, b.Height));
  } else {
    iv_->HideFrame();
  }
  fillInspector();
  // Skipped when the call came from the tree, which already shows the right row. For a click on
  // the canvas the tree is updated here, with the flag set so that its signal does not select the
  // button a second time.
  if (!synchronising_) {
    synchronising_ = true;
    if (index >= 0) {
      vst_->setCurrentItem(vst_->topLevelItem(index));
    } else {
      vst_->clearSelection();
      vst_->setCurrentItem(nullptr);
    }
    synchronising_ = false;
  }
}

// The number is used as a position in definition_.Buttons, while addButtonLayer files layers under
// button.Index. Selecting by mouse therefore relies on the two being equal.
void TMiniBarDesigner::onLayerPressed(int index) { SelectButton(index); }

// Writes the dragged rectangle into the selected button and updates the canvas and inspector with
// it, so the numbers follow the mouse. Arrow keys come through here as well.
void TMiniBarDesigner::RubberbandResizing(const QRectF& old, const QRectF& dragged, TDragState state, bool ctrl) {
  if (selected_ < 0) return;
  const QRect r = ResizedButtonRect(old, dragged, state, ctrl);
  minibar::TvFormObj& b = definition_.Buttons[static_cast<size_t>(selected_)];
  b.Left = r.left();
  b.Top = r.top();
  // QRect's right() is left() + width() - 1, so the size must come from width() and height(). A
  // rectangle with left 10 and width 20 has right 29, and subtracting would give 19.
  b.Width = r.width();
  b.Height = r.height();
  if (state != TDragState::Move) {
    UpdateButtonLayer(selected_);
  } else {
    // A move does not alter the button's picture, so the layer's present image is used again
    // instead of being rendered at each mouse step.
    iv_->UpdateLayer(b.Index, r, iv_->LayerImage(b.Index));
    iv_->ShowFrame(r);
  }
  fillInspector();
  SetModified(true);
}

// Works on a copy of the button's rectangle, which ArrowKeyRect changes or refuses. The result
// then takes the same path as a mouse drag, so the definition, canvas, inspector and modified mark
// are all updated in one place.
bool TMiniBarDesigner::onArrowKey(int key, bool ctrl) {
  if (selected_ < 0) return false;
  const minibar::TvFormObj& b = definition_.Buttons[static_cast<size_t>(selected_)];
  const QRect old(b.Left, b.Top, b.Width, b.Height);
  QRect r = old;
  if (!ArrowKeyRect(key, ctrl, r)) return false;
  // The key's rectangle is final: sized without the centre rule.
  RubberbandResizing(QRectF(old), QRectF(r), TDragState::SizeRB, false);
  return true;
}

// --- tree and inspector --------------------------------------------------

void TMiniBarDesigner::fillTree() {
  synchronising_ = true;
  vst_->clear();
  for (const minibar::TvFormObj& b : definition_.Buttons) {
    auto* item = new QTreeWidgetItem(vst_, {QString(), b.Name, b.Caption});
    if (b.ImageNormal >= 0 && b.ImageNormal < miniBarImages_->Count()) {
      try {
        item->setIcon(0, miniBarImages_->Icon(b.ImageNormal));
      } catch (const std::exception&) {
      }
    }
  }
  synchronising_ = false;
}

// Finds an editor by the object name that fillInspector gave it, such as "button:Left". The prefix
// is needed because both panels have a Width and a Height. The search goes through nested widgets,
// which the spin edits need, and gives null when there is no such editor.
QWidget* TMiniBarDesigner::InspectorEditor(bool canvasPanel, const QString& item) const {
  return inspector_->findChild<QWidget*>((canvasPanel ? QStringLiteral("canvas:") : QStringLiteral("button:")) + item);
}

void TMiniBarDesigner::fillInspector() {
  if (!ready_) return;
  // Restored at the end, not cleared, because SelectButton may call this while the tree's handler
  // has the flag set, and that handler still needs it.
  const bool wasSynchronising = synchronising_;
  synchronising_ = true;  // editors being removed report nothing
  inspector_->clear();
  const QColor face = ToQColor(ThemePalette.BtnFace);
  const QColor window = ToQColor(ThemePalette.Window);
  const auto panel = [&](const QString& title, int tag, bool reversed) {
    auto* item = new QTreeWidgetItem(inspector_, {title});
    // Holds the button's index for the button panel and -2 for the canvas panel, a value that no
    // button index can take.
    item->setData(0, Qt::UserRole, tag);
    item->setFirstColumnSpanned(true);
    QLinearGradient gradient(0, 0, 260, 0);
    gradient.setColorAt(0, reversed ? window : face);
    gradient.setColorAt(1, reversed ? face : window);
    item->setBackground(0, QBrush(gradient));
    QFont bold = item->font(0);
    bold.setBold(true);
    item->setFont(0, bold);
    item->setExpanded(true);
    return item;
  };
  const auto row = [&](QTreeWidgetItem* parent, const QString& name, QWidget* editor, int height) {
    auto* item = new QTreeWidgetItem(parent, {name});
    item->setSizeHint(0, QSize(0, height));
    inspector_->setItemWidget(item, 1, editor);
    return item;
  };
  const auto lineEdit = [&](const QString& key, const QString& text, bool numeric) {
    auto* edit = new QLineEdit(text);
    edit->setObjectName(key);
    edit->setFrame(false);
    if (numeric) edit->setProperty("numeric", true);
    // Typing is a change before the edit ends: Save takes it (commitInspectorEdit).
    connect(edit, &QLineEdit::textEdited, this, [this] { actSave_->setEnabled(true); });
    return edit;
  };
  // A whole-number spin edit: typed text applies when the edit ends, each
  // arrow click at once.
  const auto spin = [&](QTreeWidgetItem* parent, const QString& name, const QString& key, int value, int height,
                        const std::function<void(const QString&)>& apply) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QLineEdit* edit = lineEdit(key, QString::number(value), true);
    layout->addWidget(edit, 1);
    auto* arrows = new QVBoxLayout;
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    for (const int step : {1, -1}) {
      auto* arrow = new QToolButton;
      arrow->setObjectName(key + (step > 0 ? QStringLiteral(":up") : QStringLiteral(":down")));
      arrow->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
      arrow->setFixedSize(14, height / 2);
      arrows->addWidget(arrow);
      // The arrow works from the text on screen, so "12" typed and not yet applied becomes "13"
      // with the up arrow. Text that is not a whole number is not stepped, but is still handed to
      // apply. setText also clears the edit's modified mark, so leaving the edit afterwards does
      // not apply the value again.
      connect(arrow, &QToolButton::clicked, this, [edit, step, apply] {
        bool ok = false;
        const int number = edit->text().trimmed().toInt(&ok);
        if (ok) edit->setText(QString::number(number + step));
        apply(edit->text());
      });
    }
    layout->addLayout(arrows);
    connect(edit, &QLineEdit::editingFinished, this, [edit, apply] {
      if (!edit->isModified()) return;  // leaving an edit untouched changes nothing
      // editingFinished comes on Enter and again when the focus leaves. Clearing the mark before
      // applying makes the second one do nothing.
      edit->setModified(false);
      apply(edit->text());
    });
    row(parent, name, box, height);
  };
  if (selected_ >= 0) {
    const minibar::TvFormObj& b = definition_.Buttons[static_cast<size_t>(selected_)];
    QTreeWidgetItem* p = panel(QStringLiteral("Current Button Properties"), selected_, false);
    const auto choice = [&](const QString& name, const QStringList& choices, const QString& current) {
      auto* combo = new QComboBox;
      combo->setObjectName(QStringLiteral("button:") + name);
      combo->addItems(choices);
      combo->setCurrentText(current);
      // textActivated is sent when the user picks an entry, not by setCurrentText above, so
      // filling the box does not count as an edit. The handler keeps the item's name and looks the
      // button up again through selected_.
      connect(combo, &QComboBox::textActivated, this, [this, name](const QString& text) { onButtonEdit(name, text, true); });
      row(p, name, combo, 22);
    };
    const auto text = [&](const QString& name, const QString& value) {
      QLineEdit* edit = lineEdit(QStringLiteral("button:") + name, value, false);
      connect(edit, &QLineEdit::editingFinished, this, [this, edit, name] {
        if (!edit->isModified()) return;
        edit->setModified(false);
        onButtonEdit(name, edit->text(), true);
      });
      row(p, name, edit, 22);
    };
    choice(QStringLiteral("Display"), DisplayChoices(), DisplayChoiceOf(b.DisplayMode));
    text(QStringLiteral("Caption"), b.Caption);
    text(QStringLiteral("Hint"), b.Hint);
    for (const auto& [name, value] : {std::pair{QStringLiteral("Left"), b.Left}, std::pair{QStringLiteral("Top"), b.Top},
                                      std::pair{QStringLiteral("Width"), b.Width}, std::pair{QStringLiteral("Height"), b.Height}})
      spin(p, name, QStringLiteral("button:") + name, value, 22,
           [this, item = name](const QString& typed) { onButtonEdit(item, typed, true); });
    choice(QStringLiteral("Alignment"), AlignmentChoices(), AlignmentChoiceOf(b.Alignment));
    p->setExpanded(true);
  }
  QTreeWidgetItem* c = panel(QStringLiteral("MiniBar Canvas Properties"), -2, true);
  for (const auto& [name, value] : {std::pair{QStringLiteral("Width"), definition_.Bar.Width},
                                    std::pair{QStringLiteral("Height"), definition_.Bar.Height}})
    spin(c, name, QStringLiteral("canvas:") + name, value, 20,
         [this, item = name](const QString& typed) { onCanvasEdit(item, typed); });
  auto* colorBox = new QWidget;
  colorBox->setObjectName(QStringLiteral("canvas:Color"));
  auto* colorLayout = new QHBoxLayout(colorBox);
  colorLayout->setContentsMargins(2, 1, 2, 1);
  auto* swatch = new QLabel;
  // ChooseBarColor finds the swatch by this name to recolour it without rebuilding the inspector.
  swatch->setObjectName(QStringLiteral("canvas:ColorSwatch"));
  swatch->setAutoFillBackground(true);
  QPalette swatchPalette = swatch->palette();
  // A bar without a colour of its own shows the theme's face colour here, and ChooseBarColor
  // offers that same colour as its starting point.
  swatchPalette.setColor(QPalette::Window,
                         ToQColor(definition_.Bar.Color == minibar::kNoColor ? ThemePalette.BtnFace : definition_.Bar.Color));
  swatch->setPalette(swatchPalette);
  auto* colorButton = new QToolButton;
  colorButton->setText(QStringLiteral("..."));
  connect(colorButton, &QToolButton::clicked, this, [this] { ChooseBarColor(); });
  colorLayout->addWidget(swatch, 1);
  colorLayout->addWidget(colorButton);
  row(c, QStringLiteral("Color"), colorBox, 20);
  c->setExpanded(true);
  inspector_->setColumnWidth(0, 90);
  synchronising_ = wasSynchronising;
}

// Stores one inspector value in the selected button, then redraws its layer and marks the
// definition as modified. It does not refill the inspector, so the editor in use survives its own
// edit. An item it does not know returns early and changes nothing.
void TMiniBarDesigner::onButtonEdit(const QString& item, const QString& text, bool editEnd) {
  if (synchronising_ || selected_ < 0 || !ready_) return;
  minibar::TvFormObj& b = definition_.Buttons[static_cast<size_t>(selected_)];
  const auto show = [&](int value) {
    if (auto* edit = qobject_cast<QLineEdit*>(InspectorEditor(false, item))) edit->setText(QString::number(value));
  };
  if (item == u"Caption" || item == u"Hint") {
    if (!editEnd) return;
    QString& stored = item == u"Caption" ? b.Caption : b.Hint;
    if (const QString outside = CharactersOutsideDefinitionText(text); !outside.isEmpty()) {
      // The stored text is put back before the message opens, so the edit never goes on showing
      // text that the definition does not hold.
      if (auto* edit = qobject_cast<QLineEdit*>(InspectorEditor(false, item))) edit->setText(stored);
      DynaMessOK(mkError, CannotHoldMessage(item, outside));
      return;
    }
    stored = text;
    // The tree shows the caption but not the hint, so its row is updated for the caption alone.
    if (item == u"Caption")
      if (QTreeWidgetItem* node = vst_->topLevelItem(selected_)) node->setText(2, text);
  } else if (item == u"Left" || item == u"Top" || item == u"Width" || item == u"Height") {
    const bool size = item == u"Width" || item == u"Height";
    int32_t& field = item == u"Left" ? b.Left : item == u"Top" ? b.Top : item == u"Width" ? b.Width : b.Height;
    // Sizes have a lower limit, while positions may be negative. The value that comes back may
    // differ from what was typed, so it is shown in the edit again.
    field = InspectorNumber(text, field, size ? kMinButtonSize : INT_MIN);
    show(field);
  } else if (item == u"Display") {
    b.DisplayMode = DisplayModeOfChoice(text);
  } else if (item == u"Alignment") {
    b.Alignment = AlignmentOfChoice(text);
  } else {
    return;
  }
  UpdateButtonLayer(selected_);
  SetModified(true);
}

// Any item other than Width is taken as Height, which suffices for the two canvas rows that call
// this. The background alone is redrawn, because the button bitmaps do not depend on the bar's
// size.
void TMiniBarDesigner::onCanvasEdit(const QString& item, const QString& text) {
  if (synchronising_ || !ready_) return;
  int& value = item == u"Width" ? definition_.Bar.Width : definition_.Bar.Height;
  value = InspectorNumber(text, value, kMinBarSize);
  if (auto* edit = qobject_cast<QLineEdit*>(InspectorEditor(true, item))) edit->setText(QString::number(value));
  QImage background = iv_->Background();
  minibar::RenderBackground(background, definition_.Bar);
  iv_->SetBackground(background);
  SetModified(true);
}

void TMiniBarDesigner::ChooseBarColor() {
  if (synchronising_ || !ready_) return;
  QColor color = ToQColor(definition_.Bar.Color == minibar::kNoColor ? ThemePalette.BtnFace : definition_.Bar.Color);
  // Cancelling leaves the bar as it was, so a bar without a colour does not take on the face
  // colour that was offered.
  if (!ColorChooser(color)) return;
  definition_.Bar.Color = RGBColor(color.red(), color.green(), color.blue());
  if (auto* swatch = inspector_->findChild<QLabel*>(QStringLiteral("canvas:ColorSwatch"))) {
    QPalette p = swatch->palette();
    p.setColor(QPalette::Window, color);
    swatch->setPalette(p);
  }
  SetModified(true);
  // Needed because each button's bitmap was drawn with the old bar colour. Redrawing just the
  // background would leave that colour behind the buttons.
  RefreshAllButtons();
}

// --- settings ------------------------------------------------------------

void TMiniBarDesigner::loadSettings() {
  TvelmRegistry registry(DesignerSettingsFile());
  settings_ = TDesignerSettings();
  settings_.Load(registry);
  if (registry.OpenKey(QString::fromLatin1(kToolbarSection), false)) {
    if (registry.ValueExists(QStringLiteral("Dock"))) {
      const int area = registry.ReadInteger(QStringLiteral("Dock"));
      // The order must match the numbers written by saveSettings: a toolbar docked on the left is
      // stored as 2 and areas[2] is the left area. A number outside 0 to 3 is ignored.
      const Qt::ToolBarArea areas[] = {Qt::TopToolBarArea, Qt::RightToolBarArea, Qt::LeftToolBarArea,
                                       Qt::BottomToolBarArea};
      if (area >= 0 && area < 4) addToolBar(areas[area], tbObjects_);
    }
    if (registry.ValueExists(QStringLiteral("Visible")))
      tbObjects_->setVisible(registry.ReadBool(QStringLiteral("Visible")));
    registry.CloseKey();
  }
  if (settings_.Maximized) {
    setWindowState(windowState() | Qt::WindowMaximized);
  } else {
    setGeometry(settings_.Left, settings_.Top, settings_.Width, settings_.Height);
  }
  navHeight_ = std::max(settings_.PanelNavHeight, 1);
  leftWidth_ = std::max(settings_.PanelLeftWidth, 1);
  // The panels get their remembered sizes first, and the splitters are told to shrink afterwards.
  arrangeBody();
  if (settings_.SplitterHShrunken) splitterH_->SetShrunken(true);
  if (settings_.SplitterVShrunken) splitterV_->SetShrunken(true);
  openFilename_ = settings_.OpenFilename.isEmpty() ? QString::fromLatin1(kUntitled) : settings_.OpenFilename;
  if (!settings_.LastOpenPath.isEmpty()) openFolder_ = settings_.LastOpenPath;
  SetToolbarImages(settings_.ToolbarImages);
  // Run again at the end because the stored dock may have moved the toolbar to the left.
  placeTrackBar();
}

void TMiniBarDesigner::saveSettings() {
  settings_.Maximized = isMaximized();
  const QRect g = geometry();
  settings_.Top = g.top();
  settings_.Left = g.left();
  settings_.Width = g.width();
  settings_.Height = g.height();
  settings_.SplitterHShrunken = splitterH_->Shrunken();
  // The remembered height is stored, not the panel's present one, which arrangeBody may have cut
  // down to fit a small window. The same holds for the left panel's width below.
  settings_.PanelNavHeight = navHeight_;
  settings_.SplitterVShrunken = splitterV_->Shrunken();
  settings_.PanelLeftWidth = leftWidth_;
  settings_.OpenFilename = openFilename_;
  settings_.LastOpenPath = openFolder_;
  settings_.ToolbarImages = toolbarImages_;
  TvelmRegistry registry(DesignerSettingsFile());
  settings_.Save(registry);
  if (registry.OpenKey(QString::fromLatin1(kToolbarSection), true)) {
    // The top is 0, which also serves when the toolbar is in none of the other areas.
    int area = 0;
    switch (toolBarArea(tbObjects_)) {
      case Qt::RightToolBarArea: area = 1; break;
      case Qt::LeftToolBarArea: area = 2; break;
      case Qt::BottomToolBarArea: area = 3; break;
      default: break;
    }
    registry.WriteInteger(QStringLiteral("Dock"), area);
    // isHidden() reports whether the toolbar itself was hidden. isVisible() would also be false
    // when the window is not on screen, and the toolbar would then be missing next time.
    registry.WriteBool(QStringLiteral("Visible"), !tbObjects_->isHidden());
    registry.CloseKey();
  }
  try {
    // A settings file that cannot be written leads to a message and nothing more, so closing the
    // window still goes on.
    registry.UpdateFile();
  } catch (const std::exception& error) {
    DynaMessOK(mkError, QString::fromUtf8(error.what()));
  }
}

}  // namespace barwright
