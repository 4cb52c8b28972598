// The finance window's spreadsheet tests share this: the window's fixture
// with the messages recorded and answered, the file dialogs answered, a new
// spreadsheet made through "Add New Spreadsheet", typing through the cell
// text box and the stored workbook read back.
#pragma once

#include "sections/finance/transactions/finance_form_test_support.h"

#include "foundation/dialogs/file_dialog.h"
#include "sections/finance/frame/item_entry_texts.h"
#include "sections/finance/spreadsheets/spreadsheet_pane.h"

#include <QLineEdit>
#include <QTest>

#include <deque>

class FinanceSpreadsheetTest : public FinanceWindowTest {
protected:
    void SetUp() override
    {
        FinanceWindowTest::SetUp();
        ztsql(FinanceFixtureSql());
        previousFiles_ = SetFileDialogPresenter([this](TFileDialog& Dialog) {
            dialogTitles_ << Dialog.Title;
            proposals_ << Dialog.FileName;
            if (files_.empty())
                return false;
            Dialog.FileName = files_.front();
            files_.pop_front();
            return true;
        });
    }
    void TearDown() override
    {
        SetFileDialogPresenter(previousFiles_);
        FinanceWindowTest::TearDown();
    }
    zentavo::finance::TFinanceSpreadsheetPane& pane() { return *window_->SpreadsheetPane; }
    // "Add New Spreadsheet" under the top folder; the new folder's id.
    int newSheet()
    {
        select(kFixTop);
        window_->UpdateFrameActions();
        window_->AddNewSpreadsheet();
        QApplication::processEvents();
        const TNavNode* node = window_->NavTree->FocusedNode();
        return node && node->Data() ? node->Data()->Id : -1;
    }
    // Text typed into the cell text box for the cell, then Enter.
    void type(int Column, int Row, const QString& Text)
    {
        pane().Grid()->setSelection(zentavo::spreadsheet::SheetRect{Column, Row, Column, Row});
        QLineEdit* box = pane().edCellText;
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, Text);
        QTest::keyClick(box, Qt::Key_Return);
        QApplication::processEvents();
    }
    zentavo::spreadsheet::SheetCell cellAt(int Column, int Row, int Page = 0)
    {
        return pane().Book().page(Page).cell(Column, Row);
    }
    QByteArray storedBody(int Id)
    {
        TVelmDBTable& sheets = *module_->SpreadSheets;
        return sheets.Locate("SpreadSheetId", TVariant::FromInteger(Id)) ? ItemBlobBytes(sheets, "DocumentBody")
                                                                          : QByteArray("<no row>");
    }
    int storedSize(int Id)
    {
        TVelmDBTable& sheets = *module_->SpreadSheets;
        return sheets.Locate("SpreadSheetId", TVariant::FromInteger(Id)) ? sheets.GetAsInteger("DocumentSize") : -1;
    }
    // The messages shown since the last call, answered with Answer.
    QStringList takeMessages()
    {
        QStringList shown = messages_;
        messages_.clear();
        return shown;
    }
    int answer_ = mrYesSlot;
    QStringList messages_;
    TScopedDynaMessPresenter recorder_{[this](TteDynaMess& Dialog) {
        messages_ << Dialog.MessageLabel->text();
        return answer_;
    }};
    std::deque<QString> files_;
    QStringList dialogTitles_;
    QStringList proposals_;  // the file names the dialogs proposed
    TFileDialogPresenter previousFiles_;
};
