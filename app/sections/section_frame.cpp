// The section frame (see section_frame.h).
#include "app/sections/section_frame.h"

#include "app/navigator/navigator_tree.h"
#include "app/navigator/section_trees.h"
#include "app/sections/section_codes.h"
#include "foundation/controls/panel.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/forms/section/section_host.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QSplitter>
#include <QToolBar>

// Builds the body label first, moves it into a splitter beside the tree if the section has one,
// and then puts the result into the base's layout. The text comes last, since updateBody needs the
// label.
TSectionFrame::TSectionFrame(int Code, QWidget* Owner) : TBaseSubForm(Owner), FCode(Code)
{
    const TSectionInfo* info = SectionInfo(Code);
    setWindowTitle(QString::fromLatin1(info ? info->Caption : "Zentavo"));
    // The host, its small picture list and the section row can each be absent; the window then
    // simply gets no icon of its own.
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
    // What goes into the layout: the label alone, or the splitter that takes the label in.
    QWidget* content = FBody;
    // Without tree information the tree, the toolbar and both actions stay null, which callers of
    // their getters have to expect.
    if (SectionTreeInfo(Code)) {
        auto* splitter = new QSplitter(Qt::Horizontal, PanelBodyBack());
        splitter->setObjectName(QStringLiteral("splNavigator"));
        auto* navigator = new QWidget(splitter);
        navigator->setObjectName(QStringLiteral("pnlNavigator"));
        auto* column = new QVBoxLayout(navigator);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        FNavigatorToolbar = new QToolBar(navigator);
        FNavigatorToolbar->setObjectName(QStringLiteral("tbNavigator"));
        FNavigatorToolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The actions belong to the frame and have no handler connected here; the object names let
        // other code find them.
        FAddFolder = new QAction(QStringLiteral("Add New Folder"), this);
        FAddFolder->setObjectName(QStringLiteral("actNavAddFolder"));
        FNavigatorToolbar->addAction(FAddFolder);
        FProperties = new QAction(QStringLiteral("Properties..."), this);
        FProperties->setObjectName(QStringLiteral("actNavProperties"));
        FNavigatorToolbar->addAction(FProperties);
        column->addWidget(FNavigatorToolbar);
        FTree = new TNavigatorTree(Code, navigator);
        FTree->setObjectName(QStringLiteral("vstNavigatorTree"));
        column->addWidget(FTree, 1);
        FBody->setParent(splitter);
        splitter->addWidget(navigator);
        // The label is added after the navigator and so has index 1. The stretch factor below goes
        // to that index, so extra width goes to the body while the tree keeps about its 240.
        splitter->addWidget(FBody);
        splitter->setStretchFactor(1, 1);
        splitter->setSizes({240, 400});
        content = splitter;
    }
    // Between the header and the stretch the base ends its body with.
    if (auto* layout = qobject_cast<QBoxLayout*>(PanelBodyBack()->layout())) {
        // The insertion moves the base's closing stretch one place on but leaves it last, so
        // count() - 1 still finds it. Once its factor is 0, it no longer shares the height with
        // the content.
        layout->insertWidget(1, content, 1);
        // A tree takes the whole height the body has.
        if (FTree)
            layout->setStretch(layout->count() - 1, 0);
    }
    updateBody();
}

QString TSectionFrame::BodyText() const { return FBody->text(); }

// The database may have been opened or closed since the frame was built, so the text is made again
// at each showing.
void TSectionFrame::FormShow()
{
    TBaseSubForm::FormShow();
    updateBody();
}

void TSectionFrame::updateBody()
{
    const TSectionInfo* info = SectionInfo(FCode);
    // The hint is used because it is fuller than the caption: code 10 reads "URLs and Web Site
    // Bookmarks" instead of "Bookmarks".
    const QString name = QString::fromLatin1(info ? info->ActionHint : "This section");
    QString text;
    if (FCode == kHomeSection) {
        // Without a host, or with one that is not connected, the text says that no database is
        // open. When connected, an empty file name stands for a server; otherwise only the last
        // part of the path is shown, so "/data/my.db" gives "my.db".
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
