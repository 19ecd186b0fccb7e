#!/usr/bin/python3
"""Certificates for the rig's FTP over TLS servers.

Usage: ftpcerts.py DIR
Writes into DIR a private CA (ca.crt, what a client must trust) and, each with its key
(NAME.crt, NAME.key):
    good        for IP 127.0.0.1, issued by the CA, valid now
    expired     for IP 127.0.0.1, issued by the CA, expired a day ago
    wrongname   for ftp.other.invalid only, issued by the CA, valid now
    selfsigned  for IP 127.0.0.1, issued by itself, valid now
"""
import datetime
import ipaddress
import os
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID

NOW = datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None)
DAY = datetime.timedelta(days=1)


def name(text):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, text)])


def write(directory, stem, cert, key):
    with open(os.path.join(directory, stem + ".crt"), "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    if key is not None:
        path = os.path.join(directory, stem + ".key")
        with open(path, "wb") as f:
            f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                      serialization.NoEncryption()))
        os.chmod(path, 0o600)


def certificate(subject, san, key, issuer, issuer_key, start, end, ca=False):
    builder = (x509.CertificateBuilder().subject_name(name(subject)).issuer_name(issuer)
               .public_key(key.public_key()).serial_number(x509.random_serial_number())
               .not_valid_before(start).not_valid_after(end)
               .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True))
    if san is not None:
        builder = builder.add_extension(x509.SubjectAlternativeName([san]), critical=False)
    if ca:
        builder = builder.add_extension(
            x509.KeyUsage(digital_signature=True, key_cert_sign=True, crl_sign=True, content_commitment=False,
                          key_encipherment=False, data_encipherment=False, key_agreement=False,
                          encipher_only=False, decipher_only=False), critical=True)
    return builder.sign(issuer_key, hashes.SHA256())


def main():
    directory = sys.argv[1]
    ca_key = ec.generate_private_key(ec.SECP256R1())
    ca = certificate("Storlane rig test CA", None, ca_key, name("Storlane rig test CA"), ca_key, NOW - DAY,
                     NOW + 30 * DAY, ca=True)
    write(directory, "ca", ca, None)
    loopback = x509.IPAddress(ipaddress.ip_address("127.0.0.1"))
    cases = {
        "good": ("127.0.0.1", loopback, NOW - DAY, NOW + 30 * DAY, False),
        "expired": ("127.0.0.1", loopback, NOW - 30 * DAY, NOW - DAY, False),
        "wrongname": ("ftp.other.invalid", x509.DNSName("ftp.other.invalid"), NOW - DAY, NOW + 30 * DAY, False),
        "selfsigned": ("127.0.0.1", loopback, NOW - DAY, NOW + 30 * DAY, True),
    }
    for stem, (subject, san, start, end, own) in cases.items():
        key = ec.generate_private_key(ec.SECP256R1())
        issuer, issuer_key = (name(subject), key) if own else (ca.subject, ca_key)
        write(directory, stem, certificate(subject, san, key, issuer, issuer_key, start, end), key)


if __name__ == "__main__":
    if sys.argv[1:2] in (["-h"], ["--help"]):
        print(__doc__.strip())
        sys.exit(0)
    if sys.argv[1:2] and sys.argv[1].startswith("-"):
        print("ftpcerts.py: unknown option '%s' (--help shows the usage)" % sys.argv[1], file=sys.stderr)
        sys.exit(2)
    main()
