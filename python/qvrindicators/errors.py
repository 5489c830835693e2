"""The errors the package raises; each message is one line naming what is wrong."""


class QvrError(Exception):
    """Base of every error of this package."""


class LibraryNotFoundError(QvrError):
    """No built library (or no qvr-replay) where the package looked, or it cannot be loaded."""


class UnknownKeyError(QvrError, KeyError):
    """A key that is not in the key table, or that the loaded library does not serve."""

    def __str__(self):
        return str(self.args[0]) if self.args else ""


class ParameterError(QvrError, ValueError):
    """A parameter that cannot be used: one the key does not have, a value that is
    not a number, or a calculation parameter without a default that was not given.
    ``parameter`` names it (a catalog name, or what was asked for)."""

    def __init__(self, message, parameter=None):
        super().__init__(message)
        self.parameter = parameter


class UnknownParameterError(ParameterError):
    """A parameter index or name the key does not have (or an output it does not have)."""


class ParameterWarning(UserWarning):
    """A parameter value the key does not use as given (clamped or truncated by its
    rule), or keys left out of a run of several because their parameters have no defaults."""


class BarsError(QvrError, ValueError):
    """Bars that cannot be fed: a missing column or a cell that is not a number."""


class BarsWarning(UserWarning):
    """Bars that are fed but are almost surely a mistake (see checks.py)."""


class DownloadError(QvrError):
    """With strict=True: a box download that failed (see feed_notes.py)."""


class DownloadWarning(UserWarning):
    """A box download that failed: the key's boxes stay zero (see feed_notes.py)."""
