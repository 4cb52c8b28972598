// The plain rules of the transaction editors' frame (see trans_editor_rules.h).
#include "sections/finance/transactions/trans_editor_rules.h"

#include "base/datetime/datetime_format.h"

// Pure helpers that build a transaction's reference, judge whether a save may go on and convert
// menu captions between stored and shown form. ReferenceOfTime resolves to one second, so
// transactions begun within the same second get equal text, which FreeReference tells apart
// through the caller's Taken. CheckTransaction's code goes to TransCheckMessage for its wording;
// no state is kept between calls.
QString ReferenceOfTime(TDateTime When) { return QString::fromStdString(FormatDateTime("yymmddhhnnss", When)); }

QString FreeReference(const QString& Base, const std::function<bool(const QString&)>& Taken)
{
    // An empty Taken counts as nothing being taken.
    if (!Taken || !Taken(Base))
        return Base;
    // A table cannot hold more rows than this; the bound only keeps a
    // broken answer from running for ever.
    for (int suffix = 2; suffix < 1000000; ++suffix) {
        // The suffix goes on Base, not on the last candidate: "A", "A-2", "A-3".
        const QString candidate = Base + QStringLiteral("-%1").arg(suffix);
        if (!Taken(candidate))
            return candidate;
    }
    // After suffix 999999 the result is Base, although Taken refused it.
    return Base;
}

TTransCheck CheckTransaction(const TTransCheckInput& Input)
{
    // Only measures what trimming would leave; a reference of two spaces ends with begin and end
    // both 2.
    qsizetype begin = 0, end = Input.Reference.size();
    while (begin < end && Input.Reference[begin].unicode() < 33)
        ++begin;
    while (end > begin && Input.Reference[end - 1].unicode() < 33)
        --end;
    if (begin == end)
        return TTransCheck::NoReference;
    if (!Input.HasGrid)
        return TTransCheck::Ok;
    // One unsaved line, since deleted, passes here with LineCount 1 and stops below with
    // DetailCount 0.
    if (Input.LineCount == 0)
        return TTransCheck::NoLines;
    if (Input.DetailCount == 0)
        return TTransCheck::NoDetails;
    return TTransCheck::Ok;
}

QString TransCheckMessage(TTransCheck Check)
{
    switch (Check) {
    case TTransCheck::NoReference: return QStringLiteral("You must enter a Transaction Reference.");
    case TTransCheck::NoLines:
        return QStringLiteral(
            "This record cannot be saved with no transactions. Please add some detail lines in the list provided.");
    case TTransCheck::NoDetails:
        return QStringLiteral("This record cannot be saved with no transaction details. Please add some detail "
                              "lines in the list grid below.");
    case TTransCheck::Ok: break;
    }
    return QString();
}

QString ReferenceTakenMessage()
{
    return QStringLiteral("This Transaction Reference is used by another transaction. Please enter another.");
}

QString StoredMenuCaption(const QString& Caption, const QString& Placeholder)
{
    // The match is exact, so a real name equal to the placeholder is also stored as empty.
    return Caption == Placeholder ? QString() : Caption;
}

QString ShownMenuCaption(const QString& Stored, const QString& Placeholder)
{
    return Stored.isEmpty() || Stored == Placeholder ? Placeholder : Stored;
}
