#!/usr/bin/env python3
"""Reads mail files with Python's email package (policy default), as a mail
program independent of ours sees them, and prints a JSON list, one object
per file: subject, sender, recipients, date, plain and HTML body,
attachments."""
import base64
import json
import sys
from email import message_from_bytes, policy


def zerlegen(roh):
    m = message_from_bytes(roh, policy=policy.default)
    von = m["From"]
    adressen = list(von.addresses) if von is not None else []
    datum = m["Date"]
    datum = datum.datetime if datum is not None else None
    text = m.get_body(("plain",))
    html = m.get_body(("html",))
    anhaenge = []
    for t in m.iter_attachments():
        if t.get_content_type() == "message/rfc822":
            inhalt = t.get_payload(0).as_bytes(policy=policy.default.clone(linesep="\r\n"))
        else:
            inhalt = t.get_payload(decode=True) or b""
        anhaenge.append({"name": t.get_filename(), "inhalt": base64.b64encode(inhalt).decode("ascii")})

    def namen(kopf):
        # As a mail program lists them: the display name, the address where there is none.
        k = m[kopf]
        return "; ".join(a.display_name or a.addr_spec for a in k.addresses) if k is not None else None

    return {
        "betreff": str(m["Subject"]) if m["Subject"] is not None else None,
        "an": namen("To"),
        "cc": namen("Cc"),
        "von_name": adressen[0].display_name if adressen else None,
        "von_adresse": adressen[0].addr_spec if adressen else None,
        "datum": datum.isoformat() if datum is not None and datum.tzinfo is not None else None,
        "text": text.get_content() if text is not None else None,
        "html": html.get_content() if html is not None else None,
        "anhaenge": anhaenge,
    }


def main(dateien):
    aus = []
    for d in dateien:
        with open(d, "rb") as f:
            aus.append(zerlegen(f.read()))
    print(json.dumps(aus))


if __name__ == "__main__":
    main(sys.argv[1:])
