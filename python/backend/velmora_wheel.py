# SPDX-License-Identifier: MIT
"""A build backend (PEP 517) for the velmora package that needs only the standard library.

setuptools before 70.1 builds wheels only with the separate `wheel` package, which a stock
Python does not always bring; this backend writes the wheel itself, so that
`pip install --no-build-isolation ./python` works offline with any Python 3.8 or later.
The wheel holds the pure-Python package and, when VELMORA_WHEEL_LIBRARY names a built
libvelmora.so.2 or VELMORA.DLL, that library beside it; with the setting library=build
(`pip install --no-build-isolation --config-settings library=build ./python`) it builds
the library from the source tree around it with CMake and puts that one beside it.
"""

import base64
import hashlib
import io
import os
import re
import subprocess
import sysconfig
import tempfile
import tarfile
import zipfile

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PACKAGE = "velmora"


def _version():
    with open(os.path.join(HERE, PACKAGE, "__init__.py"), encoding="utf-8") as source:
        found = re.search(r'^__version__ = "([^"]+)"', source.read(), re.M)
    if not found:
        raise RuntimeError("velmora/__init__.py states no __version__")
    return found.group(1)


def _metadata():
    with open(os.path.join(HERE, "README.md"), encoding="utf-8") as readme:
        description = readme.read()
    return (
        "Metadata-Version: 2.1\n"
        "Name: velmora\n"
        f"Version: {_version()}\n"
        "Summary: Spanish text pre-processing for text-to-speech: the Velmora library from Python\n"
        "License: MIT\n"
        "Requires-Python: >=3.8\n"
        "Description-Content-Type: text/markdown\n"
        f"\n{description}"
    )


def _build_library(directory):
    """Builds the shared library alone from the source tree that holds this package."""
    tree = os.path.dirname(HERE)
    if not os.path.exists(os.path.join(tree, "CMakeLists.txt")):
        raise RuntimeError(f"library=build: no Velmora source tree around {HERE}")
    build = os.path.join(directory, "build")
    subprocess.run(["cmake", "-S", tree, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DVELMORA_TESTS=OFF",
                    "-DVELMORA_BUILD_STATIC=OFF", "-DVELMORA_CLI_TRANSLIT=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", "velmora", "-j", "4"], check=True, stdout=subprocess.DEVNULL)
    for name in ("libvelmora.so.2", "VELMORA.DLL", "libvelmora.2.dylib"):
        if os.path.exists(os.path.join(build, "bin", name)):
            return os.path.join(build, "bin", name)
    raise RuntimeError(f"library=build: the build made no library in {build}/bin")


def _library(config_settings, directory):
    if (config_settings or {}).get("library") == "build":
        return _build_library(directory)
    return os.environ.get("VELMORA_WHEEL_LIBRARY")


def _package_files(library=None):
    """(path in the wheel, path on disk) of every file the package installs."""
    files = []
    for name in sorted(os.listdir(os.path.join(HERE, PACKAGE))):
        if name.endswith(".py") or name == "py.typed":
            files.append((f"{PACKAGE}/{name}", os.path.join(HERE, PACKAGE, name)))
    if library:
        if not os.path.isfile(library):
            raise RuntimeError(f"no library file {library}")
        files.append((f"{PACKAGE}/{os.path.basename(library)}", library))
    return files


class _Wheel:
    def __init__(self, directory, tag):
        self.dist_info = f"velmora-{_version()}.dist-info"
        self.name = f"velmora-{_version()}-{tag}.whl"
        self.path = os.path.join(directory, self.name)
        self.tag = tag
        self.records = []
        self.zip = zipfile.ZipFile(self.path, "w", zipfile.ZIP_DEFLATED)

    def add(self, name, data):
        self.zip.writestr(name, data)
        digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
        self.records.append(f"{name},sha256={digest},{len(data)}")

    def finish(self):
        self.add(f"{self.dist_info}/METADATA", _metadata().encode("utf-8"))
        self.add(f"{self.dist_info}/WHEEL",
                 f"Wheel-Version: 1.0\nGenerator: velmora_wheel\nRoot-Is-Purelib: true\nTag: {self.tag}\n"
                 .encode())
        record = f"{self.dist_info}/RECORD"
        self.zip.writestr(record, "\n".join(self.records + [f"{record},,"]) + "\n")
        self.zip.close()
        return self.name


def _tag(library):
    # A bundled library ties the wheel to its platform; without one it is pure Python.
    if not library:
        return "py3-none-any"

    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return f"py3-none-{platform}"


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def get_requires_for_build_editable(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    with tempfile.TemporaryDirectory() as scratch:
        library = _library(config_settings, scratch)
        wheel = _Wheel(wheel_directory, _tag(library))
        for name, path in _package_files(library):
            with open(path, "rb") as file:
                wheel.add(name, file.read())
        return wheel.finish()


def build_editable(wheel_directory, config_settings=None, metadata_directory=None):
    wheel = _Wheel(wheel_directory, "py3-none-any")
    wheel.add("velmora_editable.pth", (HERE + "\n").encode())
    return wheel.finish()


def build_sdist(sdist_directory, config_settings=None):
    name = f"velmora-{_version()}"
    with tarfile.open(os.path.join(sdist_directory, f"{name}.tar.gz"), "w:gz") as sdist:
        for entry in ("pyproject.toml", "README.md", "backend", PACKAGE, "tests"):
            sdist.add(os.path.join(HERE, entry), f"{name}/{entry}",
                      filter=lambda info: None if "__pycache__" in info.name else info)
        info = tarfile.TarInfo(f"{name}/PKG-INFO")
        data = _metadata().encode("utf-8")
        info.size = len(data)

        sdist.addfile(info, io.BytesIO(data))
    return f"{name}.tar.gz"
