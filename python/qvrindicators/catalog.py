"""What each key offers, as the C++ key table says: read from
``qvr-replay --list --json`` so that every name is written once, there."""

import json
import numbers
import subprocess
from dataclasses import dataclass
from typing import Optional, Tuple

from .errors import LibraryNotFoundError, UnknownKeyError, UnknownParameterError
from .locate import check_build, replay_path


@dataclass(frozen=True)
class ParamInfo:
    index: int
    name: str
    rule: str
    low: Optional[float]
    high: Optional[float]
    default: Optional[float]
    note: str


@dataclass(frozen=True)
class OutputColumn:
    index: int
    name: str
    meaning: str = ""  # one line with its unit, where the key table gives one


@dataclass(frozen=True)
class KeyInfo:
    key: str
    class_name: str
    params: Tuple[ParamInfo, ...]
    columns: Tuple[OutputColumn, ...]
    outside: str

    def param(self, which):
        """The parameter with index or name ``which``."""
        for p in self.params:
            if which == p.index if isinstance(which, numbers.Integral) else which == p.name:
                return p
        known = ", ".join(f"{p.index} {p.name}" for p in self.params) or "none"
        raise UnknownParameterError(f"key {self.key} has no parameter {which!r} (parameters: {known})")

    def column(self, which):
        """The output column with index or name ``which``."""
        for c in self.columns:
            if which == c.index if isinstance(which, numbers.Integral) else which == c.name:
                return c
        raise UnknownParameterError(f"key {self.key} has no output {which!r}")

    @property
    def names(self):
        return [c.name for c in self.columns]


class Catalog:
    """The key table of one build."""

    def __init__(self, data):
        self.build = data["build"]
        self.keys = {}
        for k in data["keys"]:
            params = tuple(
                ParamInfo(p["index"], p["name"], p["rule"], p["low"], p["high"], p["default"], p["note"])
                for p in k["params"]
            )
            meanings = {i: o.get("meaning", "") for o in k["outputs"] for i in range(o["first"], o["last"] + 1)}
            columns = tuple(OutputColumn(c["index"], c["name"], meanings.get(c["index"], "")) for c in k["columns"])
            self.keys[k["key"]] = KeyInfo(k["key"], k["class"], params, columns, k["outside"])

    def __iter__(self):
        return iter(self.keys.values())

    def key(self, name):
        info = self.keys.get(name)
        if info is None:
            raise UnknownKeyError(f"unknown key {name!r} (keys: {', '.join(self.keys)})")
        return info


_cache = {}


def catalog(build="full", library=None):
    """The key table of ``build`` as printed by the qvr-replay found for ``library``."""
    check_build(build)
    tool = replay_path(library)
    cached = _cache.get((tool, build))
    if cached is None:
        try:
            done = subprocess.run(
                [str(tool), "--list", "--json", "--build", build], capture_output=True, text=True, check=False
            )
        except OSError as e:
            raise LibraryNotFoundError(f"cannot run {tool}: {e}") from None
        if done.returncode != 0:
            message = done.stderr.strip().splitlines()
            raise LibraryNotFoundError(f"{tool} --list --json failed: {message[0] if message else done.returncode}")
        cached = _cache[(tool, build)] = Catalog(json.loads(done.stdout))
    return cached
