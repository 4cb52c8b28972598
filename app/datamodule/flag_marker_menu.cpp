// The flag-marker submenu (see flag_marker_menu.h).
#include "app/datamodule/flag_marker_menu.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QWidgetAction>

// Rebuilds a menu of flag markers from the database and reports the user's pick through Choose,
// which receives the marker's id, or 0 for the optional clearing entry. The launcher entry and
// "Cancel" are present even without a connection; only the marker rows depend on it. Handlers hold
// their own copy of Choose, so whatever it captures must stay valid while the menu's items exist.
// A companion function builds a menu item with a text field for naming a new marker, and leaves
// reacting to the input to its caller.
void FillFlagMarkerMenu(QMenu* Menu, bool MarkHomePage, int DefaultFlagId, const std::function<void(int)>& Choose,
                        const QString& ClearCaption)
{
    Menu->clear();
    if (QAction* markers = dm ? dm->Action(QStringLiteral("actLaunchFlagMarkers")) : nullptr)
        Menu->addAction(markers);
    else
        Menu->addAction(QStringLiteral("Flag Markers"))->setEnabled(false);
    Menu->addSeparator();
    if (!ClearCaption.isEmpty()) {
        QAction* clear = Menu->addAction(ClearCaption);
        clear->setData(0);
        QObject::connect(clear, &QAction::triggered, Menu, [Choose] { Choose(0); });
        Menu->addSeparator();
    }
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
                item->setData(id);
                const int image = dm->GetFlagImageIndex(id);
                // The index is checked against both ends of the image list; a marker with no
                // usable picture still gets its row.
                if (dm->ImageListFlagMarkers && image >= 0 && image < dm->ImageListFlagMarkers->Count()) {
                    try {
                        item->setIcon(dm->ImageListFlagMarkers->Icon(image));
                    } catch (const std::exception&) {
                        // A picture that cannot be decoded leaves the item without one.
                    }
                }
                // Marker 0 or below means no default, so no row is emphasised.
                if (DefaultFlagId > 0 && id == DefaultFlagId)
                    Menu->setDefaultAction(item);
                QObject::connect(item, &QAction::triggered, Menu, [Choose, id] { Choose(id); });
            }
        } catch (const std::exception& e) {
            // Rows added before the failure remain in the menu, and "Cancel" is still appended
            // below.
            DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
        }
    }
    Menu->addSeparator();
    Menu->addAction(QStringLiteral("Cancel"));
}

// Hands the line edit back through Edit so that the caller can connect to it. The pointer lasts
// only as long as the returned item, which Parent owns.
QWidgetAction* NewFlagMarkerEditItem(QObject* Parent, const QIcon& Icon, QLineEdit*& Edit)
{
    auto* item = new QWidgetAction(Parent);
    item->setText(QStringLiteral("Flag"));
    item->setIcon(Icon);
    auto* panel = new QWidget;
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    auto* picture = new QLabel(panel);
    picture->setPixmap(Icon.pixmap(16, 16));
    row->addWidget(picture);
    row->addWidget(new QLabel(QStringLiteral("Create a New Flag Marker:"), panel));
    Edit = new QLineEdit(panel);
    Edit->setObjectName(QStringLiteral("bfmAddNewFlagMarker"));
    Edit->setFixedWidth(150);
    row->addWidget(Edit);
    const QString hint = QStringLiteral("Enter the text you want to call the new flag marker, then press Enter");
    panel->setToolTip(hint);
    Edit->setToolTip(hint);
    item->setToolTip(hint);
    item->setStatusTip(hint);
    // The item takes ownership of the panel here, which is why the panel was created without a
    // parent; its labels and edit go with it.
    item->setDefaultWidget(panel);
    return item;
}
