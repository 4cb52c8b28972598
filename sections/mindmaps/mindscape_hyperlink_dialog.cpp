// The blocks' hyperlink dialog (see mindscape_hyperlink_dialog.h).
#include "sections/mindmaps/mindscape_hyperlink_dialog.h"

#include "app/datamodule/dm.h"
#include "platform/richtext/actions/rich_dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Lets the user edit a block link's target and four colours, and hands the result back as an
// optional choice. AskBlockHyperlink builds the dialog from the current values, then either runs
// it modally or passes it to the presenter held here, which a test installs through
// SetBlockHyperlinkPresenter. Both ways end in a close value, and only after that are the controls
// read. The presenter is a function-local static, created empty on first use and shared by every
// later call.
TBlockHyperlinkPresenter& presenter()
{
    static TBlockHyperlinkPresenter current;
    return current;
}

}  // namespace

TBlockHyperlinkDialog::TBlockHyperlinkDialog(const HyperlinkChoice& Current, QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("TRichHyperlinkForm"));
    setWindowTitle(QStringLiteral("Hyperlink"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* targetRow = new QHBoxLayout;
    edTarget = new QLineEdit(Current.target, this);
    edTarget->setObjectName(QStringLiteral("edTarget"));
    edTarget->setMinimumWidth(320);
    btnDatabaseItem = new QPushButton(QStringLiteral("Database Item..."), this);
    btnDatabaseItem->setObjectName(QStringLiteral("btnDatabaseItem"));
    btnDatabaseItem->setToolTip(QStringLiteral("Link to an item of this database"));
    targetRow->addWidget(edTarget, 1);
    targetRow->addWidget(btnDatabaseItem);
    form->addRow(QStringLiteral("&Target:"), targetRow);
    // Adds one labelled row and returns its button; rows appear in the order of the four calls
    // below.
    auto colour = [this, form](const char* Caption, TColor Value) {
        auto* button = new ColorButton(true, this);
        button->setColor(Value);
        form->addRow(QString::fromLatin1(Caption), button);
        return button;
    };
    cbText = colour("Text:", Current.colors.text);
    cbBack = colour("Text background:", Current.colors.back);
    cbHoverText = colour("Hover text:", Current.colors.hoverText);
    cbHoverBack = colour("Hover background:", Current.colors.hoverBack);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    btnGo = buttons->addButton(QStringLiteral("&Go"), QDialogButtonBox::ActionRole);
    btnOk = buttons->addButton(QDialogButtonBox::Ok);
    btnCancel = buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(btnDatabaseItem, &QPushButton::clicked, this, [this] {
        if (!dm)
            return;
        // The link starts empty, so one still empty after the call means nothing was picked and
        // the typed target stays.
        QString link;
        dm->ChooseItemLink(link);
        if (!link.isEmpty())
            edTarget->setText(link);
    });
    // FClosed is set before accept(), because AskBlockHyperlink reads it as soon as exec()
    // returns.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        FClosed = TBlockHyperlinkClose::Ok;
        accept();
    });
    connect(btnGo, &QPushButton::clicked, this, [this] {
        FClosed = TBlockHyperlinkClose::Go;
        accept();
    });
    // Cancel leaves FClosed at its initial value, as does closing the window or pressing Escape.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

HyperlinkChoice TBlockHyperlinkDialog::Choice() const
{
    HyperlinkChoice choice;
    // Trimming turns a target of blanks into an empty one, which "&Go" then does not open.
    choice.target = edTarget->text().trimmed();
    choice.colors.text = cbText->color();
    choice.colors.back = cbBack->color();
    choice.colors.hoverText = cbHoverText->color();
    choice.colors.hoverBack = cbHoverBack->color();
    return choice;
}

std::optional<HyperlinkChoice> AskBlockHyperlink(QWidget* Parent, const HyperlinkChoice& Current)
{
    TBlockHyperlinkDialog dialog(Current, Parent);
    TBlockHyperlinkClose closed = TBlockHyperlinkClose::Cancel;
    // With a presenter the dialog is built but not executed, and the presenter's return value
    // counts, not Closed().
    if (presenter())
        closed = presenter()(dialog);
    else if (dialog.exec() == QDialog::Accepted)
        closed = dialog.Closed();
    if (closed == TBlockHyperlinkClose::Cancel)
        return std::nullopt;
    const HyperlinkChoice choice = dialog.Choice();
    // With no data module or no target, "&Go" acts like "OK": the choice is still returned.
    if (closed == TBlockHyperlinkClose::Go && dm && !choice.target.isEmpty())
        dm->OpenLink(choice.target, true);
    return choice;
}

TBlockHyperlinkPresenter SetBlockHyperlinkPresenter(TBlockHyperlinkPresenter Presenter)
{
    // The old presenter is handed back so that a caller can restore it afterwards.
    TBlockHyperlinkPresenter previous = std::move(presenter());
    presenter() = std::move(Presenter);
    return previous;
}
