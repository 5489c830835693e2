"""The errors the package raises; each message is one line naming what is wrong."""


class QvrError(Exception):
    """Base of every error of this package."""


class LibraryNotFoundError(QvrError):
    """No built library (or no qvr-replay) where the package looked, or it cannot be loaded."""


class UnknownKeyError(QvrError, KeyError):
    """A key that is not in the key table, or that the loaded library does not serve."""

    def __str__(self):
        return str(self.args[0]) if self.args else ""


class UnknownParameterError(QvrError, ValueError):
    """A parameter index or name the key does not have."""


class BarsError(QvrError, ValueError):
    """Bars that cannot be fed: a missing column or a cell that is not a number."""


class BarsWarning(UserWarning):
    """Bars that are fed but are almost surely a mistake (see checks.py)."""


class DownloadError(QvrError):
    """With strict=True: a box download that failed (see feed_notes.py)."""


class DownloadWarning(UserWarning):
    """A box download that failed: the key's boxes stay zero (see feed_notes.py)."""
