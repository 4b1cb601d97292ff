#!/usr/bin/env python3
"""Writes the test Maildir with Python's own email package, independent of
the reader under test. Usage: maildir_fixture.py ROOT"""
import email.utils
import os
import sys
from datetime import datetime, timezone
from email.header import Header
from email.message import EmailMessage
from email.mime.text import MIMEText
from email.policy import SMTP


def datum(*args):
    return email.utils.format_datetime(datetime(*args, tzinfo=timezone.utc))


def latin1_text():
    # A compat32 message keeps the ISO-8859-1 encoded words as written.
    m = MIMEText("Grüße aus Köln\n", "plain", "iso-8859-1")
    m["From"] = "Anna O'Brien <anna@example.org>"
    m["To"] = "Bernd <bernd@example.net>"
    m["Cc"] = "carla@example.net"
    m["Subject"] = Header("Rechnung für März", "iso-8859-1")
    m["Date"] = datum(2004, 12, 23, 12, 0, 0)
    m["Received"] = "from mx.example.org by mail.example.net; " + datum(2004, 12, 24, 12, 30, 0)
    return m.as_bytes()


def html_mail():
    m = EmailMessage(policy=SMTP)
    m["From"] = "Jürgen Müller <jm@example.org>"
    m["To"] = "anna@example.org"
    m["Reply-To"] = "Buchhaltung <buha@example.org>"
    m["Subject"] = "Grüße zum Prüfbericht"
    m["Date"] = datum(2004, 12, 24, 9, 15, 30)
    m.set_content("<html><body><p>Schöne Grüße</p></body></html>\n", subtype="html")
    return m.as_bytes()


def anlagen_mail():
    m = EmailMessage(policy=SMTP)
    m["From"] = "Carla Meier <carla@example.net>"
    m["To"] = "Anna <anna@example.org>, bernd@example.net"
    m["Subject"] = "Unterlagen"
    m["Date"] = datum(2005, 1, 10, 8, 0, 0)
    m.set_content("Anbei die Unterlagen.\n")
    m.add_alternative("<p>Anbei die <b>Unterlagen</b>.</p>\n", subtype="html")
    m.add_attachment(bytes(range(256)), maintype="application", subtype="octet-stream", filename="daten.bin")
    m.add_attachment("Prüfung bestanden\r\n".encode("utf-8"), maintype="text", subtype="plain",
                     filename="Prüfbericht Ä.txt")
    m.add_attachment(b"%PDF-1.4 erste", maintype="application", subtype="pdf", filename="rechnung.pdf")
    m.add_attachment(b"%PDF-1.4 zweite", maintype="application", subtype="pdf", filename="rechnung.pdf")
    m.add_attachment(b"#!/bin/sh\necho boom\n", maintype="text", subtype="x-sh", filename="../../x.sh")
    m.add_attachment(b"MZ\x90\x00", maintype="application", subtype="octet-stream",
                     filename="C:\\Windows\\a.dll")
    return m.as_bytes()


def ohne_datum():
    m = EmailMessage(policy=SMTP)
    m["From"] = "Anna O'Brien <anna@example.org>"
    m["To"] = "Bernd <bernd@example.net>"
    m["Subject"] = "Ohne Datum"
    m.set_content("Kein Datum.\n")
    return m.as_bytes()


def gesendet():
    m = EmailMessage(policy=SMTP)
    m["From"] = "Ich <ich@example.org>"
    m["To"] = "Anna <anna@example.org>"
    m["Subject"] = "Antwort"
    m["Date"] = datum(2005, 2, 1, 14, 45, 10)
    m.set_content("Danke.\n")
    return m.as_bytes()


def schreiben(pfad, inhalt):
    os.makedirs(os.path.dirname(pfad), exist_ok=True)
    with open(pfad, "wb") as f:
        f.write(inhalt)


def main(wurzel):
    for unter in ("cur", "new", "tmp", ".Sent/cur", ".Sent/new", ".Sent/tmp"):
        os.makedirs(os.path.join(wurzel, unter), exist_ok=True)
    # Delivery order: the number at the start of each name.
    schreiben(os.path.join(wurzel, "cur", "1103889600.M1P1.fixture:2,S"), latin1_text())
    schreiben(os.path.join(wurzel, "new", "1103889700.M2P1.fixture"), html_mail())
    schreiben(os.path.join(wurzel, "cur", "1105344000.M3P1.fixture:2,RS"), anlagen_mail())
    schreiben(os.path.join(wurzel, "cur", "1105344100.M4P1.fixture:2,"), ohne_datum())
    schreiben(os.path.join(wurzel, ".Sent", "cur", "1107269110.M5P1.fixture:2,S"), gesendet())


if __name__ == "__main__":
    main(sys.argv[1])
