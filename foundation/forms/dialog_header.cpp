// The list dialogs' header band (see dialog_header.h).
#include "foundation/forms/dialog_header.h"

#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"

#include <QBoxLayout>
#include <QLabel>

// Lays a picture beside a column of title over help text, all on one new panel, and returns the
// bare pointers. The labels are children of the panel and the panel is a child of Owner, so Qt's
// parent chain deletes them and the struct owns nothing.
TDialogHeader MakeDialogHeader(QWidget* Owner, const QString& Title, const QString& Text, const QPixmap& Picture)
{
    TDialogHeader header;
    header.Panel = new TvelmPanel(Owner);
    header.Panel->setObjectName(QStringLiteral("HdrHlpPanel"));
    header.Panel->SetColor(ShiftColor(ThemePalette.Window, -16));
    header.Panel->BevelOuter = bvNone;
    auto* row = new QHBoxLayout(header.Panel);
    row->setContentsMargins(8, 6, 8, 6);
    header.Image = new QLabel(header.Panel);
    header.Image->setObjectName(QStringLiteral("HdrHlpImage"));
    header.Image->setAlignment(Qt::AlignTop);
    header.Image->setPixmap(Picture);
    // A hidden label takes no room in the row, so without a picture the texts begin at the left
    // margin.
    header.Image->setVisible(!Picture.isNull());
    auto* column = new QVBoxLayout;
    header.Title = new QLabel(Title, header.Panel);
    header.Title->setObjectName(QStringLiteral("HdrHlpTitle"));
    QFont bold = header.Title->font();
    bold.setBold(true);
    header.Title->setFont(bold);
    header.Text = new QLabel(Text, header.Panel);
    header.Text->setObjectName(QStringLiteral("HdrHlpText"));
    header.Text->setWordWrap(true);
    column->addWidget(header.Title);
    column->addWidget(header.Text);
    row->addWidget(header.Image);
    // The stretch of 1 gives spare width to the texts.
    row->addLayout(column, 1);
    return header;
}
