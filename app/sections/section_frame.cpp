// The section frame (see section_frame.h).
#include "app/sections/section_frame.h"

#include "app/sections/section_codes.h"
#include "foundation/controls/panel.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/forms/section/section_host.h"

#include <QFileInfo>
#include <QLabel>
#include <QLayout>

TSectionFrame::TSectionFrame(int Code, QWidget* Owner) : TBaseSubForm(Owner), FCode(Code)
{
    const TSectionInfo* info = SectionInfo(Code);
    setWindowTitle(QString::fromLatin1(info ? info->Caption : "Zentavo"));
    if (TSectionHost* host = SectionHost())
        if (TVelmPngImageList* icons = host->ImageLists().SectionsSmall; icons && info)
            setWindowIcon(icons->Icon(info->ImageIndex));

    FBody = new QLabel(PanelBodyBack());
    FBody->setObjectName(QStringLiteral("lblSectionFrame"));
    FBody->setAlignment(Qt::AlignCenter);
    FBody->setWordWrap(true);
    QFont font = FBody->font();
    font.setPointSize(font.pointSize() + 2);
    FBody->setFont(font);
    // Between the header and the stretch the base ends its body with.
    if (auto* layout = qobject_cast<QBoxLayout*>(PanelBodyBack()->layout()))
        layout->insertWidget(1, FBody, 1);
    updateBody();
}

QString TSectionFrame::BodyText() const { return FBody->text(); }

void TSectionFrame::FormShow()
{
    TBaseSubForm::FormShow();
    updateBody();
}

void TSectionFrame::updateBody()
{
    const TSectionInfo* info = SectionInfo(FCode);
    const QString name = QString::fromLatin1(info ? info->ActionHint : "This section");
    QString text;
    if (FCode == kHomeSection) {
        const TSectionHost* host = SectionHost();
        const QString file = host ? host->DatabaseFileName() : QString();
        text = host && host->Connected()
                   ? QStringLiteral("Database: %1").arg(file.isEmpty() ? QStringLiteral("(on a server)")
                                                                       : QFileInfo(file).fileName())
                   : QStringLiteral("No database is open.");
        text += QStringLiteral("\n\nThe home page is not part of this build yet.");
    } else {
        text = QStringLiteral("%1\n\nThe window of this section is not part of this build yet.").arg(name);
    }
    FBody->setText(text);
}
