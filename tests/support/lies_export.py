"""Reads an export back with a reader of its own and prints its rows as JSON.

lies_export.py text FILE [SEPARATOR]   Windows-1252 text through the csv module
lies_export.py tabelle FILE            workbook through openpyxl
lies_export.py html FILE               report through html.parser
Rows are lists of cells; workbook cells keep their type (dates as ISO text)
and add the number format: [value, format].
"""
import csv
import datetime
import html.parser
import io
import json
import re
import sys


def xstring(wert):
    """A workbook text as Excel reads it: the format writes characters such as
    CR as _xHHHH_ (ECMA-376 ST_Xstring, _x005F_ for a literal underscore),
    which openpyxl leaves undecoded."""
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), wert)


def text(datei, trenner):
    with open(datei, encoding="cp1252", newline="") as f:
        return {"zeilen": [z for z in csv.reader(f, delimiter=trenner)]}


def tabelle(datei):
    import openpyxl
    # openpyxl refuses a name ending in .xls; the body decides.
    with open(datei, "rb") as f:
        buch = openpyxl.load_workbook(io.BytesIO(f.read()))
    blatt = buch.active
    zeilen = []
    for reihe in blatt.iter_rows():
        zeile = []
        for zelle in reihe:
            wert = zelle.value
            if isinstance(wert, (datetime.datetime, datetime.date)):
                wert = wert.isoformat()
            elif isinstance(wert, str):
                wert = xstring(wert)
            zeile.append([wert, zelle.number_format, bool(zelle.font and zelle.font.b)])
        zeilen.append(zeile)
    return {"blatt": blatt.title, "zeilen": zeilen}


class Leser(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.zeilen, self.zeile, self.zelle = [], None, None
        self.tags, self.titel, self.ueberschriften, self.skripte = [], "", [], 0
        self.charset = None

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        if tag == "meta":
            self.charset = dict(attrs).get("charset")
        if tag == "script":
            self.skripte += 1
        if tag == "tr":
            self.zeile = []
        if tag in ("td", "th"):
            self.zelle = ""

    def handle_endtag(self, tag):
        if self.tags:
            self.tags.pop()
        if tag in ("td", "th") and self.zeile is not None:
            self.zeile.append(self.zelle)
            self.zelle = None
        if tag == "tr":
            self.zeilen.append(self.zeile)
            self.zeile = None

    def handle_data(self, data):
        if self.zelle is not None:
            self.zelle += data
        elif self.tags and self.tags[-1] == "title":
            self.titel += data
        elif self.tags and self.tags[-1] in ("h1", "h2"):
            self.ueberschriften.append(data)


def report(datei):
    with open(datei, "rb") as f:
        roh = f.read()
    leser = Leser()
    leser.feed(roh.decode("cp1252"))
    return {"zeilen": leser.zeilen, "titel": leser.titel, "ueberschriften": leser.ueberschriften,
            "skripte": leser.skripte, "charset": leser.charset}


if __name__ == "__main__":
    art, datei = sys.argv[1], sys.argv[2]
    if art == "text":
        ergebnis = text(datei, sys.argv[3] if len(sys.argv) > 3 else "|")
    elif art == "tabelle":
        ergebnis = tabelle(datei)
    else:
        ergebnis = report(datei)
    sys.stdout.write(json.dumps(ergebnis, ensure_ascii=True))
