"""What each key offers, as the C++ key table says: the JSON that
``qvr-replay --list --json --build B`` prints, generated at build time and
carried by the package, so that every name is written once, there."""

import json
import numbers
from dataclasses import dataclass
from typing import Dict, ItemsView, Iterator, KeysView, Optional, Tuple, ValuesView

from .errors import UnknownKeyError, UnknownParameterError
from .locate import DEFAULT_BUILD, check_build, package_file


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
class OutputInfo:
    """Outputs ``first``..``last``; a range's name holds "{j}" and its meaning "j"
    for index - first."""

    first: int
    last: int
    name: str
    meaning: str
    constant: bool = False
    warmup: str = "bar 1"
    """From which bar the output is defined, as docs/keys.md prints it."""
    warmup_event: str = "none"
    """The event it waits for ("none": a count of bars set by the parameters)."""


@dataclass(frozen=True)
class OutputColumn:
    index: int
    name: str


@dataclass(frozen=True)
class KeyInfo:
    key: str
    class_name: str
    params: Tuple[ParamInfo, ...]
    columns: Tuple[OutputColumn, ...]
    outside: str
    description: str
    builds: Tuple[str, ...]
    build_differences: str
    outputs: Tuple[OutputInfo, ...]

    def param(self, which):
        """The parameter with index or name ``which``."""
        for p in self.params:
            if which == p.index if isinstance(which, numbers.Integral) else which == p.name:
                return p
        known = ", ".join(f"{p.index} {p.name}" for p in self.params) or "none"
        raise UnknownParameterError(f"key {self.key} has no parameter {which!r} (parameters: {known})", which)

    def column(self, which):
        """The output column with index or name ``which``."""
        for c in self.columns:
            if which == c.index if isinstance(which, numbers.Integral) else which == c.name:
                return c
        raise UnknownParameterError(f"key {self.key} has no output {which!r}", which)

    def meaning(self, which):
        """The one-line meaning, with its unit, of output column ``which`` (index or name)."""
        index = self.column(which).index
        return next(o.meaning for o in self.outputs if o.first <= index <= o.last)

    @property
    def names(self):
        return [c.name for c in self.columns]


class Catalog:
    """The key table of one build, read like a mapping from key to KeyInfo:
    ``catalog()["RATIO"]``, ``"RATIO" in catalog()``, ``keys()``, ``values()``,
    ``items()``, ``len()``, ``get()``. Iterating it gives the KeyInfo rows in
    catalog order (as ``values()`` does), the order keys are compared in."""

    def __init__(self, data: dict) -> None:
        self.build: str = data["build"]
        self._keys: Dict[str, KeyInfo] = {}
        for k in data["keys"]:
            params = tuple(
                ParamInfo(p["index"], p["name"], p["rule"], p["low"], p["high"], p["default"], p["note"])
                for p in k["params"]
            )
            columns = tuple(OutputColumn(c["index"], c["name"]) for c in k["columns"])
            outputs = tuple(OutputInfo(o["first"], o["last"], o["name"], o["meaning"], o["constant"],
                                       o["warmup"]["text"], o["warmup"]["event"]) for o in k["outputs"])
            self._keys[k["key"]] = KeyInfo(
                k["key"], k["class"], params, columns, k["outside"],
                k["description"], tuple(k["builds"]), k["build_differences"], outputs,
            )

    def __iter__(self) -> Iterator[KeyInfo]:
        return iter(self._keys.values())

    def __len__(self) -> int:
        return len(self._keys)

    def __contains__(self, name: object) -> bool:
        return name in self._keys

    def __getitem__(self, name: str) -> KeyInfo:
        return self.key(name)

    def __repr__(self) -> str:
        return f"<catalog of the {self.build} build: {', '.join(self._keys)}>"

    def keys(self) -> KeysView[str]:
        return self._keys.keys()

    def values(self) -> ValuesView[KeyInfo]:
        return self._keys.values()

    def items(self) -> ItemsView[str, KeyInfo]:
        return self._keys.items()

    def get(self, name: str, default: Optional[KeyInfo] = None) -> Optional[KeyInfo]:
        return self._keys.get(name, default)

    def key(self, name: str) -> KeyInfo:
        """The row of key ``name`` (exact, case-sensitive); UnknownKeyError (a KeyError) names the keys there are."""
        info = self._keys.get(name)
        if info is None:
            raise UnknownKeyError(f"unknown key {name!r} (keys: {', '.join(self._keys)})")
        return info


_cache = {}


def catalog(build: str = DEFAULT_BUILD) -> Catalog:
    """The key table of ``build`` (one of locate.BUILDS):
    every key with its parameters (index, name, rule, range, default) and outputs
    (index, name, meaning, whether constant, from which bar defined), as
    ``qvr-replay --list`` prints it. A mapping from key to KeyInfo."""
    check_build(build)
    cached = _cache.get(build)
    if cached is None:
        cached = _cache[build] = Catalog(json.loads(package_file(f"catalog/{build}.json").read_text()))
    return cached
