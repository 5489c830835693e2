"""Where a warning points: the user's line that called into the package."""

import sys

_PACKAGE = __name__.rsplit(".", 1)[0]


def user_level() -> int:
    """The warnings.warn stacklevel, for a caller of this function, of the first
    frame outside this package (however deep the package's own calls are)."""
    frame, level = sys._getframe(2), 2
    while frame is not None and frame.f_globals.get("__name__", "").startswith(_PACKAGE):
        frame, level = frame.f_back, level + 1
    return level
