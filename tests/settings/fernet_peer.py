#!/usr/bin/python3
# The independent Fernet peer of the interoperability tests, on Python's cryptography package.
#   fernet_peer.py encrypt PASSPHRASE_HEX TEXT_HEX   prints a token
#   fernet_peer.py decrypt PASSPHRASE_HEX TOKEN      prints the clear text as hex
# Arguments travel as hex of their UTF-8 form so no locale can alter them.
import base64
import sys
from cryptography.fernet import Fernet

mode, passphrase_hex, value = sys.argv[1:4]
passphrase = bytes.fromhex(passphrase_hex).decode("utf-8")
fernet = Fernet(base64.urlsafe_b64encode(passphrase.ljust(32).encode("utf-8")))
if mode == "encrypt":
    print(fernet.encrypt(bytes.fromhex(value)).decode("ascii"))
else:
    print(fernet.decrypt(value.encode("ascii")).hex())
