// The plain rules of browser_tabs.h.
#include "sections/vault/browser/browser_tabs.h"

#include "foundation/settings/velm_registry.h"
#include "foundation/utils/web_texts.h"
#include "foundation/folders/folders.h"

#include <QUrl>

#include <algorithm>

namespace {
// Holds the arithmetic and text rules for browser tabs, search addresses, icon names and the saved
// tab list, none of which needs a window. Tab indexes start at 0, while the stored keys are
// numbered from Tab.1. WriteTabList and ReadTabList share this section name plus a suffix, so the
// same suffix must be used to get a list back.
const QString kTabsSection = QStringLiteral("BrowserTabs");
}

// Whole-number division throughout: a bar of 600 with 4 items and characters of 7 gives (600 +
// 108) / 4 = 177, then 25 characters. A character width below 1 returns 0 and avoids a division by
// zero.
int RebuildCaptionLimit(int BarWidth, int ItemCount, int CharWidth)
{
    if (CharWidth < 1)
        return 0;
    const int perItem = ItemCount > 0 ? (BarWidth + 27 * ItemCount) / ItemCount : BarWidth + 27;
    return perItem / CharWidth;
}

int RefreshCaptionLimit(int BarWidth, int ItemCount, int CharWidth)
{
    if (CharWidth < 1)
        return 0;
    // Differs from RebuildCaptionLimit only when there are no items: the width is then 1, so the
    // limit is 0 for characters wider than 1.
    const int perItem = ItemCount > 0 ? (BarWidth + 27 * ItemCount) / ItemCount : 1;
    return perItem / CharWidth;
}

QString TabCaption(const QString& Name, const QString& URL, int MaxChars)
{
    QString text = Name.isEmpty() ? URL : Name;
    if (text.isEmpty())
        return QStringLiteral("Blank");
    if (text.length() > MaxChars)
        text = text.left(MaxChars + 2) + QStringLiteral("...");
    return text;
}

QString TabHint(const QString& Name, const QString& URL) { return (Name + QLatin1Char('\n') + URL).trimmed(); }

// Count includes the tab being closed. Closing tab 2 of 3 gives 1, closing tab 0 of 3 gives 0,
// where the next tab has moved up, and closing the only tab gives -1.
int TabAfterClose(int Closed, int Count) { return Closed == Count - 1 ? Closed - 1 : Closed; }

int NextTab(int Current, int Count)
{
    if (Count <= 0)
        return 0;
    return Current + 1 >= Count ? 0 : Current + 1;
}

int PreviousTab(int Current, int Count)
{
    if (Count <= 0)
        return 0;
    return Current <= 0 ? Count - 1 : Current - 1;
}

// The lower bound is applied last, so an empty list gives 0 and not -1.
int ValidTab(int Current, int Count) { return std::max(0, std::min(Current, Count - 1)); }

QString WebSearchAddress(const QString& SearchHost, const QString& Text)
{
    QString host = SearchHost.trimmed();
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    if (!host.contains(QLatin1String("://")))
        host.prepend(QStringLiteral("https://"));
    return host + QStringLiteral("/search?ie=UTF-8&oe=utf-8&q=") + QString::fromLatin1(QUrl::toPercentEncoding(Text));
}

QString FaviconCacheName(const QString& URL)
{
    const QUrl url(URL);
    if (url.host().isEmpty())
        return {};
    // Every site's own name: the root of an https address would otherwise
    // be "https:" for all of them.
    QString site = url.host();
    // QUrl answers -1 when the address names no port, so only an explicit port becomes part of the
    // name.
    if (url.port() > 0)
        site += QLatin1Char(':') + QString::number(url.port());
    return FaviconFileName(UrlRoot(QStringLiteral("http://") + site)) + QStringLiteral(".ico");
}

QString DownloadCacheFolder() { return DataFolder() + QStringLiteral("/downloadcache"); }

void WriteTabList(TvelmRegistry& Registry, const QString& Suffix, const QStringList& URLs, int Current)
{
    if (!Registry.OpenKey(kTabsSection + Suffix, true))
        return;
    // Keys of an earlier, longer list must not outlive it.
    for (const QString& name : Registry.GetValueNames())
        Registry.DeleteValue(name);
    int written = 0;
    int current = -1;
    for (int i = 0; i < URLs.size(); ++i) {
        if (URLs[i].isEmpty())
            continue;
        ++written;
        Registry.WriteString(QStringLiteral("Tab.%1").arg(written), URLs[i]);
        // Skipped empty addresses shift the index. For "a", empty, "b" with Current 2, the stored
        // index is 1; with Current 1, the empty one, it is 0, the nearest kept tab before it.
        if (i <= Current)
            current = written - 1;
    }
    Registry.WriteInteger(QStringLiteral("Count"), written);
    Registry.WriteInteger(QStringLiteral("CurrentPageTab"), std::max(0, current));
    Registry.CloseKey();
}

TSavedTabs ReadTabList(TvelmRegistry& Registry, const QString& Suffix)
{
    TSavedTabs tabs;
    if (!Registry.KeyExists(kTabsSection + Suffix) || !Registry.OpenKey(kTabsSection + Suffix, false))
        return tabs;
    const int count = Registry.ValueExists(QStringLiteral("Count")) ? Registry.ReadInteger(QStringLiteral("Count")) : 0;
    for (int n = 1; n <= count; ++n) {
        const QString name = QStringLiteral("Tab.%1").arg(n);
        if (!Registry.ValueExists(name))
            continue;
        const QString url = Registry.ReadString(name).trimmed();
        if (!url.isEmpty())
            tabs.URLs << url;
    }
    if (Registry.ValueExists(QStringLiteral("CurrentPageTab"))) {
        tabs.Current = Registry.ReadInteger(QStringLiteral("CurrentPageTab"));
        // Tells a stored index of 0 apart from a list that has no index.
        tabs.HasCurrent = true;
    }
    Registry.CloseKey();
    return tabs;
}
