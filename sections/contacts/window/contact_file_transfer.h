// What the contacts window's file commands hand over, without a screen:
// the set-up of "Import from File..."'s open dialog and of "Export Contact
// to vCard file..."'s save dialog, what the chosen filter means, and the
// Contacts fields offered to the CSV import dialog, in menu order.
#pragma once

#include "app/csv/csv_import_kinds.h"

#include <vector>

class TFileDialog;

// The open dialog of "Import from File...": title, filter (comma- and
// tab-separated CSV, vCard), filter index 1, the existing file of an
// existing folder, starting in InitialDir.
void SetUpContactImportDialog(TFileDialog& Dialog, const QString& InitialDir);
// The save dialog of "Export Contact to vCard file...": "Save as vCard
// File", extension "vcf", the vCard filter; asks before replacing a file.
void SetUpVCardExportDialog(TFileDialog& Dialog);

// What the import does with a file chosen under a filter of the open dialog.
enum class TContactImportKind { None, CommaSeparated, TabSeparated, VCard };
TContactImportKind ContactImportKind(int FilterIndex);

// The 44 Contacts fields the CSV import offers, all of kind 0, captioned
// by their own names but for the four lists ("Add to Telephones", "Add to
// Mail Addresses", "Add to URLs", "Add to Extra Fields") and Body ("Notes").
const std::vector<TCsvImportField>& ContactCsvImportFields();
