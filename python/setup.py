"""The package's version is the project's (qvr_builds.json, which scripts/wheel puts
into the package), and its wheel is tagged for the platform of the libraries it
carries; they need no particular Python, so the tag is py3-none-<platform>."""

import json
from pathlib import Path

from setuptools import Distribution, setup
from wheel.bdist_wheel import bdist_wheel

INFO = Path(__file__).resolve().parent / "qvrindicators" / "qvr_builds.json"
if not INFO.is_file():
    raise SystemExit(f"{INFO} is missing: build the wheel with scripts/wheel")


class BinaryDistribution(Distribution):
    def has_ext_modules(self):
        return True


class PlatformWheel(bdist_wheel):
    def get_tag(self):
        return "py3", "none", super().get_tag()[2]


setup(version=json.loads(INFO.read_text())["version"], distclass=BinaryDistribution,
      cmdclass={"bdist_wheel": PlatformWheel})
