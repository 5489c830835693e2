"""Where the built library and the qvr-replay tool are."""

import functools
import json
import os
import shutil
import sys
from pathlib import Path

from .errors import LibraryNotFoundError

PACKAGE_DIR = Path(__file__).resolve().parent
SOURCE_TREE = PACKAGE_DIR.parent.parent
LIBRARY_NAME = "QVRIndicators.dll" if sys.platform == "win32" else "libQVRIndicators.so"
REPLAY_NAME = "qvr-replay.exe" if sys.platform == "win32" else "qvr-replay"


def build_tree():
    """The CMake build directory: QVR_BUILD_TREE, else build/ of the source tree."""
    return Path(os.environ.get("QVR_BUILD_TREE") or SOURCE_TREE / "build")


@functools.lru_cache(maxsize=None)
def builds():
    """The build names, from the qvr_builds.json that the configure writes: the
    one in the package directory, else the one of the build tree."""
    candidates = [PACKAGE_DIR / "qvr_builds.json", build_tree() / "generated" / "qvr_builds.json"]
    for path in candidates:
        if path.is_file():
            with open(path) as f:
                return tuple(json.load(f)["builds"])
    raise LibraryNotFoundError(
        f"no qvr_builds.json found (looked at {', '.join(str(p) for p in candidates)}); configure the build tree"
    )


def check_build(build):
    if build not in builds():
        raise LibraryNotFoundError(f"unknown build {build!r} (builds: {', '.join(builds())})")


def library_path(build="full", library=None):
    """The library to load: the given path, QVR_LIBRARY, one in the package
    directory, or build/<build>/ of the build tree, the first that is given or
    exists."""
    check_build(build)
    if library:
        return Path(library)
    if os.environ.get("QVR_LIBRARY"):
        return Path(os.environ["QVR_LIBRARY"])
    candidates = [PACKAGE_DIR / build / LIBRARY_NAME, PACKAGE_DIR / LIBRARY_NAME, build_tree() / build / LIBRARY_NAME]
    for path in candidates:
        if path.is_file():
            return path
    raise LibraryNotFoundError(
        f"no {build} library found (looked at {', '.join(str(p) for p in candidates)}); "
        "build it, or set QVR_LIBRARY or pass library="
    )


def replay_path(library=None):
    """The qvr-replay program: QVR_REPLAY, next to the library (or one directory
    up, as in the build tree), in the build tree, or on PATH."""
    if os.environ.get("QVR_REPLAY"):
        return Path(os.environ["QVR_REPLAY"])
    candidates = []
    if library is not None:
        library = Path(library).resolve()
        candidates += [library.parent / REPLAY_NAME, library.parent.parent / REPLAY_NAME]
    candidates += [PACKAGE_DIR / REPLAY_NAME, build_tree() / REPLAY_NAME]
    for path in candidates:
        if path.is_file():
            return path
    found = shutil.which(REPLAY_NAME)
    if found:
        return Path(found)
    raise LibraryNotFoundError(
        f"qvr-replay not found (looked at {', '.join(str(p) for p in candidates)} and PATH); set QVR_REPLAY"
    )
