"""Command line:
python3 -m qvrindicators chart BARS.csv --key KEY [--param I=V]... -o chart.png
python3 -m qvrindicators charts BARS.csv [--param KEY:I=V]... -o DIR
python3 -m qvrindicators report BARS.csv [--keys K,...] [--param KEY:I=V]... -o DIR/index.html"""

import argparse
import sys

from .errors import QvrError
from .locate import BUILDS, DEFAULT_BUILD


def _param(text):
    name, sep, value = text.partition("=")
    if not sep or not name:
        raise argparse.ArgumentTypeError(f"takes INDEX=VALUE or NAME=VALUE, got {text!r}")
    try:
        number = float(value)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{value!r} is not a number") from None
    return (int(name) if name.lstrip("+-").isdigit() else name), number


def _key_param(text):
    key, sep, rest = text.partition(":")
    if not sep or not key:
        raise argparse.ArgumentTypeError(f"takes KEY:INDEX=VALUE or KEY:NAME=VALUE, got {text!r}")
    return (key, *_param(rest))


def _size(text):
    w, sep, h = text.lower().partition("x")
    if not sep or not w.isdigit() or not h.isdigit() or not (16 <= int(w) <= 20000 and 16 <= int(h) <= 20000):
        raise argparse.ArgumentTypeError(f"takes WIDTHxHEIGHT in pixels (16 to 20000 each), got {text!r}")
    return int(w), int(h)


def _parser():
    parser = argparse.ArgumentParser(prog="python3 -m qvrindicators", description=__doc__)
    commands = parser.add_subparsers(dest="command", required=True)
    one = commands.add_parser("chart", help="draw a key's outputs over the candles of a bars CSV")
    one.add_argument("--key", required=True, help="indicator key, e.g. STATICPCL")
    one.add_argument("--param", action="append", type=_param, default=[], metavar="I=V",
                     help="parameter by index or name (repeatable)")
    one.add_argument("-o", "--output", required=True, help="PNG file to write")
    one.add_argument("--title", help="chart title")
    every = commands.add_parser("charts", help="one chart per key the library serves: DIR/<KEY>.png")
    every.add_argument("-o", "--output", required=True, metavar="DIR", help="directory for the PNG files")
    page = commands.add_parser("report", help="one self-contained HTML page of the bars and every key")
    page.add_argument("-o", "--output", required=True, metavar="FILE", help="HTML file to write")
    page.add_argument("--keys", type=lambda text: [k for k in text.split(",") if k], metavar="K,...",
                      help="only these keys (default: every key the library serves)")
    for c in (every, page):
        c.add_argument("--param", action="append", type=_key_param, default=[], metavar="KEY:I=V",
                       help="parameter of one key by index or name (repeatable)")
    for c in (one, every):
        c.add_argument("--size", type=_size, default=(1600, 900), metavar="WxH", help="pixels (default 1600x900)")
        c.add_argument("--bars", dest="shown", type=int, default=250, metavar="N",
                       help="draw the last N bars (default 250; 0: all); every bar is computed")
    for c in (one, every, page):
        c.add_argument("bars", help="bars CSV: date,time,open,high,low,close,volume1,volume2")
        c.add_argument("--updates", type=int, default=0, metavar="K", help="feed each bar as K calls while it forms")
        c.add_argument("--build", default=DEFAULT_BUILD, choices=BUILDS)
        c.add_argument("--library", help="library to load instead of the build's")
        c.add_argument("--symbol", help="symbol text given to the instances")
    return parser


def _key_params(args):
    """The --param options as {key: {index or name: value}}."""
    params = {}
    for key, which, value in args.param:
        params.setdefault(key, {})[which] = value
    return params


def _every_key(frame, args, chart):
    """Charts every key of the build into args.output."""
    from pathlib import Path

    from .catalog import catalog
    from .parameters import runnable

    keys = catalog(args.build)
    params = _key_params(args)
    for key in params:
        keys.key(key)
    out = Path(args.output)
    out.mkdir(parents=True, exist_ok=True)
    for info in runnable(list(keys), params):
        path = out / f"{info.key}.png"
        chart(frame, info.key, path, params=params.get(info.key), updates=args.updates, symbol=args.symbol,
              build=args.build, library=args.library, size=args.size, bars=max(args.shown, 0), source=args.bars)
        print(path)


def _report(frame, args):
    from .report import report

    report(frame, args.output, keys=args.keys, params=_key_params(args), source=args.bars, build=args.build,
           library=args.library, updates=args.updates, symbol=args.symbol)
    print(args.output)


def main(argv=None):
    args = _parser().parse_args(argv)
    try:
        from .chart import chart
        from .bar_file import read_bars

        frame = read_bars(args.bars)
        if args.command == "charts":
            _every_key(frame, args, chart)
        elif args.command == "report":
            _report(frame, args)
        else:
            chart(frame, args.key, args.output, params=dict(args.param), updates=args.updates, symbol=args.symbol,
                  build=args.build, library=args.library, size=args.size, bars=max(args.shown, 0),
                  title=args.title, source=args.bars)
    except (QvrError, OSError) as e:
        print(f"qvrindicators: {e}".replace("\n", " "), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
