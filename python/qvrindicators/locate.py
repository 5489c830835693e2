"""Where the package's libraries and data are: inside the package directory (an
installed wheel carries them), else in a CMake build tree (working from the
source tree)."""

import json
import os
import sys
from pathlib import Path

from .errors import LibraryNotFoundError

PACKAGE_DIR = Path(__file__).resolve().parent
SOURCE_TREE = PACKAGE_DIR.parent.parent
LIBRARY_NAME = "QVRIndicators.dll" if sys.platform == "win32" else "libQVRIndicators.so"


def build_tree():
    """The CMake build directory: QVR_BUILD_TREE, else build/ of the source tree."""
    return Path(os.environ.get("QVR_BUILD_TREE") or SOURCE_TREE / "build")


def package_file(name):
    """A file the package carries (``name`` relative to the package directory),
    or its counterpart under python/ of the build tree."""
    candidates = [PACKAGE_DIR / name, build_tree() / "python" / name]
    for path in candidates:
        if path.is_file():
            return path
    raise LibraryNotFoundError(
        f"{name} not found (looked at {', '.join(map(str, candidates))}); "
        "install the wheel, or build the project and set QVR_BUILD_TREE"
    )


def web_build_dir():
    """The web builds (scripts/web): the package's web/ (a wheel carries them), else
    QVR_WEB_BUILD, else build-web/ of the source tree; None where none is built."""
    for path in (PACKAGE_DIR / "web", Path(os.environ.get("QVR_WEB_BUILD") or SOURCE_TREE / "build-web")):
        if (path / WEB_MODULE).is_file():
            return path
    return None


WEB_MODULE = "qvrindicators.mjs"
_INFO = json.loads(package_file("qvr_builds.json").read_text())
BUILDS = tuple(_INFO["builds"])
DEFAULT_BUILD = BUILDS[0]  # the configure's first build, the one hosts get unless they ask for another
VERSION = _INFO["version"]


def check_build(build):
    if build not in BUILDS:
        raise LibraryNotFoundError(f"unknown build {build!r} (builds: {', '.join(BUILDS)})")


def library_path(build=DEFAULT_BUILD, library=None):
    """The library to load: the given path, the package's own, QVR_LIBRARY, or
    build/<build>/ of the build tree, the first that is given or exists."""
    check_build(build)
    if library:
        return Path(library)
    packaged = PACKAGE_DIR / "lib" / build / LIBRARY_NAME
    if packaged.is_file():
        return packaged
    if os.environ.get("QVR_LIBRARY"):
        return Path(os.environ["QVR_LIBRARY"])
    built = build_tree() / build / LIBRARY_NAME
    if built.is_file():
        return built
    raise LibraryNotFoundError(
        f"no {build} library found (looked at {packaged}, QVR_LIBRARY and {built}); "
        "build it, or set QVR_LIBRARY or pass library="
    )
