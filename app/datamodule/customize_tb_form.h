// TCustomizeTBForm ("Customize Toolbar"): edits one toolbar of a section
// window. The list holds the toolbar's items (checked) and the other offered
// commands (unchecked); checking shows an item, the list order is the
// toolbar order. The caption mode and icon size apply to the whole toolbar,
// the scope says whether every section gets the layout. The data module
// fills it, runs it and applies it (Tdm::CustomizeMainToolbar).
#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QToolBar;
class TBaseSubForm;

class TCustomizeTBForm : public QDialog {
public:
    // Reads its placement and scope from section "CustomizeTBForm" of the
    // settings file.
    explicit TCustomizeTBForm(QWidget* Parent = nullptr);

    // Fills the list from Toolbar of Window; Offered are the command names
    // that toolbar may carry, in the order unchecked entries are listed.
    void Fill(TBaseSubForm* Window, QToolBar* Toolbar, const QStringList& Offered);

    // The checked entries in list order: a command name or "Separator".
    QStringList CheckedNames() const;
    // 0 under the icon, 1 on the right, 2 hidden.
    int CaptionPlacement() const;
    int IconSize() const;
    bool ApplyToAll() const;

    // Writes the placement and scope, on every close.
    void done(int Result) override;

    QListWidget* vst;
    QRadioButton *velmRadioButton1, *velmRadioButton2, *velmRadioButton3;  // 32, 24, 16
    QRadioButton *velmRadioButton4, *velmRadioButton5, *velmRadioButton6;  // under, right, hidden
    QRadioButton *rbAllSections, *rbThisSection;
    QPushButton *btnMoveUp, *btnMoveDown, *btnInsertSeparator, *btnOK, *btnCancel;

private:
    QListWidgetItem* addEntry(const QString& Name, const QString& Caption, const QIcon& Icon, bool Checked);
    void moveFocused(int Step);
    void insertSeparator();
    void updateButtons();
    void setRowIconSize(int Size);
};
