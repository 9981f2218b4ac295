"""A build backend (PEP 517) for the velmora package that needs only the standard library.

setuptools before 70.1 builds wheels only with the separate `wheel` package, which a stock
Python does not always bring; this backend writes the wheel itself, so that
`pip install --no-build-isolation ./python` works offline with any Python 3.8 or later.
The wheel holds the pure-Python package and, when VELMORA_WHEEL_LIBRARY names a built
libvelmora.so.2 or VELMORA.DLL, that library beside it.
"""

import base64
import hashlib
import io
import os
import re
import sysconfig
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


def _package_files():
    """(path in the wheel, path on disk) of every file the package installs."""
    files = []
    for name in sorted(os.listdir(os.path.join(HERE, PACKAGE))):
        if name.endswith(".py") or name == "py.typed":
            files.append((f"{PACKAGE}/{name}", os.path.join(HERE, PACKAGE, name)))
    library = os.environ.get("VELMORA_WHEEL_LIBRARY")
    if library:
        if not os.path.isfile(library):
            raise RuntimeError(f"VELMORA_WHEEL_LIBRARY: no file {library}")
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


def _tag():
    # A bundled library ties the wheel to its platform; without one it is pure Python.
    if not os.environ.get("VELMORA_WHEEL_LIBRARY"):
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
    wheel = _Wheel(wheel_directory, _tag())
    for name, path in _package_files():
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
