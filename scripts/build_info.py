#!/usr/bin/python3
"""Prints the version ("version") or the build names, space-separated ("builds"),
from the build tree's generated/qvr_builds.json.
"""
import argparse
import json

parser = argparse.ArgumentParser(description=__doc__)
parser.add_argument("what", choices=("version", "builds"))
parser.add_argument("tree", nargs="?", default="build", help="the build tree (default: build)")
args = parser.parse_args()
with open(f"{args.tree}/generated/qvr_builds.json", encoding="utf-8") as f:
    value = json.load(f)[args.what]
print(" ".join(value) if isinstance(value, list) else value)
