// Running a report (see report_run.h).
#include "tools/reports/report_run.h"

#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "foundation/settings/ini_values.h"
#include "foundation/utils/locale_dates.h"
#include "foundation/utils/web_texts.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/formats/rich_formats.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/richtext/xml/rich_xml.h"
#include "platform/scheduler/recurrence_info.h"
#include "tools/reports/report_settings.h"
#include "app/choosers/chooser_tables.h"
#include "tools/reports/report_statement.h"
#include "tools/reports/report_texts.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

#include <exception>
#include <functional>

namespace {

// These are positions in the sheet's text styles. ResetDocument clears the sheet and then adds
// Normal, Header, StartOfReport and EndOfReport first and in that order, so a style added ahead of
// them would shift all four.
constexpr int kNormalStyle = 0, kHeaderStyle = 1, kStartStyle = 2, kEndStyle = 3;

// The record kind whose item link a table row of the report kind carries
// (0: the kind's rows have no link).
int linkKindOf(int Kind)
{
    switch (Kind) {
    case rpkContacts: return 602;
    case rpkTasks: return 302;
    case rpkZire: return 1102;
    case rpkMailer: return 1400;
    case rpkResources: return 1502;
    default: return 0;
    }
}

TextStyle styleOf(const QString& Name, const TFontDescription& Font)
{
    TextStyle style;
    style.name = Name;
    style.fontName = Font.Name;
    style.size = Font.Size;
    style.color = Font.Color;
    style.bold = (Font.Style & fsBold) != 0;
    style.italic = (Font.Style & fsItalic) != 0;
    style.underline = (Font.Style & fsUnderline) != 0;
    style.strikeOut = (Font.Style & fsStrikeOut) != 0;
    style.charset = Font.Charset;
    style.unicode = true;
    return style;
}

// An empty font text takes Base whole. The end-of-report font uses this to follow the
// start-of-report font when it has no text of its own.
TFontDescription fontOf(const QString& Text, const TFontDescription& Base)
{
    return Text.isEmpty() ? Base : StringToFont(Text, Base);
}

TFontDescription tahoma8()
{
    TFontDescription font;
    font.Name = QStringLiteral("Tahoma");
    font.Size = 8;
    font.Color = 0;
    return font;
}

// The value types the data front gives a result column, as the run writes them.
enum class ValueKind { Text, Boolean, Float, Date, Blob, Memo, Other };

ValueKind valueKindOf(uint8_t Type)
{
    switch (TFieldType(Type)) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: return ValueKind::Text;
    case ftBoolean: return ValueKind::Boolean;
    case ftFloat:
    case ftCurrency: return ValueKind::Float;
    case ftDate:
    case ftDateTime:
    case ftTimeStamp: return ValueKind::Date;
    case ftBlob:
    case ftGraphic:
    case ftTypedBinary: return ValueKind::Blob;
    case ftMemo:
    case ftFmtMemo: return ValueKind::Memo;
    default: return ValueKind::Other;
    }
}

// A missing stream and a failed read both come back as an empty array, so callers can't tell them
// from an empty field. The returned array is its own copy, since the vector it is filled from ends
// with the block.
QByteArray blobBytes(const TVelmDBQuery& Query, const std::string& Name)
{
    try {
        const std::unique_ptr<TStream> stream = Query.CreateBlobStream(Name, TBlobStreamMode::bmRead);
        if (!stream)
            return QByteArray();
        const std::vector<uint8_t> bytes = stream->ReadAll();
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    } catch (const std::exception&) {
        return QByteArray();
    }
}

QString dateText(TDateTime Value, const QString& CustomFormat, const TReportRunOptions& Options)
{
    // A value of 1 or less counts as no date and gives an empty text.
    if (!(Value > 1))
        return QString();
    // A custom format is used as it stands: the day-of-week and long-date options don't apply to
    // it, and no time is put in front.
    if (!CustomFormat.isEmpty())
        return FormatDateTimeText(CustomFormat, Value);
    QString format = Options.ShowDayOfWeek ? DateWithDayFormat(Options.UseLongDateFormat)
                                           : (Options.UseLongDateFormat ? QStringLiteral("dddddd")
                                                                        : QStringLiteral("ddddd"));
    // The time goes in front only when there is one. With both options off, a value at 14:30 is
    // formatted with "tt, ddddd" and one at midnight with "ddddd" alone.
    if (TimeOf(Value) != 0)
        format.prepend(QStringLiteral("tt, "));
    return FormatDateTimeText(format, Value);
}

// A value without a word of its own is shown as its number, so 7 prints as "7" rather than as an
// empty text.
QString showAsText(int Value)
{
    switch (Value) {
    case 0: return QStringLiteral("Free");
    case 1: return QStringLiteral("Tentative");
    case 2: return QStringLiteral("Busy");
    case 3: return QStringLiteral("Out of Office");
    default: return QString::number(Value);
    }
}

// A long text waiting to be written after the record's values.
struct PendingText {
    QByteArray Bytes;  // the stored bytes (a stream of the field)
    QString Text;      // the text as the data front reads it (memos)
    bool IsMemo = false;
};

// Fills one document from one open query. ResetDocument must run before Write, because Write looks
// up the style numbers it collects. The definition, statement, options and moments are kept by
// reference and have to outlive the writer.
class ReportWriter {
public:
    ReportWriter(const TReportDefinition& Definition, const TReportStatement& Statement, int Kind, bool Table,
                 const TReportRunOptions& Options, const TReportMoments& Moments, int EmailGroup)
        : def(Definition), statement(Statement), kind(Kind), table(Table), options(Options), moments(Moments),
          emailGroup(EmailGroup)
    {
    }

    // Step 4 and 5: the document emptied and its styles made.
    void ResetDocument(RichDocument& Document)
    {
        Document.reset();
        StyleSheet& sheet = Document.style;
        // The lists are emptied so that numbering starts at 0, which the fixed style constants
        // rely on.
        sheet.textStyles.clear();
        sheet.paraStyles.clear();
        sheet.listStyles.clear();
        ParaStyle paragraph;
        paragraph.name = QStringLiteral("Paragraph Style");
        sheet.addParaStyle(paragraph);
        // A default font description is the base for the start text, label and data fonts, while
        // Normal and Header are fixed at Tahoma 8.
        const TFontDescription window;
        const TFontDescription start = fontOf(def.StartOfReportTextFontStyle, window);
        sheet.addTextStyle(styleOf(QStringLiteral("Normal"), tahoma8()));
        sheet.addTextStyle(styleOf(QStringLiteral("Header"), tahoma8()));
        sheet.addTextStyle(styleOf(QStringLiteral("StartOfReport"), start));
        sheet.addTextStyle(styleOf(QStringLiteral("EndOfReport"), fontOf(def.EndOfReportTextFontStyle, start)));
        Document.fields.backColor = TColor(def.ReportBackgroundColor);
        // Counts table columns only, to number the style names. A long-text column doesn't advance
        // it and shares its number with the next table column: for A, long B and C the numbers are
        // 1, 2 and 2. Cells go by the style index that addTextStyle returns, not by these names.
        int tableColumns = 0;
        for (const TRepColumnDefs& column : statement.WalkedColumns) {
            const QString number = QString::number(tableColumns + 1);
            TextStyle data = styleOf(QStringLiteral("Data") + number, fontOf(column.DataFont, window));
            labelStyles.push_back(
                sheet.addTextStyle(styleOf(QStringLiteral("Label") + number, fontOf(column.LabelFont, window))));
            // Only the kinds whose rows carry a record link write their
            // cells as links; a cell whose link could not be built is text.
            const bool linked = table && linkKindOf(kind) != 0;
            // The plain style is made for each column, and a second " Link" copy only when rows
            // can be links. Otherwise dataStyles repeats the plain index, which keeps the three
            // style lists parallel to WalkedColumns, so one column index fits them all.
            plainDataStyles.push_back(sheet.addTextStyle(data));
            if (linked) {
                data.name += QStringLiteral(" Link");
                data.hyperlink = true;
                dataStyles.push_back(sheet.addTextStyle(data));
            } else {
                dataStyles.push_back(plainDataStyles.back());
            }
            if (!column.LongText)
                ++tableColumns;
        }
    }

    // Steps 13 to 16 over the open query.
    void Write(TVelmDBQuery& Query, RichDocument& Document, int Count)
    {
        doc = &Document;
        const int columns = int(statement.TableColumns.size());
        // The table is built beside the document and appended after the last row. A long text met
        // on the way goes straight into the document and therefore stands ahead of the table.
        RichItem tableItem;
        if (table && columns > 0) {
            // Row 0 holds the labels, so 5 records make a table of 6 rows and the records fill
            // rows 1 to 5.
            tableItem = RichItem::makeTable(Count + 1, columns);
            RichTable& grid = *tableItem.table;
            grid.borderStyle = TableBorderStyle::Color;
            grid.cellBorderStyle = TableBorderStyle::Color;
            // The table's own background gets the border colour too. With both border widths at 0
            // and a spacing of 1, that background showing between the coloured cells makes the
            // grid lines.
            grid.borderColor = grid.cellBorderColor = grid.color = TColor(def.TableBorderColor);
            grid.borderWidth = grid.cellBorderWidth = 0;
            grid.cellPadding = def.TableCellPadding;
            grid.cellHSpacing = grid.cellVSpacing = 1;
            grid.borderHSpacing = grid.borderVSpacing = 1;
            grid.bestWidth = -100;
            for (int column = 0; column < columns; ++column) {
                // Inside this loop def is the column and hides the member of the same name, the
                // report definition.
                const TRepColumnDefs& def = statement.TableColumns[size_t(column)];
                RichCell& cell = grid.cell(0, column);
                cell.color = TColor(def.LabelColor);
                cell.bestWidth = def.Width;
                cell.items.clear();
                cell.items.addParagraph(def.Label, labelStyleOfTableColumn(column));
            }
            grid.changed();
            // From here on grid_ tells Put and PutPairs to write into cells. It points into
            // tableItem, so that item may be moved into the document only after the last row is
            // written.
            grid_ = &grid;
        }
        if (!def.StartOfReportText.isEmpty())
            doc->items.addParagraph(ExpandReportText(def.StartOfReportText, Count, def.ReportTitle, moments.Now),
                                    kStartStyle);
        // Without the table layout the link kind is 0, so target stays empty and the values are
        // written as plain text.
        const int linkKind = table ? linkKindOf(kind) : 0;
        const std::string folderAlias = kind == rpkMailer ? "RUFolderId" : "RUFolder";
        int row = 0;
        for (Query.First(); !Query.GetEof(); Query.Next()) {
            ++row;
            // The position where this record's items will begin. EndRecord needs it to put a page
            // break in front of the record.
            const int firstItem = doc->items.count();
            QString target;
            if (linkKind) {
                // The row itself holds its folder: the link builder reads it from there.
                const int folder = Query.GetAsInteger(folderAlias);
                target = BuildItemLink(linkKind, Query.GetAsInteger("RUid"),
                                       [folder](const char*, const char*, const char*, int, TLinkRowValues& Values) {
                                           Values.Folder = QString::number(folder);
                                           return true;
                                       });
            }
            // Fields of the result and Items of the statement are matched by position, and the
            // smaller count bounds the loop so that neither is read past its end.
            const int fields = std::min(Query.GetFieldCount(), int(statement.Items.size()));
            for (int i = 0; i < fields; ++i) {
                const TReportSelectItem& item = statement.Items[size_t(i)];
                // An item with no column of its own, such as the fields read through companion, is
                // fetched for another item's use and isn't written by itself.
                if (item.Column < 0)
                    continue;
                const TRepColumnDefs& column = statement.WalkedColumns[size_t(item.Column)];
                // A long text takes no label and no cell. It is read by its field position, and
                // WriteValue is skipped for it.
                if (column.LongText) {
                    WritePending(Query, i);
                    continue;
                }
                WriteValue(Query, i, item, column, row, target);
            }
            if (!table)
                EndRecord(firstItem);
        }
        if (grid_)
            doc->items.append(std::move(tableItem), true);
        if (!def.EndOfReportText.isEmpty())
            doc->items.addParagraph(ExpandReportText(def.EndOfReportText, Count, def.ReportTitle, moments.Now),
                                    kEndStyle);
    }

private:
    int labelStyleOfTableColumn(int TableColumn) const { return labelStyles[size_t(walkedOf(TableColumn))]; }
    // Turns a table column's position into its position in WalkedColumns, which the style lists
    // follow. The count moves only on columns that aren't long texts: with A, long B and C walked,
    // table column 1 is C and gives 2. Without a match the result is 0.
    int walkedOf(int TableColumn) const
    {
        int seen = -1;
        for (size_t i = 0; i < statement.WalkedColumns.size(); ++i)
            if (!statement.WalkedColumns[i].LongText && ++seen == TableColumn)
                return int(i);
        return 0;
    }

    void WriteValue(TVelmDBQuery& Query, int Index, const TReportSelectItem& Item, const TRepColumnDefs& Column,
                    int Row, const QString& Target)
    {
        const std::string name = Item.Field.toStdString();
        // The hidden companions of a field follow it in the statement.
        const auto companion = [&](int Offset) {
            // The offset counts places in the statement's Items, so the order in which
            // BuildReportStatement lists a field and its companions has to agree with the offsets
            // used here and in RecurrenceSentence.
            return statement.Items[size_t(Index + Offset)].Field.toStdString();
        };
        const int labelStyle = labelStyles[size_t(Item.Column)];
        // A row whose link came back empty uses the plain style, so its cell doesn't look like a
        // link that leads nowhere.
        const int dataStyle = Target.isEmpty() ? plainDataStyles[size_t(Item.Column)] : dataStyles[size_t(Item.Column)];
        // Picked by alias ahead of the type switch, because the text needs more than the field's
        // value: the date, the boolean field one place after it and the run's Today.
        if (Item.Alias == QLatin1String("Due Duration")) {
            Put(Row, Item.TableColumn, Column, labelStyle, dataStyle,
                DueDurationText(Query.GetAsDateTime(name), Query.GetAsBoolean(companion(1)), moments.Today), Target);
            return;
        }
        QString text;
        try {
            switch (valueKindOf(Query.GetFieldType(Index))) {
            case ValueKind::Text: text = NumberOrText(Query, Index, Item, Column); break;
            case ValueKind::Boolean:
                text = Query.GetAsBoolean(name) ? QStringLiteral("True") : QStringLiteral("False");
                break;
            // Fifteen significant digits hide the binary rounding of a double: 0.1 prints as
            // "0.1", without a tail of stray digits.
            case ValueKind::Float: text = QString::number(Query.GetAsFloat(name), 'g', 15); break;
            case ValueKind::Date: text = dateText(Query.GetAsDateTime(name), def.CustomDateFormat, options); break;
            case ValueKind::Blob:
                // The recurrence of an appointment is the one blob turned into words here. Other
                // blobs leave the text empty, and their cell or label is still written.
                if (kind == rpkAppointments && Column.DataField == QLatin1String("RecurrenceInfo"))
                    text = RecurrenceSentence(Query, name, companion);
                break;
            case ValueKind::Memo:
                if (kind == rpkContacts && Column.DataField == QLatin1String("ExtraFields")) {
                    // PutPairs writes the items itself, so the method returns at once. Going on to
                    // Put would clear the cell again and replace the pairs with an empty text.
                    PutPairs(Row, Item.TableColumn, Column, labelStyle, dataStyle, Query.GetFieldText(Index), Target);
                    return;
                }
                break;
            case ValueKind::Other: text = QStringLiteral("??"); break;
            }
        } catch (const std::exception&) {
            text.clear();  // a value that cannot be read shows as empty
        }
        Put(Row, Item.TableColumn, Column, labelStyle, dataStyle, text, Target);
    }

    QString NumberOrText(TVelmDBQuery& Query, int Index, const TReportSelectItem& Item, const TRepColumnDefs& Column)
    {
        const QString text = Query.GetFieldText(Index);
        // An empty or non-numeric text gives 0. The cases below that build their result from value
        // therefore treat such a field as 0, while the last return hands back the text unchanged.
        const int value = text.trimmed().toInt();
        // Read marks are bits, and the mask is the user's mail group plus 1. For group 0 the mask
        // is 1: a stored 3 gives 3 & 1 = 1, "True", and a stored 2 gives 0, "False".
        if (Item.Alias == QLatin1String("IsRead"))
            return (value & (emailGroup + 1)) != 0 ? QStringLiteral("True") : QStringLiteral("False");
        if (Item.Alias == QLatin1String("Rating") && value == -1 && !text.trimmed().isEmpty())
            return QStringLiteral("Unrated");
        if (kind == rpkZire && Item.Alias == QLatin1String("Status"))
            return QString::number(value) + QLatin1Char(' ') + HttpStatusText(value);
        // The whole value is compared here, not single bits: 3 and 6 have words and any other
        // value leaves the text empty.
        if (kind == rpkAppointments && Column.DataField == QLatin1String("Options"))
            return value == 3 ? QStringLiteral("All Day") : value == 6 ? QStringLiteral("Alarm") : QString();
        if (kind == rpkAppointments && Column.DataField == QLatin1String("State"))
            return showAsText(value);
        return text;
    }

    // Companion(n): the field n places after the recurrence (its event type,
    // start, end and options).
    QString RecurrenceSentence(TVelmDBQuery& Query, const std::string& Name,
                               const std::function<std::string(int)>& Companion)
    {
        // The type decides how much is said. Types 2 and 3 get only the opening words, 1 and 4 go
        // on with the pattern and the times, and any other type gives an empty text.
        const int type = Query.GetAsInteger(Companion(1));
        QString sentence;
        switch (type) {
        case 1: sentence = QStringLiteral("A recurring event "); break;
        case 2:
        case 3: sentence = QStringLiteral("Recurring event "); break;
        case 4: sentence = QStringLiteral("Customized recurring event "); break;
        default: return QString();
        }
        if (type == 1 || type == 4) {
            const TDateTime start = Query.GetAsDateTime(Companion(2));
            // The pattern is decoded against the event's start, which also supplies the "from"
            // time below. An exception raised while reading any of these fields is caught in
            // WriteValue and leaves the value empty.
            const TRecurrenceInfo pattern = TRecurrenceInfo::Decode(blobBytes(Query, Name), start);
            sentence += QStringLiteral(" occurs ") + RecurrenceDescription(pattern);
            // The lowest bit of the options marks a whole-day event, for which the clock times are
            // left out. Options of 3 have it set (3 & 1 = 1), options of 2 do not.
            if ((Query.GetAsInteger(Companion(4)) & 1) != 0)
                sentence += QStringLiteral(" for the whole day ");
            else
                sentence += QStringLiteral(" from ") + FormatDateTimeText(QStringLiteral("t"), start) +
                            QStringLiteral(" to ") +
                            FormatDateTimeText(QStringLiteral("t"), Query.GetAsDateTime(Companion(3)));
        }
        return sentence;
    }

    // A value into its table cell, or as a paragraph of label and value.
    void Put(int Row, int TableColumn, const TRepColumnDefs& Column, int LabelStyle, int DataStyle, const QString& Text,
             const QString& Target)
    {
        if (grid_) {
            RichItems& items = Cell(Row, TableColumn, Column);
            const int at = items.addParagraph(Text, DataStyle);
            // The link target travels as the item's tag. It is empty when the row has no link,
            // which matches the plain style WriteValue chose for that case.
            items[at].tag = Target;
            return;
        }
        if (table)
            return;  // a table layout without table columns shows no values
        // The label opens a paragraph and the value is added to it, so both stand on one line.
        // Target isn't needed here, because links are built for the table layout only.
        doc->items.addParagraph(Column.Label, LabelStyle);
        doc->items.addText(Text, DataStyle);
    }

    // "name<TAB>value" lines as label and value pairs.
    void PutPairs(int Row, int TableColumn, const TRepColumnDefs& Column, int LabelStyle, int DataStyle,
                  const QString& Text, const QString& Target)
    {
        QList<std::pair<QString, QString>> pairs;
        for (const QString& line : Text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
            const qsizetype tab = line.indexOf(QLatin1Char('\t'));
            // A line counts only with a tab and with text on both sides of it. "Hobby<TAB>Chess"
            // makes a pair, while "Hobby" or "Hobby<TAB>" is dropped. The first tab splits the
            // line, so later tabs stay in the value.
            if (tab < 0)
                continue;
            const QString name = line.left(tab).trimmed(), value = line.mid(tab + 1).trimmed();
            if (!name.isEmpty() && !value.isEmpty())
                pairs.append({name, value});
        }
        if (grid_) {
            RichItems& items = Cell(Row, TableColumn, Column);
            // With no pairs the cell still gets an empty label and an empty text carrying the link
            // target, so it isn't left without items.
            if (pairs.isEmpty()) {
                items.addParagraph(QString(), LabelStyle);
                items[items.addText(QString(), DataStyle)].tag = Target;
                return;
            }
            bool first = true;
            for (const auto& [name, value] : pairs) {
                RichItem label = RichItem::makeText(name + QLatin1Char('\t'), LabelStyle);
                // The pairs share one paragraph: the first opens it, and each later label starts a
                // new line within it. The vertical layout below gives each pair a paragraph of its
                // own instead.
                label.newLine = !first;
                items.append(std::move(label), first);
                items[items.addText(value, DataStyle)].tag = Target;
                first = false;
            }
            return;
        }
        if (table)
            return;
        if (pairs.isEmpty()) {
            doc->items.addParagraph(QString(), LabelStyle);
            doc->items.addText(QString(), DataStyle);
        }
        for (const auto& [name, value] : pairs) {
            doc->items.addParagraph(name + QLatin1Char('\t'), LabelStyle);
            doc->items.addText(value, DataStyle);
        }
    }

    // Prepares a cell and hands back its items for filling. It empties the cell each time, so a
    // second call for the same cell discards what the first wrote. Callers check grid_ first, as
    // it is used here without a test.
    RichItems& Cell(int Row, int TableColumn, const TRepColumnDefs& Column)
    {
        RichCell& cell = grid_->cell(Row, TableColumn);
        cell.color = TColor(Column.DataColor);
        cell.bestWidth = Column.Width;
        cell.items.clear();
        return cell.items;
    }

    // A long text at the end of the document: rich-text XML through the
    // XML reader's insert, native or RTF data through the generic reader,
    // anything else as plain text.
    void WritePending(TVelmDBQuery& Query, int Index)
    {
        const std::string name = Query.GetFieldName(Index);
        const bool memo = valueKindOf(Query.GetFieldType(Index)) == ValueKind::Memo;
        const QString text = memo ? Query.GetFieldText(Index) : QString();
        // The stored bytes are read for memos as well, because genericFormOf judges the format by
        // them. A memo holding RTF is recognised that way and not written out as plain text.
        QByteArray bytes = blobBytes(Query, name);
        // The index of the last item, at which the inserts below are made. It is -1 while the
        // document is still empty.
        const int end = doc->items.count() - 1;
        // The first character alone decides for XML. A memo is tested and inserted from its
        // decoded text, turned into UTF-8, and other types from their raw bytes.
        if (memo ? text.startsWith(QLatin1Char('<')) : bytes.startsWith('<')) {
            insertRichXml(memo ? text.toUtf8() : bytes, *doc, end);
            return;
        }
        if (bytes.isEmpty() && text.isEmpty())
            return;
        const GenericForm form = genericFormOf(bytes);
        if (form == GenericForm::Native || form == GenericForm::Rtf) {
            insertRichGeneric(bytes, *doc, end, TextLoadMode::Detect);
            return;
        }
        RichDocument plain;
        // The temporary document takes over the style sheet so that kNormalStyle means the same
        // style in it as in the document it is inserted into.
        plain.style = doc->style;
        appendPlainText(plain.items, memo ? text : decodeLoadedText(bytes, TextLoadMode::Detect), kNormalStyle);
        doc->insertDocument(std::move(plain), end);
    }

    // What the vertical layout puts after a record.
    void EndRecord(int FirstItem)
    {
        // An empty setting means a separator line. A text that matches none of the three names
        // adds nothing after the record.
        const QString after = def.AfterEachRecord.isEmpty() ? QStringLiteral("Separator Line") : def.AfterEachRecord;
        if (after == QLatin1String("Separator Line"))
            doc->items.append(RichItem::makeLine(clNone, 1, LineStyle::Plain), true);
        else if (after == QLatin1String("Blank Line"))
            doc->items.addParagraph(QString(), kNormalStyle);
        else if (after == QLatin1String("Page Break") && FirstItem > 0 && FirstItem < doc->items.count())
            doc->items.setPageBreak(FirstItem, true);
    }

    // The references belong to the caller. In RunReport the objects they refer to are declared
    // before the writer and so end after it.
    const TReportDefinition& def;
    const TReportStatement& statement;
    const int kind;
    const bool table;
    const TReportRunOptions& options;
    const TReportMoments& moments;
    const int emailGroup;
    // Filled by ResetDocument with one entry for each of WalkedColumns, long texts included, and
    // looked up by an item's Column.
    std::vector<int> labelStyles, dataStyles;  // per walked column
    std::vector<int> plainDataStyles;          // the data styles without the link
    RichDocument* doc = nullptr;
    // Null in the vertical layout and also in a table layout without table columns. Put and
    // PutPairs tell these two apart by the table flag.
    RichTable* grid_ = nullptr;
};

bool saveDocument(const RichDocument& Document, const QString& Path)
{
    QSaveFile file(Path);
    // QSaveFile replaces the target only at commit, so a failed open or write leaves the earlier
    // document as it was.
    return file.open(QIODevice::WriteOnly) && file.write(saveRichNative(Document)) >= 0 && file.commit();
}

TDateTime fileTime(const QString& Path)
{
    // The file time is cut to whole seconds and given as local time, to be compared with LastRun.
    return DateTimeFromLocalUnixTime(QFileInfo(Path).lastModified().toSecsSinceEpoch());
}

}  // namespace

// The checks and questions come first, and leaving at one of them neither saves a document nor
// records a run. Once the query is tried, success and failure share the same ending: status, save
// and RecordRun.
TReportRunResult RunReport(TVelmDB& Database, TReportSettings& Settings, const QString& DataFolder, int Number,
                           TReportRunHost& Host, const TReportRunOptions& Options)
{
    TReportRunResult result;
    if (Number < 1)
        return result;
    const TReportDefinition def = Settings.ReadDefinition(Number);
    const TReportKindInfo* kind = ReportKindOfTable(def.ReportTable);
    if (!kind)
        return result;
    if (def.Columns.empty()) {
        // The run ends here even when the user agrees to add a column. The definition was read
        // before that, so a new run is needed to take the column in.
        if (Host.Ask(rmkError,
                     QStringLiteral("You must add at least one data column to the report. Would you like to add a "
                                    "column now?"),
                     QStringLiteral("&Add a Data Column"), QStringLiteral("&Cancel")))
            Host.AddDataColumn();
        return result;
    }
    result.DocumentPath = GetReportDocumentPath(DataFolder, def.ReportName, Number);
    // The saved document is the user's own when it changed after the last
    // run; LastRun is kept to the second and written just after the save,
    // so only a file more than a second newer counts.
    if (QFileInfo(result.DocumentPath).isFile() &&
        fileTime(result.DocumentPath) > def.LastRun + EncodeTime(0, 0, 1, 0) &&
        !Host.Ask(rmkConfirmation,
                  QStringLiteral("This will overwrite your customized report. Are you sure you want to continue?"),
                  QStringLiteral("&Run Report"), QStringLiteral("&Cancel")))
        return result;

    // One moment serves the whole run, so the statement, the expanded texts and the due durations
    // agree even when the run passes midnight.
    const TReportMoments moments = TReportMoments::At(Options.Now ? *Options.Now : Now());
    // A layout given in the options wins over the report's own. Otherwise only the exact text
    // "Classic Table" gives a table.
    const bool table = Options.TableLayout ? *Options.TableLayout : def.Layout == QLatin1String("Classic Table");
    const TReportStatement statement = BuildReportStatement(def, kind->Kind, table, moments);
    ReportWriter writer(def, statement, kind->Kind, table, Options, moments, Host.EmailGroupNumber());
    // Done before the statement is checked or run, because the error paragraphs further down use
    // the start and header styles made here.
    writer.ResetDocument(result.Document);
    if (statement.Sql.isEmpty()) {
        Host.Tell(rmkError, QStringLiteral("You must choose a Data Field.\r\n\r\nClick on the drop down arrow in the "
                                           "Reports Parameters/Data Columns and choose a field"));
        return result;
    }
    if (!statement.HasSortColumn &&
        !Host.Ask(rmkWarning,
                  QStringLiteral("You havn't selected a Sort Column. The report can continue, but it will be "
                                 "unsorted.\r\n\r\nClick on the drop down arrow in Reports Parameters/Sorting and "
                                 "choose a field."),
                  QStringLiteral("Co&ntinue"), QStringLiteral("&Cancel")))
        return result;
    result.Statement = statement.Sql;

    // Each path from here reaches SetBusy(false) below. A return added in between would leave the
    // wait cursor on, since the program's host pushes an override cursor that needs its matching
    // restore.
    Host.SetBusy(true);
    Host.SetStatus(QString());
    QElapsedTimer clock;
    clock.start();
    QString error;
    {
        TVelmDBQuery query(&Database);
        try {
            query.Close();
            query.GetSQL()->SetText(statement.Sql.toStdString());
            for (const TReportParam& param : statement.Params) {
                TParam& bound = query.ParamByName(param.Name.toStdString());
                switch (param.Type) {
                case TReportParam::Text: bound.SetAsWideString(param.TextValue.toStdU16String()); break;
                case TReportParam::DateTime: bound.SetAsDateTime(param.DateValue); break;
                case TReportParam::Integer: bound.SetAsInteger(param.IntegerValue); break;
                case TReportParam::Boolean: bound.SetAsBoolean(param.BooleanValue); break;
                }
            }
            // Cleared just before opening so that an error left by an earlier statement isn't
            // taken for one of this query. On MySQL the text is checked after Open as well, in
            // addition to the exceptions.
            Database.LastError.clear();
            query.Open();
            if (Database.Kind() == dbkMySQL && !Database.LastError.empty())
                error = QString::fromStdString(Database.LastError);
        } catch (const std::exception& failure) {
            error = QString::fromUtf8(failure.what());
            // An empty error means success in the tests below, so a failure without a message has
            // to be given one.
            if (error.isEmpty())
                error = QStringLiteral("the statement failed");
        }
        if (error.isEmpty()) {
            // Taken before writing, because the table's row count and the start text both depend
            // on it.
            result.Count = int(query.GetRecordCount());
            writer.Write(query, result.Document, result.Count);
            // The time covers opening the query and writing the document, but not saving it. The
            // recorded seconds are the whole ones plus 1: 2340 ms gives 2 + 1 = 3, and a very
            // quick run gives 1, not 0.
            const qint64 elapsed = clock.elapsed();
            // The settings keep whole seconds; the status tells the time as measured.
            result.Seconds = int(elapsed / 1000) + 1;
            // The status shows the measured time with two decimals, so the same 2340 ms reads
            // "2.34" here.
            result.Status = QStringLiteral("Reported %1 matching record(s) in %2 second(s).")
                                .arg(result.Count)
                                .arg(QString::number(double(elapsed) / 1000.0, 'f', 2));
            result.Outcome = TReportRunResult::Ran;
        }
    }
    // A failed run still yields a document: the error, then the statement that caused it. It is
    // saved in place of the previous one, and the run is recorded with 0 records and 0 seconds.
    if (!error.isEmpty()) {
        result.Document.items.addParagraph(QStringLiteral("Error in report: ") + error, kStartStyle);
        result.Document.items.addParagraph(statement.Sql, kHeaderStyle);
        result.Status = error;
        result.Count = 0;
        result.Seconds = 0;
        result.Outcome = TReportRunResult::Failed;
    }
    Host.SetStatus(result.Status);
    result.Document.items.normalize();
    Host.SetBusy(false);
    // A document that cannot be saved is left unsaved, as the window ignores it.
    if (Settings.EnsureReportsFolder())
        saveDocument(result.Document, result.DocumentPath);
    // Recorded after the save and with a fresh Now(), so that LastRun isn't earlier than the file
    // just written. With the time taken at the start, a long run would make the next one ask about
    // a customized report.
    Settings.RecordRun(Number, Now(), result.Count, result.Seconds);
    return result;
}
