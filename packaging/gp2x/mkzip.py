#!/usr/bin/env python3
"""Packs the console's card: a zip with the folder kestrin/ holding the
program kestrin.gpe, its data (gfx/ and sounds/) beside it, the menu's icon
kestrin.png and README.txt, and for a statically linked program the relink
kit in relink/ (what the LGPL asks of it). The same inputs always give the
same bytes: entries sorted, one fixed time stamp, fixed modes, one
compression level.

usage: mkzip.py OUT.zip VERSION GPE DATA_DIR ICON_PNG README_TXT [RELINK_DIR]
  (a RELINK_DIR that does not exist is no kit)
"""
import os
import sys
import zipfile

FOLDER = "kestrin/"
# The earliest time a zip can hold: the card's files carry no build date.
STAMP = (1980, 1, 1, 0, 0, 0)
DATA_SUBDIRS = ("gfx", "sounds")
RELINK = "relink"


def mode_of(name):
    """The mode a file of the card has: programs and scripts run."""
    return 0o100755 if name.endswith((".gpe", ".sh")) else 0o100644


def entry(name, mode):
    info = zipfile.ZipInfo(name, STAMP)
    info.create_system = 3  # Unix, so the modes below mean something
    info.external_attr = mode << 16
    if name.endswith("/"):
        info.external_attr |= 0x10  # the directory flag readers also look for
        info.compress_type = zipfile.ZIP_STORED
    else:
        info.compress_type = zipfile.ZIP_DEFLATED
    return info


def read(path):
    with open(path, "rb") as f:
        return f.read()


def card_files(version, gpe, data_dir, icon, readme, relink=None):
    """(name in the zip, mode, bytes), for every entry, directories included."""
    with open(readme, encoding="utf-8") as f:
        text = f.read().replace("@VERSION@", version)
    files = [
        (FOLDER, 0o40755, b""),
        (FOLDER + "README.txt", 0o100644, text.encode("utf-8")),
        (FOLDER + "kestrin.gpe", 0o100755, read(gpe)),
        (FOLDER + "kestrin.png", 0o100644, read(icon)),
    ]
    folders = [(sub, os.path.join(data_dir, sub)) for sub in DATA_SUBDIRS]
    if relink and os.path.isdir(relink):
        folders.append((RELINK, relink))
    for sub, src in folders:
        names = sorted(n for n in os.listdir(src) if os.path.isfile(os.path.join(src, n)))
        if not names:
            sys.exit("mkzip: %s holds no files" % src)
        files.append((FOLDER + sub + "/", 0o40755, b""))
        for n in names:
            files.append((FOLDER + sub + "/" + n, mode_of(n), read(os.path.join(src, n))))
    return sorted(files)


def main(argv):
    if len(argv) not in (7, 8):
        sys.exit(__doc__.strip().splitlines()[-2])
    out, version, gpe, data_dir, icon, readme = argv[1:7]
    files = card_files(version, gpe, data_dir, icon, readme, argv[7] if len(argv) == 8 else None)
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    tmp = out + ".part"
    with zipfile.ZipFile(tmp, "w") as z:
        for name, mode, data in files:
            z.writestr(entry(name, mode), data, compresslevel=9)
    os.replace(tmp, out)
    print("mkzip: %s, %d entries" % (out, len(files)))


if __name__ == "__main__":
    main(sys.argv)
