// For tests of the commands that show the CSV import dialog modally: Step
// runs on the dialog once it shows (a short timer looks for it), and does
// what the user would (map the columns, press OK).
#pragma once

#include "app/csv/csv_import_form.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <utility>
#include <vector>

inline void WhenCsvDialogShows(std::function<void(TImportCSVForm&)> Step)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, Step] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<TImportCSVForm*>(window); form && form->isVisible()) {
                timer->stop();
                timer->deleteLater();
                Step(*form);
                return;
            }
    });
    timer->start();
}

// Maps each file column to its field through the column's menu, as a
// click does, then presses OK. The names no menu entry offers, in order.
inline std::vector<const char*> MapCsvColumnsAndImport(TImportCSVForm& Form,
                                                       const std::vector<std::pair<int, const char*>>& Map)
{
    std::vector<const char*> missing;
    for (const auto& [column, name] : Map) {
        Form.ClickedColumn = column;
        if (QAction* entry = Form.FieldMenuEntry(Form.FieldIndexOf(QString::fromLatin1(name))))
            entry->trigger();
        else
            missing.push_back(name);
    }
    Form.btnOK->click();
    return missing;
}
