"""The compact set of columns run_all gives by default: what each key is run
for, without the outputs that never change and without the per-bucket blocks.

A key's principal columns are its single outputs (an index of its own in the
catalog) that the catalog does not mark constant, in table order. A key with
index ranges (MARKETMAP's and SWINGMAP's bucket_{j} and mark_{j}, the volume
profile bucket by bucket) adds, in their place, the profile's summary:

- ``peak_price``: the lower edge of the fullest bucket (the first of the largest
  bucket_{j}), bucket j's lower edge being window_low + j * (window_high -
  window_low) / bucket_count;
- ``peak_count``: how many buckets are marked a peak (mark 2);
- ``zone_low``, ``zone_high``: the lower edges of the nearest zone boundaries
  (mark 1) at or below and at or above the fullest bucket; window_low or
  window_high where there is none on that side.

The engine computes the summary after each bar from the instance's outputs
(engine.Plan's profile), so that no bucket is written anywhere; ``outputs="all"``
gives every output instead.
"""

from typing import List, Mapping, NamedTuple, Optional, Sequence, Tuple

from .catalog import KeyInfo, OutputColumn
from .parameters import stored_value

PROFILE_SUMMARY = ("peak_price", "peak_count", "zone_low", "zone_high")


def principal_columns(info: KeyInfo) -> List[OutputColumn]:
    """The key's single outputs that are not constant, in table order."""
    single = {o.first for o in info.outputs if o.first == o.last and not o.constant}
    return [c for c in info.columns if c.index in single]


def has_profile(info: KeyInfo) -> bool:
    """Whether the key has per-bucket blocks, whose summary takes their place."""
    return any(o.first != o.last for o in info.outputs)


def compact_names(info: KeyInfo) -> List[str]:
    """The names of the key's columns in the compact set."""
    return [c.name for c in principal_columns(info)] + (list(PROFILE_SUMMARY) if has_profile(info) else [])


def bucket_count(info: KeyInfo, params: Optional[Mapping]) -> int:
    """The buckets a profile key uses with ``params``: its bucket_count as stored."""
    row = info.param("bucket_count")
    given = [v for k, v in dict(params or {}).items() if info.param(k).index == row.index]
    return int(stored_value(row, float(given[-1])) if given else row.default)


class Profile(NamedTuple):
    """The outputs of a key's profile, as the engine's summary reads them."""

    bucket_count: int
    first_bucket: int
    first_mark: int
    window_low: int
    window_high: int


def compact_feed(info: KeyInfo, params: Optional[Mapping]) -> Tuple[List[int], Optional[Profile]]:
    """What a run with ``params`` reads to give the compact set: the principal
    outputs, and the profile (None: none) whose summary follows them."""
    principal = [c.index for c in principal_columns(info)]
    if not has_profile(info):
        return principal, None
    buckets, marks = (o.first for o in info.outputs if o.first != o.last)
    index = {c.name: c.index for c in info.columns}
    return principal, Profile(bucket_count(info, params), buckets, marks, index["window_low"], index["window_high"])


__all__: Sequence[str] = ("PROFILE_SUMMARY", "Profile", "compact_feed", "compact_names", "principal_columns")
