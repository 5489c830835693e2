#!/usr/bin/python3
"""Packs one folder into a reproducible archive: entries sorted by name, every time
stamp the given one, owner root, modes 0755 or 0644, symbolic links kept (tar), no
other metadata. The same folder and time give the same bytes.
"""
import argparse
import gzip
import os
import sys
import tarfile
import time
import zipfile


def entries(parent, name):
    """Every path under PARENT/NAME relative to PARENT, directories before their contents, sorted."""
    found = [name]
    for folder, dirs, files in os.walk(os.path.join(parent, name)):
        relative = os.path.relpath(folder, parent)
        found += [os.path.join(relative, d) for d in dirs] + [os.path.join(relative, f) for f in files]
    return sorted(found)


def mode_of(path):
    return 0o755 if os.path.isdir(path) or os.access(path, os.X_OK) else 0o644


def write_tar(parent, name, epoch, output):
    with open(output, "wb") as raw, \
            gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=epoch, compresslevel=9) as packed, \
            tarfile.open(fileobj=packed, mode="w", format=tarfile.GNU_FORMAT) as tar:
        for entry in entries(parent, name):
            path = os.path.join(parent, entry)
            info = tar.gettarinfo(path, arcname=entry)
            info.mtime = epoch
            info.uid = info.gid = 0
            info.uname = info.gname = "root"
            if not info.issym():
                info.mode = mode_of(path)
            if info.isreg():
                with open(path, "rb") as f:
                    tar.addfile(info, f)
            else:
                tar.addfile(info)


def write_zip(parent, name, epoch, output):
    stamp = time.gmtime(epoch)[:6]
    with zipfile.ZipFile(output, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for entry in entries(parent, name):
            path = os.path.join(parent, entry)
            if os.path.islink(path):
                sys.exit(f"{path}: a zip archive holds no symbolic links")
            directory = os.path.isdir(path)
            info = zipfile.ZipInfo(entry + ("/" if directory else ""), date_time=stamp)
            info.create_system = 3
            info.external_attr = ((0o040000 if directory else 0o100000) | mode_of(path)) << 16
            info.compress_type = zipfile.ZIP_STORED if directory else zipfile.ZIP_DEFLATED
            data = b""
            if not directory:
                with open(path, "rb") as f:
                    data = f.read()
            z.writestr(info, data)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("kind", choices=("tar.gz", "zip"))
    parser.add_argument("epoch", type=int, help="the time stamp of every entry, seconds since 1970")
    parser.add_argument("parent", help="the folder holding NAME")
    parser.add_argument("name", help="the folder packed, entries named NAME/...")
    parser.add_argument("output", help="the archive written")
    a = parser.parse_args()
    (write_tar if a.kind == "tar.gz" else write_zip)(a.parent, a.name, a.epoch, a.output)


if __name__ == "__main__":
    main()
