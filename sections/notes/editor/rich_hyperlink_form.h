// TRichHyperlinkForm: the modal dialog "Zentavo - Item Hyperlink" in which
// the user sets a rich-text hyperlink's target (a database item, a web
// address, a mail address, a telephone number, a local file or any address)
// and its four colours. Its rules are rich_hyperlink_rules.h; the target
// history lives in section "HyperlinkForm" of the program's settings file,
// read when the dialog is made and written when it goes.
//
// AskRichHyperlink is the calling protocol of the editor's InsertHyperlink:
// OK gives the target and colours; "&Go" first opens the target with
// Tdm::OpenLink and then gives them too; anything else gives nothing.
#pragma once

#include "platform/richtext/actions/rich_actions.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

inline constexpr char kHyperlinkFormSection[] = "HyperlinkForm";
// The modal result of "&Go".
inline constexpr int kHyperlinkGoResult = 4;

class TRichHyperlinkForm : public QDialog {
public:
    explicit TRichHyperlinkForm(QWidget* Parent = nullptr);
    // The history is written to the settings.
    ~TRichHyperlinkForm() override;

    // Set by the caller before Prepare.
    bool AllowDatabaseItems = true;
    bool ShowCustomisation = true;
    // Fills the dialog for showing: the target classified, the controls
    // updated, the customisation group hidden (and the dialog shorter by its
    // height) when it is not shown.
    void Prepare(const HyperlinkChoice& Current);
    HyperlinkChoice Choice() const;
    int HyperlinkType() const { return FType; }

    // A click on a type button (as the user gives it).
    void ClickType(int Type);
    void ClickOk();
    void ClickGo();
    void ClickClear();
    void ClickCopy();
    void ClickPaste();
    void ChooseFile();
    void ChooseItem();

    QStringList History;

    QButtonGroup* rgType;
    QComboBox* txtTarget;
    QGroupBox *gbTarget, *gbCustomization;
    QLabel* lblInstruction;
    QPushButton *btnClear, *btnCopy, *btnPaste, *btnGo, *btnChooseItem, *btnChooseFile, *btnHelp, *btnOk, *btnCancel;
    QPushButton *cmbText, *cmbTextBack, *cmbHoverText, *cmbHoverTextBack;
    QCheckBox* cbAsNormal;

private:
    void setType(int Type);
    void updateControls();
    void pickColour(QPushButton* Picker);
    void applyAsNormal();
    bool chooseFile();
    bool chooseItem();

    int FType = -1;
    bool FSettingType = false;
};

// Shows a prepared dialog and returns its modal result (1 OK, 4 Go, else
// cancelled); an empty presenter restores the modal exec. Returns the old one.
using TRichHyperlinkPresenter = std::function<int(TRichHyperlinkForm&)>;
TRichHyperlinkPresenter SetRichHyperlinkPresenter(TRichHyperlinkPresenter Presenter);

// The calling protocol; nothing unless the dialog closed with OK or Go.
std::optional<HyperlinkChoice> AskRichHyperlink(QWidget* Parent, const HyperlinkChoice& Current, bool AllowItems,
                                                bool ShowCustomisation = true);
