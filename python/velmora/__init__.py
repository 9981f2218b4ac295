# SPDX-License-Identifier: MIT
"""Velmora, the Spanish text pre-processor for text-to-speech, from Python.

    import velmora
    with velmora.Module(read_mode="sentence") as module:
        for chunk in module.chunks("Hola, Sr. Pérez. ¿Qué tal?"):
            print(chunk.end, chunk.text, [tag.meaning for tag in chunk.tags])

`Module` opens one instance of the library (libvelmora.so.2, or VELMORA.DLL from a
32-bit Python on Windows) and runs the message loop of the integration guide over ctypes:
the text goes in as Windows-1252, each chunk comes back decoded from code page 437 with
its attribute bytes, its tags decoded and the reason it ended. Every failure of the module
is a `VelmoraError` carrying the module's result code.
"""

from ._module import (
    Chunk,
    LibraryNotFoundError,
    Module,
    Tag,
    VelmoraError,
    find_library,
)
from ._module import (  # the result codes of velmora.h
    VM_BAD_HANDLE,
    VM_BUFFER_FAILED,
    VM_END_OF_TEXT,
    VM_INVALID,
    VM_NO_RESOURCES,
    VM_NO_TEXT_YET,
    VM_OK,
    VM_OPEN_FAILED,
    VM_RESOURCES_LOCKED,
)

__version__ = "2.1.5"

__all__ = [
    "Chunk",
    "LibraryNotFoundError",
    "Module",
    "Tag",
    "VelmoraError",
    "find_library",
    "__version__",
    "VM_OK",
    "VM_OPEN_FAILED",
    "VM_NO_TEXT_YET",
    "VM_INVALID",
    "VM_BAD_HANDLE",
    "VM_END_OF_TEXT",
    "VM_NO_RESOURCES",
    "VM_RESOURCES_LOCKED",
    "VM_BUFFER_FAILED",
]
