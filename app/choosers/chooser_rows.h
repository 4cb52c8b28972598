// The records the item chooser lists for a selected folder (read with bound
// ids only), the mail pictures, the texts of appointment rows, and the
// recipients logic of its address mode, as plain code over the data front.
#pragma once

#include "base/datetime/datetime.h"

#include <QString>
#include <QStringList>

#include <vector>

class TVelmDB;

struct TChooserRow {
    int Kind = 0;  // the record kind (302 task, 602 contact, ...)
    int Id = 0;
    QString Name;
    QString Details;
    double Date = 0;  // 0: none
    int ImageIndex = -1;
    bool Checkable = false;
    bool Checked = false;
};

struct TChooserListOptions {
    bool NetworkNameMode = false;
    bool AddressMode = false;
    // The signed-in user holds the view-all right of the section whose top
    // folder is listed.
    bool ViewAll = false;
    int EmailGroupNumber = 0;
    // The bare addresses of the recipients (address mode's pre-check).
    QStringList Recipients;
};

// The rows of a selected node of NodeType and NodeId: at a section's top
// folder every record of the section (only with ViewAll, else none), below
// it the records of that folder. Unsorted. The engine's errors reach the
// caller.
std::vector<TChooserRow> ReadChooserRows(TVelmDB& Database, int NodeType, int NodeId,
                                         const TChooserListOptions& Options);

// The small picture of a mail row.
int MailRowImage(int HasReadMU, int EmailGroupNumber, int MailType, bool RepliedTo);
// The text up to the first line break.
QString FirstLineOf(const QString& Text);

// An appointment row's details: "All Day on " and the long date; else start
// and finish ("t to t, dddddd" on one day, "t ddd ddddd to t, dddddd" over
// days) and the length in brackets.
QString AppointmentDetails(TDateTime Start, TDateTime Finish, bool AllDay);

// ---- Address mode
// The bare addresses of a recipients text, in order.
QStringList RecipientAddresses(const QString& Text);
// Address equals one of Recipients, ignoring case.
bool AddressIsRecipient(const QString& Address, const QStringList& Recipients);
// The recipients after OK: the entries of Original whose address is none of
// Listed (the contacts the dialog showed), in their order, then Checked.
QString MergeRecipients(const QString& Original, const QStringList& Listed, const QStringList& Checked);
