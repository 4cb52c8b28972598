#!/usr/bin/python3
"""Checks scheduler_probe's occurrences against python3-dateutil's rrule.

usage: recurrence_rrule_check.py SCHEDULER_PROBE

Each rule is built twice: as the 40-byte recurrence record (packed with
struct by the record's layout) and as an rrule. Over ten years both must give
the same occurrences (index, start, finish). Prints each difference; exit
code 1 when there is one, 0 when all agree.
"""
import datetime as dt
import struct
import subprocess
import sys

from dateutil import rrule

EPOCH = dt.datetime(1899, 12, 30)
MO, TU, WE, TH, FR, SA, SU = rrule.MO, rrule.TU, rrule.WE, rrule.TH, rrule.FR, rrule.SA, rrule.SU
SUN, MON, TUE, WED, THU, FRI, SAT = (1 << i for i in range(7))


def tdatetime(value):
    return (value - EPOCH).total_seconds() / 86400.0


def record(kind, periodicity=1, day_number=1, day_type=0, occur_days=0, year_periodicity=1,
           start=None, count=-1, finish=-1.0, dismiss=0):
    raw = struct.pack('<iiBdBiBdiBi', count, day_number, day_type, finish, occur_days, periodicity,
                      kind, tdatetime(start), year_periodicity, 0, dismiss)
    assert len(raw) == 40
    return raw.hex()


def moment(value):
    return value.strftime('%Y-%m-%dT%H:%M')


def probe_lines(probe, hex_record, start, finish, frm, to, week_start):
    args = [probe, 'occurrences']
    if week_start:
        args += ['--week-start', week_start]
    args += [hex_record, moment(start), moment(finish), moment(frm), moment(to)]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    return [line for line in out.splitlines() if line]


def main():
    probe = sys.argv[1]
    length = dt.timedelta(minutes=45)
    failures = 0
    checked = 0

    # name, series start, record fields, rrule arguments, week start
    rules = [
        ('daily every 3 days', dt.datetime(2025, 1, 7, 9, 30),
         dict(kind=0, periodicity=3), dict(freq=rrule.DAILY, interval=3), None),
        ('every weekday', dt.datetime(2025, 1, 4, 9, 30),
         dict(kind=0, day_type=2), dict(freq=rrule.DAILY, byweekday=(MO, TU, WE, TH, FR)), None),
        ('every 2 weeks on Monday, Wednesday and Friday, weeks from Monday', dt.datetime(2025, 1, 5, 14, 0),
         dict(kind=1, periodicity=2, occur_days=MON | WED | FRI),
         dict(freq=rrule.WEEKLY, interval=2, byweekday=(MO, WE, FR), wkst=MO), 'monday'),
        ("every 2 weeks on Monday, Wednesday and Friday, the views' weeks from Sunday, the series' from Monday", dt.datetime(2025, 1, 5, 14, 0),
         dict(kind=1, periodicity=2, occur_days=MON | WED | FRI),
         dict(freq=rrule.WEEKLY, interval=2, byweekday=(MO, WE, FR), wkst=MO), 'sunday'),
        ('day 31 of every month', dt.datetime(2025, 1, 10, 8, 0),
         dict(kind=2, day_number=31), dict(freq=rrule.MONTHLY, bymonthday=31), None),
        ('the last weekday of every month', dt.datetime(2025, 2, 3, 17, 15),
         dict(kind=2, day_type=2, day_number=5),
         dict(freq=rrule.MONTHLY, byweekday=(MO, TU, WE, TH, FR), bysetpos=-1), None),
        ('the second Tuesday of every 2 months', dt.datetime(2025, 3, 1, 10, 0),
         dict(kind=2, periodicity=2, day_type=4 + 2, day_number=2),
         dict(freq=rrule.MONTHLY, interval=2, byweekday=TU(2)), None),
        ('the last Sunday of every month', dt.datetime(2025, 1, 1, 11, 0),
         dict(kind=2, day_type=4, day_number=5), dict(freq=rrule.MONTHLY, byweekday=SU(-1)), None),
        ('every February 29', dt.datetime(2023, 1, 1, 12, 0),
         dict(kind=3, periodicity=2, day_number=29), dict(freq=rrule.YEARLY, bymonth=2, bymonthday=29), None),
        ('every February 14', dt.datetime(2025, 3, 1, 19, 0),
         dict(kind=3, periodicity=2, day_number=14), dict(freq=rrule.YEARLY, bymonth=2, bymonthday=14), None),
        ('the first Monday of September every 2 years', dt.datetime(2025, 1, 1, 9, 0),
         dict(kind=3, periodicity=9, year_periodicity=2, day_type=4 + 1, day_number=1),
         dict(freq=rrule.YEARLY, interval=2, bymonth=9, byweekday=MO(1)), None),
    ]

    for name, start, fields, rule_args, week_start in rules:
        day = start.replace(hour=0, minute=0)
        ten_years = day.replace(year=day.year + 10)
        until = day + dt.timedelta(days=2000)
        ends = [
            ('count 10', dict(count=10), dict(count=10)),
            ('until ' + until.strftime('%Y-%m-%d'), dict(finish=tdatetime(until)),
             dict(until=until.replace(hour=23, minute=59))),
            ('no end', dict(), dict()),
        ]
        for end_name, end_fields, end_args in ends:
            hex_record = record(start=day, **fields, **end_fields)
            rule = rrule.rrule(dtstart=start, **rule_args, **end_args)
            ranges = [(day, ten_years), (day.replace(year=day.year + 3), ten_years)]
            for frm, to in ranges:
                expected = []
                for index, when in enumerate(rule.between(day, to, inc=True)):
                    if when >= frm and when < to:
                        expected.append('%d %s %s' % (index, moment(when), moment(when + length)))
                got = probe_lines(probe, hex_record, start, start + length, frm, to, week_start)
                checked += 1
                if got != expected:
                    failures += 1
                    print('MISMATCH %s, %s, %s..%s: %d occurrences, rrule %d'
                          % (name, end_name, moment(frm), moment(to), len(got), len(expected)))
                    for a, b in zip(got, expected):
                        if a != b:
                            print('  first difference: probe %r, rrule %r' % (a, b))
                            break
                elif not expected and frm == day:
                    failures += 1
                    print('EMPTY %s, %s: the check compares nothing' % (name, end_name))

    impossible = [
        ('daily every 0 days', dict(kind=0, periodicity=0)),
        ('weekly without a day', dict(kind=1, occur_days=0)),
        ('yearly in month 13', dict(kind=3, periodicity=13, day_number=1)),
        ('yearly in month 0', dict(kind=3, periodicity=0, day_number=1)),
        ('monthly on day 0', dict(kind=2, day_number=0)),
        ('monthly every 0 months', dict(kind=2, periodicity=0, day_number=3)),
        ('the sixth Monday', dict(kind=2, day_type=5, day_number=6)),
        ('every 0 years', dict(kind=3, periodicity=2, year_periodicity=0, day_number=1)),
        ('an unknown kind', dict(kind=7)),
    ]
    start = dt.datetime(2025, 1, 6, 9, 0)
    for name, fields in impossible:
        got = probe_lines(probe, record(start=start.replace(hour=0), **fields), start, start + length,
                          start.replace(hour=0), start.replace(year=2035), None)
        checked += 1
        if got:
            failures += 1
            print('IMPOSSIBLE %s gave %d occurrences' % (name, len(got)))

    print('%d ranges checked, %d differ' % (checked, failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
