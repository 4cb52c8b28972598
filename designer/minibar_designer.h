// TMiniBarDesigner, Barwright's one window: the bar on a zoomable canvas, its
// buttons in a tree and the properties of the bar or the selected button in
// an inspector. Definitions are opened, edited and saved here; buttons are
// moved and sized with the mouse or the keys.
#pragma once

#include "designer/designer_logic.h"
#include "foundation/minibardef/minibar_definition.h"

#include <QImage>
#include <QMainWindow>

#include <functional>
#include <vector>

class QAction;
class QFileDialog;
class QLineEdit;
class QComboBox;
class QSlider;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TVelmPngImageList;
class TVelmSplitter;

namespace barwright {

class TDesignerCanvas;

class TMiniBarDesigner : public QMainWindow {
 public:
  explicit TMiniBarDesigner(QWidget* parent = nullptr);
  ~TMiniBarDesigner() override;

  const QString& OpenFilename() const { return openFilename_; }
  bool IsModified() const { return isModified_; }
  void SetModified(bool modified);
  // The selected button's index, -1 for none.
  int Selection() const { return selected_; }
  const minibar::TMiniBarDefinition& Definition() const { return definition_; }
  const QString& LastOpenPath() const { return openFolder_; }

  // Reads fileName (a missing file gives an empty definition) and draws it.
  // A file that cannot be read shows the error and changes nothing.
  bool LoadFromFile(const QString& fileName);
  // Writes the definition; on success it becomes OpenFilename and IsModified
  // is cleared. A failure shows the error.
  bool SaveToFile(const QString& fileName);

  // The commands. Save and SaveAs answer whether a file was written.
  void New();
  void Open();
  bool Save();
  bool SaveAs();
  void ZoomTo(double scale);
  void ZoomIn();
  void ZoomOut();

  // Selection by index (-1 clears), as a click in the tree does.
  void SelectButton(int index);

  // The canvas drawing.
  void RenderAll();
  void UpdateButtonLayer(int index);
  void RefreshAllButtons();
  void ResetCanvas(int width, int height);

  // The resize handler of the selection frame.
  void RubberbandResizing(const QRectF& old, const QRectF& dragged, TDragState state, bool ctrl);

  // The MiniBar image set as drawn (null where a picture has no data).
  const std::vector<QImage>& Images() const { return images_; }

  // How the window runs its file dialogs; the default runs them modally.
  // Tests answer them by setting files and accepting or rejecting.
  std::function<int(QFileDialog&)> FileDialogPresenter;
  // The colour dialog: answers true with the chosen colour.
  std::function<bool(QColor&)> ColorChooser;

  // Controls, for tests and screenshots.
  TDesignerCanvas* Canvas() const { return iv_; }
  QTreeWidget* Tree() const { return vst_; }
  QTreeWidget* Inspector() const { return inspector_; }
  QSlider* ZoomTrackBar() const { return trbZoom_; }
  QToolBar* ObjectsToolbar() const { return tbObjects_; }
  TVelmSplitter* SplitterH() const { return splitterH_; }
  TVelmSplitter* SplitterV() const { return splitterV_; }
  QAction* SaveAction() const { return actSave_; }
  QAction* AntiAliasedAction() const { return actQualityLow_; }
  // The inspector's editor for an item ("Width" of the canvas panel when
  // canvasPanel, else of the button panel); null when not shown.
  QWidget* InspectorEditor(bool canvasPanel, const QString& item) const;
  // Runs the colour item's button.
  void ChooseBarColor();
  // Toolbar icon size: 0 32 pixels, 1 24, 2 16.
  void SetToolbarImages(int which);
  int ToolbarImages() const { return toolbarImages_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildActions();
  void buildBody();
  void loadImages();
  void loadSettings();
  void saveSettings();
  void updateCaption();
  void fillTree();
  void fillInspector();
  void arrangeBody();
  void setTrackFromScale();
  void onTrackBar(int position);
  void onLayerPressed(int index);
  bool onArrowKey(int key, bool ctrl);
  void onButtonEdit(const QString& item, const QString& text, bool editEnd);
  void onCanvasEdit(const QString& item, const QString& text);
  void placeTrackBar();
  // "Do you want to save changes to: %s": true to go on (saved or not), false to stop.
  bool askToSave(bool keepOnFailedSave);
  // Ends the inspector edit that was typed into and not ended yet, so that
  // what was typed counts before a save, a close, New or Open.
  void commitInspectorEdit();
  QImage buttonBitmap(const minibar::TvFormObj& button) const;
  void addButtonLayer(const minibar::TvFormObj& button);

  minibar::TMiniBarDefinition definition_;
  QString openFilename_;
  bool isModified_ = false;
  int selected_ = -1;
  QString openFolder_;
  bool ready_ = false;
  bool synchronising_ = false;
  int toolbarImages_ = 0;
  int leftWidth_ = 260;  // the left panel's and the tree's remembered sizes
  int navHeight_ = 200;
  TDesignerSettings settings_;
  std::vector<QImage> images_;
  TVelmPngImageList* miniBarImages_;
  TVelmPngImageList* toolbarImages32_;
  TVelmPngImageList* toolbarImages24_;
  TVelmPngImageList* toolbarImages16_;

  QAction *actNew_, *actOpen_, *actSave_, *actSaveAs_, *actExit_;
  QAction *actZoom100_, *actZoomIn_, *actZoomOut_, *actQualityLow_;
  QToolBar* tbObjects_;
  QSlider* trbZoom_;
  QWidget* body_;
  QWidget* panelLeft_;
  QWidget* panelNav_;
  TVelmSplitter* splitterH_;
  TVelmSplitter* splitterV_;
  QTreeWidget* vst_;
  QTreeWidget* inspector_;
  TDesignerCanvas* iv_;
};

}  // namespace barwright
