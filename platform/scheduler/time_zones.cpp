// The table of the additional time zone (see time_zones.h). The list is
// the one of that platform's era, zone by zone in its order (by offset from
// the west, then by name), each given the IANA zone that keeps the same
// rules today.
#include "platform/scheduler/time_zones.h"

#include <QDateTime>
#include <QTimeZone>

#include <array>
#include <cmath>

namespace {

const std::array<const char*, 75> kZones = {
    "Etc/GMT+12",                      // 0 International Date Line West
    "Pacific/Pago_Pago",               // 1 Midway Island, Samoa
    "Pacific/Honolulu",                // 2 Hawaii
    "America/Anchorage",               // 3 Alaska
    "America/Los_Angeles",             // 4 Pacific Time (US & Canada)
    "America/Tijuana",                 // 5 Tijuana, Baja California
    "America/Phoenix",                 // 6 Arizona
    "America/Chihuahua",               // 7 Chihuahua, La Paz, Mazatlan
    "America/Denver",                  // 8 Mountain Time (US & Canada)
    "America/Guatemala",               // 9 Central America
    "America/Chicago",                 // 10 Central Time (US & Canada)
    "America/Mexico_City",             // 11 Guadalajara, Mexico City, Monterrey
    "America/Regina",                  // 12 Saskatchewan
    "America/Bogota",                  // 13 Bogota, Lima, Quito
    "America/New_York",                // 14 Eastern Time (US & Canada)
    "America/Indiana/Indianapolis",    // 15 Indiana (East)
    "America/Caracas",                 // 16 Caracas
    "America/Halifax",                 // 17 Atlantic Time (Canada)
    "America/La_Paz",                  // 18 La Paz
    "America/Manaus",                  // 19 Manaus
    "America/Santiago",                // 20 Santiago
    "America/St_Johns",                // 21 Newfoundland
    "America/Sao_Paulo",               // 22 Brasilia
    "America/Argentina/Buenos_Aires",  // 23 Buenos Aires, Georgetown
    "America/Nuuk",                    // 24 Greenland
    "America/Montevideo",              // 25 Montevideo
    "Atlantic/South_Georgia",          // 26 Mid-Atlantic
    "Atlantic/Azores",                 // 27 Azores
    "Atlantic/Cape_Verde",             // 28 Cape Verde Is.
    "Africa/Casablanca",               // 29 Casablanca
    "Europe/London",                   // 30 Greenwich Mean Time: Dublin, Edinburgh, Lisbon, London
    "Atlantic/Reykjavik",              // 31 Monrovia, Reykjavik
    "Europe/Berlin",                   // 32 Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna
    "Europe/Budapest",                 // 33 Belgrade, Bratislava, Budapest, Ljubljana, Prague
    "Europe/Paris",                    // 34 Brussels, Copenhagen, Madrid, Paris
    "Europe/Warsaw",                   // 35 Sarajevo, Skopje, Warsaw, Zagreb
    "Africa/Lagos",                    // 36 West Central Africa
    "Asia/Amman",                      // 37 Amman
    "Europe/Athens",                   // 38 Athens, Bucharest, Istanbul
    "Asia/Beirut",                     // 39 Beirut
    "Africa/Cairo",                    // 40 Cairo
    "Africa/Johannesburg",             // 41 Harare, Pretoria
    "Europe/Helsinki",                 // 42 Helsinki, Kyiv, Riga, Sofia, Tallinn, Vilnius
    "Asia/Jerusalem",                  // 43 Jerusalem
    "Europe/Minsk",                    // 44 Minsk
    "Africa/Windhoek",                 // 45 Windhoek
    "Asia/Baghdad",                    // 46 Baghdad
    "Asia/Riyadh",                     // 47 Kuwait, Riyadh
    "Europe/Moscow",                   // 48 Moscow, St. Petersburg, Volgograd
    "Africa/Nairobi",                  // 49 Nairobi
    "Asia/Tbilisi",                    // 50 Tbilisi
    "Asia/Tehran",                     // 51 Tehran
    "Asia/Dubai",                      // 52 Abu Dhabi, Muscat
    "Asia/Baku",                       // 53 Baku
    "Asia/Yerevan",                    // 54 Yerevan
    "Asia/Kabul",                      // 55 Kabul
    "Asia/Yekaterinburg",              // 56 Ekaterinburg
    "Asia/Karachi",                    // 57 Islamabad, Karachi, Tashkent
    "Asia/Kolkata",                    // 58 Chennai, Kolkata, Mumbai, New Delhi
    "Asia/Colombo",                    // 59 Sri Jayawardenepura
    "Asia/Kathmandu",                  // 60 Kathmandu
    "Asia/Almaty",                     // 61 Almaty, Novosibirsk
    "Asia/Dhaka",                      // 62 Astana, Dhaka
    "Asia/Yangon",                     // 63 Yangon (Rangoon)
    "Asia/Bangkok",                    // 64 Bangkok, Hanoi, Jakarta
    "Asia/Krasnoyarsk",                // 65 Krasnoyarsk
    "Asia/Shanghai",                   // 66 Beijing, Chongqing, Hong Kong, Urumqi
    "Asia/Irkutsk",                    // 67 Irkutsk, Ulaan Bataar
    "Asia/Singapore",                  // 68 Kuala Lumpur, Singapore
    "Australia/Perth",                 // 69 Perth
    "Asia/Taipei",                     // 70 Taipei
    "Asia/Tokyo",                      // 71 Osaka, Sapporo, Tokyo
    "Asia/Seoul",                      // 72 Seoul
    "Asia/Yakutsk",                    // 73 Yakutsk
    "Australia/Sydney",                // 74 Canberra, Melbourne, Sydney
};

}  // namespace

int AdditionalTimeZoneCount()
{
    return static_cast<int>(kZones.size());
}

QByteArray AdditionalTimeZoneId(int Index)
{
    if (Index < 0 || Index >= AdditionalTimeZoneCount())
        return QByteArrayLiteral("UTC");
    return QByteArray(kZones[static_cast<size_t>(Index)]);
}

int TimeZoneOffsetMinutes(const QByteArray& ZoneId, TDateTime At)
{
    QTimeZone zone(ZoneId);
    if (!zone.isValid())
        zone = QTimeZone::utc();
    const DateParts date = DecodeDate(At);
    const TimeParts time = DecodeTime(At);
    const QDateTime local(QDate(date.year, date.month, date.day), QTime(time.hour, time.minute), QTimeZone::systemTimeZone());
    const int there = zone.offsetFromUtc(local);
    const int here = local.offsetFromUtc();
    return (there - here) / 60;
}

int AdditionalTimeZoneOffsetMinutes(int Index, TDateTime At)
{
    return TimeZoneOffsetMinutes(AdditionalTimeZoneId(Index), At);
}
