#!/usr/bin/env python3
"""Checks the console's card zip against what went into it: the folder
kestrin/ with an ARM program kestrin.gpe (mode 755), every image and sound of
the data directory byte for byte in gfx/ and sounds/, the 32x32 icon
kestrin.png, README.txt with the version filled in, and the relink kit's
files byte for byte in relink/ (relink.sh mode 755) when one went in; a
statically linked program must carry that kit (the licence, its README and
relink.sh: what the LGPL asks of it). Sorted entries, one fixed time stamp,
nothing else. With --self-test it first proves that it refuses zips broken
in each of those ways.

usage: check_zip.py [--self-test] CARD.zip VERSION DATA_DIR ICON_PNG [RELINK_DIR]
"""
import io
import os
import struct
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mkzip  # noqa: E402  the card's layout, stamp and modes

ELF_ARM = 40
PT_INTERP, PT_DYNAMIC = 3, 2
# What a static program's zip must hold for the LGPL, at the least.
KIT_NEEDS = ("LGPL-2.1.txt", "README.txt", "relink.sh")


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def elf_problems(data):
    if data[:4] != b"\x7fELF":
        return ["kestrin.gpe is not an ELF program"]
    found = []
    if data[4] != 1 or data[5] != 1:
        found.append("kestrin.gpe is not a 32-bit little-endian program")
    e_type, e_machine = struct.unpack("<HH", data[16:20])
    if e_machine != ELF_ARM:
        found.append("kestrin.gpe is built for machine %d, not ARM" % e_machine)
    if e_type not in (2, 3):
        found.append("kestrin.gpe is not an executable (ELF type %d)" % e_type)
    return found


def elf_is_static(data):
    """True for a 32-bit ELF without an interpreter or a dynamic section."""
    if data[:4] != b"\x7fELF" or data[4] != 1 or len(data) < 52:
        return False
    phoff, = struct.unpack("<I", data[28:32])
    phentsize, phnum = struct.unpack("<HH", data[42:46])
    for i in range(phnum):
        at = phoff + i * phentsize
        p_type, = struct.unpack("<I", data[at:at + 4])
        if p_type in (PT_INTERP, PT_DYNAMIC):
            return False
    return True


def folders(data_dir, relink):
    """(folder in the zip, directory it comes from) for every folder of files."""
    found = [(sub, os.path.join(data_dir, sub)) for sub in mkzip.DATA_SUBDIRS]
    if relink and os.path.isdir(relink):
        found.append((mkzip.RELINK, relink))
    return found


def expected_names(data_dir, relink=None):
    names = {mkzip.FOLDER, mkzip.FOLDER + "README.txt", mkzip.FOLDER + "kestrin.gpe",
             mkzip.FOLDER + "kestrin.png"}
    for sub, src in folders(data_dir, relink):
        names.add(mkzip.FOLDER + sub + "/")
        for n in os.listdir(src):
            if os.path.isfile(os.path.join(src, n)):
                names.add(mkzip.FOLDER + sub + "/" + n)
    return names


def problems(zip_bytes, version, data_dir, icon, relink=None):
    try:
        z = zipfile.ZipFile(io.BytesIO(zip_bytes))
    except zipfile.BadZipFile as e:
        return ["not a zip: %s" % e]
    found = []
    if z.testzip() is not None:
        found.append("damaged entry: %s" % z.testzip())
    infos = z.infolist()
    names = [i.filename for i in infos]
    if names != sorted(names):
        found.append("entries are not sorted")
    if len(set(names)) != len(names):
        found.append("an entry stands twice")
    want = expected_names(data_dir, relink)
    for n in sorted(want - set(names)):
        found.append("missing: " + n)
    for n in sorted(set(names) - want):
        found.append("not ours: " + n)
    if not any(n.endswith(".bmp") for n in want) or not any(n.endswith(".wav") for n in want):
        found.append("the data directory %s has no images or no sounds" % data_dir)
    for i in infos:
        if i.date_time != mkzip.STAMP:
            found.append("%s is stamped %s" % (i.filename, i.date_time))
        if i.filename.endswith("/"):
            continue
        mode = (i.external_attr >> 16) & 0o777
        want_mode = mkzip.mode_of(i.filename) & 0o777
        if mode != want_mode:
            found.append("%s has mode %o" % (i.filename, mode))
    for sub, src in folders(data_dir, relink):
        for n in sorted(names):
            prefix = mkzip.FOLDER + sub + "/"
            if n.startswith(prefix) and n != prefix and n in want:
                if z.read(n) != mkzip.read(os.path.join(src, n[len(prefix):])):
                    found.append("%s differs from the build's %s" % (n, src))
    if mkzip.FOLDER + "kestrin.gpe" in names:
        gpe = z.read(mkzip.FOLDER + "kestrin.gpe")
        found += elf_problems(gpe)
        kit = mkzip.FOLDER + mkzip.RELINK + "/"
        if elf_is_static(gpe) and not all(kit + n in names for n in KIT_NEEDS):
            found.append("kestrin.gpe is linked statically but the zip lacks the relink kit (%s)"
                         % ", ".join(kit + n for n in KIT_NEEDS if kit + n not in names))
    if mkzip.FOLDER + "kestrin.png" in names:
        png = z.read(mkzip.FOLDER + "kestrin.png")
        if png_size(png) != (32, 32):
            found.append("kestrin.png is not a 32x32 PNG (%s)" % (png_size(png),))
        elif png != mkzip.read(icon):
            found.append("kestrin.png is not the icon the art tool drew")
    if mkzip.FOLDER + "README.txt" in names:
        text = z.read(mkzip.FOLDER + "README.txt").decode("utf-8", "replace")
        if "@VERSION@" in text or version not in text:
            found.append("README.txt does not name version %s" % version)
    return found


def rebuilt(zip_bytes, change):
    """The zip with change(name, info, data) -> [(info, data)...] applied to
    every entry, in the same order."""
    src = zipfile.ZipFile(io.BytesIO(zip_bytes))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as dst:
        for info in src.infolist():
            for new_info, data in change(info.filename, info, src.read(info)):
                dst.writestr(new_info, data)
    return out.getvalue()


def self_test(good, version, data_dir, icon, relink=None):
    sound = next(n for n in sorted(expected_names(data_dir)) if n.endswith(".wav"))
    image = next(n for n in sorted(expected_names(data_dir)) if n.endswith(".bmp"))

    def drop(target):
        return lambda n, i, d: [] if n == target else [(i, d)]

    def replace(target, f):
        return lambda n, i, d: [(i, f(d))] if n == target else [(i, d)]

    def add_after(target, name):
        return lambda n, i, d: [(i, d)] + ([(mkzip.entry(name, 0o100644), b"x")] if n == target else [])

    def restamp(target):
        def change(n, i, d):
            if n != target:
                return [(i, d)]
            j = mkzip.entry(n, 0o100644)
            j.date_time = (2026, 12, 24, 1, 0, 0)
            return [(j, d)]
        return change

    def folder_after_its_first_file():
        held = []

        def change(n, i, d):
            if n == mkzip.FOLDER:
                held.append((i, d))
                return []
            out = [(i, d)] + held
            held.clear()
            return out
        return change

    def remode(target, mode):
        def change(n, i, d):
            return [(mkzip.entry(n, mode), d)] if n == target else [(i, d)]
        return change

    gpe = mkzip.FOLDER + "kestrin.gpe"
    png = mkzip.FOLDER + "kestrin.png"
    broken = {
        "a sound left out": drop(sound),
        "an image changed": replace(image, lambda d: d[:-1] + bytes([d[-1] ^ 1])),
        "a stray file": add_after(sound, mkzip.FOLDER + "sounds/stray.wav"),
        "an x86 program": replace(gpe, lambda d: d[:18] + struct.pack("<H", 62) + d[20:]),
        "a program without its x bit": remode(gpe, 0o100644),
        "a 64 px icon": replace(png, lambda d: d[:16] + struct.pack(">II", 64, 64) + d[24:]),
        "no icon": drop(png),
        "a time stamp of its own": restamp(image),
        "unsorted entries": folder_after_its_first_file(),
        "no text": drop(mkzip.FOLDER + "README.txt"),
    }
    kit = mkzip.FOLDER + mkzip.RELINK + "/"
    if relink and os.path.isdir(relink):
        broken["a relink script without its x bit"] = remode(kit + "relink.sh", 0o100644)
        broken["a changed object in the relink kit"] = replace(
            kit + "libkestrin_core.a", lambda d: d[:-1] + bytes([d[-1] ^ 1]))
    failed = False
    for what, change in broken.items():
        if not problems(rebuilt(good, change), version, data_dir, icon, relink):
            print("check_zip: self-test: a zip with %s passes the check" % what)
            failed = True
    # Without the kit, a static program's zip is refused even when no kit
    # was said to go in.
    if elf_is_static(zipfile.ZipFile(io.BytesIO(good)).read(gpe)):
        bare = rebuilt(good, lambda n, i, d: [] if n.startswith(kit) else [(i, d)])
        if not any("relink kit" in p for p in problems(bare, version, data_dir, icon)):
            print("check_zip: self-test: a static program without its relink kit passes the check")
            failed = True
    if problems(rebuilt(good, lambda n, i, d: [(i, d)]), version, data_dir, icon, relink):
        print("check_zip: self-test: the zip copied entry by entry fails the check")
        failed = True
    if failed:
        sys.exit(1)
    print("check_zip: self-test: %d broken zips refused" % len(broken))


def main(argv):
    args = argv[1:]
    test_first = args[:1] == ["--self-test"]
    if test_first:
        args = args[1:]
    if len(args) not in (4, 5):
        sys.exit(__doc__.strip().splitlines()[-1])
    card, version, data_dir, icon = args[:4]
    relink = args[4] if len(args) == 5 else None
    good = mkzip.read(card)
    if test_first:
        self_test(good, version, data_dir, icon, relink)
    found = problems(good, version, data_dir, icon, relink)
    for p in found:
        print("check_zip: %s: %s" % (card, p))
    if found:
        sys.exit(1)
    print("check_zip: %s: %d entries as they should be" % (card, len(zipfile.ZipFile(card).infolist())))


if __name__ == "__main__":
    main(sys.argv)
