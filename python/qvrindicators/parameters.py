"""Parameters as a person gives them, checked against the key's catalog rows
before any instance sees them: a value that is not a number is an error naming
the parameter, a value the key's rule changes (clamps, truncates) warns with the
given and the used value, and a key whose calculation parameters have no
defaults is refused unless they are all given."""

import math
import numbers
import warnings
from typing import List, Mapping, Optional, Sequence, Tuple, Union

from .catalog import KeyInfo, ParamInfo
from .errors import ParameterError, ParameterWarning
from .stack import user_level

ParamValue = Union[int, float]
Params = Optional[Mapping[Union[int, str], ParamValue]]


def stored_value(p: ParamInfo, value: float) -> float:
    """What an instance stores for ``value`` by the row's rule (as the library's own catalog does)."""
    if p.rule in ("clamp_double", "unclamped", "exactly_one"):
        return min(max(value, p.low), p.high) if p.rule == "clamp_double" and not math.isnan(value) else value
    # As the library truncates: toward zero, and INT_MIN for NaN and anything beyond 32 bits.
    truncated = int(value) if -2147483649.0 < value < 2147483648.0 else -(2**31)
    if p.rule == "clamp_int":
        return float(min(max(truncated, int(p.low)), int(p.high)))
    if p.rule == "zero_or_one":
        return float(truncated if truncated in (0, 1) else 0)
    return float(truncated)


def unset_parameters(info: KeyInfo, given: Sequence[int] = ()) -> List[ParamInfo]:
    """The calculation parameters of ``info`` that have no default and whose index is
    not in ``given``. A one-way request (rule exactly_one) is not one of them."""
    return [p for p in info.params if p.default is None and p.rule != "exactly_one" and p.index not in given]


def unset_text(info: KeyInfo, unset: Sequence[ParamInfo]) -> str:
    return f"{info.key} ({', '.join(p.name for p in unset)})"


def checked_params(info: KeyInfo, params: Params) -> List[Tuple[int, float]]:
    """``params`` (indexes or names to numbers) as (index, value) pairs for the
    instance. Raises UnknownParameterError for a parameter the key does not have,
    ParameterError for a value that is not a number and for calculation
    parameters without defaults that are not given; warns (ParameterWarning) for
    each value the key's rule does not store as given."""
    pairs = []
    for which, value in dict(params or {}).items():
        p = info.param(which)
        if isinstance(value, bool) or not isinstance(value, numbers.Real):
            raise ParameterError(f"key {info.key}, parameter {p.name!r}: {value!r} is not a number", p.name)
        value = float(value)
        used = stored_value(p, value)
        if used != value and not (math.isnan(used) and math.isnan(value)) and p.rule != "exactly_one":
            warnings.warn(f"key {info.key}, parameter {p.name!r}: {_number(value)} is used as {_number(used)} "
                          f"({_range(p)})", ParameterWarning, stacklevel=user_level())
        pairs.append((p.index, value))
    unset = unset_parameters(info, [i for i, _ in pairs])
    if unset:
        names = ", ".join(p.name for p in unset)
        raise ParameterError(f"key {info.key} has no defaults for {names}: set each (params={{{unset[0].name!r}: "
                             f"...}}, or --param NAME=VALUE on the command line)", unset[0].name)
    return pairs


def runnable(infos: Sequence[KeyInfo], params: Mapping[str, Params]) -> List[KeyInfo]:
    """The keys of ``infos`` that can run with ``params`` (key to its parameters);
    the others, whose calculation parameters have no defaults and are not all
    given, are left out with one ParameterWarning naming them and those parameters."""
    kept, left = [], []
    for info in infos:
        given = [info.param(w).index for w in dict(params.get(info.key) or {})]
        unset = unset_parameters(info, given)
        (left if unset else kept).append(unset_text(info, unset) if unset else info)
    if left:
        warnings.warn(f"left out, as their parameters have no defaults: {'; '.join(left)} "
                      "(give them in params to run these keys)", ParameterWarning, stacklevel=user_level())
    return kept


def _number(v: float) -> str:
    v = float(v)
    return str(int(v)) if v.is_integer() else repr(v)


def _range(p: ParamInfo) -> str:
    if p.rule == "clamp_int":
        return f"whole numbers {_number(p.low)}..{_number(p.high)}"
    if p.rule == "clamp_double":
        return f"{_number(p.low)}..{_number(p.high)}"
    if p.rule == "zero_or_one":
        return "0 or 1"
    return "whole numbers"


__all__ = ["checked_params", "runnable", "stored_value", "unset_parameters"]
