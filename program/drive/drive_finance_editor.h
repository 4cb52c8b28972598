// What the driver's transaction editor commands share: the handler in
// drive_finance_editor.cpp finds the editor and runs the sales editor's
// commands and those of every editor; the bank and general editors' own
// commands are drive_finance_editors.cpp.
#pragma once

#include <QString>

class TDriveContext;
class TFinanceTransEditorBankForm;
class TFinanceTransEditorGeneralForm;

// The next record chooser answers Id of Kind (602 a contact, 1502 a
// resource) and OK.
void AnswerNextRecordChooser(int Id, int Kind);
// A number as the driver prints it: the general form with ".".
QString DriveNumberText(double Value);

// The bank or general editor's own command; False when Command is not one
// of them.
bool DriveBankEditorCommand(TDriveContext& Context, TFinanceTransEditorBankForm& Editor, const QString& Command,
                            const QString& Rest);
bool DriveGeneralEditorCommand(TDriveContext& Context, TFinanceTransEditorGeneralForm& Editor,
                               const QString& Command, const QString& Rest);
