# SPDX-License-Identifier: MIT
"""The message loop of velmora.h over ctypes: one Module is one instance of the library."""

import ctypes
import ctypes.util
import os
import sys
from dataclasses import dataclass, field
from typing import Any, Callable, Dict, Iterator, List, Optional, Tuple, Union

# Result codes, as velmora.h states them.
VM_OK = 0
VM_OPEN_FAILED = -1
VM_NO_TEXT_YET = -2
VM_INVALID = -3
VM_BAD_HANDLE = -4
VM_END_OF_TEXT = -5
VM_NO_RESOURCES = -6
VM_RESOURCES_LOCKED = -7
VM_BUFFER_FAILED = -8

_RESULT_NAMES = {
    VM_OK: "ok",
    VM_OPEN_FAILED: "open failed",
    VM_NO_TEXT_YET: "no text yet",
    VM_INVALID: "invalid",
    VM_BAD_HANDLE: "bad handle",
    VM_END_OF_TEXT: "end of text",
    VM_NO_RESOURCES: "no resources",
    VM_RESOURCES_LOCKED: "resources locked",
    VM_BUFFER_FAILED: "buffer failed",
}

_INPUT_END = -5
_LOOKUP_HIT, _LOOKUP_MISS = 1, -1
_LOOKUP_REPLY_ROOM = 1024
_BUFFER_SIZE = 1280
_RESOURCE_SLOTS = 15
(_SLOT_INPUT, _SLOT_ALLOCATE, _SLOT_REALLOCATE, _SLOT_RELEASE, _SLOT_ALLOCATE_TAG, _SLOT_SECOND_TAG,
 _SLOT_LOOKUP) = range(7)
_TAG_SUMMARY, _TAG_WORD_RUN, _TAG_BOOKMARK, _TAG_PROSODY, _TAG_PAUSE, _TAG_WAIT = 1, 2, 8, 16, 32, 128
READ_MODES = ("spell", "word", "sentence", "terminator")


class VelmoraError(Exception):
    """A call into the module failed; `code` is its result code (VM_INVALID, ...)."""

    def __init__(self, code: int, what: str) -> None:
        super().__init__(f"{what}: {code} ({_RESULT_NAMES.get(code, 'unknown result')})")
        self.code = code


class LibraryNotFoundError(OSError):
    """No Velmora library could be loaded; the message lists where it was looked for."""


# ---- The records and callback types of velmora.h ----------------------------------------

class _TagNode(ctypes.Structure):
    pass


_TagNode._fields_ = [("type", ctypes.c_int32), ("inStart", ctypes.c_int32), ("inLength", ctypes.c_int32),
                     ("outStart", ctypes.c_int32), ("outLength", ctypes.c_int32), ("value", ctypes.c_int32),
                     ("next", ctypes.POINTER(_TagNode))]


class _MessageSlot(ctypes.Structure):
    _fields_ = [("size", ctypes.c_int32), ("buffer", ctypes.c_void_p)]


class _MessageBlock(ctypes.Structure):
    _fields_ = [("attached", ctypes.c_uint16), ("slots", ctypes.c_int16), ("slot", _MessageSlot * 2)]


_user = ctypes.c_size_t   # uintptr_t
# Host callbacks are __cdecl on Windows too; the exports are __stdcall there.
_InputFn = ctypes.CFUNCTYPE(ctypes.c_int32, _user, ctypes.POINTER(ctypes.c_char), ctypes.POINTER(ctypes.c_int32))
_AllocateFn = ctypes.CFUNCTYPE(ctypes.c_void_p, _user, ctypes.c_uint32, ctypes.c_int32)
_ReallocateFn = ctypes.CFUNCTYPE(ctypes.c_void_p, _user, ctypes.c_void_p, ctypes.c_uint32)
_ReleaseFn = ctypes.CFUNCTYPE(None, _user, ctypes.c_void_p)
_AllocateTagFn = ctypes.CFUNCTYPE(ctypes.c_void_p, _user)
_SecondTagFn = ctypes.CFUNCTYPE(None, _user)
_LookupFn = ctypes.CFUNCTYPE(ctypes.c_int32, _user, ctypes.c_char_p, ctypes.POINTER(ctypes.c_char),
                             ctypes.POINTER(ctypes.c_uint16))


def _library_names() -> List[str]:
    if sys.platform == "win32":
        return ["VELMORA.DLL"]
    if sys.platform == "darwin":
        return ["libvelmora.2.dylib", "libvelmora.dylib"]
    return ["libvelmora.so.2"]


def find_library(library: Optional[str] = None) -> ctypes.CDLL:
    """Loads the library: `library` if given, else $VELMORA_LIBRARY, else one installed
    beside this package, else the system's by the loader's own search (on Linux the system
    directories, an rpath, LD_LIBRARY_PATH; on Windows the program's directory and PATH)."""
    loader = ctypes.WinDLL if sys.platform == "win32" else ctypes.CDLL  # type: ignore[attr-defined]
    here = os.path.dirname(os.path.abspath(__file__))
    if library:
        candidates = [library]
    elif os.environ.get("VELMORA_LIBRARY"):
        candidates = [os.environ["VELMORA_LIBRARY"]]
    else:
        candidates = [os.path.join(here, name) for name in _library_names()]
        candidates = [path for path in candidates if os.path.exists(path)] + _library_names()
        found = ctypes.util.find_library("velmora")
        if found and found not in candidates:
            candidates.append(found)
    errors = []
    for candidate in candidates:
        try:
            return loader(candidate)
        except OSError as error:
            errors.append(f"  {candidate}: {error}")
    raise LibraryNotFoundError("cannot load the Velmora library; tried:\n" + "\n".join(errors) +
                               "\ngive its path as Module(library=...) or in VELMORA_LIBRARY")


def _c_library() -> ctypes.CDLL:
    if sys.platform == "win32":
        return ctypes.cdll.msvcrt
    return ctypes.CDLL(ctypes.util.find_library("c") or None)


# ---- What a chunk carries ---------------------------------------------------------------

_STYLES = ("normal", "calm", "monotone", "whisper", "noprosody", "computer", "excited", "singing", "loud")
_TAG_NAMES = {_TAG_SUMMARY: "summary", _TAG_WORD_RUN: "word-run", _TAG_BOOKMARK: "bookmark",
              _TAG_PROSODY: "prosody", _TAG_PAUSE: "pause", _TAG_WAIT: "wait"}


def _sound_level(digit: int) -> int:
    if 0x30 <= digit <= 0x39:
        return digit - 0x30
    if 0x61 <= digit <= 0x66:
        return digit - 0x61 + 10
    return -1


def _meaning(kind: int, value: int) -> Dict[str, Any]:
    """What a tag says, with the keys of velmora-cli --json's "meaning"."""
    value &= 0xFFFFFFFF
    if kind == _TAG_SUMMARY:
        kinds = {0x01: "text", 0x02: "name", 0x10: "beep", 0x20: "tone", 0x40: "articulation", 0x80: "reset"}
        meaning: Dict[str, Any] = {"type": "summary", "kind": kinds.get(value & 0xFF, "unknown")}
        if meaning["kind"] in ("beep", "tone"):
            meaning["level"] = _sound_level((value >> 8) & 0xFF)
        letter, number = (value >> 16) & 0xFF, value >> 24
        if letter or number:
            meaning["speaker"] = {1: "M", 2: "F"}.get(letter, "?") + str(number)
        return meaning
    if kind == _TAG_PROSODY:
        high = value >> 16
        prosody = {0x0004: "rate", 0x0002: "pitch", 0x0001: "volume", 0x0008: "s", 0x0010: "style"}
        name = prosody.get(value & 0xFFFF, "unknown")
        if name == "style":
            return {"type": "prosody", "kind": "style",
                    "style": _STYLES[high] if high < len(_STYLES) else f"style {high}", "code": high}
        if name == "unknown":
            return {"type": "prosody", "kind": "unknown"}
        return {"type": "prosody", "kind": name, "level": high if name == "volume" else high - 0x30}
    if kind == _TAG_WORD_RUN:
        return {"type": "word-run"}
    if kind == _TAG_BOOKMARK:
        return {"type": "bookmark", "number": _signed(value)}
    if kind == _TAG_PAUSE:
        return {"type": "pause", "length": _signed(value)}
    if kind == _TAG_WAIT:
        return {"type": "wait", "level": _signed(value) - 0x30}
    return {"type": "unknown"}


def _signed(value: int) -> int:
    return value - (1 << 32) if value & 0x80000000 else value


@dataclass(frozen=True)
class Tag:
    """One tag of a chunk: its type and value as the module gives them, their meaning
    decoded, and the input and output spans it covers."""

    type: int
    value: int                     # the int32 of the record, as velmora-cli --json gives it
    in_start: int
    in_length: int
    out_start: int
    out_length: int
    name: str = ""                 # summary, word-run, bookmark, prosody, pause, wait
    meaning: Dict[str, Any] = field(default_factory=dict)   # {"type": "prosody", "kind": "rate", "level": 7}


@dataclass(frozen=True)
class Chunk:
    """One chunk: its text decoded from code page 437 (the engine's control sequences are
    left in as their characters; `raw` holds the bytes), one attribute byte per byte of it,
    its tags (the summary first), why it ended, and the read mode it was cut in.

    `end` is one of "sentence", "blank-line", "read-mode", "code", "line-end", "length",
    "end-of-text".
    `start` and `length` are the input span of its summary tag: characters of the text
    given, since Windows-1252 has one byte per character."""

    text: str
    raw: bytes
    attributes: bytes
    tags: Tuple[Tag, ...]
    end: str
    read_mode: str
    start: int
    length: int


# ---- Why a chunk ended: the module does not say, the text around it does ----------------

_BLANKS = b" \t\n\r"
_CUTTING_TAGS = {b"SPK", b"S", b"WAIT", b"CHR", b"BEEP", b"TONE", b"ART", b"PP", b"RST"}


def _sequence_at(text: bytes, at: int) -> Tuple[int, bool]:
    """The length of the control code at `at` (an ESC), and whether it cuts a chunk."""
    n, i = len(text), at + 1
    if i >= n:
        return 1, False
    letter = chr(text[i]).upper()
    following = chr(text[i + 1]) if i + 1 < n else ""
    if letter == "\\":
        close = text.find(b"\\", i + 1)
        stop = n if close < 0 else close
        name = bytearray()
        for j in range(i + 1, stop):
            if text[j] == ord("="):
                break
            if text[j] not in _BLANKS and text[j] != 0xA0:
                name.append(ord(chr(text[j]).upper()) if text[j] < 0x80 else text[j])
        return (n - at if close < 0 else close + 1 - at), bytes(name) in _CUTTING_TAGS
    length, cuts = 2, False
    if letter == "S":
        if following.upper() in ("F", "M") and following:
            length = 3
        digit = (chr(text[i + 2]) if i + 2 < n else "") if length == 3 else following
        cuts = digit.isdigit() and digit.isascii()
    elif letter in "WMB":
        cuts = following.isascii() and following.isdigit()
    elif letter == "T":
        cuts = following != "" and following in "0123456789abcdefABCDEF"
    elif letter == "A":
        cuts = following.upper() in ("F", "P") and following != ""
    elif letter == "%":
        cuts = "A" <= following.upper() <= "Z" and following != ""
    elif letter in "FE":
        cuts = True
    end = at + length
    while end < n and 0x30 <= text[end] <= 0x39:
        end += 1
    return end - at, cuts


def _chunk_end(text: bytes, start: int, length: int, summary: int, read_mode: str) -> str:
    if summary & 0xFF != 0x01:
        return "code"          # beeps, tones, names, articulations and resets stand alone
    n = len(text)
    begin = min(max(start, 0), n)
    end = begin if length < 0 else min(begin + length, n)
    at, line_ends, cutting = end, 0, False
    while at < n:
        if text[at] == 0x0A:
            line_ends += 1
            at += 1
        elif text[at] in _BLANKS:
            at += 1
        elif text[at] == 0x1B:
            size, cuts = _sequence_at(text, at)
            if cuts:
                cutting = True
                break
            at += size
        else:
            break
    back = end
    while back > begin and text[back - 1] in _BLANKS:
        line_ends += text[back - 1] == 0x0A
        back -= 1
    if not cutting and at >= n:
        return "end-of-text"
    if read_mode in ("spell", "word"):
        return "read-mode"
    if line_ends >= 2:
        return "blank-line"
    if read_mode == "terminator" and line_ends >= 1:
        return "read-mode"
    last = end
    while last > begin and (text[last - 1] in _BLANKS or text[last - 1] in b"\"')]\x94\x92\xbb"):
        last -= 1
    if last > begin and text[last - 1] in b".!?:;\x85":
        return "sentence"
    flush = end
    while flush > begin and text[flush - 1] in _BLANKS:
        flush -= 1
    if cutting or (flush >= begin + 2 and text[flush - 2] == 0x1B and text[flush - 1] in b"Ee"):
        return "code"
    if line_ends == 1:
        return "line-end"      # a heading, or the line before a list item
    return "length"


# ---- The module ---------------------------------------------------------------------------

Lookup = Callable[[str], Optional[str]]


class Module:
    """One instance of the module.

    read_mode: "spell", "word", "sentence" (the module's default) or "terminator".
    mask: the tag types to deliver (the "Ms" command); None keeps the module's 0xFFF9.
    lookup: called with each word (as str) the module asks about, in each of its forms;
        return the replacement, or None when the word is not yours. An exception it raises
        stops the text and comes out of chunks().
    library: the library file to load; see find_library() for where it is looked for.

    A Module is not safe to share between threads; open one per thread. close() (or the
    with statement) ends the instance."""

    def __init__(self, read_mode: str = "sentence", mask: Optional[int] = None,
                 lookup: Optional[Lookup] = None, library: Optional[str] = None) -> None:
        if read_mode not in READ_MODES:
            raise ValueError(f"read_mode must be one of {', '.join(READ_MODES)}, not {read_mode!r}")
        self._lib = find_library(library)
        self._libc = _c_library()
        self._libc.malloc.restype = ctypes.c_void_p
        self._libc.malloc.argtypes = [ctypes.c_size_t]
        self._libc.realloc.restype = ctypes.c_void_p
        self._libc.realloc.argtypes = [ctypes.c_void_p, ctypes.c_size_t]
        self._libc.free.restype = None
        self._libc.free.argtypes = [ctypes.c_void_p]
        self._declare()
        self._read_mode = read_mode
        self._mask = mask
        self._lookup = lookup
        self._input = b""
        self._offset = 0
        self._failure: Optional[BaseException] = None
        self._running = False
        self._handle = 0
        # The callbacks live as long as the instance: the module keeps their addresses.
        self._callbacks = [
            _InputFn(self._on_input), _AllocateFn(lambda user, size, kind: self._libc.malloc(max(size, 1))),
            _ReallocateFn(lambda user, block, size: self._libc.realloc(block, max(size, 1))),
            _ReleaseFn(lambda user, block: self._libc.free(block)),
            _AllocateTagFn(lambda user: self._libc.malloc(ctypes.sizeof(_TagNode))),
            _SecondTagFn(lambda user: None), _LookupFn(self._on_lookup)]
        self._open()

    # -- set-up --
    def _declare(self) -> None:
        lib = self._lib
        lib.stdOpen.restype = ctypes.c_int32
        lib.stdOpen.argtypes = [ctypes.POINTER(ctypes.c_int32), ctypes.POINTER(ctypes.c_void_p),
                                ctypes.POINTER(ctypes.c_size_t), ctypes.c_int32, ctypes.c_int32, ctypes.c_int32]
        lib.stdClose.restype = ctypes.c_int32
        lib.stdClose.argtypes = [ctypes.c_int32]
        lib.stdGetMessage.restype = ctypes.c_int32
        lib.stdGetMessage.argtypes = [ctypes.c_int32, ctypes.POINTER(_MessageBlock),
                                      ctypes.POINTER(ctypes.POINTER(_TagNode))]
        lib.stdCommand.restype = ctypes.c_int32
        lib.stdCommand.argtypes = [ctypes.c_int32, ctypes.c_int32, ctypes.POINTER(ctypes.c_char_p),
                                   ctypes.c_int32, ctypes.c_char_p]
        lib.stdVers.restype = ctypes.c_char_p
        lib.stdVers.argtypes = []

    def _open(self) -> None:
        callbacks = (ctypes.c_void_p * _RESOURCE_SLOTS)()
        for slot, callback in enumerate(self._callbacks):
            if slot != _SLOT_LOOKUP or self._lookup is not None:
                callbacks[slot] = ctypes.cast(callback, ctypes.c_void_p).value
        user_data = (ctypes.c_size_t * _RESOURCE_SLOTS)()
        buffers = ctypes.c_int32(0)
        handle = self._lib.stdOpen(ctypes.byref(buffers), callbacks, user_data, _RESOURCE_SLOTS, 0, 0)
        if handle <= 0:
            raise VelmoraError(handle, "stdOpen")
        self._handle = handle
        self._command("set", "readmode", self._read_mode)
        if self._mask is not None:
            self._command("Ms", str(self._mask))

    def _command(self, *words: str) -> str:
        argv = (ctypes.c_char_p * len(words))(*(word.encode("ascii") for word in words))
        reply = ctypes.create_string_buffer(64)
        result = self._lib.stdCommand(self._handle, len(words), argv, len(reply), reply)
        if result != VM_OK:
            raise VelmoraError(result, "stdCommand " + " ".join(words))
        return reply.value.decode("ascii", "replace")

    # -- callbacks --
    def _on_input(self, user: int, buffer: Any, count: Any) -> int:
        left = len(self._input) - self._offset
        if left <= 0:
            return _INPUT_END
        n = min(left, count[0])
        ctypes.memmove(buffer, self._input[self._offset:self._offset + n], n)
        self._offset += n
        count[0] = n
        return 0

    def _on_lookup(self, user: int, word: bytes, reply: Any, count: Any) -> int:
        if self._failure is not None or self._lookup is None:
            return _LOOKUP_MISS
        try:
            answer = self._lookup(word.decode("cp1252", "replace"))
            if answer is None:
                return _LOOKUP_MISS
            data = answer.encode("cp1252")
        except BaseException as error:  # it goes out of chunks(), not into the C stack
            self._failure = error
            return 0       # "anything else": the module stops asking about this word
        if len(data) >= _LOOKUP_REPLY_ROOM // 2:
            return _LOOKUP_MISS
        ctypes.memmove(reply, data, len(data))
        count[0] = len(data)
        return _LOOKUP_HIT

    # -- the message loop --
    @property
    def read_mode(self) -> str:
        """The read mode new texts start in."""
        return self._read_mode

    @property
    def banner(self) -> str:
        """The module's version banner (stdVers)."""
        return self._lib.stdVers().decode("cp1252")

    def chunks(self, text: Union[str, bytes]) -> Iterator[Chunk]:
        """The chunks of one text, in order. A str is encoded as Windows-1252 (a character
        it lacks raises UnicodeEncodeError); bytes are taken as Windows-1252 already."""
        data = text.encode("cp1252") if isinstance(text, str) else bytes(text)
        if self._handle == 0:
            raise VelmoraError(VM_BAD_HANDLE, "the module is closed")
        if self._running:
            raise RuntimeError("a text of this Module is still being read; finish it first")
        self._input, self._offset, self._failure, self._running = data, 0, None, True
        finished = False
        try:
            buffers = (ctypes.create_string_buffer(_BUFFER_SIZE), ctypes.create_string_buffer(_BUFFER_SIZE))
            while True:
                block = _MessageBlock()
                block.slots = 2
                for slot, buffer in zip(block.slot, buffers):
                    slot.size = _BUFFER_SIZE
                    slot.buffer = ctypes.cast(buffer, ctypes.c_void_p)
                tags = ctypes.POINTER(_TagNode)()
                result = self._lib.stdGetMessage(self._handle, ctypes.byref(block), ctypes.byref(tags))
                received = self._take_tags(tags)
                if self._failure is not None:
                    raise self._failure
                if result == VM_END_OF_TEXT:
                    finished = True
                    return
                if result != VM_OK:
                    raise VelmoraError(result, "stdGetMessage")
                length = max(0, min(block.slot[0].size, _BUFFER_SIZE))
                raw = buffers[0].raw[:length]
                summary = received[0] if received and received[0].type == _TAG_SUMMARY else None
                start = summary.in_start if summary else 0
                span = summary.in_length if summary else 0
                mode = self._command("get", "readmode")
                end = _chunk_end(data, start, span, summary.value if summary else 0x01, mode)
                yield Chunk(text=raw.decode("cp437"), raw=raw, attributes=buffers[1].raw[:length],
                            tags=tuple(received), end=end, read_mode=mode, start=start, length=span)
        finally:
            self._running = False
            if not finished:
                # Left in the middle of a text: a fresh instance starts the next one cleanly.
                self._reopen()

    def _take_tags(self, tags: Any) -> List[Tag]:
        received = []
        while tags:
            node = tags.contents
            kind, value = node.type, node.value
            received.append(Tag(type=kind, value=value, in_start=node.inStart, in_length=node.inLength,
                                out_start=node.outStart, out_length=node.outLength,
                                name=_TAG_NAMES.get(kind, f"type-{kind}"), meaning=_meaning(kind, value)))
            following = node.next
            self._libc.free(ctypes.cast(tags, ctypes.c_void_p))
            tags = following
        return received

    def _reopen(self) -> None:
        if self._handle:
            self._lib.stdClose(self._handle)
            self._handle = 0
            self._open()

    def sentences(self, text: Union[str, bytes]) -> List[str]:
        """The sentences of a text as the module finds them in the sentence read mode, each
        cut from the text as given, without the blanks around it. A chunk that a length
        limit or a code cut off continues its sentence."""
        source = text if isinstance(text, str) else bytes(text).decode("cp1252", "replace")
        saved = self._read_mode
        self._command("set", "readmode", "sentence")
        found: List[str] = []
        first, last = -1, 0
        try:
            for chunk in self.chunks(text):
                if first < 0:
                    first = chunk.start
                last = chunk.start + chunk.length
                if chunk.end in ("sentence", "blank-line", "line-end", "end-of-text"):
                    found.append(source[first:last])
                    first = -1
            if first >= 0:
                found.append(source[first:last])
        finally:
            if self._handle:
                self._command("set", "readmode", saved)
        return [sentence for sentence in (part.strip(" \t\r\n") for part in found) if sentence]

    def close(self) -> None:
        """Ends the instance; the Module cannot be used after it."""
        if self._handle:
            result = self._lib.stdClose(self._handle)
            self._handle = 0
            if result != VM_OK:
                raise VelmoraError(result, "stdClose")

    def __enter__(self) -> "Module":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __del__(self) -> None:
        try:
            self.close()
        except Exception:
            pass
