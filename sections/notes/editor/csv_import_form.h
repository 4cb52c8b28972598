// TCSVImportForm: the dialog "Zentavo - Import CSV as a New Table" of the
// editor's "Import CSV as Table...". It previews a comma-separated file line
// by line, lets the user set the new table's borders, spacing and colours,
// and on OK inserts the table at the editor's caret. Its place on the screen
// is kept in section "CSVTableImport" of the settings file. The file rules
// and the table are csv_table_import.h.
//
// ImportCsvAsTable is the editor command's whole protocol (the file
// question, the dialog, the table tools refreshed). Main thread only.
#pragma once

#include "foundation/forms/win_magnet_form.h"
#include "sections/notes/editor/csv_table_import.h"

#include <QString>

#include <vector>

class QLabel;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class RichEdit;
class TBaseRichEditForm;

class TCSVImportForm : public TWinMagnetForm {
public:
    explicit TCSVImportForm(QWidget* Owner = nullptr);
    ~TCSVImportForm() override;

    // The control that receives the table; null until set.
    RichEdit* Editor = nullptr;

    // Fills the preview from FileName; nothing for a missing file.
    void LoadCsvFile(const QString& FileName);
    const TCsvPreview& Preview() const { return FPreview; }

    // The look the boxes and pickers hold now, and setting them.
    TCsvTableLook Look() const;
    void SetLook(const TCsvTableLook& Look);

    // OK: the table goes into the editor and the dialog closes with
    // Accepted; False (the dialog stays) when there is nothing to insert,
    // the file is gone or no editor is set (each says why).
    bool InsertTable();

    QTreeWidget* vst = nullptr;
    QSpinBox *edBorderWidth = nullptr, *edCellBorderWidth = nullptr, *edCellPadding = nullptr,
             *edBorderVSpacing = nullptr, *edBorderHSpacing = nullptr, *edCellVSpacing = nullptr,
             *edCellHSpacing = nullptr;
    QToolButton *cpBorderColor = nullptr, *cpCellBorderColor = nullptr, *cpTableColor = nullptr;
    QLabel* lblLimits = nullptr;

protected:
    void done(int Result) override;

private:
    void chooseColour(QToolButton* Picker);
    static void showColour(QToolButton* Picker, TColor Color);

    TCsvPreview FPreview;
    QString FCaption;
};

// "Import CSV as Table...": asks for a file (starting in and then
// remembering the data module's import folder), shows the dialog on Form's
// editor and, on OK, refreshes the window's table tools. True when a table
// went in.
bool ImportCsvAsTable(TBaseRichEditForm& Form);
// The same without the question: the dialog on FileName.
bool ImportCsvFileAsTable(TBaseRichEditForm& Form, const QString& FileName);
