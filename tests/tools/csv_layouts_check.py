#!/usr/bin/env python3
"""The export's CSV layouts of Google Contacts and Outlook, read by Python's
csv module, an independent reader of CSV: the sample's contacts as typed
here. WENDAX_PROGRAM names the program under test."""
import csv
import io
import os
import subprocess
import sys
import tempfile

PROGRAM = os.environ["WENDAX_PROGRAM"]
ENV = dict(os.environ, WENDAX_SCRAMBLE_KEY="wendax-sample-16", LC_ALL="C")

EXPECTED = {
    "google": [
        {"First Name": "Małgorzata", "Last Name": "Kowalczyk", "Nickname": "Gosia", "File As": "Gosia Kowalczyk",
         "Birthday": "1984-11-02", "Notes": "Dział kadr, pokój 214.\r\nDzwonić po 10:00.", "Labels": "Praca",
         "E-mail 1 - Value": "gosia.k@example.pl", "Phone 1 - Label": "Mobile",
         "Phone 1 - Value": "+48 512 908 331", "Address 1 - City": "Łódź"},
        {"First Name": "Łukasz", "Last Name": "Żółkiewski", "Nickname": "Łuki", "File As": "Łukasz Żółkiewski",
         "Birthday": "1990-07-21", "Notes": "Gra na gitarze basowej.\r\nMa psa – owczarka \"Burek\".",
         "Labels": "Znajomi", "E-mail 1 - Value": "lukasz.zolkiewski@example.com", "Phone 1 - Label": "Mobile",
         "Phone 1 - Value": "698 117 420", "Address 1 - City": "Gdańsk"},
    ],
    "outlook": [
        {"First Name": "Małgorzata", "Last Name": "Kowalczyk", "Home City": "Łódź",
         "Mobile Phone": "+48 512 908 331", "Birthday": "11/2/1984", "Categories": "Praca",
         "E-mail Address": "gosia.k@example.pl", "Notes": "Dział kadr, pokój 214.\r\nDzwonić po 10:00."},
        {"First Name": "Łukasz", "Last Name": "Żółkiewski", "Home City": "Gdańsk", "Mobile Phone": "698 117 420",
         "Birthday": "7/21/1990", "Categories": "Znajomi", "E-mail Address": "lukasz.zolkiewski@example.com",
         "Notes": "Gra na gitarze basowej.\r\nMa psa – owczarka \"Burek\"."},
    ],
}


def main():
    faults = 0
    with tempfile.TemporaryDirectory() as scratch:
        profile = os.path.join(scratch, "p")
        subprocess.run([PROGRAM, "sample", profile], env=ENV, check=True, capture_output=True)
        for layout, rows in EXPECTED.items():
            out = subprocess.run([PROGRAM, "export", "contacts", "--profile", profile, "--format", "csv",
                                  "--csv-layout", layout, "--bom", "--select", "3,4", "-o", "-"],
                                 env=ENV, check=True, capture_output=True).stdout
            if not out.startswith(b"\xef\xbb\xbf"):
                print(f"{layout}: no byte order mark")
                faults += 1
            read = list(csv.DictReader(io.StringIO(out.decode("utf-8-sig"), newline="")))
            if read != rows:
                print(f"{layout}: read {read!r}\n  expected {rows!r}")
                faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
