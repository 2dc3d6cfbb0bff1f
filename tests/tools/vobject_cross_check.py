#!/usr/bin/env python3
"""Cards between the wendax program and vobject (Debian's python3-vobject),
an independent reader and writer of vCard.

1. The cards wendax writes (vCard 3.0 and 4.0) read in vobject as the table's
   own values, which `wendax show --json` prints: every property where the
   table's column says, every line at most 75 octets; a birthday without a
   year as address books write it; a UID that Python's own uuid5 makes from
   the contact's identity (or row id and name), the same on every export.
2. Cards that vobject writes, imported by wendax, give the profile what
   vobject reads in them.
3. khard (Debian's khard), an address book on the command line, loads every
   exported card, one file each as an address book directory holds them,
   by its UID, and sees the day of a birthday without a year. Skipped,
   saying so, where khard is not installed.

Exits 77 (skipped) when vobject is not installed.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import uuid

try:
    import vobject
except ImportError:
    print("skipped: python3-vobject is not installed (scripts/install-deps.sh native installs it)")
    sys.exit(77)

PROGRAM = os.environ.get("WENDAX_PROGRAM", "")
KEY = "wendax-sample-16"
failures = []
checked = [0]


def check(condition, what):
    checked[0] += 1
    if not condition:
        failures.append(what)


def run(directory, *args):
    env = dict(os.environ, WENDAX_SCRAMBLE_KEY=KEY)
    result = subprocess.run([PROGRAM, *args], cwd=directory, env=env, capture_output=True)
    if result.returncode != 0:
        sys.exit("wendax %s failed (%d): %s" % (" ".join(args), result.returncode, result.stderr.decode()))
    return result.stdout


def contacts(directory, profile):
    shown = json.loads(run(directory, "show", profile + "/cnt.dtb", "--json"))
    return [row["cells"] for row in shown["rows"]]


def text(value):
    return "" if value is None else str(value)


def first(card, name):
    found = card.contents.get(name.lower(), [])
    return found[0] if found else None


def types(prop):
    return [t.upper() for value in prop.params.get("TYPE", []) for t in value.split(",")]


# The namespace of the UUIDs of contacts' cards.
CARD_UID_NAMESPACE = uuid.UUID("6f1c2a8e-4b7d-4c39-9a52-3e0d5b1f7c64")


def card_uid(row):
    cells = row["cells"]
    net, uid = text(cells["Net"]), cells["UID"]
    if net not in ("", "0") and uid not in ("", "0"):
        name = "net:%s\nuid:%s" % (net, uid)
    else:
        name = "row:%d\ndisplay:%s" % (row["id"] | 0x40000000, cells["Display"])
    return "urn:uuid:" + str(uuid.uuid5(CARD_UID_NAMESPACE, name))


def wendax_writes_vobject_reads(directory, version):
    name = "contacts-%s.vcf" % version
    run(directory, "export", "contacts", "--profile", "p", "--format", "vcard", "--vcard-version", version, "-o", name)
    raw = open(os.path.join(directory, name), "rb").read()
    for number, line in enumerate(raw.split(b"\r\n"), 1):
        check(len(line) <= 75, "%s line %d has %d octets" % (name, number, len(line)))
    cards = list(vobject.readComponents(raw.decode("utf-8")))
    rows = contacts(directory, "p")
    shown = json.loads(run(directory, "show", "p/cnt.dtb", "--json"))["rows"]
    check(len(cards) == len(rows), "%s: %d cards for %d contacts" % (name, len(cards), len(rows)))
    others = ("Flags", "LastMessage", "Sms/Gate")
    again = "again-" + name
    run(directory, "export", "contacts", "--profile", "p", "--format", "vcard", "--vcard-version", version, "-o", again)
    check(open(os.path.join(directory, again), "rb").read() == raw, name + ": another export differs")
    uids = set()
    for card, cells, row in zip(cards, rows, shown):
        who = "%s: %s" % (name, cells["Display"])
        uid = first(card, "uid")
        check(uid is not None and uid.value == card_uid(row), "%s: UID %r" % (who, uid and uid.value))
        uids.add(uid and uid.value)
        check(card.version.value == version, who + ": VERSION")
        check(card.fn.value == cells["Display"], who + ": FN")
        n = first(card, "n")
        if n is not None:
            check(n.value.family == cells["Surname"] and n.value.given == cells["Name"], who + ": N")
        else:
            check(version == "4.0" and not cells["Name"] and not cells["Surname"], who + ": no N")
        expected = {
            "nickname": cells["Nick"],
            "email": cells["Email"],
            "note": cells["Info"].replace("\r\n", "\n"),
            "x-wendax-net": text(cells["Net"]),
            "x-wendax-uid": cells["UID"],
        }
        for prop, value in expected.items():
            found = first(card, prop)
            check((found.value if found else "") == value, "%s: %s %r" % (who, prop, found and found.value))
        tel = first(card, "tel")
        check((tel.value if tel else "") == cells["Cellphone"], who + ": TEL")
        if tel is not None:
            check("CELL" in types(tel), who + ": TEL is no cellphone")
        adr = first(card, "adr")
        check((adr.value.city if adr else "") == cells["City"], who + ": ADR")
        categories = first(card, "categories")
        check((categories.value if categories else []) == ([cells["Group"]] if cells["Group"] else []),
              who + ": CATEGORIES")
        bday = first(card, "bday")
        birthday = cells["Birthday"]
        if birthday.startswith("--"):
            # A day without a year: 4.0's own form; in 3.0 Apple's and Google's.
            written = "--" + birthday[2:].replace("-", "") if version == "4.0" else "1604" + birthday[1:]
            omitted = bday.params.get("X-APPLE-OMIT-YEAR") if bday else None
            check(omitted == (None if version == "4.0" else ["1604"]), who + ": X-APPLE-OMIT-YEAR %r" % omitted)
        else:
            written = birthday.replace("-", "") if version == "4.0" else birthday
        check((bday.value if bday else "") == written, who + ": BDAY %r" % (bday and bday.value))
        columns = {c.params["X-NAME"][0]: c.value for c in card.contents.get("x-wendax-column", [])}
        check(columns == {o: text(cells[o]) for o in others if text(cells[o])}, who + ": X-WENDAX-COLUMN %r" % columns)
    check(len(uids) == len(cards), name + ": UIDs shared between cards")


KHARD_CONFIG = """[addressbooks]
[[wendax]]
path = %s
[general]
debug = no
default_action = list
editor = /bin/false
merge_editor = /bin/false
[contact table]
display = formatted_name
group_by_addressbook = no
reverse = no
show_nicknames = no
show_uids = yes
sort = last_name
localize_dates = no
[vcard]
private_objects = ,
preferred_version = 3.0
search_in_source_files = no
skip_unparsable = no
"""


def khard_loads(directory, version):
    name = "contacts-%s.vcf" % version
    with open(os.path.join(directory, name), encoding="utf-8", newline="") as f:
        cards = re.findall(r"BEGIN:VCARD\r\n.*?END:VCARD\r\n", f.read(), re.S)
    book = os.path.join(directory, "khard-" + version)
    os.mkdir(book)
    for number, card in enumerate(cards):
        with open(os.path.join(book, "%03d.vcf" % number), "w", encoding="utf-8", newline="") as f:
            f.write(card)
    config = os.path.join(directory, "khard-%s.conf" % version)
    with open(config, "w", encoding="utf-8") as f:
        f.write(KHARD_CONFIG % book)

    def khard(*args):
        result = subprocess.run(["khard", "-c", config, *args], cwd=directory, capture_output=True,
                                stdin=subprocess.DEVNULL, env=dict(os.environ, HOME=directory), timeout=60)
        check(result.returncode == 0, "khard %s (%s): %s" % (" ".join(args), name, result.stderr.decode()))
        return result.stdout.decode("utf-8")

    listed = [line.split("\t") for line in khard("list", "--parsable").splitlines()]
    uids = {re.search(r"^UID:(.*)\r$", card, re.M).group(1) for card in cards}
    check(len(listed) == len(cards), "khard loads %d of the %d cards of %s" % (len(listed), len(cards), name))
    check({line[0] for line in listed} == uids, "khard: the UIDs of %s" % name)
    birthdays = khard("birthdays", "--parsable")
    check(re.search(r"^\d{4}\.03\.15\tEwa Nowak$", birthdays, re.M) is not None,
          "khard: Ewa Nowak's birthday in %s: %r" % (name, birthdays))


def vobject_writes_wendax_reads(directory):
    def card(fn, family, given, **more):
        c = vobject.vCard()
        c.add("fn").value = fn
        c.add("n").value = vobject.vcard.Name(family=family, given=given)
        for prop, values in more.items():
            for value, params in values:
                p = c.add(prop.replace("_", "-"))
                p.value = value
                for key, param in params.items():
                    p.params[key] = param
        return c

    cards = [
        card("Jadwiga Zielińska-Nowak", "Zielińska-Nowak", "Jadwiga",
             tel=[("18 201 00 00", {"TYPE": ["HOME"]}), ("+48 600 700 801", {"TYPE": ["CELL"]})],
             email=[("jadwiga@example.pl", {"TYPE": ["INTERNET"]}), ("babcia@example.pl", {"TYPE": ["INTERNET"]})],
             note=[("Babcia.\nNie dzwonić po 20:00; tylko SMS, najlepiej rano.\n" * 4, {})],
             categories=[(["Rodzina", "Znajomi"], {})],
             nickname=[("Jadzia, babcia", {})],
             adr=[(vobject.vcard.Address(street="ul. Krupówki 1", city="Zakopane", country="Polska"), {})]),
        card("Tomek \\ admin; serwery", "Kamiński", "Tomasz",
             email=[("tomek@example.com", {})], bday=[("1986-06-06", {})]),
        card("Gosia Kowalczyk", "Kowalczyk", "Małgorzata",
             tel=[("+48 512 000 777", {"TYPE": ["CELL"]})],
             x_wendax_net=[("1", {})], x_wendax_uid=[("220871", {})]),
    ]
    path = os.path.join(directory, "vobject.vcf")
    with open(path, "w", encoding="utf-8", newline="") as f:
        for c in cards:
            f.write(c.serialize())
    with open(path, encoding="utf-8", newline="") as f:
        read = list(vobject.readComponents(f.read()))

    before = contacts(directory, "p")
    run(directory, "-q", "import", "vobject.vcf", "--profile", "p", "--yes")
    after = contacts(directory, "p")
    check(len(after) == len(before) + 2, "vobject.vcf: %d contacts after, %d before" % (len(after), len(before)))
    for c in read:
        rows = [r for r in after if r["Display"] == c.fn.value]
        check(len(rows) == 1, "vobject.vcf: %r is %d contacts" % (c.fn.value, len(rows)))
        if len(rows) != 1:
            continue
        cells = rows[0]
        who = "vobject.vcf: " + c.fn.value
        check(cells["Surname"] == c.n.value.family and cells["Name"] == c.n.value.given, who + ": N")
        tels = c.contents.get("tel", [])
        cell = [t for t in tels if "CELL" in types(t)]
        if tels:
            check(cells["Cellphone"] == (cell or tels)[0].value, who + ": TEL")
        for prop, column in (("email", "Email"), ("nickname", "Nick"), ("bday", "Birthday")):
            found = first(c, prop)
            if found:
                check(cells[column] == found.value, "%s: %s %r" % (who, column, cells[column]))
        note = first(c, "note")
        if note:
            check(cells["Info"] == note.value.replace("\n", "\r\n"), who + ": NOTE")
        categories = first(c, "categories")
        if categories:
            check(cells["Group"] == categories.value[0], who + ": CATEGORIES")
        adr = first(c, "adr")
        if adr:
            check(cells["City"] == adr.value.city, who + ": ADR")
    gosia = [r for r in after if r["UID"] == "220871"]
    check(len(gosia) == 1 and gosia[0]["Cellphone"] == "+48 512 000 777", "vobject.vcf: Gosia's contact updated")


def main():
    if not PROGRAM:
        sys.exit("WENDAX_PROGRAM names the program under test")
    with tempfile.TemporaryDirectory() as directory:
        run(directory, "-q", "sample", "p")
        # A birthday without a year, as an iPhone gives it.
        with open(os.path.join(directory, "iphone.vcf"), "w", encoding="utf-8", newline="") as f:
            f.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Nowak;Ewa;;;\r\nFN:Ewa Nowak\r\n"
                    "BDAY;X-APPLE-OMIT-YEAR=1604:1604-03-15\r\nEND:VCARD\r\n")
        run(directory, "-q", "import", "iphone.vcf", "--profile", "p", "--yes")
        for version in ("3.0", "4.0"):
            wendax_writes_vobject_reads(directory, version)
            if shutil.which("khard"):
                khard_loads(directory, version)
            else:
                print("khard is not installed: the exports are not loaded in it (scripts/install-deps.sh native "
                      "installs it)")
        vobject_writes_wendax_reads(directory)
    for failure in failures:
        print("FAILED: " + failure)
    print("%d checks, %d failed" % (checked[0], len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
