"""Bar files read by the rule qvr-replay reads them by (tools/replay/bars_csv.cpp),
with the same errors: one line naming the file and line.

UTF-8 text (a byte-order mark is skipped), lines ending in LF or CRLF, blank
lines skipped. Fields are split at commas; a field may be quoted, "" standing
for a quote inside, and blanks before it are skipped; a quote inside an
unquoted field is an ordinary character; each field is cut of the blanks and
tabs around it. The header names columns in any case: open, high, low, close;
volume1 and volume2, or volume alone; the bar times from one of date (integers
yyyymmdd, or ISO dates), datetime or timestamp (ISO dates); an integer time
column (hhmm) beside date, else the time of the ISO dates (0 for dates alone);
an optional bar column. Other columns are left alone. Numbers are decimal
(digits, point, exponent) or nan, inf, infinity; integers fit in 32 bits. An
ISO date is YYYY-MM-DD (years 1678 to 2261), then a blank or T and HH:MM,
HH:MM:SS or HH:MM:SS.fraction, or not.
"""

import re

import numpy as np
import pandas as pd

from .errors import BarsError
from .indicator import INT32_MAX, INT32_MIN

DATE_COLUMNS = ("date", "datetime", "timestamp")
NUMBER_COLUMNS = ("open", "high", "low", "close", "volume1", "volume2", "volume")
INTEGER_COLUMNS = ("bar", "time")
_NUMBER = r"[+-]?(?:(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?|(?i:nan|inf|infinity))"
_INTEGER = r"[+-]?[0-9]+"
NUMBER, INTEGER = re.compile(_NUMBER), re.compile(_INTEGER)
_NUMBERS, _INTEGERS = (re.compile(f"(?:{p})(?:\n(?:{p}))*") for p in (_NUMBER, _INTEGER))
_DECIMAL_CHARACTERS = str.maketrans("", "", "0123456789.eE+-\n")
_INFINITE = re.compile(r"[+-]?(?i:inf|infinity)")
_ZERO_MANTISSA = re.compile(r"[+-]?[0.]*(?:[eE]|$)")
ISO_DATE = re.compile(r"^([0-9]{4})-([0-9]{2})-([0-9]{2})(?:[ T]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:\.[0-9]+)?)?)?$")
ISO_TEXT = "is not a date (YYYY-MM-DD, then HH:MM or HH:MM:SS or not)"
_DAYS = np.array([31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31])


class _Refused(Exception):
    """A bad line: its number and the reason."""

    def __init__(self, line, reason):
        super().__init__(line, reason)
        self.line, self.reason = line, reason


def _split_quoted(line):
    """The fields of a line with a quote in it, as splitFields in csv_cells.cpp gives them."""
    fields, field, state = [], [], "start"
    for c in line:
        if c in "\0\r":
            raise ValueError("a NUL byte in the line" if c == "\0" else "a carriage return inside the line")
        if state == "start":
            if c == '"':
                state = "quoted"
            elif c == ",":
                fields.append("")
            elif c != " ":
                field.append(c)
                state = "plain"
        elif state == "plain" and c == ",":
            fields.append("".join(field).strip(" \t"))
            field, state = [], "start"
        elif state in ("plain", "quoted") and not (state == "quoted" and c == '"'):
            field.append(c)
        elif state == "quoted":
            state = "quote"
        elif c == '"':
            field.append(c)
            state = "quoted"
        elif c == ",":
            fields.append("".join(field).strip(" \t"))
            field, state = [], "start"
        else:
            raise ValueError("text after a closing quote")
    if state == "quoted":
        raise ValueError("a quoted field that does not end on its line")
    fields.append("".join(field).strip(" \t"))
    return fields


def split_fields(line):
    """The fields of one line (see the module's text); ValueError with the reason for a bad one."""
    if '"' in line or "\0" in line or "\r" in line:
        return _split_quoted(line)
    fields = line.split(",")
    if " " in line or "\t" in line:
        fields = [f.strip(" \t") for f in fields]
    return fields


def _lines(data):
    """(line number, text) of each line that is not blank, and the number of a
    line that is not UTF-8 (None when all are): the lines before it only."""
    bad = None
    if isinstance(data, bytes):
        try:
            text = data.decode("utf-8")
        except UnicodeDecodeError as e:
            start = data.rfind(b"\n", 0, e.start) + 1
            bad = data.count(b"\n", 0, start) + 1
            text = data[:start].decode("utf-8")
    else:
        text = data
    if text.startswith("\ufeff"):
        text = text[1:]
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()  # the line feed ends the last line
    numbered = []
    for n, line in enumerate(lines, 1):
        if line.endswith("\r"):
            line = line[:-1]
        if line.strip(" \t"):
            numbered.append((n, line))
    return numbered, bad, len(lines)


def _first_bad(cells, ok):
    return next(i for i, c in enumerate(cells) if not ok(c))


def _numbers(cells):
    """float64 values of the cells, or (index, reason) of the first bad one."""
    joined = "\n".join(cells)
    # Cells of digits, points, exponents and signs alone are numbers exactly where float() reads them.
    plain = not joined.translate(_DECIMAL_CHARACTERS)
    try:
        if not plain and not _NUMBERS.fullmatch(joined):
            raise ValueError
        values = np.array(cells, dtype=object).astype(np.float64)
    except ValueError:
        return _first_bad(cells, NUMBER.fullmatch), "is not a number"
    # A nonzero number that reads as 0 or infinity is out of range, as from_chars says.
    out = [i for i in np.flatnonzero(np.isinf(values)) if not _INFINITE.fullmatch(cells[i])]
    out += [i for i in np.flatnonzero(values == 0) if not _ZERO_MANTISSA.match(cells[i])]
    return (min(out), "is out of the range of a double") if out else values


def _integers(cells):
    """int32 values of the cells, or (index, reason) of the first bad one."""
    text = "is not a 32-bit integer"
    if not _INTEGERS.fullmatch("\n".join(cells)):
        return _first_bad(cells, INTEGER.fullmatch), text
    values = np.array([int(c) for c in cells], dtype=object)
    wide = np.flatnonzero((values < INT32_MIN) | (values > INT32_MAX))
    return (int(wide[0]), text) if len(wide) else values.astype(np.int32)


def _iso_dates(cells, with_time_column):
    """(yyyymmdd, hhmm, timestamps) of ISO date cells, or (index, reason) of the first bad one."""
    parts = pd.Series(cells, dtype=object).str.extract(ISO_DATE)
    bad = parts[0].isna().to_numpy()
    y, m, d, hh, mm, ss = (pd.to_numeric(parts[k]).fillna(0).to_numpy(np.int64) for k in range(6))
    leap = ((y % 4 == 0) & (y % 100 != 0)) | (y % 400 == 0)
    days = _DAYS[np.clip(m, 1, 12) - 1] + ((m == 2) & leap)
    bad |= (y < 1678) | (y > 2261) | (m < 1) | (m > 12) | (d < 1) | (d > days) | (hh > 23) | (mm > 59) | (ss > 59)
    timed = parts[3].notna().to_numpy()
    problems = [(int(np.argmax(bad)), ISO_TEXT)] if bad.any() else []
    if with_time_column and (timed & ~bad).any():
        problems.append((int(np.argmax(timed & ~bad)), "gives a time, and so does the time column"))
    if problems:
        return min(problems)
    stamps = pd.to_datetime(pd.DataFrame({"year": y, "month": m, "day": d, "hour": hh, "minute": mm, "second": ss}))
    return (y * 10000 + m * 100 + d).astype(np.int32), (hh * 100 + mm).astype(np.int32), stamps


def _header(names, line):
    """The bar columns by lower-case name, the date column's, and whether the volume is lone."""
    found = {}
    for name in names:
        low = name.lower()
        if low in found:
            raise _Refused(line, f"columns '{found[low]}' and '{name}' name the same column")
        found[low] = name
    dates = [found[n] for n in DATE_COLUMNS if n in found]
    if len(dates) > 1:
        raise _Refused(line, f"columns '{dates[0]}' and '{dates[1]}' both give the bar times")
    if not dates:
        raise _Refused(line, "missing column 'date' (bar times: a date column, with a time column or not, or a "
                             "datetime or timestamp column)")
    if "time" in found and dates[0].lower() != "date":
        raise _Refused(line, f"column '{found['time']}' goes with a date column, not with '{dates[0]}'")
    lone = "volume1" not in found and "volume" in found
    for name in ("open", "high", "low", "close", *(() if lone else ("volume1", "volume2"))):
        if name not in found:
            raise _Refused(line, f"missing column '{name}'")
    return found, dates[0], lone


def _source(source):
    """(name for messages, bytes or text) of a path or an open file."""
    if hasattr(source, "read"):
        return str(getattr(source, "name", "<stream>")), source.read()
    with open(source, "rb") as f:
        return str(source), f.read()


def _cells(names, lines):
    """(cells by column name, line number of each row, (line, reason) of the first
    line that cannot be split into the header's fields or None): the rows before it."""
    width, body = len(names), [line for _, line in lines]
    joined = "\n".join(body)
    if '"' in joined or "\0" in joined or "\r" in joined:
        rows, stop = [], None
        for n, line in lines:
            try:
                fields = split_fields(line)
            except ValueError as e:
                stop = (n, str(e))
                break
            if len(fields) != width:
                stop = (n, f"expected {width} fields, found {len(fields)}")
                break
            rows.append(fields)
        cells = list(map(list, zip(*rows))) if rows else [[] for _ in names]
        return dict(zip(names, cells)), [n for n, _ in lines[:len(rows)]], stop
    # No quotes: the fields are the text between commas, the lines of the header's width first.
    counts = np.fromiter(map(str.count, body, [","] * len(body)), dtype=np.int64, count=len(body))
    wrong = np.flatnonzero(counts != width - 1)
    good = int(wrong[0]) if len(wrong) else len(body)
    stop = (lines[good][0], f"expected {width} fields, found {counts[good] + 1}") if len(wrong) else None
    flat = ",".join(body[:good]).split(",") if good else []
    if " " in joined or "\t" in joined:
        flat = [f.strip(" \t") for f in flat]
    return {name: flat[i::width] for i, name in enumerate(names)}, [n for n, _ in lines[:good]], stop


def _read(source_name, data):
    lines, bad_line, line_count = _lines(data)
    if not lines:
        raise _Refused(bad_line or max(line_count, 1), "not UTF-8 text" if bad_line else
                       "empty file, expected a header line")
    header_line, header = lines[0]
    names = split_fields(header)
    found, date_name, lone = _header(names, header_line)
    used = {found[n] for n in (*NUMBER_COLUMNS, *INTEGER_COLUMNS) if n in found} | {date_name}
    used -= {found.get("volume2")} if lone else {found.get("volume")}
    columns, numbers, stop = _cells(names, lines[1:])
    if stop is None and bad_line is not None:
        stop = (bad_line, "not UTF-8 text")
    frame, problems = {}, []
    has_time = "time" in found
    for position, name in enumerate(names):
        cells, low = columns[name], name.lower()
        if name not in used:
            frame[name] = pd.to_numeric(pd.Series(cells, dtype=object), errors="ignore")
            continue
        if not cells:
            continue
        if name == date_name and low == "date" and INTEGER.fullmatch(cells[0]):
            got = _integers(cells)
        elif name == date_name:
            got = _iso_dates(cells, has_time)
            if len(got) == 3:
                date, time, stamps = got
                got = date if has_time else stamps
        else:
            got = _numbers(cells) if low in NUMBER_COLUMNS else _integers(cells)
        if isinstance(got, tuple):
            index, reason = got
            problems.append((index, position, f"column '{name}': '{cells[index]}' {reason}"))
        else:
            frame[name] = got
    if problems:
        index, _, reason = min(problems)
        raise _Refused(numbers[index], reason)
    if stop is not None:
        raise _Refused(*stop)
    if not numbers:
        raise BarsError(f"no bars in {source_name}")
    if not has_time and date_name.lower() == "date" and not pd.api.types.is_datetime64_any_dtype(frame[date_name]):
        frame["time"] = np.zeros(len(numbers), dtype=np.int32)
    return pd.DataFrame(frame)


def read_bars(source):
    """A bar file (a path or an open file) as a DataFrame for run: the bar columns
    as numbers (float64, and int32 for bar, date and time), an ISO date column
    without a time column as timestamps, other columns left as read (numbers
    where they all are). A file without a time column beside integer dates gets
    one of zeros. A bad file is a BarsError naming its file and line."""
    name, data = _source(source)
    try:
        return _read(name, data)
    except _Refused as e:
        raise BarsError(f"{name}:{e.line}: {e.reason}") from None
