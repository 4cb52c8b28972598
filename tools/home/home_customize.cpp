// The dialog's rules (see home_customize.h): the letter tables, the panel
// list, the stored choices and the flag markers' home page marks.
#include "tools/home/home_customize.h"

#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/utils/date_texts.h"
#include "platform/richtext/document/picture.h"
#include "tools/home/home_pages.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <array>

namespace home {

namespace {

constexpr std::array<TPanelLetterInfo, 26> kPanelLetters = {{
    {'a', "Appointments Due", 10},
    {'b', "Tasks Due", 17},
    {'s', "Flagged Appointments", 10},
    {'d', "Flagged Contacts", 11},
    {'f', "Flagged Journals", 13},
    {'h', "Flagged VezaVuruzu", 14},
    {'j', "Flagged Vuzezu Notes", 15},
    {'l', "Flagged Planners", 16},
    {'n', "Flagged Tasks", 17},
    {'p', "Flagged Mailer Messages", 26},
    {'r', "Flagged Zire Bookmarks", 22},
    {'v', "Flagged Resources", 40},
    {'A', "Flagged Transactions", 42},
    {'B', "Flagged SpreadSheets", 43},
    {'c', "Last Added Contacts", 11},
    {'e', "Last Added Journals", 13},
    {'g', "Last Added VezaVuruzu", 14},
    {'i', "Last Added Vuzezu Notes", 15},
    {'k', "Last Added Planners", 16},
    {'m', "Last Added Tasks", 17},
    {'o', "Last Added Mailer Messages", 26},
    {'q', "Last Added Zire Bookmarks", 22},
    {'u', "Recent ZtNote Documents", 5},
    {'w', "Last Added Resources", 40},
    {'C', "Last Added Transactions", 42},
    {'D', "Last Added SpreadSheets", 43},
}};

// A section of the data lists: its text, picture, the permission without
// which it is not listed (0: always listed) and its panel letter.
struct TSectionEntry {
    const char* Text;
    int Image;
    int Permission;
    char Letter;
};

constexpr TSectionEntry kFlaggedEntries[] = {
    {"Appointments", 10, 1, 's'},   {"Contacts", 11, 2, 'd'},      {"Journals", 13, 5, 'f'},
    {"Zire Bookmarks", 22, 7, 'r'}, {"Mailer Messages", 26, 9, 'p'}, {"Zurezuvid", 14, 8, 'h'},
    {"Planners", 16, 6, 'l'},       {"Resources", 40, 12, 'v'},    {"Vuzezu Notes", 15, 4, 'j'},
    {"SpreadSheets", 43, 103, 'B'}, {"Tasks", 17, 3, 'n'},         {"Transactions", 42, 103, 'A'},
};

constexpr TSectionEntry kLastAddedEntries[] = {
    {"Contacts", 11, 2, 'c'},       {"ZtNotes", 5, 0, 'u'},        {"Journals", 13, 5, 'e'},
    {"Zire Bookmarks", 22, 7, 'q'}, {"Mailer Messages", 26, 9, 'o'}, {"Zurezuvid", 14, 8, 'g'},
    {"Planners", 16, 6, 'k'},       {"Resources", 40, 12, 'w'},    {"Vuzezu Notes", 15, 4, 'i'},
    {"SpreadSheets", 43, 103, 'D'}, {"Tasks", 17, 3, 'm'},         {"Transactions", 42, 103, 'C'},
};

// The order the panels take whenever the set of panels changes.
constexpr char kFlaggedOrder[] = "sdfhjlnprvAB";
constexpr char kLastAddedOrder[] = "cegikmoquwCD";

// Files above this size are not read as a side picture.
constexpr qint64 kLargestPicture = 64ll * 1024 * 1024;

template <size_t N>
std::vector<TDataEntry> listedEntries(const TSectionEntry (&Entries)[N], const QString& Letters,
                                      const std::function<bool(int)>& HasPermission)
{
    std::vector<TDataEntry> listed;
    for (const TSectionEntry& entry : Entries) {
        if (entry.Permission > 0 && !(HasPermission && HasPermission(entry.Permission)))
            continue;
        const QChar letter = QLatin1Char(entry.Letter);
        listed.push_back({QString::fromLatin1(entry.Text), entry.Image, letter, Letters.contains(letter)});
    }
    return listed;
}

void appendChecked(QString& Letters, const char* Order, const std::vector<TDataEntry>& Entries)
{
    for (const char* letter = Order; *letter; ++letter)
        for (const TDataEntry& entry : Entries)
            if (entry.Checked && entry.Letter == QLatin1Char(*letter))
                Letters += entry.Letter;
}

}  // namespace

const TPanelLetterInfo* PanelLetterInfo(QChar Letter)
{
    for (const TPanelLetterInfo& info : kPanelLetters)
        if (Letter == QLatin1Char(info.Letter))
            return &info;
    return nullptr;
}

QStringList DateRangeTexts()
{
    QStringList texts;
    for (int kind = 0; kind <= 17; ++kind)
        texts << DateFilterName(kind);
    return texts;
}

QString PriorityText(int Priority)
{
    static const char* const kTexts[] = {"Any", "Normal", "Important", "Low", "Urgent"};
    return QString::fromLatin1(Priority >= 0 && Priority <= 4 ? kTexts[Priority] : kTexts[0]);
}

QStringList BackgroundLayoutTexts()
{
    return {QStringLiteral("Tiled"), QStringLiteral("Fixed Tiled"), QStringLiteral("Centered"),
            QStringLiteral("Stretched")};
}

THomePageChoices::THomePageChoices(const TDatabaseStateOptions& State,
                                   const std::function<bool(int Permission)>& HasPermission)
    : Values(State)
{
    const QString& letters = State.PanelBlocks;
    FAppointmentsDue = letters.contains(QLatin1Char('a'));
    FTasksDue = letters.contains(QLatin1Char('b'));
    FFlagged = listedEntries(kFlaggedEntries, letters, HasPermission);
    FLastAdded = listedEntries(kLastAddedEntries, letters, HasPermission);
    SetPanels(letters);
}

QStringList THomePageChoices::PanelTitles() const
{
    QStringList titles;
    for (const QChar letter : FPanels)
        titles << QString::fromLatin1(PanelLetterInfo(letter)->Title);
    return titles;
}

void THomePageChoices::SetPanels(const QString& Letters)
{
    FPanels.clear();
    for (const QChar letter : Letters)
        if (PanelLetterInfo(letter))
            FPanels += letter;
}

void THomePageChoices::rebuildPanels()
{
    QString letters;
    if (FAppointmentsDue)
        letters += QLatin1Char('a');
    if (FTasksDue)
        letters += QLatin1Char('b');
    appendChecked(letters, kFlaggedOrder, FFlagged);
    appendChecked(letters, kLastAddedOrder, FLastAdded);
    SetPanels(letters);
}

void THomePageChoices::SetShowAppointmentsDue(bool Shown)
{
    FAppointmentsDue = Shown;
    rebuildPanels();
}

void THomePageChoices::SetShowTasksDue(bool Shown)
{
    FTasksDue = Shown;
    rebuildPanels();
}

void THomePageChoices::SetFlaggedChecked(int Index, bool Checked)
{
    if (Index < 0 || Index >= int(FFlagged.size()))
        return;
    FFlagged[size_t(Index)].Checked = Checked;
    rebuildPanels();
}

void THomePageChoices::SetLastAddedChecked(int Index, bool Checked)
{
    if (Index < 0 || Index >= int(FLastAdded.size()))
        return;
    FLastAdded[size_t(Index)].Checked = Checked;
    rebuildPanels();
}

int THomePageChoices::MovePanelUp(int Index)
{
    if (Index <= 0 || Index >= FPanels.size())
        return Index;
    std::swap(FPanels[Index], FPanels[Index - 1]);
    return Index - 1;
}

int THomePageChoices::MovePanelDown(int Index)
{
    if (Index < 0 || Index >= FPanels.size() - 1)
        return Index;
    std::swap(FPanels[Index], FPanels[Index + 1]);
    return Index + 1;
}

void THomePageChoices::Store(TDatabaseStateOptions& State) const
{
    const TDatabaseStateOptions& v = Values;
    State.Home_TaskFilterProps = v.Home_TaskFilterProps;
    State.Home_TaskFilterProps.IncludeSubfolders = false;
    // The appointment filter's open and closed marks have no control here.
    TAppointmentFilterProps appointments = v.Home_AppointmentFilterProps;
    appointments.StatusOpen = State.Home_AppointmentFilterProps.StatusOpen;
    appointments.StatusClosed = State.Home_AppointmentFilterProps.StatusClosed;
    State.Home_AppointmentFilterProps = appointments;

    State.ShowHomePageImage = v.ShowHomePageImage;
    State.CustomHomePageImage = v.CustomHomePageImage;
    State.CustomHomePageImageAlign = v.CustomHomePageImageAlign;
    State.ShowHomePageImage2 = v.ShowHomePageImage2;
    State.CustomHomePageImage2 = v.CustomHomePageImage2;
    State.CustomHomePageImage2Align = v.CustomHomePageImage2Align;
    State.PanelBlocks = FPanels;

    State.HideHomePanelsIfZeroItems = v.HideHomePanelsIfZeroItems;
    State.ShowPhraseOnHomePage = v.ShowPhraseOnHomePage;
    State.HomePanelsDataColumns = std::clamp(v.HomePanelsDataColumns, 1, 20);
    State.ShowAppsIncludePastDueOnHomePage = v.ShowAppsIncludePastDueOnHomePage;
    State.ShowAppointmentsDurationOnHomePage = v.ShowAppointmentsDurationOnHomePage;
    State.ShowAppointmentsUserNameOnHomePage = v.ShowAppointmentsUserNameOnHomePage;
    State.ShowHomeAppsFilterDesc = v.ShowHomeAppsFilterDesc;
    State.HomeUseAppTextColor = v.HomeUseAppTextColor;
    State.HomeUseAppBackColor = v.HomeUseAppBackColor;
    State.ShowTasksTimeDueOnHomePage = v.ShowTasksTimeDueOnHomePage;
    State.ShowTasksUserNameOnHomePage = v.ShowTasksUserNameOnHomePage;
    State.HomePageTasksIncludeOverdueItems = v.HomePageTasksIncludeOverdueItems;
    State.ShowHomeTasksFilterDesc = v.ShowHomeTasksFilterDesc;
    State.HomeUseTasksTextColor = v.HomeUseTasksTextColor;
    State.HomeUseTasksBackColor = v.HomeUseTasksBackColor;
    if (v.NumOfLastItemsOnHomePage >= 0 && v.NumOfLastItemsOnHomePage <= 1000) {
        State.NumOfLastItemsOnHomePage = v.NumOfLastItemsOnHomePage;
        State.HomePanelItemCounts.fill(v.NumOfLastItemsOnHomePage);
    }
}

std::vector<TFlagEntry> ReadFlagEntries(TVelmDB& Database, const std::function<int(int FlagId)>& Image)
{
    std::vector<TFlagEntry> entries;
    TVelmDBQuery query(&Database);
    query.GetSQL()->SetText("SELECT * FROM FlagMarkers ORDER BY Position;");
    query.Open();
    for (query.First(); !query.GetEof(); query.Next()) {
        TFlagEntry entry;
        entry.Id = query.GetAsInteger("id");
        entry.Name = query.GetAsWideString("Name");
        entry.Image = Image ? Image(entry.Id) : -1;
        entry.OnHomePage = query.GetAsInteger("ShowOnHomePage") != 0;
        entry.Checked = entry.OnHomePage;
        entries.push_back(std::move(entry));
    }
    query.Close();
    return entries;
}

int StoreFlagEntries(TVelmDBTable& FlagMarkers, const std::vector<TFlagEntry>& Entries)
{
    int failed = 0;
    for (const TFlagEntry& entry : Entries) {
        if (entry.Checked == entry.OnHomePage)
            continue;
        if (!FlagMarkers.Locate("id", TVariant::FromInteger(entry.Id)))
            continue;
        FlagMarkers.Edit();
        FlagMarkers.SetAsInteger("ShowOnHomePage", entry.Checked ? 1 : 0);
        if (!FlagMarkers.Post())
            ++failed;
    }
    return failed;
}

QString PictureFileProblem(const QString& File, const QString& What, bool FolderAllowed)
{
    const QFileInfo info(File);
    if (!info.exists())
        return QStringLiteral("The %1 \"%2\" cannot be found. Choose another picture, or clear its box to show none.")
            .arg(What, File);
    if (info.isDir()) {
        if (FolderAllowed && !ChooseSidePictureFile(File, [](int) { return 0; }).isEmpty())
            return {};
        return FolderAllowed
                   ? QStringLiteral("The folder \"%2\" chosen as the %1 holds no picture (.png, .bmp, .jpg or .jpeg).")
                         .arg(What, File)
                   : QStringLiteral("The %1 must be a picture file; \"%2\" is a folder.").arg(What, File);
    }
    if (info.size() >= kLargestPicture)
        return QStringLiteral("The %1 \"%2\" is too large to show (64 MB at most).").arg(What, File);
    // The kinds the home page shows are known by their first bytes, as the
    // page itself tells them; the whole picture must decode too.
    QFile in(File);
    const QByteArray head = in.open(QIODevice::ReadOnly) ? in.read(64) : QByteArray();
    in.close();
    QImageReader reader(File);
    reader.setDecideFormatFromContent(true);
    const QString kind = sniffPictureFormat(head);
    const QImage picture = kind.isEmpty() || !isDecodableFormat(kind) ? QImage() : reader.read();
    if (picture.isNull())
        return QStringLiteral("The %1 \"%2\" is damaged or is not a picture Zentavo can read.").arg(What, File);
    return {};
}

QString ChoosePictureFile(const QString& InitialDir, const QString& What, bool FolderAllowed)
{
    TFileDialog dialog(TFileDialog::TKind::Open);
    dialog.Title = QStringLiteral("Open Picture");
    dialog.Filter = QStringLiteral("Pictures|*.png;*.jpg;*.jpeg;*.bmp;*.gif|All files|*");
    dialog.FileMustExist = true;
    dialog.InitialDir = InitialDir;
    if (!dialog.Execute() || dialog.FileName.isEmpty())
        return {};
    const QString problem = PictureFileProblem(dialog.FileName, What, FolderAllowed);
    if (!problem.isEmpty()) {
        DynaMessOK(mkError, problem);
        return {};
    }
    return dialog.FileName;
}

}  // namespace home
