#!/usr/bin/env python3
"""A local SMTP server for the tests (aiosmtpd): every message it takes is
written to the folder as NNN.eml (the bytes received) with NNN.json (the
envelope). A recipient whose local part is "abgelehnt" is refused with 550.
Prints "PORT n" once it listens.

smtp_sammler.py ORDNER [--starttls CERT KEY] [--smtps CERT KEY] [--auth USER:PASS]"""
import argparse
import json
import os
import socket
import ssl
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult


class Sammler:
    def __init__(self, ordner):
        self.ordner = ordner
        self.n = 0
        self.sperre = threading.Lock()

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.split("@")[0] == "abgelehnt":
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        with self.sperre:
            self.n += 1
            name = os.path.join(self.ordner, "%03d" % self.n)
        with open(name + ".json", "w") as f:
            json.dump({"from": envelope.mail_from, "rcpt": envelope.rcpt_tos}, f)
        with open(name + ".tmp", "wb") as f:
            f.write(envelope.original_content)
        os.rename(name + ".tmp", name + ".eml")
        return "250 OK"


def freier_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def main():
    a = argparse.ArgumentParser()
    a.add_argument("ordner")
    a.add_argument("--starttls", nargs=2)
    a.add_argument("--smtps", nargs=2)
    a.add_argument("--auth")
    o = a.parse_args()
    kw = {}
    if o.starttls:
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(*o.starttls)
        kw["tls_context"] = ctx
        kw["require_starttls"] = True
    if o.smtps:
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(*o.smtps)
        kw["ssl_context"] = ctx
    if o.auth:
        benutzer, kennwort = o.auth.split(":", 1)

        def pruefen(server, session, envelope, mechanism, daten):
            ok = daten.login.decode() == benutzer and daten.password.decode() == kennwort
            return AuthResult(success=ok, handled=False)

        kw["authenticator"] = pruefen
        kw["auth_required"] = True
        # A connection in TLS from the start counts as plain for aiosmtpd's test.
        kw["auth_require_tls"] = bool(o.starttls)
    port = freier_port()
    c = Controller(Sammler(o.ordner), hostname="127.0.0.1", port=port, **kw)
    c.start()
    print("PORT %d" % port, flush=True)
    threading.Event().wait()


if __name__ == "__main__":
    main()
