// The "Block" and "Line" pages of the mind maps window's record tabs: the
// controls that edit the selected note blocks and the focused connector of
// the open map. The pages are filled from the canvas by RefreshBlockPanel
// and RefreshLinePanel (both part of the window's RefreshViews) and every
// control's handler goes through the rules of mindmap_panels.h, then marks
// the map changed and refreshes as its rule says. While the window's
// PanelUpdating is set (a page being filled) the handlers do nothing.
//
// Colours come from the data module's colour dialog or a colour palette and
// are stored as opaque ARGB; fonts from the font dialog (TFontDialog);
// icons from the icon library (ChooseIconFromLibrary), offered only while
// the program has one. Main thread only.
#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class QAbstractButton;
class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;
class QWidget;
class TColorChoiceButton;
class TMFNumEdit;
class TMindscapeForm;

class TMindscapePages : public QObject {
public:
    // Builds both pages into BlockPage and LinePage (the record tabs'
    // first two pages) of Form.
    TMindscapePages(TMindscapeForm& Form, QWidget* BlockPage, QWidget* LinePage);

    // Hides nothing of its own (the title editor belongs to the cells list's
    // part); enables the controls when a block is focused, sets the data
    // module's CurrentMindscapeCellDBId, the "Links" tab's caption, and
    // fills the values of a focused block that has its row.
    void RefreshBlockPanel();
    // Enables the controls when a connector is focused and fills them.
    void RefreshLinePanel();

    // The controls other code and the tests reach (object names as here).
    TMFNumEdit *seCellBorderWidth, *smCellBorderOffset;
    QToolButton *smBorderStyle, *smCellBorderColor;
    QLineEdit* velmEdit1;
    QCheckBox* cbTitleVisible;
    QToolButton* smIconImage;
    QAction *tbiHideTitleIcon, *tbiChangeIcon;
    QToolButton* cbTitleFont;
    TColorChoiceButton *cpTitleTextColor, *cpTitleBackColor;
    TMFNumEdit *gbSharpness, *gbOpacity;
    QToolButton* cbShadowVisible;
    QAction *tbiRemoveShadow, *tbiShowShadow, *tbiShadowColor;
    TMFNumEdit *seTopMargin, *seBottomMargin, *seRightMargin, *seLeftMargin;
    QToolButton* btnNoteMargins;
    TMFNumEdit *seCellTop, *seCellLeft, *seCellWidth, *seCellHeight;

    TColorChoiceButton* cpLineColor;
    std::array<QRadioButton*, 5> rbShapes{};
    TMFNumEdit *seStartArrowheadSize, *seStartTailSize, *seEndArrowheadSize, *seEndTailSize;
    QToolButton *smiStartAnchorPos, *smiStartArrowType, *smiEndAnchorPos, *smiEndArrowType;

    // The block controls and the line controls, for enabling.
    std::vector<QWidget*> BlockControls, LineControls;

private:
    void buildBlockPage(QWidget* Page);
    void buildLinePage(QWidget* Page);
    TMFNumEdit* spin(QWidget* Parent, const char* Name, int Min, int Max);
    bool hasSelection() const;
    // The data module's colour dialog on an ARGB colour; True with the choice.
    bool chooseColor(std::uint32_t& Argb);
    void changed(bool Refresh);
    void blockSpinChanged(TMFNumEdit* Edit);
    void chooseBorderStyle(int Tag);
    void showShadow(bool Visible);
    void chooseTitleFont();
    void changeIcon();
    void lineChanged();
    void chooseArrowType(bool Start, int Tag);
    void chooseAnchor(bool Start, int Tag);
    void lineSpinChanged(TMFNumEdit* Edit);

    TMindscapeForm& FForm;
    QString FStyleCaption;
};
