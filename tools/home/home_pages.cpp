// The home page's documents and rules (see home_pages.h).
#include "tools/home/home_pages.h"

#include "app/settings/recent_list.h"
#include "base/datetime/datetime_format.h"

#include <QDir>

#include <algorithm>
#include <QFileInfo>

namespace home {

namespace {

// OpenDatabaseLink puts this in front of a name and ItemHint takes it off again, so both must use
// the same text.
const QString kOpenDbPrefix = QStringLiteral("ztsys://opendb=");

// The text styles every home document shares, by number.
enum Style { kNormal = 0, kLink = 1, kHeader = 2, kLarge = 3 };
// The paragraph styles: 0 left, 1 centred.
enum Para { kLeft = 0, kCentred = 1 };

// Items refer to styles by number, so the order of the calls below has to match the enums: the
// reset sheet supplies number 0, and each added text style takes the next, 1 for links, 2 for
// headers, 3 for large. Inserting one in between would shift the rest.
void setUpStyles(RichDocument& Document, const THomeColors& Colors)
{
    StyleSheet& sheet = Document.style;
    sheet.reset();
    TextStyle normal = sheet.textStyles[0];
    normal.fontName = QStringLiteral("Tahoma");
    normal.size = 8;
    normal.color = Colors.Text;
    sheet.textStyles[0] = normal;
    // Every further style starts as a copy of the finished normal one, so font and colour are set
    // once and only the differences follow.
    TextStyle link = normal;
    link.color = Colors.Link;
    link.hoverColor = Colors.Link;
    link.underline = true;
    link.hyperlink = true;
    sheet.addTextStyle(link);
    TextStyle header = normal;
    header.bold = true;
    sheet.addTextStyle(header);
    TextStyle large = normal;
    large.size = 12;  // HTML font size 3 of the page's 8-point text
    sheet.addTextStyle(large);
    ParaStyle centred = sheet.paraStyles[0];
    centred.alignment = ParaAlignment::Center;
    sheet.addParaStyle(centred);
    Document.fields.backColor = Colors.Window;
}

// The target travels in the item's tag, where collectLinks finds it later.
RichItem linkItem(const QString& Text, const QString& Target)
{
    RichItem item = RichItem::makeText(Text, kLink);
    item.tag = Target;
    return item;
}

RichItem pictureItem(const Picture& Source, const QString& Hint, const QString& Target = {})
{
    // A picture with a target becomes a hot picture that can be clicked. Without one the tag stays
    // empty, and collectLinks passes over it.
    RichItem item = Target.isEmpty() ? RichItem::makePicture(Source) : RichItem::makeHotPicture(Source);
    item.tag = Target;
    if (!Hint.isEmpty())
        item.extraText[kItemHintProperty] = Hint;
    return item;
}

// A one-column table with Rows rows, borderless, of Percent of the width.
RichItem columnTable(int Rows, int Percent)
{
    RichItem item = RichItem::makeTable(Rows, 1);
    RichTable& table = *item.table;
    // A negative width means a percentage, so 95 percent is stored as -95.
    table.bestWidth = -Percent;
    table.borderWidth = 0;
    table.cellBorderWidth = 0;
    table.borderStyle = TableBorderStyle::None;
    table.cellBorderStyle = TableBorderStyle::None;
    table.cellPadding = 5;
    table.cellHSpacing = table.cellVSpacing = 5;
    return item;
}

// Empties a cell for items of its own (a new cell holds one empty paragraph).
RichItems& cellItems(RichTable& Table, int Row, const TColor Color = clNone)
{
    // Calling this again for the same row throws away what was put there, so a caller with several
    // items keeps the returned reference, which is good only as long as the table is.
    RichCell& cell = Table.cell(Row, 0);
    cell.items.clear();
    cell.color = Color;
    return cell.items;
}

void headerRow(RichTable& Table, int Row, const QString& Text, const THomeColors& Colors, int Para = kLeft)
{
    // The whole cell takes the header colour, not just the text.
    cellItems(Table, Row, Colors.Headers).append(RichItem::makeText(Text, kHeader), true, Para);
}

// Walks the items in document order and descends into table cells row by row, so links come out as
// a reader meets them. A picture link has no words and is listed with an empty text.
void collectLinks(const RichItems& Items, QList<QPair<QString, QString>>& Links)
{
    for (const RichItem& item : Items.items()) {
        if (item.kind == ItemKind::Table) {
            const RichTable& table = *item.table;
            for (int row = 0; row < table.rows(); ++row)
                for (int col = 0; col < table.cols(); ++col)
                    collectLinks(table.cell(row, col).items, Links);
        } else if (!item.tag.isEmpty()) {
            Links.append({item.kind == ItemKind::Text ? item.text : QString(), item.tag});
        }
    }
}

void collectText(const RichItems& Items, QString& Text)
{
    for (const RichItem& item : Items.items()) {
        // The break is added before an item that starts a paragraph, not after one, and never at
        // the very start. The leading picture of the page without a database therefore leaves no
        // empty line, since there is no text yet when the first header arrives.
        if (item.newParagraph && !Text.isEmpty())
            Text += QLatin1Char('\n');
        if (item.kind == ItemKind::Table) {
            const RichTable& table = *item.table;
            for (int row = 0; row < table.rows(); ++row)
                for (int col = 0; col < table.cols(); ++col)
                    collectText(table.cell(row, col).items, Text);
        } else if (item.kind == ItemKind::Text) {
            Text += item.text;
        }
    }
}

void buildPictureTable(RichItems& Items, const Picture& Side)
{
    RichItem table = columnTable(1, 100);
    // A picture without hint or target: it is only decoration and cannot be clicked.
    cellItems(*table.table, 0).append(pictureItem(Side, {}), true, kCentred);
    Items.append(std::move(table), true, kCentred);
}

void buildQuoteTable(RichItems& Items, const TSidePanel& Panel, const THomeColors& Colors)
{
    RichItem item = columnTable(2, 95);
    RichTable& table = *item.table;
    // Heading, icon, space and icon form one centred paragraph: only the first append starts a new
    // one, and the others pass false.
    RichItems& head = cellItems(table, 0, Colors.Headers);
    head.append(RichItem::makeText(QStringLiteral("Quote of the Day "), kHeader), true, kCentred);
    head.append(pictureItem(Panel.NextQuoteIcon, QStringLiteral("Show another Random Quote"),
                            QStringLiteral("ztsys://GetHomePageRandomQuotation")),
                false);
    head.append(RichItem::makeText(QStringLiteral(" "), kNormal), false);
    head.append(pictureItem(Panel.PhrasesIcon, QStringLiteral("Manage Quotes and Phrases"),
                            QStringLiteral("ztsys://LaunchCommonPhrases")),
                false);
    // Blank lines are kept, so "A", an empty line and "B" give three paragraphs, the middle one
    // empty.
    RichItems& body = cellItems(table, 1);
    // Each line of the quotation its own paragraph, always as plain text.
    for (const QString& line : Panel.Quote.split(QLatin1Char('\n')))
        body.append(RichItem::makeText(line, kNormal), true, kCentred);
    Items.append(std::move(item), true, kCentred);
}

void buildWithoutDatabase(RichItems& Items, const TSidePanel& Panel, const THomeColors& Colors)
{
    // The order here is the order on the page. The number of rows follows from the array's size,
    // so a link can be added without touching the code below.
    static const std::pair<const char*, const char*> kLinks[] = {
        {"Read Getting Started", "zthelp://Getting Started"},
        {"Read Help", "zthelp://"},
        {"Read Rough Guide", "ztsys://ReadRoughGuide"},
        {"Open Sample Database", "ztsys://OpenSampleDatabase"},
        {"Create New Database File", "ztsys://CreateDatabase"},
        {"Open Remote Database", "ztsys://OpenRemoteDatabase"},
        {"Check for Updates", "ztsys://CheckForUpdates"},
    };
    const QList<QPair<int, QString>> recent = ListedRecentDatabases(Panel.RecentDatabases);
    const int linkRows = int(std::size(kLinks));
    // Must match the rows filled below exactly. Picture and heading take 2 and the seven links 7,
    // so there are 9 rows without recent databases; three recent ones add a heading and 3 rows,
    // giving 13.
    const int rows = 2 + linkRows + (recent.isEmpty() ? 0 : 1 + int(recent.size()));
    RichItem item = columnTable(rows, 100);
    RichTable& table = *item.table;
    cellItems(table, 0).append(pictureItem(Panel.IntroPicture, {}), true, kCentred);
    headerRow(table, 1, QStringLiteral("What would you like to do?"), Colors);
    // Rows 0 and 1 are filled above; from here each step takes the next row.
    int row = 2;
    for (const auto& [caption, target] : kLinks)
        cellItems(table, row++).append(linkItem(QString::fromLatin1(caption), QString::fromLatin1(target)));
    if (!recent.isEmpty()) {
        cellItems(table, row++).append(RichItem::makeText(QStringLiteral("Open a recent database:"), kHeader));
        for (const auto& [position, entry] : recent) {
            // Number and link share the cell, and only the link can be clicked. The number comes
            // from ListedRecentDatabases and is not counted anew here.
            RichItems& cell = cellItems(table, row++);
            cell.append(RichItem::makeText(QString::number(position) + QStringLiteral(". "), kNormal));
            // A server database shows as its entry: user, server and name.
            const QString caption = IsServerDatabaseEntry(entry) ? entry : QFileInfo(entry).completeBaseName();
            // The caption may be shortened, but the link carries the full entry: /data/Club.zt3
            // shows as "Club" and opens with its whole path.
            cell.append(linkItem(caption, OpenDatabaseLink(entry)), false);
        }
    }
    Items.append(std::move(item), true, kCentred);
}

}  // namespace

// The name is added as it stands, without encoding, which lets ItemHint show it again by just
// removing the prefix.
QString OpenDatabaseLink(const QString& FileName) { return kOpenDbPrefix + FileName; }

QList<QPair<int, QString>> ListedRecentDatabases(const QStringList& Entries)
{
    QList<QPair<int, QString>> listed;
    for (int i = 0; i < Entries.size(); ++i) {
        if (Entries[i].isEmpty())
            continue;
        // The number is the entry's place in the whole list, and empty entries leave a gap: "A",
        // an empty one and "B" give 1 for A and 3 for B.
        listed.append({i + 1, Entries[i]});
        if (i + 1 >= 7)
            break;
    }
    return listed;
}

// Without a connection the page offers the ways to get a database, and the picture and quotation
// settings do not matter. With one, it holds the side picture and the quotation, each only if
// wanted; with both off the document stays empty.
RichDocument BuildIntroDocument(const TSidePanel& Panel, const THomeColors& Colors)
{
    RichDocument document;
    // Comes before any item is added, since the items name their styles by number.
    setUpStyles(document, Colors);
    if (!Panel.Connected) {
        buildWithoutDatabase(document.items, Panel, Colors);
        return document;
    }
    // An empty quotation is treated like one that is switched off, so there is never a heading
    // with nothing beneath it.
    const bool quote = Panel.ShowQuote && !Panel.Quote.isEmpty();
    // Alignment 0 puts the picture above the quotation and 1 below it; with any other value no
    // picture is added.
    if (Panel.ShowImage && Panel.ImageAlign == 0)
        buildPictureTable(document.items, Panel.SidePicture);
    if (quote)
        buildQuoteTable(document.items, Panel, Colors);
    if (Panel.ShowImage && Panel.ImageAlign == 1)
        buildPictureTable(document.items, Panel.SidePicture);
    return document;
}

RichDocument BuildWelcomeDocument(const TWelcomeLinks& Links, const THomeColors& Colors)
{
    RichDocument document;
    setUpStyles(document, Colors);
    // Seven rows: the thanks, then three pairs of a heading in rows 1, 3 and 5 and its text in
    // rows 2, 4 and 6. Another section needs two more rows here.
    RichItem item = columnTable(7, 100);
    RichTable& table = *item.table;
    cellItems(table, 0).append(RichItem::makeText(QStringLiteral("Thank you for choosing Velm Zentavo"), kLarge));

    headerRow(table, 1, QStringLiteral("Sample Database"), Colors);
    RichItems& sample = cellItems(table, 2);
    sample.append(RichItem::makeText(QStringLiteral("Zentavo comes with a sample database, containing fictional "
                                                    "entries, to help you explore Zentavo. "),
                                     kNormal));
    sample.append(linkItem(QStringLiteral("Click here to open the Sample Database"),
                           QStringLiteral("ztsys://OpenSampleDatabase")),
                  false);

    headerRow(table, 3, QStringLiteral("Creating a New Database"), Colors);
    RichItems& create = cellItems(table, 4);
    create.append(RichItem::makeText(QStringLiteral("You may create as many databases as your computer storage can "
                                                    "handle. Use the File menu "),
                                     kNormal));
    create.append(linkItem(QStringLiteral("Create New Database command"), QStringLiteral("ztsys://CreateDatabase")),
                  false);
    create.append(RichItem::makeText(QStringLiteral("."), kNormal), false);
    // Appended without the second argument, so this sentence starts a paragraph of its own; the
    // pieces after it pass false and continue it.
    create.append(RichItem::makeText(QStringLiteral("For first time users, you may wish to consider reading "),
                                     kNormal));
    create.append(linkItem(QStringLiteral("Getting Started"), QStringLiteral("zthelp://Getting Started")), false);
    create.append(RichItem::makeText(QStringLiteral(" in the Help."), kNormal), false);

    headerRow(table, 5, QStringLiteral("Feedback and Support"), Colors);
    RichItems& feedback = cellItems(table, 6);
    // The words always appear, as a link when there is a target and as plain text when it is
    // empty, so the sentence reads the same either way.
    const auto wordsOrLink = [&feedback](const QString& Words, const QString& Target) {
        feedback.append(Target.isEmpty() ? RichItem::makeText(Words, kNormal) : linkItem(Words, Target), false);
    };
    feedback.append(RichItem::makeText(QStringLiteral("All feedback and suggestions are welcome. You may send them by "),
                                       kNormal));
    // A bare address gets "mailto:" in front, while one containing a colon is taken to have its
    // scheme already. An empty one stays empty, or the word "email" would become a link to
    // nowhere.
    const QString mail = Links.FeedbackAddress.isEmpty() || Links.FeedbackAddress.contains(QLatin1Char(':'))
                             ? Links.FeedbackAddress
                             : QStringLiteral("mailto:") + Links.FeedbackAddress;
    wordsOrLink(QStringLiteral("email"), mail);
    feedback.append(RichItem::makeText(QStringLiteral(" or post your feedback on the "), kNormal), false);
    wordsOrLink(QStringLiteral("Velm Forum"), Links.ForumPage);
    feedback.append(RichItem::makeText(QStringLiteral(". "), kNormal), false);

    // Moved only now, after all rows were filled through references into the item's table.
    document.items.append(std::move(item));
    return document;
}

// Pairs of shown text and target in document order. Repeated targets are kept, and a linked
// picture has an empty text.
QList<QPair<QString, QString>> DocumentLinkTexts(const RichDocument& Document)
{
    QList<QPair<QString, QString>> links;
    collectLinks(Document.items, links);
    return links;
}

QStringList DocumentLinks(const RichDocument& Document)
{
    QStringList links;
    for (const auto& link : DocumentLinkTexts(Document))
        links << link.second;
    return links;
}

// Gives the text without pictures or styles, one line for each paragraph; the cells of a table
// follow each other row by row.
QString DocumentText(const RichDocument& Document)
{
    QString text;
    collectText(Document.items, text);
    return text;
}

// For a target the hint is the existing one, a space if that is not empty, then "Left Click" and
// words chosen by the kind of target. Without a target the existing hint comes back unchanged.
QString ItemHint(const QString& Target, const QString& ExistingHint, bool IsPicture, const QString& PictureHint)
{
    QString hint = ExistingHint;
    if (!Target.isEmpty()) {
        static const char* const kItemSchemes[] = {"emailer://", "urlbookmark://", "resource://", "planner://",
                                                   "contact://", "task://",      "plennick://", "journal://",
                                                   "mindscapeblock://", "mindscape://", "calendar://"};
        static const std::pair<const char*, const char*> kCommands[] = {
            {"ztsys://ReadRoughGuide", " to open the Rough Guide"},
            {"ztsys://OpenSampleDatabase", " to Open Sample Database"},
            {"ztsys://CreateDatabase", " to Create New Database File"},
            {"ztsys://OpenRemoteDatabase", " to Open a Database on a Server"},
            {"ztsys://CheckForUpdates", " to Check for Updates"},
        };
        const QString click = QStringLiteral("Left Click");
        // The general wording has two parts parted by a bar, the first with a line break before
        // the target, the second on one line. It serves any target without words of its own.
        const QString launch = QStringLiteral(" to launch \n") + Target + QLatin1Char('|') + click +
                               QStringLiteral(" to launch: ") + Target;
        QString words;
        if (Target.contains(kOpenDbPrefix)) {
            words = QStringLiteral(" to open the database:\n") + QString(Target).remove(kOpenDbPrefix);
        } else if (Target.startsWith(QLatin1String("ztsys://"))) {
            words = launch;
            // The whole target must match to replace the general wording, so a command with
            // anything added to it keeps " to launch".
            for (const auto& [command, text] : kCommands)
                if (Target == QLatin1String(command))
                    words = QString::fromLatin1(text);
        } else {
            words = launch;
            // The scheme may stand anywhere in the target, not only at its start; one match is
            // enough, and all give the same words.
            for (const char* scheme : kItemSchemes)
                if (Target.contains(QLatin1String(scheme)))
                    words = QStringLiteral(" to go to this item");
        }
        hint += (hint.isEmpty() ? QString() : QStringLiteral(" ")) + click + words;
    }
    // For a picture the text built above is dropped and the picture's own hint is returned, even
    // when that is empty.
    if (IsPicture)
        hint = PictureHint;
    return hint;
}

// Returns the path of the picture to show, or an empty string when there is none to offer: nothing
// configured, a path that no longer exists, or a folder without pictures. The caller has to supply
// its own picture then.
QString ChooseSidePictureFile(const QString& Custom, const std::function<int(int)>& RandomBelow)
{
    if (Custom.isEmpty())
        return {};
    const QFileInfo info(Custom);
    // A file named directly is taken whatever its extension; only the contents of a folder are
    // filtered.
    if (info.isFile())
        return info.absoluteFilePath();
    if (!info.isDir())
        return {};
    QStringList pictures;
    const QDir folder(Custom);
    // Sorted by name, so a given random number picks the same file as long as the folder does not
    // change. Hidden files count too, and the extensions must be in lower case: a.png is taken,
    // a.PNG is not.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        for (const char* extension : {".png", ".bmp", ".jpg", ".jpeg"})
            if (name.endsWith(QLatin1String(extension), Qt::CaseSensitive)) {
                pictures << folder.absoluteFilePath(name);
                break;
            }
    if (pictures.isEmpty())
        return {};
    const int chosen = RandomBelow(int(pictures.size()));
    // Holds the index in range whatever the function returns: with three pictures a 5 becomes 2
    // and a -1 becomes 0. The list is not empty here, so the upper bound is at least 0.
    return pictures.value(std::clamp(chosen, 0, int(pictures.size()) - 1));
}

THomeContent DecideHomeContent(bool Connected, bool SignedIn)
{
    // The connection is looked at first, so without a database the signed-in flag has no effect.
    if (!Connected)
        return THomeContent::Welcome;
    return SignedIn ? THomeContent::Dashboard : THomeContent::SignIn;
}

QString SignedInSinceText(bool SignedIn, TDateTime SignInTime)
{
    // A time of 0 counts as not known, and the text is then empty rather than showing a date that
    // means nothing.
    if (!SignedIn || SignInTime == 0)
        return {};
    return QStringLiteral("Signed in since ") + QString::fromStdString(FormatDateTime("t, dddddd", SignInTime));
}

QString DatabaseCaption(const QString& FileName, bool OnServer, const QString& DatabaseName, const QString& Host,
                        int Port)
{
    // Only the last extension is dropped, so /data/office.zt3 gives "office" and my.office.zt3
    // gives "my.office". Host and port are ignored for a local file.
    if (!OnServer)
        return QFileInfo(FileName).completeBaseName();
    if (Host.isEmpty())
        return DatabaseName;
    return DatabaseName + QStringLiteral(" on ") + Host + QLatin1Char(':') + QString::number(Port);
}

// A step of 8 is taken whole or not at all, and 30 must remain beside the panel. With a back width
// of 300 the limit is 270: 262 grows to 270, while 263 stays.
int IncreasedSideWidth(int Width, int BackWidth)
{
    return Width + 8 <= BackWidth - 30 ? Width + 8 : Width;
}

// Shrinks only from 16 upwards, so 16 gives 8 and 15 stays 15. A step therefore never ends below
// 8.
int ReducedSideWidth(int Width) { return Width > 15 ? Width - 8 : Width; }

}  // namespace home
