#!/usr/bin/python3
"""Prints the version ("version") or the build names, space-separated ("builds"),
from the build tree's generated/qvr_builds.json.

usage: build_info.py version|builds [BUILD_TREE]
"""
import json
import sys

if len(sys.argv) not in (2, 3) or sys.argv[1] not in ("version", "builds"):
    sys.exit(__doc__)
tree = sys.argv[2] if len(sys.argv) == 3 else "build"
with open(f"{tree}/generated/qvr_builds.json", encoding="utf-8") as f:
    value = json.load(f)[sys.argv[1]]
print(" ".join(value) if isinstance(value, list) else value)
