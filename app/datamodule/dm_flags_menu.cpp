// The "Flag Markers" menu of the data module (see dm.h): a click on a
// navigator node's flag marker leaves the tree and node pending and pops up
// pmFlagMarkers, whose items smiFlags rebuilds on every opening from the
// FlagMarkers rows; a choice puts that flag on the pending node, and the
// edit item "Create a New Flag Marker:" makes a flag marker on the spot and
// puts it there. The flag cache and the flag pictures it uses are
// dm_caches.cpp; the pending click is dm_navigator_edit.cpp.
#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"

#include "app/datamodule/flag_marker_menu.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/program_resources.h"
#include "foundation/dialogs/dyna_mess.h"

#include <QAction>
#include <QBuffer>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QWidgetAction>

#include <algorithm>

namespace {

// "Add Flag Markers".
constexpr int kAddFlagMarkersPermission = 58;
// The flag cache keeps names up to this length (as dm_caches.cpp fills it).
constexpr int kFlagCacheNameLength = 100;

} // namespace

void Tdm::makeFlagMenu()
{
    FFlagsMenu = std::make_unique<QMenu>(QStringLiteral("Flag Markers"));
    smiFlags = FFlagsMenu.get();
    smiFlags->setObjectName(QStringLiteral("smiFlags"));
    connect(smiFlags, &QMenu::aboutToShow, this, [this] { smiFlagsPopup(); });
    FFlagMarkersMenu = std::make_unique<QMenu>();
    pmFlagMarkers = FFlagMarkersMenu.get();
    pmFlagMarkers->setObjectName(QStringLiteral("pmFlagMarkers"));
    // The popup shows the same items, made for it (an edit item's field
    // can stand in one menu only).
    connect(pmFlagMarkers, &QMenu::aboutToShow, this, [this] { fillFlagsMenu(pmFlagMarkers); });
    // The pending node is kept only while its menu is open or its choice
    // runs; a menu closed without a choice leaves nothing behind.
    connect(pmFlagMarkers, &QMenu::aboutToHide, this, [this] {
        QMetaObject::invokeMethod(this, [this] {
            if (!pmFlagMarkers->isVisible())
                ClearPendingNode();
        }, Qt::QueuedConnection);
    });
}

void Tdm::WMFlagMenu(const QPoint& Point)
{
    TreeClickPending = false;
    if (PopupFlagMenu)
        PopupFlagMenu(pmFlagMarkers, Point);
    else
        pmFlagMarkers->popup(Point);
}

void Tdm::smiFlagsPopup() { fillFlagsMenu(smiFlags); }

void Tdm::fillFlagsMenu(QMenu* Menu)
{
    std::array<int, 10> flags;
    flags.fill(-1);
    if (TNavNode* node = PendingTree() ? PendingNode() : nullptr)
        if (const TNavNodeData* data = node->Data(); data && data->Id > 0) {
            flags[0] = data->Flag1;
            std::copy(data->Flags02To10.begin(), data->Flags02To10.end(), flags.begin() + 1);
        }

    Menu->clear();
    actLaunchFlagMarkers->setText(QStringLiteral("Edit Flag Markers"));
    UpdateToolActions();
    Menu->addAction(actLaunchFlagMarkers);
    Menu->addSeparator();

    auto flagItem = [this, Menu](const QString& Caption, const QIcon& Icon, int FlagId) {
        auto* item = new QAction(Icon, Caption, Menu);
        item->setData(FlagId);
        connect(item, &QAction::triggered, this, [this, item] { ApplyFlagToNavigatorNode(item); });
        Menu->addAction(item);
        return item;
    };
    if (flags[0] > 0)
        flagItem(QStringLiteral("Clear Item's Flag Markers"), ImageListFlagMarkers->Icon(0), 0)
            ->setObjectName(QStringLiteral("smiClearFlags"));

    if (navHolds(kAddFlagMarkersPermission)) {
        const QIcon picture = ImageListSmall->Count() > 446 ? ImageListSmall->Icon(446) : QIcon();
        QLineEdit* line = nullptr;
        QWidgetAction* edit = NewFlagMarkerEditItem(Menu, picture, line);
        connect(line, &QLineEdit::returnPressed, this, [this, line] {
            QString text = line->text();
            bool accept = false;
            bfmAddNewFlagMarkerAcceptText(line, text, accept);
            line->clear();
            pmFlagMarkers->close();
            smiFlags->close();
        });
        Menu->addAction(edit);
    }

    Menu->addSeparator();
    if (Connected() && FlagMarkers && FlagMarkers->GetActive()) {
        TVelmDBQuery query(Zentv.get());
        query.GetSQL()->SetText("SELECT * FROM FlagMarkers ORDER BY Position");
        query.Open();
        for (query.First(); !query.GetEof(); query.Next()) {
            const int id = query.GetAsInteger("id");
            QString caption = query.GetAsWideString("Name");
            caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
            if (query.GetAsInteger("ShowOnHomePage") != 0)
                caption += QStringLiteral(" [On Home Page]");
            const int image = GetFlagImageIndex(id);
            QAction* item = flagItem(caption, image >= 0 && image < ImageListFlagMarkers->Count()
                                                   ? ImageListFlagMarkers->Icon(image)
                                                   : QIcon(),
                                     id);
            if (std::find(flags.begin(), flags.end(), id) != flags.end()) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
        }
        query.Close();
    }
    Menu->addSeparator();
    QAction* cancel = Menu->addAction(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("smiFlagsCancel"));
}

void Tdm::ApplyFlagToNavigatorNode(QAction* Sender)
{
    TNavigatorTree* tree = PendingTree();
    TNavNode* node = tree ? PendingNode() : nullptr;
    if (!node)
        return;
    const int flag = Sender ? Sender->data().toInt() : PendingFlagId;
    if (!Folders || !Folders->GetActive())
        return;
    TNavNodeData* data = node->Data();
    if (data && data->Id > 0 && !navMayEdit(data->FolderType)) {
        DynaMessOK(mkWarning, QStringLiteral("You do not have the permission to change this folder."));
    } else if (data && data->Id > 0 && Folders->Locate("id", TVariant::FromInteger(data->Id))) {
        StartTransaction();
        try {
            Folders->Edit();
            Folders->SetAsInteger("flag1", flag);
            if (Folders->Post()) {
                CommitTransaction();
                data->Flag1 = flag;
            } else {
                RollbackTransaction();
            }
        } catch (const std::exception& error) {
            RollbackTransaction();
            DynaMessOK(mkError, QString::fromStdString(error.what()));
        }
    }
    tree->Model()->NodeChanged(node);
    tree->viewport()->update();
    ClearPendingNode();
}

void Tdm::bfmAddNewFlagMarkerAcceptText(QObject*, QString& NewText, bool& Accept)
{
    Accept = false;
    if (NewText.trimmed().isEmpty() || !navHolds(kAddFlagMarkersPermission))
        return;
    if (!Connected() || !FlagMarkers || !FlagMarkers->GetActive())
        return;
    QImage picture;
    if (!picture.loadFromData(FindProgramResource(QStringLiteral("SICON"), QStringLiteral("DEFFLAGMARK_0000"))))
        return;
    QByteArray icon;
    {
        QBuffer buffer(&icon);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer, "ICO"))
            icon.clear();
    }
    const int64_t count = FlagMarkers->GetRecordCount();
    FlagMarkers->Append();
    FlagMarkers->SetAsWideString("Name", NewText);
    FlagMarkers->SetAsInteger("Position", int32_t(-count));
    FlagMarkers->SetAsInteger("ShowOnHomePage", 0);
    FlagMarkers->SetAsInteger("ImageIndex", 1);
    // A flag marker without its picture is still a flag marker.
    try {
        std::unique_ptr<TStream> stream = FlagMarkers->CreateBlobStream("customicon", TBlobStreamMode::bmWrite);
        if (stream && !icon.isEmpty()) {
            stream->Write(icon.constData(), icon.size());
            FlagMarkers->StoreBlobStream("customicon", stream.get());
        }
    } catch (const std::exception& error) {
        qWarning("New flag marker: icon not written: %s", error.what());
    }
    if (!FlagMarkers->Post())
        return;
    const int id = int(FlagMarkers->GetLastAutoIncValue("id"));
    if (id <= 0)
        return;
    if (CacheFlagMarkers && CacheFlagMarkers->GetActive()) {
        const int image = GetFlagImageIndex(id);
        CacheFlagMarkers->Append();
        CacheFlagMarkers->SetAsInteger("FlagId", id);
        CacheFlagMarkers->SetAsInteger("IconId", image);
        CacheFlagMarkers->SetAsWideString("Name", NewText.left(kFlagCacheNameLength));
        CacheFlagMarkers->Post();
    }
    PendingFlagId = id;
    ApplyFlagToNavigatorNode(nullptr);
}
