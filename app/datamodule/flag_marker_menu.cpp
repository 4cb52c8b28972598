// The flag-marker submenu (see flag_marker_menu.h).
#include "app/datamodule/flag_marker_menu.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"

#include <QAction>
#include <QMenu>

void FillFlagMarkerMenu(QMenu* Menu, bool MarkHomePage, int DefaultFlagId, const std::function<void(int)>& Choose,
                        const QString& ClearCaption)
{
    Menu->clear();
    if (QAction* markers = dm ? dm->Action(QStringLiteral("actLaunchFlagMarkers")) : nullptr)
        Menu->addAction(markers);
    else
        Menu->addAction(QStringLiteral("Flag Markers"))->setEnabled(false);
    Menu->addSeparator();
    QObject::connect(Menu->addAction(ClearCaption), &QAction::triggered, Menu,
                     [Choose] { Choose(0); });
    Menu->addSeparator();
    if (dm && dm->Zentv && dm->Connected()) {
        try {
            TVelmDBQuery query(dm->Zentv.get());
            query.GetSQL()->SetText("SELECT id,Name,ShowOnHomePage FROM FlagMarkers ORDER BY Position;");
            query.Open();
            for (query.First(); !query.GetEof(); query.Next()) {
                const int id = query.GetAsInteger("id");
                QString caption = query.GetAsWideString("Name").replace(QLatin1Char('&'), QStringLiteral("&&"));
                if (MarkHomePage && query.GetAsInteger("ShowOnHomePage") != 0)
                    caption += QStringLiteral(" [On Home Page]");
                QAction* item = Menu->addAction(caption);
                const int image = dm->GetFlagImageIndex(id);
                if (image >= 0 && image < dm->ImageListFlagMarkers->Count())
                    item->setIcon(dm->ImageListFlagMarkers->Icon(image));
                if (DefaultFlagId > 0 && id == DefaultFlagId)
                    Menu->setDefaultAction(item);
                QObject::connect(item, &QAction::triggered, Menu, [Choose, id] { Choose(id); });
            }
        } catch (const std::exception& e) {
            DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
        }
    }
    Menu->addSeparator();
    Menu->addAction(QStringLiteral("Cancel"));
}
