#!/usr/bin/python3
"""Writes the wizard's applet test files into this folder: a minimal Java applet
class (a public class KorvaneTestApplet extending java.applet.Applet with its
constructor), and the same class in a ZIP archive and in an uncompressed cabinet.

The FTP paths page uploads them to the web root and fetches them back; only their
bytes matter, so the output is fixed (no dates, no compression). Run it after a
change and commit the three files:  ./make-applet-files.py
"""
import io
import os
import struct
import zipfile

NAME = "KorvaneTestApplet"


def utf8(text):
    data = text.encode()
    return b"\x01" + struct.pack(">H", len(data)) + data


def class_file():
    pool = [
        b"\x07" + struct.pack(">H", 2),  # 1 class this
        utf8(NAME),  # 2
        b"\x07" + struct.pack(">H", 4),  # 3 class super
        utf8("java/applet/Applet"),  # 4
        utf8("<init>"),  # 5
        utf8("()V"),  # 6
        utf8("Code"),  # 7
        b"\x0a" + struct.pack(">HH", 3, 9),  # 8 super.<init>
        b"\x0c" + struct.pack(">HH", 5, 6),  # 9 name and type
    ]
    code = b"\x2a\xb7\x00\x08\xb1"  # aload_0; invokespecial #8; return
    code_attr = struct.pack(">HHI", 1, 1, len(code)) + code + struct.pack(">HH", 0, 0)
    method = struct.pack(">HHHH", 0x0001, 5, 6, 1) + struct.pack(">HI", 7, len(code_attr)) + code_attr
    out = b"\xca\xfe\xba\xbe" + struct.pack(">HH", 3, 45)
    out += struct.pack(">H", len(pool) + 1) + b"".join(pool)
    out += struct.pack(">HHHHH", 0x0021, 1, 3, 0, 0)
    out += struct.pack(">H", 1) + method + struct.pack(">H", 0)
    return out


def zip_file(name, data):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_STORED) as z:
        info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
        info.external_attr = 0o644 << 16
        z.writestr(info, data)
    return buffer.getvalue()


def cab_file(name, data):
    file_name = name.encode() + b"\0"
    header_size, folder_size = 36, 8
    files_at = header_size + folder_size
    data_at = files_at + 16 + len(file_name)
    total = data_at + 8 + len(data)
    header = b"MSCF" + struct.pack("<IIIIIBBHHHHH", 0, total, 0, files_at, 0, 3, 1, 1, 1, 0, 0, 0)
    folder = struct.pack("<IHH", data_at, 1, 0)  # one data block, no compression
    dos_date = (0 << 9) | (1 << 5) | 1  # 1980-01-01
    entry = struct.pack("<IIHHHH", len(data), 0, 0, dos_date, 0, 0x20) + file_name
    block = struct.pack("<IHH", 0, len(data), len(data)) + data  # checksum 0: none
    return header + folder + entry + block


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    cls = class_file()
    outputs = {
        NAME + ".class": cls,
        NAME + ".zip": zip_file(NAME + ".class", cls),
        NAME + ".cab": cab_file(NAME + ".class", cls),
    }
    for name, data in outputs.items():
        with open(os.path.join(here, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
