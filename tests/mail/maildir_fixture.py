#!/usr/bin/env python3
"""Writes the test Maildir with Python's own email package, independent of
the reader under test. Usage: maildir_fixture.py ROOT [formen]

Without a second argument: the basic store. With "formen": an inbox of the
mail shapes whose text or values were lost, or whose duplicates were mixed
up, on the way into an archive."""
import email.utils
import os
import sys
from datetime import datetime, timezone
from email.header import Header
from email.message import EmailMessage
from email.mime.image import MIMEImage
from email.mime.multipart import MIMEMultipart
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


PNG = (b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00\x00\x00"
       b"\x1f\x15\xc4\x89\x00\x00\x00\rIDATx\x9cc\xf8\x0f\x00\x00\x01\x01\x00\x05\x18\xd8N\x00\x00\x00"
       b"\x00IEND\xaeB`\x82")
KALENDER = ("BEGIN:VCALENDAR\r\nMETHOD:REQUEST\r\nBEGIN:VEVENT\r\nSUMMARY:Besprechung im Werk\r\n"
            "DTSTART:20050301T090000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
LANGER_NAME = "Müller-Lüdenscheidt " * 15  # 300 characters
LANGER_BETREFF = "Betreff mit Überlänge " * 14  # 308 characters
ANLAGE_ANFANG = "Sehr ausführlicher Bericht über die Prüfung " * 2  # 88 characters


def kopf(m, von, betreff, wann=None, an="Anna <anna@example.org>"):
    m["From"] = von
    m["To"] = an
    m["Subject"] = betreff
    if wann:
        m["Date"] = datum(*wann)
    return m


def text_nach_bild():
    m = MIMEMultipart("mixed")
    m.attach(MIMEText("Vor dem Bild.\n", "plain", "utf-8"))
    bild = MIMEImage(PNG, "png")
    bild.add_header("Content-Disposition", "inline", filename="bild.png")
    m.attach(bild)
    m.attach(MIMEText("Nach dem Bild.\n", "plain", "utf-8"))
    return kopf(m, "Bea <bea@example.org>", "Text nach Bild", (2005, 3, 1, 8, 0, 0)).as_bytes()


def html_nach_bild():
    # As some phones write it: the HTML form split around the picture.
    teile = MIMEMultipart("mixed")
    teile.attach(MIMEText("<html><body><p>Oben im Text.</p></body></html>\n", "html", "utf-8"))
    bild = MIMEImage(PNG, "png")
    bild.add_header("Content-Disposition", "inline", filename="foto.png")
    teile.attach(bild)
    teile.attach(MIMEText("<html><body><p>Unten im Text.</p></body></html>\n", "html", "utf-8"))
    m = MIMEMultipart("alternative")
    m.attach(MIMEText("Oben im Text.\n\nUnten im Text.\n", "plain", "utf-8"))
    m.attach(teile)
    return kopf(m, "Bea <bea@example.org>", "HTML nach Bild", (2005, 3, 1, 8, 5, 0)).as_bytes()


def einladung():
    m = MIMEMultipart("alternative")
    m.attach(MIMEText("Einladung zur Besprechung.\n", "plain", "utf-8"))
    m.attach(MIMEText("<p>Einladung zur Besprechung.</p>\n", "html", "utf-8"))
    m.attach(MIMEText(KALENDER, "calendar", "utf-8"))
    m.get_payload()[2].set_param("method", "REQUEST")
    return kopf(m, "Carl <carl@example.org>", "Einladung", (2005, 3, 2, 10, 0, 0)).as_bytes()


def text_und_html():
    m = MIMEMultipart("mixed")
    m.attach(MIMEText("Klartext-Teil.\n", "plain", "utf-8"))
    m.attach(MIMEText("<p>HTML-Teil.</p>\n", "html", "utf-8"))
    return kopf(m, "Carl <carl@example.org>", "Text und HTML", (2005, 3, 2, 11, 0, 0)).as_bytes()


def langer_absender():
    m = EmailMessage(policy=SMTP)
    kopf(m, email.utils.formataddr((LANGER_NAME, "mlue@example.org")), "Langer Absender", (2005, 3, 3, 9, 0, 0))
    m.set_content("Absender mit 300 Zeichen.\n")
    return m.as_bytes()


def viele_empfaenger():
    m = EmailMessage(policy=SMTP)
    an = ", ".join("Empfänger %02d <e%02d@example.org>" % (i, i) for i in range(1, 31))
    kopf(m, "Dora <dora@example.org>", LANGER_BETREFF, (2005, 3, 3, 10, 0, 0), an)
    m["Cc"] = ", ".join("Kopie %02d <k%02d@example.org>" % (i, i) for i in range(1, 31))
    m.set_content("An dreißig Empfänger.\n")
    return m.as_bytes()


def lange_anlagen():
    m = EmailMessage(policy=SMTP)
    kopf(m, "Dora <dora@example.org>", "Lange Anlagennamen", (2005, 3, 3, 11, 0, 0))
    m.set_content("Zwei Anlagen mit 150 Zeichen langen Namen.\n")
    for n in ("erste", "zweite"):
        name = (ANLAGE_ANFANG + "Fassung " + n + " ").ljust(146, "x") + ".pdf"
        assert len(name) == 150
        m.add_attachment(("%PDF-1.4 " + n).encode(), maintype="application", subtype="pdf", filename=name)
    return m.as_bytes()


def gleiche_sekunde(seiten):
    # A scanner's mails: alike but for the size of the scan.
    m = EmailMessage(policy=SMTP)
    kopf(m, "Emil <emil@example.org>", "Scan", (2005, 3, 4, 12, 0, 0))
    m.set_content("Gescannt.\n")
    m.add_attachment(b"%PDF-1.4 " + b"S" * (100 * seiten), maintype="application", subtype="pdf",
                     filename="scan.pdf")
    return m.as_bytes()


def undatiert(buchstabe):
    m = EmailMessage(policy=SMTP)
    kopf(m, "Emil <emil@example.org>", "Undatiert " + buchstabe)
    m.set_content("Ohne Datum.\n")
    return m.as_bytes()


FORMEN = [text_nach_bild, html_nach_bild, einladung, text_und_html, langer_absender, viele_empfaenger,
          lange_anlagen, lambda: gleiche_sekunde(1), lambda: gleiche_sekunde(2), lambda: undatiert("A"),
          lambda: undatiert("B")]


def formen(wurzel):
    for unter in ("cur", "new", "tmp", ".Sent/cur", ".Sent/new", ".Sent/tmp"):
        os.makedirs(os.path.join(wurzel, unter), exist_ok=True)
    for i, form in enumerate(FORMEN):
        schreiben(os.path.join(wurzel, "cur", "%d.M%dP2.formen:2,S" % (1109667600 + 60 * i, i + 1)), form())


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
    if len(sys.argv) > 2 and sys.argv[2] == "formen":
        formen(sys.argv[1])
    else:
        main(sys.argv[1])
