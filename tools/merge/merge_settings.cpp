// The per-tab settings of merge_settings.h. Keys as the settings file has
// always named them: the margins under "Label.", the range and orientation
// as the radio buttons' checked states.
#include "tools/merge/merge_settings.h"

#include "foundation/settings/velm_registry.h"

#include <array>
#include <utility>

namespace {

// Maps one tab's settings to keys in its own section and back, with two tables that loading and
// saving share, so a key is spelled once for both directions. Loading fills only the values whose
// keys exist, and saving writes only the values that are set, so an unset value leaves its key in
// the file as it was.
const std::array<std::pair<TMergeRange, const char*>, 4> kRangeKeys = {{
    {TMergeRange::InFolder, "rbInFolder.checked"},
    {TMergeRange::AllContacts, "rbAllContacts.checked"},
    {TMergeRange::OnlySelected, "rbOnlySelected.checked"},
    {TMergeRange::UseQuery, "rbUseQuery.checked"},
}};

struct TMarginKey {
    // A pointer to member lets one loop serve all four margins; a new margin needs a line in the
    // table and nothing else here.
    std::optional<int> TMergeTabSettings::*Member;
    const char* Key;
};
const std::array<TMarginKey, 4> kMarginKeys = {{
    {&TMergeTabSettings::LeftMargin, "Label.LeftMarginMM"},
    {&TMergeTabSettings::RightMargin, "Label.RightMarginMM"},
    {&TMergeTabSettings::TopMargin, "Label.TopMarginMM"},
    {&TMergeTabSettings::BottomMargin, "Label.BottomMarginMM"},
}};

}  // namespace

QString MergeTabSection(int Tab)
{
    return QStringLiteral("MultiMergePrint%1").arg(Tab);
}

TMergeTabSettings LoadMergeTabSettings(const QString& SettingsFile, int Tab)
{
    TMergeTabSettings settings;
    TvelmRegistry registry(SettingsFile);
    // Without the section every value stays unset.
    if (!registry.OpenKey(MergeTabSection(Tab), false))
        return settings;
    auto has = [&registry](const char* Key) { return registry.ValueExists(QString::fromLatin1(Key)); };
    for (const TMarginKey& margin : kMarginKeys)
        if (has(margin.Key))
            settings.*margin.Member = registry.ReadInteger(QString::fromLatin1(margin.Key));
    // A key holding false sets nothing. Should several hold true, the last in table order wins:
    // rbInFolder and rbUseQuery together give UseQuery.
    for (const auto& [range, key] : kRangeKeys)
        if (has(key) && registry.ReadBool(QString::fromLatin1(key)))
            settings.Range = range;
    if (has("OpenFilename"))
        settings.OpenFilename = registry.ReadString(QStringLiteral("OpenFilename"));
    if (has("PaperSize"))
        settings.PaperSize = registry.ReadString(QStringLiteral("PaperSize"));
    // The landscape key decides when both are present; the portrait key is read, inverted, only in
    // its absence.
    if (has("rbLandscape.checked"))
        settings.Landscape = registry.ReadBool(QStringLiteral("rbLandscape.checked"));
    else if (has("rbPortrait.checked"))
        settings.Landscape = !registry.ReadBool(QStringLiteral("rbPortrait.checked"));
    return settings;
}

void SaveMergeTabSettings(const QString& SettingsFile, int Tab, const TMergeTabSettings& Settings)
{
    TvelmRegistry registry(SettingsFile);
    if (!registry.OpenKey(MergeTabSection(Tab), true))
        return;
    for (const TMarginKey& margin : kMarginKeys)
        if (const std::optional<int>& value = Settings.*margin.Member)
            registry.WriteInteger(QString::fromLatin1(margin.Key), *value);
    // All four keys are written so that the earlier choice is cleared: AllContacts stores false,
    // true, false, false in table order.
    if (Settings.Range)
        for (const auto& [range, key] : kRangeKeys)
            registry.WriteBool(QString::fromLatin1(key), range == *Settings.Range);
    if (Settings.OpenFilename)
        registry.WriteString(QStringLiteral("OpenFilename"), *Settings.OpenFilename);
    if (Settings.PaperSize)
        registry.WriteString(QStringLiteral("PaperSize"), *Settings.PaperSize);
    if (Settings.Landscape) {
        registry.WriteBool(QStringLiteral("rbPortrait.checked"), !*Settings.Landscape);
        registry.WriteBool(QStringLiteral("rbLandscape.checked"), *Settings.Landscape);
    }
    registry.UpdateFile();
}
