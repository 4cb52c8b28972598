// Menu merging and toolbar rows of the section frame (see frame_layout.h).
#include "foundation/forms/section/frame_layout.h"

#include <QAction>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

namespace {

QString titleKey(const QString& Title)
{
    QString key = Title;
    key.remove(QLatin1Char('&'));
    return key.trimmed().toCaseFolded();
}

// The entries a frame menu shows for the menus folded into it. It lives as a
// child of that menu, so it goes with it.
class TFoldedEntries : public QObject {
public:
    static constexpr const char* kName = "ztFoldedEntries";

    explicit TFoldedEntries(QMenu* Target) : QObject(Target), target_(Target)
    {
        setObjectName(QString::fromLatin1(kName));
        atTop_ = titleKey(Target->title()) == QLatin1String("file");
        // The section's own update of its entries runs as its menu would
        // open, then they are placed afresh.
        connect(Target, &QMenu::aboutToShow, this, [this] {
            for (const QPointer<QMenu>& source : sources_)
                if (source)
                    Q_EMIT source->aboutToShow();
            refill();
        });
    }

    static TFoldedEntries* of(QMenu* Target)
    {
        // No meta-object of its own: found by its name, checked by its type.
        if (auto* existing = dynamic_cast<TFoldedEntries*>(
                Target->findChild<QObject*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly)))
            return existing;
        return new TFoldedEntries(Target);
    }

    bool holds(QMenu* Source) const { return sources_.contains(Source); }

    void add(QMenu* Source)
    {
        sources_ << Source;
        refill();
    }

private:
    void refill()
    {
        for (QAction* placed : placed_)
            target_->removeAction(placed);
        placed_.clear();
        qDeleteAll(separators_);
        separators_.clear();
        QList<QAction*> entries;
        for (const QPointer<QMenu>& source : sources_) {
            if (!source)
                continue;
            const QList<QAction*> own = source->actions();
            if (own.isEmpty())
                continue;
            if (!atTop_ || !entries.isEmpty())
                entries << separator();
            entries << own;
        }
        if (entries.isEmpty())
            return;
        if (atTop_) {
            entries << separator();
            QAction* first = nullptr;
            for (QAction* action : target_->actions())
                if (!entries.contains(action)) {
                    first = action;
                    break;
                }
            target_->insertActions(first, entries);
        } else {
            target_->addActions(entries);
        }
        placed_ = entries;
    }

    QAction* separator()
    {
        auto* line = new QAction(this);
        line->setSeparator(true);
        separators_ << line;
        return line;
    }

    QMenu* target_;
    bool atTop_ = false;
    QList<QPointer<QMenu>> sources_;
    QList<QAction*> placed_;
    QList<QAction*> separators_;
};

// Where a title goes: the frame's first three, the rest, then Tools, Help.
int titleRank(const QString& Key)
{
    if (Key == QLatin1String("file"))
        return 0;
    if (Key == QLatin1String("edit"))
        return 1;
    if (Key == QLatin1String("view"))
        return 2;
    if (Key == QLatin1String("tools"))
        return 4;
    if (Key == QLatin1String("help"))
        return 5;
    return 3;
}

// Watches one pane toolbar's width (see FitPaneToolbars).
class TPaneToolbarFit : public QObject {
public:
    static constexpr const char* kName = "ztPaneToolbarFit";

    explicit TPaneToolbarFit(QToolBar* Bar) : QObject(Bar), bar_(Bar)
    {
        setObjectName(QString::fromLatin1(kName));
        Bar->installEventFilter(this);
    }

    void fit()
    {
        const Qt::ToolButtonStyle style = bar_->toolButtonStyle();
        if (style != Qt::ToolButtonIconOnly)
            captionStyle_ = style;
        // A folder tree's own toolbar also shrinks its pictures and widens
        // its pane (below); it is measured with its own size first.
        const bool folderTree = bar_->objectName().startsWith(QLatin1String("tbNavigator"));
        if (folderTree) {
            if (!iconSize_.isValid() || bar_->iconSize() != kSmallIcons)
                iconSize_ = bar_->iconSize();
            bar_->setMinimumWidth(0);
            bar_->setIconSize(iconSize_);
        }
        // The width the commands need with their captions, measured in the
        // caption style the window gave the toolbar, then with pictures only.
        if (captionStyle_ != Qt::ToolButtonIconOnly) {
            if (style != captionStyle_)
                bar_->setToolButtonStyle(captionStyle_);
            if (bar_->sizeHint().width() <= bar_->width())
                return;
            bar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
        // A folder tree's own toolbar still too wide: smaller pictures, so no
        // command sits behind the overflow arrow of a narrow pane, and when
        // even those do not fit, the pane widens to the toolbar.
        if (!folderTree)
            return;
        if (bar_->sizeHint().width() > bar_->width() && iconSize_.width() > kSmallIcons.width())
            bar_->setIconSize(kSmallIcons);
        bar_->setMinimumWidth(bar_->sizeHint().width() > bar_->width() ? bar_->sizeHint().width() : 0);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched == bar_ && Event->type() == QEvent::Resize && !fitting_) {
            fitting_ = true;
            fit();
            fitting_ = false;
        }
        return false;
    }

private:
    static constexpr QSize kSmallIcons{16, 16};
    QToolBar* bar_;
    QSize iconSize_;
    Qt::ToolButtonStyle captionStyle_ = Qt::ToolButtonIconOnly;
    bool fitting_ = false;
};

} // namespace

void FitPaneToolbars(QWidget* Window, QMainWindow* Frame)
{
    if (!Window)
        return;
    for (QToolBar* bar : Window->findChildren<QToolBar*>()) {
        if (bar->parentWidget() == Frame)
            continue;  // a toolbar row: ArrangeSectionToolbars places it
        auto* fit = dynamic_cast<TPaneToolbarFit*>(
            bar->findChild<QObject*>(QString::fromLatin1(TPaneToolbarFit::kName), Qt::FindDirectChildrenOnly));
        if (!fit)
            fit = new TPaneToolbarFit(bar);
        if (bar->isVisible())
            fit->fit();
    }
}

void MergeMenuBar(QMenuBar* Bar)
{
    if (!Bar)
        return;
    QHash<QString, QMenu*> targets;
    QList<QMenu*> menus;
    for (QAction* action : Bar->actions())
        if (QMenu* menu = action->menu<QMenu*>(); menu && action->isVisible())
            menus << menu;
    for (QMenu* menu : menus) {
        const QString key = titleKey(menu->title());
        QMenu*& target = targets[key];
        if (!target || (menu->property("frameMenu").toBool() && !target->property("frameMenu").toBool()))
            target = menu;
    }
    for (QMenu* menu : menus) {
        QMenu* target = targets.value(titleKey(menu->title()));
        if (target == menu)
            continue;
        TFoldedEntries* folded = TFoldedEntries::of(target);
        if (!folded->holds(menu))
            folded->add(menu);
        menu->menuAction()->setVisible(false);
    }

    const QList<QAction*> current = Bar->actions();
    QList<QAction*> ordered = current;
    std::stable_sort(ordered.begin(), ordered.end(), [](QAction* a, QAction* b) {
        return titleRank(titleKey(a->text())) < titleRank(titleKey(b->text()));
    });
    if (ordered == current)
        return;
    for (QAction* action : current)
        Bar->removeAction(action);
    Bar->addActions(ordered);
}

void ArrangeSectionToolbars(QMainWindow* Window, QToolBar* Program, int Width)
{
    if (!Window)
        return;
    int used = 0;
    bool first = true;
    for (QToolBar* bar : Window->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (bar == Program || Window->toolBarArea(bar) != Qt::TopToolBarArea || bar->isHidden())
            continue;
        if (!bar->property("closesOverflow").toBool()) {
            bar->setProperty("closesOverflow", true);
            // The overflow popup folds back once a command of it ran.
            QObject::connect(bar, &QToolBar::actionTriggered, bar, [bar] {
                auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
                if (more && more->isChecked())
                    more->click();
            });
        }
        const int wanted = bar->sizeHint().width();
        const bool newRow = first || used + wanted > Width;
        if (newRow != Window->toolBarBreak(bar)) {
            if (newRow)
                Window->insertToolBarBreak(bar);
            else
                Window->removeToolBarBreak(bar);
        }
        used = newRow ? wanted : used + wanted;
        first = false;
    }
}
