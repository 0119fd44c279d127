#!/usr/bin/python3
"""Another device on the same CalDAV account, through python3-caldav.

write URL USER PASSWORD EVENTS TASKS STATE: puts resources that Daycairn shows only in part, and keeps what
it wrote in the STATE file.
check URL USER PASSWORD EVENTS TASKS STATE: reads every resource back and says, one line each, what changed
in it that Daycairn does not own; exits 1 when anything did.
"""
import json
import sys
from datetime import datetime

import caldav
import icalendar
from dateutil import rrule

VTZ_NEW_YORK = """BEGIN:VTIMEZONE
TZID:America/New_York
BEGIN:DAYLIGHT
TZOFFSETFROM:-0500
TZOFFSETTO:-0400
TZNAME:EDT
DTSTART:19700308T020000
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU
END:DAYLIGHT
BEGIN:STANDARD
TZOFFSETFROM:-0400
TZOFFSETTO:-0500
TZNAME:EST
DTSTART:19701101T020000
RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU
END:STANDARD
END:VTIMEZONE
"""


def calendar(*components, zone=""):
    body = "".join(components)
    text = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Other device//EN\n" + zone + body + "END:VCALENDAR\n"
    return text.replace("\n", "\r\n")


RESOURCES = {
    # A journal in the collection of calendar items: Daycairn does not sync journals there.
    "journal": ("events", calendar("""BEGIN:VJOURNAL
UID:interop-journal
DTSTAMP:20261201T080000Z
DTSTART;VALUE=DATE:20261201
SUMMARY:Notes from the trip
DESCRIPTION:Kept by another program
END:VJOURNAL
""")),
    # A to-do beside the calendar items: left alone there.
    "task-in-events": ("events", calendar("""BEGIN:VTODO
UID:interop-task-in-events
DTSTAMP:20261201T080000Z
SUMMARY:Shown by the phone's calendar
STATUS:NEEDS-ACTION
END:VTODO
""")),
    "cancelled": ("tasks", calendar("""BEGIN:VTODO
UID:interop-cancelled
DTSTAMP:20261201T080000Z
DUE:20261222T170000
SUMMARY:Book the hall
STATUS:CANCELLED
END:VTODO
""")),
    "meeting": ("events", calendar("""BEGIN:VEVENT
UID:interop-meeting
DTSTAMP:20261201T080000Z
DTSTART:20261221T140000Z
DTEND:20261221T150000Z
SUMMARY:Budget review
LOCATION:Room 4, first floor
ORGANIZER;CN=Ann:mailto:ann@example.org
ATTENDEE;CN=Bo;PARTSTAT=ACCEPTED:mailto:bo@example.org
ATTENDEE;CN=Cy;PARTSTAT=NEEDS-ACTION:mailto:cy@example.org
CATEGORIES:Work,Finance
URL:https://example.org/agenda
CLASS:PRIVATE
STATUS:CONFIRMED
X-OTHER-APP-COLOUR:teal, dark; bold
BEGIN:VALARM
ACTION:DISPLAY
DESCRIPTION:Budget review
TRIGGER:-PT15M
END:VALARM
BEGIN:VALARM
ACTION:EMAIL
SUMMARY:Budget review
DESCRIPTION:Mail reminder
ATTENDEE:mailto:ann@example.org
TRIGGER:-P1D
END:VALARM
END:VEVENT
""")),
    "recurring-task": ("tasks", calendar("""BEGIN:VTODO
UID:interop-recurring-task
DTSTAMP:20261201T080000Z
DTSTART:20261207T090000
DUE:20261207T100000
SUMMARY:Water the plants
RRULE:FREQ=WEEKLY;BYDAY=MO
RELATED-TO;RELTYPE=PARENT:interop-cancelled
STATUS:NEEDS-ACTION
END:VTODO
""")),
    "new-york": ("events", calendar("""BEGIN:VEVENT
UID:interop-new-york
DTSTAMP:20261201T080000Z
DTSTART;TZID=America/New_York:20260302T090000
DTEND;TZID=America/New_York:20260302T093000
RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20260601T130000Z
SUMMARY:Stand-up
END:VEVENT
""", zone=VTZ_NEW_YORK)),
}

# What Daycairn owns of a resource, and so may change when the user edits it there.
OWNED = {"SUMMARY", "DTSTAMP", "DESCRIPTION", "X-ALT-DESC", "LAST-MODIFIED"}


def connect(url, user, password):
    client = caldav.DAVClient(url, username=user, password=password)
    return client


def collection(client, url, path):
    return client.calendar(url=url.rstrip("/") + path)


def properties(component):
    """The properties of a component and of its sub-components that Daycairn does not own, as comparable text."""
    found = []
    for sub in component.walk():
        for name, value in sub.property_items(recursive=False):
            if name in ("BEGIN", "END") or name in OWNED or name.startswith("X-DAYCAIRN-"):
                continue
            if sub is not component and sub.name == "VALARM" and name == "DESCRIPTION":
                continue
            found.append("%s/%s:%s" % (sub.name, name, value.to_ical().decode() if hasattr(value, "to_ical") else value))
    return sorted(found)


def records(text):
    cal = icalendar.Calendar.from_ical(text)
    return [c for c in cal.walk() if c.name in ("VEVENT", "VTODO", "VJOURNAL")]


def all_resources(client, url, paths):
    texts = {}
    for path in paths:
        cal = collection(client, url, path)
        for obj in cal.objects(load_objects=True):
            obj.load()
            texts[str(obj.url)] = obj.data
    return texts


def write(url, user, password, events, tasks, state):
    client = connect(url, user, password)
    paths = {"events": events, "tasks": tasks}
    for name, (where, text) in RESOURCES.items():
        cal = collection(client, url, paths[where])
        kind = records(text)[0].name
        if kind == "VEVENT":
            cal.save_event(text)
        elif kind == "VTODO":
            cal.save_todo(text)
        else:
            cal.save_journal(text)
    with open(state, "w") as f:
        json.dump({name: text for name, (where, text) in RESOURCES.items()}, f)


def check(url, user, password, events, tasks, state):
    client = connect(url, user, password)
    with open(state) as f:
        written = json.load(f)
    texts = all_resources(client, url, {events, tasks})
    by_uid = {}
    for href, text in texts.items():
        for component in records(text):
            by_uid.setdefault(str(component.get("UID")), []).append(component)
    faults = []
    for name, text in written.items():
        mine = records(text)[0]
        uid = str(mine.get("UID"))
        theirs = by_uid.get(uid)
        if not theirs:
            faults.append("%s: deleted from the server" % name)
            continue
        if len(theirs) > 1 and name != "task-in-events":
            faults.append("%s: %d copies" % (name, len(theirs)))
        before = properties(mine)
        after = properties(theirs[0])
        for line in sorted(set(before) - set(after)):
            faults.append("%s: lost %s" % (name, line))
        for line in sorted(set(after) - set(before)):
            faults.append("%s: gained %s" % (name, line))
    # Every rule is one an independent reader takes, from its own start.
    for href, text in texts.items():
        for component in records(text):
            if "RRULE" in component and "DTSTART" in component:
                try:
                    start = component.decoded("DTSTART")
                    rule = rrule.rrulestr(component["RRULE"].to_ical().decode(), dtstart=start)
                    next(iter(rule), None)
                except Exception as error:  # the reader's own refusal, whatever its kind
                    faults.append("%s: RRULE refused: %s" % (component.get("UID"), error))
    # Bodies written by Daycairn arrive whole.
    for href, text in texts.items():
        for component in records(text):
            for key in ("X-ALT-DESC", "X-DAYCAIRN-TASKANALYSIS", "X-DAYCAIRN-ZJ1"):
                if key in component:
                    value = str(component[key])
                    if "</html>" not in value:
                        faults.append("%s: %s is cut short: %r" % (component.get("UID"), key, value[-60:]))
    for line in faults:
        print(line)
    if not faults:
        print("ok: %d resources" % len(texts))
    return 1 if faults else 0


if __name__ == "__main__":
    mode, url, user, password, events, tasks, state = sys.argv[1:8]
    if mode == "write":
        write(url, user, password, events, tasks, state)
        sys.exit(0)
    sys.exit(check(url, user, password, events, tasks, state))
