#!/usr/bin/python3
"""A throw-away SMTP server for the mail tests, on 127.0.0.1 only.

With --cert/--key it offers STARTTLS and refuses AUTH and mail before it; without them it
offers no STARTTLS at all (and would take AUTH in the clear, so a client that goes on without
TLS is caught). AUTH is always required and checked against --user/--password. Each message
is saved as N.eml plus N.json (envelope, TLS and login, the parsed subject, body and
attachments, and the sender and recipients as Python's e-mail package reads the headers: the
addresses its header parser finds, and each display name decoded strictly by RFC 2047). With --smtputf8 it offers SMTPUTF8; with --silent-quit it
takes the message and never answers QUIT. It prints "READY <port>" once listening and stops
when its standard input closes or after --lifetime seconds, whichever comes first.
"""
import argparse
import asyncio
import base64
import email
import email.header
import email.policy
import email.utils
import json
import os
import re
import socket
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword, syntax


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def addresses(header):
    """The addresses the header parser of the default policy finds in an address header."""
    if header is None:
        return []
    return [address.addr_spec for address in header.addresses]


def mailboxes(raw_value):
    """Display name and address of every mailbox in an address header. The names are decoded
    with email.header, which joins adjacent encoded words as RFC 2047 says; the parser of the
    default policy (Python 3.11) puts a space between them."""
    if raw_value is None:
        return []
    unfolded = re.sub(r"\r?\n(?=[ \t])", "", str(raw_value))
    return [[str(email.header.make_header(email.header.decode_header(name))), address]
            for name, address in email.utils.getaddresses([unfolded])]


class AnyCaseAuthSMTP(SMTP):
    """Takes the SASL mechanism of AUTH in any letter case, as RFC 4954 says a server must:
    .NET's SmtpClient, which the e-mail script drives, sends "AUTH login", and aiosmtpd 1.4
    knows the mechanisms in capitals only."""

    @syntax("AUTH <mechanism>")
    async def smtp_AUTH(self, arg):
        mechanism, _, rest = (arg or "").strip().partition(" ")
        return await super().smtp_AUTH(" ".join(part for part in (mechanism.upper(), rest) if part))


class AnyCaseAuthController(Controller):
    def factory(self):
        return AnyCaseAuthSMTP(self.handler, **self.SMTP_kwargs)


class SavingHandler:
    def __init__(self, folder, silent_quit=False):
        self.folder = folder
        self.count = 0
        self.lock = threading.Lock()
        self.silent_quit = silent_quit

    async def handle_QUIT(self, server, session, envelope):
        if self.silent_quit:
            await asyncio.sleep(3600)
        return "221 Bye"

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            self.count += 1
            number = self.count
        raw = envelope.original_content or envelope.content
        if envelope.smtp_utf8:
            # Headers may carry UTF-8 addresses (RFC 6532).
            text = raw.decode("utf-8")
            message = email.message_from_string(text, policy=email.policy.default)
            plain = email.message_from_string(text, policy=email.policy.compat32)
        else:
            message = email.message_from_bytes(raw, policy=email.policy.default)
            plain = email.message_from_bytes(raw, policy=email.policy.compat32)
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
            "smtpUtf8": envelope.smtp_utf8,
            "fromAddresses": addresses(message["From"]),
            "toAddresses": addresses(message["To"]),
            "fromMailboxes": mailboxes(plain["From"]),
            "toMailboxes": mailboxes(plain["To"]),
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
    parser.add_argument("--smtputf8", action="store_true")
    parser.add_argument("--silent-quit", action="store_true")
    args = parser.parse_args()

    with open(args.password_file, "rb") as source:
        expected = LoginPassword(args.user.encode("utf-8"), source.read())

    def authenticator(server, session, envelope, mechanism, auth_data):
        if isinstance(auth_data, LoginPassword) and auth_data == expected:
            return AuthResult(success=True, auth_data=auth_data.login)
        return AuthResult(success=False, handled=False)

    options = dict(authenticator=authenticator, auth_required=True,
                   enable_SMTPUTF8=args.smtputf8)
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
        options.update(tls_context=context, require_starttls=True, auth_require_tls=True)
    else:
        options.update(auth_require_tls=False)

    port = free_port()
    controller = AnyCaseAuthController(SavingHandler(args.maildir, args.silent_quit),
                                       hostname="127.0.0.1", port=port, **options)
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
