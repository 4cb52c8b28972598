// TImportCSVForm, the "Import from CSV" dialog: previews a comma- or
// tab-separated file as a grid whose columns come from its first line, lets
// the user choose by a click on a column's header which target field the
// column feeds, and "&Begin Importing" adds one record per data line of the
// file to the target table, in the folder the caller chose. The choice is
// remembered per table (csv_field_map.h).
//
// Callers: create it, optionally set Separator to a tab, AddField once per
// target field in menu order, BuildFieldMenu, set TargetTable, FileName,
// FolderId (and ResourceId for appointments), then exec(): 1 when an import
// ran (refresh your list), 2 otherwise. The line reader, the map and the
// record writer are plain code beside it (csv_line_reader.h,
// csv_field_map.h, csv_row_writer.h). RunCsvImport (csv_import_kinds.h) does
// all of that for the kinds the import/export wizard knows.
#pragma once

#include "foundation/forms/win_magnet_form.h"
#include "app/csv/csv_field_map.h"

#include <QString>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableView;
class TVelmDBTable;
class Tdm;

class TImportCSVForm : public TWinMagnetForm {
public:
    explicit TImportCSVForm(Tdm& Module, QWidget* Owner = nullptr);
    ~TImportCSVForm() override;

    // ---- Set by the caller before the dialog is shown.
    TVelmDBTable* TargetTable = nullptr;
    QString FileName;
    int FolderId = -1;
    QString Separator = QStringLiteral(",");
    QString ResourceId;

    // Appends a field (the caption is FieldName when Caption is empty).
    // False, nothing added, once kMaxCsvFields are there. FieldKind has no
    // effect: values are converted by the target column's type.
    bool AddField(const QString& FieldName, const QString& Caption, int FieldKind);
    int FieldCount() const { return int(FFields.size()); }
    const std::vector<TDBFieldsMap>& Fields() const { return FFields; }
    // The 1-based index of the last field named FieldName (0 none), and the
    // field menu's entry of an index (null when the menu does not offer it).
    int FieldIndexOf(const QString& FieldName) const;
    QAction* FieldMenuEntry(int FieldIndex) const;
    // Rebuilds the field menu from the fields. Fields whose column keeps a
    // secret that cannot be protected are left out once TargetTable is set.
    void BuildFieldMenu();
    // Reads FileName for the preview (Import false) or imports its lines
    // (Import true). An error while importing ends the read with the count
    // reached shown and goes on to the caller; records posted stay.
    void ReadFile(const QString& File, bool Import);
    // The map of TargetTable's name, applied to / saved from the columns.
    void LoadFieldMap();
    void SaveFieldMap();

    // The grid's columns (one per field of the file's first line).
    const std::vector<TCsvColumn>& Columns() const { return FColumns; }
    int PreviewRowCount() const;
    QString PreviewValue(int Row, int Column) const;
    // The column whose header was clicked last (-1 none), and the choice of
    // a menu entry for it (0 unused).
    int ClickedColumn = -1;
    void ChooseField(int FieldIndex);
    // Every column unused, after the question.
    void ResetColumns();
    // The number of records the last import added.
    int ImportedCount() const { return FImported; }
    // The data rows of the last import (1 the first after the header) with a
    // date that could not be read; the records came in without that date.
    const std::vector<int>& UnreadDateRows() const { return FUnreadDateRows; }

    // ---- Controls.
    QTableView* vst = nullptr;
    QMenu* TBXPopupMenu1 = nullptr;
    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* ButtonHelp = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    void done(int Result) override;

private:
    bool offered(int FieldIndex) const;
    void headerClicked(int Column);
    void beginImporting();
    void cancelClicked();
    void saveMapTelling();
    void readPlacement();
    void writePlacement();

    Tdm& FModule;
    std::vector<TDBFieldsMap> FFields;
    std::vector<TCsvColumn> FColumns;
    std::unique_ptr<class TCsvPreviewModel> FModel;
    int FImported = 0;
    std::vector<int> FUnreadDateRows;
    bool FShownOnce = false;
    bool FPreviewed = false;
    bool FPlacementWritten = false;
};
