// The bookmarks window's embedded browser (see bookmarks_browser.h).
#include "sections/vault/bookmarks/bookmarks_browser.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

// The page is a child of Parent and the label a child of the page, so deleting Parent frees them
// all. No web view is made; the label centres its text and wraps it when the panel is narrow.
QWidget* MakeBookmarksBrowser(QWidget* Parent)
{
    auto* page = new QWidget(Parent);
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(QStringLiteral("The program's own web browser is not available yet.\n"
                                            "Bookmarks open in the desktop's web browser."),
                             page);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
    return page;
}

// The page holds nothing but a label, so it has no web pages to close.
void CloseBookmarksBrowser(QWidget* /*Browser*/) {}

void LoadBookmarksBrowserTabs(QWidget* /*Browser*/, const QString& /*Suffix*/) {}

void SaveBookmarksBrowserTabs(QWidget* /*Browser*/, const QString& /*Suffix*/) {}
