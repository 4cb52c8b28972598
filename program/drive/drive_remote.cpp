// The driver's remote-database and about commands (see drive.h):
//   remote HOST PORT DATABASE USER [PASSWORD]
//                       runs "Open Remote Database..." (hidden in the menus)
//                       with its connection dialog answered by these values
//                       and "Co&nnect"; prints "REMOTE open DATABASE" or
//                       "REMOTE not open"
//   connection HOST PORT DATABASE USER [PASSWORD] | cancel
//                       the answer of the next connection dialog, however it
//                       opens (a menu, the home page, a recent entry): prints
//                       "CONNECTION HOST PORT DATABASE USER password=<0|1>"
//                       with what the dialog shows, then puts the values in
//                       ("=" keeps the one shown) and presses "Co&nnect"
//   about               opens the about window; prints "ABOUT <version text>"
//                       and closes it
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "app/dialogs/about_form.h"
#include "app/dialogs/db_connection_form.h"
#include "data/front/velm_db.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <memory>

ZT_DRIVE_COMMAND(remote)
{
    if (!dm)
        return Context.Fail(QStringLiteral("remote: the data module is gone"));
    const QStringList words = Argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 4 || words.size() > 5)
        return Context.Fail(QStringLiteral("remote needs HOST PORT DATABASE USER [PASSWORD]"));
    const TDBConnectionPresenter previous = SetDBConnectionPresenter([&words](TDBConnectionForm& Form) {
        Form.edHost->setText(words.at(0));
        Form.edPort->setText(words.at(1));
        Form.edDatabaseName->setText(words.at(2));
        Form.edUsername->setText(words.at(3));
        Form.edPassword->setText(words.value(4));
        return Form.ConnectClick() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    dm->actOpenRemoteDatabaseDialog();
    SetDBConnectionPresenter(previous);
    Context.Print(dm->Connected() && dm->Zentv && !dm->Zentv->GetLocalDatabase() ? QStringLiteral("REMOTE open ") + words.at(2)
                                                            : QStringLiteral("REMOTE not open"));
}

ZT_DRIVE_COMMAND(connection)
{
    const QStringList words = Argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const bool cancel = words == QStringList{QStringLiteral("cancel")};
    if (!cancel && (words.size() < 4 || words.size() > 5))
        return Context.Fail(QStringLiteral("connection needs HOST PORT DATABASE USER [PASSWORD] or cancel"));
    TDriveContext* context = &Context;
    // Once: the presenter before it comes back after this dialog.
    auto previous = std::make_shared<TDBConnectionPresenter>();
    *previous = SetDBConnectionPresenter([words, cancel, context, previous](TDBConnectionForm& Form) {
        // Putting the previous presenter back ends this one: nothing of it
        // is used after that but these copies.
        const QStringList answer = words;
        const bool refuse = cancel;
        TDriveContext* const out = context;
        SetDBConnectionPresenter(TDBConnectionPresenter(*previous));
        out->Print(QStringLiteral("CONNECTION %1 %2 %3 %4 password=%5")
                           .arg(Form.edHost->text(), Form.edPort->text(), Form.edDatabaseName->text(),
                                Form.edUsername->text())
                           .arg(Form.edPassword->text().isEmpty() ? 0 : 1));
        if (refuse)
            return int(QDialog::Rejected);
        QLineEdit* edits[] = {Form.edHost, Form.edPort, Form.edDatabaseName, Form.edUsername, Form.edPassword};
        for (int i = 0; i < int(answer.size()); ++i)
            if (answer.at(i) != QLatin1String("="))
                edits[i]->setText(answer.at(i));
        return Form.ConnectClick() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
}

ZT_DRIVE_COMMAND(about)
{
    if (!dm)
        return Context.Fail(QStringLiteral("about: the data module is gone"));
    QString shown;
    const TAboutPresenter previous = SetAboutPresenter([&shown](TAbout& Form) {
        shown = Form.Label1->text();
        return int(QDialog::Rejected);
    });
    dm->actAbout->trigger();
    SetAboutPresenter(previous);
    Context.Print(QStringLiteral("ABOUT ") + shown);
}
