// The section windows' shared frame parts (see section_frame_parts.h).
#include "foundation/forms/section/section_frame_parts.h"

#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/settings/velm_registry.h"

#include <QBoxLayout>
#include <QColor>
#include <QPalette>
#include <QToolBar>

#include <algorithm>

QWidget* AddSectionBody(TBaseSubForm& Form, const QString& Name, QObject* Watcher)
{
    auto* body = new QWidget(Form.PanelBodyBack());
    body->setObjectName(Name);
    body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (Watcher)
        body->installEventFilter(Watcher);
    if (auto* layout = qobject_cast<QBoxLayout*>(Form.PanelBodyBack()->layout())) {
        for (int i = layout->count() - 1; i >= 0; --i)
            if (layout->itemAt(i)->spacerItem())
                delete layout->takeAt(i);
        layout->insertWidget(1, body, 1);
    }
    return body;
}

void ShadeRecordTabsPanel(QWidget* Panel)
{
    const QColor face = ToQColor(ThemePalette.BtnFace);
    QPalette palette = Panel->palette();
    palette.setColor(QPalette::Window,
                     QColor(std::max(0, face.red() - 32), std::max(0, face.green() - 32), std::max(0, face.blue() - 32)));
    Panel->setPalette(palette);
}

void ReadToolbarVisibility(TvelmRegistry& Registry, const QString& Section, std::initializer_list<QToolBar*> Bars)
{
    for (QToolBar* bar : Bars)
        if (Registry.OpenKey(Section + QStringLiteral("\\Toolbar_") + bar->objectName(), false) &&
            Registry.ValueExists(QStringLiteral("Visible")))
            bar->setVisible(Registry.ReadBool(QStringLiteral("Visible")));
}

void WriteToolbarVisibility(TvelmRegistry& Registry, const QString& Section, std::initializer_list<QToolBar*> Bars,
                            QWidget* Window)
{
    for (QToolBar* bar : Bars)
        if (Registry.OpenKey(Section + QStringLiteral("\\Toolbar_") + bar->objectName(), true))
            Registry.WriteBool(QStringLiteral("Visible"), bar->isVisibleTo(Window));
}
