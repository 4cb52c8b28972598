// TFolderPropertiesForm: the "Folder Item Properties" dialog of a navigator
// node. Its " &Details " tab holds the name, author, dates, type, flag marker
// and comments; its " D&isplay Style " tab the font, the icon, the divider
// lines, the background, how far below the node a change reaches and whether
// it becomes the default of the type, with a preview of the row. It shows and
// returns TFolderPropertiesValues and writes nothing itself: the data
// module's Tdm::ShowFolderProperties fills it from the row, runs it and
// writes what it returns. Its window state is kept in section
// "FolderPropertiesForm" of the settings file.
//
// What it needs of the data module (flag markers, pictures, the colour
// dialog, help, the base font) comes through TFolderPropertiesHost.
#pragma once

#include "app/navigator/folder_properties.h"
#include "foundation/forms/win_magnet_form.h"

#include <QToolButton>

#include <functional>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TVelmPngImageList;

class TFolderPropertiesHost {
public:
    virtual ~TFolderPropertiesHost() = default;
    struct TFlagChoice {
        int Id = 0;
        QString Name;
        int ImageIndex = -1;
    };
    // The flag markers in their menu order (names as stored).
    virtual std::vector<TFlagChoice> PropertiesFlagChoices() = 0;
    // A flag's name and picture (empty and -1 for 0 or a missing flag).
    virtual QString PropertiesFlagName(int FlagId) = 0;
    virtual int PropertiesFlagImage(int FlagId) = 0;
    virtual TVelmPngImageList* PropertiesFlagImages() = 0;
    // The small icons of menus and buttons (help 19, flag markers 138).
    virtual TVelmPngImageList* PropertiesSmallImages() = 0;
    // Runs the flag markers editor modally (it says so when it cannot).
    virtual void PropertiesEditFlagMarkers() = 0;
    // The data module's colour dialog on Color (BGR); True with the choice.
    virtual bool PropertiesChooseColor(int32_t& Color, QWidget* Parent) = 0;
    virtual void PropertiesHelp(const QString& Topic) = 0;
    // The program's base font name (an empty face means it).
    virtual QString PropertiesBaseFontName() = 0;
};

// A colour button with a drop-down: its default choice ("Automatic", the
// colour none, or the colour dialog when it has no automatic colour) and
// "More..." for the colour dialog. A click opens the colour dialog.
class TFolderColorButton : public QToolButton {
public:
    // Choose opens the colour dialog on a colour; Changed hears every
    // change the user makes.
    TFolderColorButton(QWidget* Parent, const char* Name, const QString& DefaultText, bool Automatic,
                       std::function<bool(int32_t&)> Choose, std::function<void()> Changed);
    int32_t Color() const { return FColor; }
    void SetColor(int32_t Value, bool Notify);
    void ChooseColor();

private:
    std::function<bool(int32_t&)> FChoose;
    std::function<void()> FChanged;
    int32_t FColor = 0;
};

class TFolderPropertiesForm : public TWinMagnetForm {
public:
    // The dialog's parent is the window active now.
    explicit TFolderPropertiesForm(TFolderPropertiesHost& Host);
    ~TFolderPropertiesForm() override;

    // Shows Values (the enabling rules run and the preview is drawn).
    void SetValues(const TFolderPropertiesValues& Values);
    // What the controls hold now.
    TFolderPropertiesValues Values() const;
    // Every control disabled and "&Save" hidden: the user may look only.
    void SetReadOnly(bool ReadOnly);

    // The handlers, by their form names.
    void TeCheckBox5Click();          // the enabling rules, then the preview
    void TeComboBox1Change();         // the preview
    void TeEdit1Change();
    void TeButton3Click();            // choose the icon
    void TBXSubmenuItem31Popup();     // rebuilds the flag drop-down
    void FlagMarkerClick(int FlagId);
    void SpTBXItem1Click();           // "Edit Flag Markers"
    void btnHelpClick();

    // The controls, by their form names.
    QTabWidget* PageControl1;
    QLineEdit* TeEdit1;
    QLineEdit* TeEdit2;
    QLineEdit* TeEdit3;
    QLineEdit* TeEdit4;
    QToolButton* TBXSubmenuItem31;
    QMenu* FlagMenu;
    QToolButton* SpTBXItem1;
    QPlainTextEdit* TeMemo1;
    QWidget* Panel1;
    QCheckBox* TeCheckBox5;
    QComboBox* lstFonts;
    QSpinBox* spFontSize;
    TFolderColorButton* ColorPickerButton1;
    QCheckBox* TeCheckBox1;
    QCheckBox* TeCheckBox2;
    QCheckBox* TeCheckBox3;
    QCheckBox* TeCheckBox4;
    QLabel* Image1;
    QRadioButton* TeRadioButton3;
    QRadioButton* TeRadioButton4;
    QPushButton* TeButton3;
    QCheckBox* cbDivider;
    QCheckBox* cbDividerBottom;
    QSpinBox* spDividerHeight;
    TFolderColorButton* cpDividerColor;
    QRadioButton* rbTrans;
    QRadioButton* rbSolid;
    QRadioButton* rbVert;
    QRadioButton* rbHorz;
    TFolderColorButton* cpBackgroundColor;
    QRadioButton* rbOnlySelectedItems;
    QRadioButton* rbAllSubSameTypes;
    QRadioButton* rbAllSubTypes;
    QCheckBox* cbMakeAsDefault;
    QPushButton* btnHelp;
    QPushButton* TeButton1;
    QPushButton* TeButton2;

    // The flag drop-down's Tag (the chosen flag, 0 none).
    int FlagTag() const { return FFlagTag; }

protected:
    void done(int Result) override;
    // A click on the icon chooses one, as "   &Choose Icon..." does.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QWidget* makeDetailsTab();
    QWidget* makeStyleTab();
    void showFlag();
    void showIcon();
    void readState();
    void writeState();

    TFolderPropertiesHost& FHost;
    TFolderPropertiesValues FValues;
    int FFlagTag = 0;
    QImage FIcon;
    bool FReadOnly = false;
};
