// The resource, link and import command rules (see calendar_exchange_commands.h).
#include "sections/calendar/window/calendar_exchange_commands.h"

namespace {

// Lets one condition drive both flags, so a command built with it is hidden whenever it is
// disabled.
TCommandState shownWhenEnabled(bool Enabled)
{
    return {Enabled, Enabled};
}

}  // namespace

TCommandState AddResourceCommand(const TCalendarRights& Rights, const TResourceRights& Resources)
{
    return shownWhenEnabled(Rights.FoldersOpen && Resources.AddResources);
}

TCommandState EditResourceCommand(const TCalendarRights& Rights, const TResourceRights& Resources, int ResourceId)
{
    // The flags part here: with the right but ResourceId -1 the result is {false, true}, visible
    // yet disabled. Id 0 counts as a resource.
    return {Rights.Connected && ResourceId >= 0 && Resources.EditResources, Resources.EditResources};
}

TCommandState DeleteResourceCommand()
{
    return {false, false};
}

TCommandState LinkAppointmentCommand(const TCalendarRights& Rights, int CurrentAppointmentId, int SelectedEvents)
{
    return shownWhenEnabled(CurrentAppointmentId != -1 && Rights.FoldersOpen && Rights.Connected && SelectedEvents > 0
                            && Rights.AddLinks);
}

TCommandState LinkResourceCommand(const TCalendarRights& Rights, int ResourceId)
{
    return shownWhenEnabled(ResourceId != -1 && Rights.FoldersOpen && Rights.Connected && Rights.AddLinks);
}

TCommandState LinkContactCommand(const TCalendarRights& Rights, int ContactId)
{
    // Asks neither for a connection nor for open folders, and id 0 means no contact, unlike the
    // resource rules, where 0 passes.
    return shownWhenEnabled(ContactId > 0 && Rights.AddLinks);
}

TAppointmentFileKind AppointmentFileKind(int FilterIndex)
{
    // The index is 1-based and follows the entry order in AppointmentImportFilter, so the two must
    // change together. 0 or 5 gives None.
    switch (FilterIndex) {
    case 1:
        return TAppointmentFileKind::Comma;
    case 2:
        return TAppointmentFileKind::Tab;
    case 3:
    case 4:
        return TAppointmentFileKind::Calendar;
    default:
        return TAppointmentFileKind::None;
    }
}

QString AppointmentImportTitle()
{
    return QStringLiteral("Velm Zentavo  - Import Appointments from File");
}

QString AppointmentImportFilter()
{
    // The first two entries share *.csv, so only the filter index tells comma from tab.
    return QStringLiteral("Comma Separated Values files(*.csv)|*.csv|Tab Delimited Values files (*.csv)|*.csv|"
                          "vCalendar files (*.vcs)|*.vcs|iCalendar files (*.ics)|*.ics|");
}

QString ImportResourceId(const QString& CurrentResourceId, const QString& SchedulerSelectedResourceId)
{
    // A null current id counts as empty too; if both are empty, so is the result.
    return CurrentResourceId.isEmpty() ? SchedulerSelectedResourceId : CurrentResourceId;
}

QString AppointmentExportTitle()
{
    return QStringLiteral("Export Calendar Events as File");
}

QString AppointmentExportFilter()
{
    // The note document sits third, so vCalendar is 4 and iCalendar 5 here, against 3 and 4 on
    // import. The kAppointmentExport constants depend on this order.
    return QStringLiteral("Comma Separated Values files(*.csv)|*.csv|Tab Delimited Values files (*.csv)|*.csv|"
                          "Zentavo Note Document (*.ztn)|*.ztn|vCalendar files (*.vcs)|*.vcs|iCalendar files "
                          "(*.ics)|*.ics|XML files (*.xml)|*.xml");
}
