#!/usr/bin/env python3
"""Reads a received message with Python's email package, independent of the
program that built it, and prints what a recipient sees as JSON."""
import base64
import json
import sys
from email import message_from_bytes, policy


def main(datei):
    with open(datei, "rb") as f:
        roh = f.read()
    m = message_from_bytes(roh, policy=policy.default)
    kopf = roh.split(b"\r\n\r\n", 1)[0].replace(b"\r\n ", b" ").replace(b"\r\n\t", b" ")
    text = m.get_body(("plain",))
    aus = {
        "from": str(m["From"]),
        "to": str(m["To"]),
        "subject": str(m["Subject"]),
        "subject_roh": next((z[8:].strip().decode("ascii", "replace") for z in kopf.split(b"\r\n")
                             if z.lower().startswith(b"subject:")), None),
        "typ": m.get_content_type(),
        # As a reader shows it: lines, whatever their transfer form.
        "text": text.get_content().replace("\r\n", "\n") if text is not None else None,
        "text_kodierung": str(text.get("Content-Transfer-Encoding", "7bit")).lower() if text is not None else None,
        "anhaenge": [
            {
                "name": t.get_filename(),
                "typ": t.get_content_type(),
                "inhalt": base64.b64encode(t.get_payload(decode=True) or b"").decode("ascii"),
            }
            for t in m.iter_attachments()
        ],
        # Every part's header names as written, in order, repeats kept.
        "teile": [{"typ": t.get_content_type(), "koepfe": list(t.keys())} for t in m.walk()],
        "defekte": [type(d).__name__ for t in m.walk() for d in t.defects],
        "nur_crlf": b"\n" not in roh.replace(b"\r\n", b""),
        "ascii": all(b < 128 for b in roh),
    }
    print(json.dumps(aus))


if __name__ == "__main__":
    main(sys.argv[1])
