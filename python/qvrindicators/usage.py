"""The texts help(qvrindicators.run) and help(qvrindicators.run_all) show, written
to stand alone: a reader of them needs no other file."""

from .locate import BUILDS, DEFAULT_BUILD

_BUILD_NAMES = ", ".join(f'"{b}"' for b in BUILDS)

LAYOUTS = """
    Layouts of ``frame`` (a pandas DataFrame; column names in any case):

    - one row per bar with ``open``, ``high``, ``low``, ``close`` and ``volume1``,
      ``volume2`` (or a lone ``volume``, see ``volume_split``); bar times from
      integer ``date`` (yyyymmdd) and ``time`` (hhmm) columns, a datetime column
      (``datetime``, ``timestamp``, ``date`` or ``time``), a DatetimeIndex, or a
      datetime level of the index; other columns are left alone;
    - a panel: a (time, symbol) MultiIndex in either order, with ``by=`` naming the
      symbol level, or a symbol column with ``by=`` naming it; each symbol's rows
      go to an instance of their own;
    - a wide frame whose columns are (field, symbol) or (symbol, field): each
      symbol runs alone over the rows where it has a bar (some field not NaN) and
      the result is wide the same way, (output, symbol) or (symbol, output), NaN
      where a symbol has no bar.
"""

KEY_ARGUMENTS = """
    - ``key``: the key, e.g. "RATIO" (qvrindicators.catalog().keys() lists them);
    - ``params``: parameters by index or name, e.g. {"lookback_length": 10};
      VIXDIFF and VDVRS have no defaults and need all of their five; a value
      given as a list, range or array is swept (several sweep their product):
      the columns are then a MultiIndex, a level per swept parameter and then
      the output, each set's equal to a run with that set alone;
    - ``outputs``: some outputs only, by index or name;
    - ``symbol``: the symbol text of the instance (not with ``by``);"""

ARGUMENTS = f"""
    - ``warmup``: "nan" (the default) gives NaN on the rows before an output is
      defined (its warm-up: docs/keys.md and catalog()[key].outputs[i].warmup);
      "keep" gives the library's own values there, bit for bit;
    - ``updates``: K above 1 feeds each bar as K calls while it forms, as a live
      host sees it; the row is read after the last;
    - ``build``: {_BUILD_NAMES}; "{DEFAULT_BUILD}" by default;
      ``library``: a library file to load instead of the build's;
    - ``sort``: feed the rows in a stable time order instead of refusing rows whose
      time goes back;
    - ``strict``: the first suspect row is an error instead of a warning;
    - ``volume_split``: "volume1" (default) feeds a lone volume column as volume1
      with volume2 0; "close-location" splits it by where the close lies in the
      bar's range;
    - ``by``: a column or index level naming each row's symbol; ``workers``: the
      threads the symbols and a grid's sets are spread over (default: the
      usable cores).
"""

WARNINGS_AND_ERRORS = """    Warnings: BarsWarning, once per kind, for suspect rows (NaN or infinite
    numbers, a high below the low, an open or close outside the range, negative
    volumes), naming the first row and the count, and for a lone volume column
    where the key reads volume2; ParameterWarning for a parameter the key clamps
    or truncates, with the given and the used value.

    Errors (all QvrError): BarsError (a ValueError) for bars that cannot be fed: a
    missing column, a cell that is not a number, bar times going back; it names
    the row as the frame labels it. ParameterError (a ValueError) for a parameter
    value that is not a number or parameters without defaults not given, naming
    them; UnknownParameterError, one of them, for a parameter or output the key
    does not have; UnknownKeyError (a KeyError) for a key the build does not have;
    LibraryNotFoundError when no built library is found.

"""

RUN = """Feeds every bar of ``frame`` to a new instance of indicator ``key`` and returns
    its outputs after each bar: a DataFrame with one named column per output (see
    qvrindicators.catalog()[key]), indexed like ``frame``, row by row.
""" + LAYOUTS + """
    Arguments:
""" + KEY_ARGUMENTS + ARGUMENTS + """
""" + WARNINGS_AND_ERRORS + """    The same as ``frame.qvr.run(key, ...)``.
"""

RUN_ALL = """The outputs of several keys over ``frame`` as one DataFrame whose columns are a
    MultiIndex (key, output): the listed ``keys``, or every key of the build.
""" + LAYOUTS + """
    Arguments: ``keys`` (default: every key of the build), ``params`` mapping each
    key to its parameters, e.g. {"RATIO": {"lookback_length": 10}}, and

    - ``outputs``: None (the default) gives each key's principal outputs: its
      single outputs that are not constant, and for the profiles (MARKETMAP,
      SWINGMAP) their window and the summary peak_price, peak_count, zone_low,
      zone_high in place of the per-bucket blocks (qvrindicators.compact);
      "all" gives every output of every key;
""" + ARGUMENTS + """
    Keys whose parameters have no defaults (VIXDIFF, VDVRS) run only with all of
    them in ``params``; otherwise they are left out with one ParameterWarning
    naming them and their parameters.

""" + WARNINGS_AND_ERRORS + """    The same as ``frame.qvr.run_all(...)``.
"""
