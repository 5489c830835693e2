"""Row labels in messages as the user wrote them: 2024-09-30 or 2024-09-30 09:30,
not Timestamp('2024-09-30 00:00:00', freq='-1B')."""

import datetime

import numpy as np
import pandas as pd


def row_label(label: object) -> str:
    """``label`` (an index label: a timestamp, a number, a text, or a tuple of them
    for a MultiIndex) as it reads in a message."""
    if isinstance(label, tuple):
        return "(" + ", ".join(row_label(part) for part in label) + ")"
    if isinstance(label, (pd.Timestamp, datetime.datetime, np.datetime64)):
        stamp = pd.Timestamp(label)
        if stamp is pd.NaT:
            return "NaT"
        text = stamp.strftime("%Y-%m-%d")
        if (stamp.hour, stamp.minute, stamp.second, stamp.microsecond, stamp.nanosecond) != (0, 0, 0, 0, 0):
            text = stamp.isoformat(sep=" ", timespec="seconds" if stamp.second or stamp.microsecond else "minutes")
        return text
    if isinstance(label, (np.integer, np.floating)):
        return repr(label.item())
    return repr(label)
