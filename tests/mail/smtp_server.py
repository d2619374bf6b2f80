#!/usr/bin/python3
"""A throw-away SMTP server for the mail tests, on 127.0.0.1 only.

With --cert/--key it offers STARTTLS and refuses AUTH and mail before it; without them it
offers no STARTTLS at all (and would take AUTH in the clear, so a client that goes on without
TLS is caught). AUTH is always required and checked against --user/--password. Each message
is saved as N.eml plus N.json (envelope, TLS and login, the parsed subject, body and
attachments). It prints "READY <port>" once listening and stops when its standard input closes
or after --lifetime seconds, whichever comes first.
"""
import argparse
import base64
import email
import email.policy
import json
import os
import socket
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class SavingHandler:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        self.lock = threading.Lock()

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            self.count += 1
            number = self.count
        raw = envelope.original_content or envelope.content
        message = email.message_from_bytes(raw, policy=email.policy.default)
        body = message.get_body(preferencelist=("plain",))
        attachments = []
        for part in message.iter_attachments():
            attachments.append({
                "filename": part.get_filename(),
                "contentType": part.get_content_type(),
                "data": base64.b64encode(part.get_payload(decode=True)).decode("ascii"),
            })
        summary = {
            "mailFrom": envelope.mail_from,
            "rcptTos": envelope.rcpt_tos,
            "tls": session.ssl is not None,
            "login": session.auth_data.decode("utf-8") if isinstance(session.auth_data, bytes)
            else None,
            "from": str(message["From"]),
            "to": str(message["To"]),
            "subject": str(message["Subject"]),
            "body": body.get_content() if body is not None else None,
            "attachments": attachments,
        }
        base = os.path.join(self.folder, str(number))
        with open(base + ".eml", "wb") as out:
            out.write(raw)
        # The summary appears last and whole, so a reader never sees half of one.
        with open(base + ".json.part", "w", encoding="utf-8") as out:
            json.dump(summary, out)
        os.replace(base + ".json.part", base + ".json")
        return "250 Message accepted"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--maildir", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password-file", required=True,
                        help="file holding the expected password, as UTF-8, taken whole")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--lifetime", type=float, default=120.0)
    args = parser.parse_args()

    with open(args.password_file, "rb") as source:
        expected = LoginPassword(args.user.encode("utf-8"), source.read())

    def authenticator(server, session, envelope, mechanism, auth_data):
        if isinstance(auth_data, LoginPassword) and auth_data == expected:
            return AuthResult(success=True, auth_data=auth_data.login)
        return AuthResult(success=False, handled=False)

    options = dict(authenticator=authenticator, auth_required=True)
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
        options.update(tls_context=context, require_starttls=True, auth_require_tls=True)
    else:
        options.update(auth_require_tls=False)

    port = free_port()
    controller = Controller(SavingHandler(args.maildir), hostname="127.0.0.1", port=port,
                            **options)
    controller.start()
    print("READY", port, flush=True)

    stdin_closed = threading.Event()

    def watch_stdin():
        sys.stdin.buffer.read()
        stdin_closed.set()

    threading.Thread(target=watch_stdin, daemon=True).start()
    stdin_closed.wait(args.lifetime)
    controller.stop()


if __name__ == "__main__":
    main()
