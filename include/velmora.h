/* SPDX-License-Identifier: MIT */
/*
 * velmora.h: the interface of VELMORA, the Spanish text pre-processor for text-to-speech.
 *
 * This is the only header a host needs, and the only one it may rely on. The module is
 * a 32-bit Windows DLL (VELMORA.DLL) and, built from the same sources, a Linux shared
 * library (libvelmora.so). The host opens an instance, hands it its callbacks, and then
 * calls stdGetMessage until it answers VM_END_OF_TEXT; each successful call returns one
 * chunk of text in code page 437, one attribute byte per character and a list of tags.
 *
 * Every argument and result is 32 bits wide on the Windows target. Exports use __stdcall
 * (the callee pops its arguments), host callbacks are __cdecl (the caller pops them).
 */
#ifndef VELMORA_H
#define VELMORA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define VM_API __stdcall
#define VM_CALLBACK __cdecl
#define VM_EXPORT
#else
#define VM_API
#define VM_CALLBACK
#define VM_EXPORT __attribute__((visibility("default")))
#endif

/* ---- Version ----------------------------------------------------------------------- */
/* The version of this header and of the library built with it; the build checks it
 * against its own. stdVers() returns the module's banner, which keeps its own wording. */
#define VM_VERSION_MAJOR 2
#define VM_VERSION_MINOR 1
#define VM_VERSION_PATCH 5
#define VM_VERSION_STRING "2.1.5"

/* ---- Result codes, shared by all entry points ------------------------------------- */
#define VM_OK                 0    /* success */
#define VM_OPEN_FAILED      (-1)   /* stdOpen: no slot free, or the new instance failed */
#define VM_NO_TEXT_YET      (-2)   /* stdGetMessage: the input callback had nothing for now; call again later */
#define VM_INVALID          (-3)   /* not valid in this state, malformed, a null argument, or failed inside */
#define VM_BAD_HANDLE       (-4)   /* the handle is 0, above 64, or names an empty slot */
#define VM_END_OF_TEXT      (-5)   /* stdGetMessage: the end of the text has been reached */
#define VM_NO_RESOURCES     (-6)   /* the host resources are missing or incomplete */
#define VM_RESOURCES_LOCKED (-7)   /* the host resources cannot be changed while a text is in progress */
#define VM_BUFFER_FAILED    (-8)   /* stdGetMessage: a message buffer is too small, or supplying one failed */

#define VM_REGISTRATION_FAILED ((int32_t)0x80040201)   /* DllRegisterServer: a registry step failed */

/* Results of the host's input callback (slot 0). */
#define VM_INPUT_END          (-5)   /* the text has ended */
#define VM_INPUT_NOT_YET      (-2)   /* no text for now; the module will ask again */

/* Results of the host's word look-up callback (slot 6). */
#define VM_LOOKUP_HIT           1
#define VM_LOOKUP_MISS        (-1)   /* -2 means the same */

/* Kinds passed to the allocation callback (slot 1). */
#define VM_KIND_MESSAGE_BUFFER  1    /* a 1280-byte message buffer the module supplies; the host keeps it */
#define VM_KIND_WORKING         2    /* the module's working memory; always released by the module */

#define VM_MESSAGE_BUFFER_SIZE  1280 /* every message buffer must hold at least this many bytes */
#define VM_BUFFERS_PER_MESSAGE  2    /* stdOpen stores this through its first argument */
#define VM_MAX_INSTANCES        64
#define VM_RESOURCE_SLOTS       15   /* entries of the callback and user-data arrays */
#define VM_REQUIRED_SLOTS       7    /* a count below this is incomplete */

/* Slots of the callback array; callback i is always called with userData[i] first. */
#define VM_SLOT_INPUT           0    /* optional: without it every text is empty */
#define VM_SLOT_ALLOCATE        1    /* required */
#define VM_SLOT_REALLOCATE      2    /* required */
#define VM_SLOT_RELEASE         3    /* required */
#define VM_SLOT_ALLOCATE_TAG    4    /* required */
#define VM_SLOT_SECOND_TAG      5    /* required, never called */
#define VM_SLOT_LOOKUP          6    /* optional word look-up */

/* Tag types (TagNode.type). */
#define VM_TAG_SUMMARY          1    /* always first: what the chunk is, where it lies, the speaker */
#define VM_TAG_WORD_RUN         2    /* a run of words without blanks; held back by the default mask */
#define VM_TAG_BOOKMARK         8
#define VM_TAG_PROSODY         16    /* rate, pitch, volume, S value, character style */
#define VM_TAG_PAUSE           32
#define VM_TAG_WAIT           128
#define VM_DEFAULT_TAG_MASK 0xFFF9

/* Summary tag value (type VM_TAG_SUMMARY): byte 0 the kind, byte 1 a detail, byte 2 the
 * speaker letter, byte 3 the speaker number. */
#define VM_SUMMARY_KIND(value)            ((uint32_t)(value) & 0xFFu)
#define VM_SUMMARY_DETAIL(value)          (((uint32_t)(value) >> 8) & 0xFFu)
#define VM_SUMMARY_SPEAKER_LETTER(value)  (((uint32_t)(value) >> 16) & 0xFFu)
#define VM_SUMMARY_SPEAKER_NUMBER(value)  (((uint32_t)(value) >> 24) & 0xFFu)
#define VM_SUMMARY_TEXT          0x01   /* a text chunk; detail 1 */
#define VM_SUMMARY_NAME          0x02   /* a name code: the chunk is the name in lower case */
#define VM_SUMMARY_BEEP          0x10   /* no text; detail the digit '0'..'9' */
#define VM_SUMMARY_TONE          0x20   /* no text; detail the digit '0'..'9' or 'a'..'f' */
#define VM_SUMMARY_ARTICULATION  0x40   /* the text "A" and the letter F or P as written */
#define VM_SUMMARY_RESET         0x80   /* no text: back to the defaults */
/* Speaker letters (byte 2); the number (byte 3) is 1 to 9, 0 where no speaker code stands. */
#define VM_SPEAKER_NONE          0
#define VM_SPEAKER_MALE          1      /* written M: <ESC>SM n, Spk=M n */
#define VM_SPEAKER_FEMALE        2      /* written F: <ESC>SF n, Spk=F n */

/* Prosody tag value (type VM_TAG_PROSODY): the kind in the low 16 bits, the setting in the
 * high 16 bits. Rate, pitch and S value carry their digit character (VM_DIGIT_BASE + n),
 * volume the number itself, style one of the VM_STYLE_ codes. */
#define VM_PROSODY_KIND(value)    ((uint32_t)(value) & 0xFFFFu)
#define VM_PROSODY_SETTING(value) ((uint32_t)(value) >> 16)
#define VM_PROSODY_VOLUME        0x0001
#define VM_PROSODY_PITCH         0x0002
#define VM_PROSODY_RATE          0x0004
#define VM_PROSODY_S_VALUE       0x0008 /* the chunk ends before it */
#define VM_PROSODY_STYLE         0x0010 /* the chunk ends before it */
#define VM_DIGIT_BASE            0x30   /* '0': rate, pitch, S value and wait travel as digits */
#define VM_WORD_RUN_VALUE        0x30   /* the value of every word-run tag */

/* Speaking styles of Chr= (VM_PROSODY_STYLE settings). */
#define VM_STYLE_NORMAL          0
#define VM_STYLE_CALM            1
#define VM_STYLE_MONOTONE        2
#define VM_STYLE_WHISPER         3
#define VM_STYLE_NOPROSODY       4
#define VM_STYLE_COMPUTER        5
#define VM_STYLE_EXCITED         6
#define VM_STYLE_SINGING         7
#define VM_STYLE_LOUD            8

/* ---- Records ----------------------------------------------------------------------- */

/* One tag of a chunk. The host allocates it (slot 4) and owns it once stdGetMessage has
 * returned it. The module sets every field, next included. 28 bytes on the 32-bit
 * target. */
typedef struct TagNode {
    int32_t type;          /* VM_TAG_...                                                  */
    int32_t inStart;       /* first input byte the tag covers, counted from the text start */
    int32_t inLength;      /* input bytes covered                                          */
    int32_t outStart;      /* output position, in the module's own count (see the guide)  */
    int32_t outLength;     /* output bytes covered                                         */
    int32_t value;         /* meaning depends on type                                      */
    struct TagNode *next;  /* following tag of the same chunk, or null                     */
} TagNode;

/* One buffer of a MessageBlock: 8 bytes on the 32-bit target. */
typedef struct MessageSlot {
    int32_t size;          /* in: the buffer's size (at least 1280); out: the chunk length,
                              or 1280 when the module supplied the buffer and kept it       */
    void *buffer;          /* the buffer, or null to have the module supply one (kind 1)   */
} MessageSlot;

/* The host's record through which the text and attribute buffers pass: 20 bytes on the
 * 32-bit target. */
typedef struct MessageBlock {
    uint16_t attached;     /* the module adds 1 per buffer it supplies, subtracts 1 per
                              buffer it takes back; it never reads the field              */
    int16_t slots;         /* number of slots; must be at least 2                          */
    MessageSlot slot[2];   /* slot 0: text (NUL-terminated); slot 1: attribute bytes       */
} MessageBlock;

/* ---- Host callbacks, in slot order ------------------------------------------------- */

/* Slot 0. *count holds the room on entry, and the room's bytes are zero; store the number
 * of bytes delivered (0..room). Return VM_INPUT_END, VM_INPUT_NOT_YET, or anything else
 * when *count is valid. */
typedef int32_t  (VM_CALLBACK *InputFn)(uintptr_t user, char *buffer, int32_t *count);
/* Slot 1. kind is VM_KIND_MESSAGE_BUFFER or VM_KIND_WORKING; null when it cannot. A refusal
 * is never lost in silence: a refused message buffer gives VM_BUFFER_FAILED; any other
 * refusal (here, in slot 2 or slot 4) that leaves something out of what the host would
 * receive makes stdGetMessage return VM_INVALID instead of the damaged chunk, or, for a tag
 * refused after its chunk's summary, on the call after that chunk (see stdGetMessage). */
typedef void    *(VM_CALLBACK *AllocateFn)(uintptr_t user, uint32_t size, int32_t kind);
/* Slot 2. Null when it cannot grow the block; the old block then stays valid. */
typedef void    *(VM_CALLBACK *ReallocateFn)(uintptr_t user, void *block, uint32_t size);
/* Slot 3. */
typedef void     (VM_CALLBACK *ReleaseFn)(uintptr_t user, void *block);
/* Slot 4. A TagNode (its fields need not be cleared), or null. Each chunk's summary is
 * asked for first. */
typedef TagNode *(VM_CALLBACK *AllocateTagFn)(uintptr_t user);
/* Slot 5: never called, must not be null; any function will do. */
typedef void     (VM_CALLBACK *SecondTagFn)(uintptr_t user);
/* Slot 6. text is NUL-terminated; reply is a 1024-byte area; *count is 0 on entry. Store
 * the reply's length in *count and return VM_LOOKUP_HIT, VM_LOOKUP_MISS (or -2), or
 * anything else to stop. The area holds zeros wherever earlier hits claimed or the module
 * wrote, so a count above what was written hands over zeros, which end the reply. */
typedef int32_t  (VM_CALLBACK *LookupFn)(uintptr_t user, const char *text, char *reply, uint16_t *count);

/* One entry of the callback array, for a host written in C. ISO C has no conversion
 * between function and object pointers, so storing a callback in a void * array warns
 * under -pedantic. Every member of this union is one pointer wide on both targets, so
 * an array of it is the void * array that stdOpen and stdSetResources take: store each
 * callback through the member of its slot and pass VM_CALLBACK_ARRAY(array).
 *
 *     VmCallbackSlot callbacks[VM_RESOURCE_SLOTS];
 *     memset(callbacks, 0, sizeof callbacks);
 *     callbacks[VM_SLOT_ALLOCATE].allocate = myAllocate;
 *     ...
 *     handle = stdOpen(&buffers, VM_CALLBACK_ARRAY(callbacks), userData, VM_RESOURCE_SLOTS, 0, 0);
 */
typedef union VmCallbackSlot {
    void *pointer;                /* what the module reads; null for an empty slot     */
    InputFn input;                /* slot 0 */
    AllocateFn allocate;          /* slot 1 */
    ReallocateFn reallocate;      /* slot 2 */
    ReleaseFn release;            /* slot 3 */
    AllocateTagFn allocateTag;    /* slot 4 */
    SecondTagFn secondTag;        /* slot 5 */
    LookupFn lookup;              /* slot 6 */
} VmCallbackSlot;
/* An array of VmCallbackSlot as the entry points' callback argument; no cast. */
#define VM_CALLBACK_ARRAY(slots) (&(slots)[0].pointer)

/* ---- Entry points ------------------------------------------------------------------ */

/* Creates an instance. Stores VM_BUFFERS_PER_MESSAGE through bufferCount on every call
 * (bufferCount may be null). callbacks and userData hold count entries; count must be at
 * least 7 (VM_REQUIRED_SLOTS), and the required callbacks must be set: allocate (slot 1),
 * reallocate (slot 2), release (slot 3), allocate tag (slot 4) and the second tag callback
 * (slot 5, never called). Input (slot 0) and word look-up (slot 6) may be null; slots 7
 * to 14 are never called. reserved1 and reserved2 are never read. Returns the handle, 1 to
 * 64, or VM_OPEN_FAILED (also for null arrays, a count below 7, a required callback
 * missing, or a call from inside the callbacks of another stdOpen). */
VM_EXPORT int32_t VM_API stdOpen(int32_t *bufferCount, void *const *callbacks, const uintptr_t *userData,
                                 int32_t count, int32_t reserved1, int32_t reserved2);

/* Destroys the instance. VM_OK, or VM_BAD_HANDLE.
 * Every entry point that takes a handle returns VM_INVALID, and changes nothing, when a
 * callback calls it for the instance whose call is running. */
VM_EXPORT int32_t VM_API stdClose(int32_t handle);

/* Replaces the callbacks before a text starts, the whole set: a null input or look-up
 * callback leaves the instance without one. VM_OK; VM_NO_RESOURCES for a count below 7
 * (the instance then waits for a complete set), for null arrays with a non-zero count, or
 * for a required callback missing (the instance is then failed); VM_RESOURCES_LOCKED while
 * a text is in progress; VM_INVALID for a failed instance; VM_BAD_HANDLE. */
VM_EXPORT int32_t VM_API stdSetResources(int32_t handle, void *const *callbacks, const uintptr_t *userData,
                                         int32_t count);

/* Delivers the next chunk. VM_OK (a chunk, possibly empty, and its tags in *tags, never
 * null, the summary first and every tag inside the chunk); VM_NO_TEXT_YET; VM_END_OF_TEXT
 * (the next call starts a new text); VM_NO_RESOURCES; VM_BUFFER_FAILED; VM_INVALID (failed
 * instance, fewer than 2 slots, a null block or a null tags pointer, or a failure inside:
 * the pending text is then dropped); VM_BAD_HANDLE. A failure inside is memory the host
 * refused that left something out: the call that would have delivered the damaged chunk
 * returns VM_INVALID instead, with no tags; a tag refused after its chunk's summary lets
 * that chunk go out without it and the tags after it, and the next call returns
 * VM_INVALID (before VM_END_OF_TEXT, if the chunk was the text's last). A host that gets
 * only VM_OK, VM_NO_TEXT_YET and VM_END_OF_TEXT got every chunk whole. */
VM_EXPORT int32_t VM_API stdGetMessage(int32_t handle, MessageBlock *block, TagNode **tags);

/* Runs a command: "set" "readmode" <spell|word|sentence|terminator>, "get" "readmode",
 * "Ms" <mask>, "reset". VM_OK; VM_INVALID for an unknown or malformed command, a null
 * argument array or argument, or a null reply buffer with a non-zero size; VM_BAD_HANDLE. */
VM_EXPORT int32_t VM_API stdCommand(int32_t handle, int32_t argc, const char *const *argv, int32_t replySize,
                                    char *reply);

/* The version banner: five lines, each ended by a line feed. Needs no instance. */
VM_EXPORT const char *VM_API stdVers(void);

/* Writes the module's registry entries. VM_OK, or VM_REGISTRATION_FAILED. */
VM_EXPORT int32_t VM_API DllRegisterServer(void);

/* Removes them, and the keys they leave empty. Always VM_OK. */
VM_EXPORT int32_t VM_API DllUnregisterServer(void);

/* ---- Entry point types ------------------------------------------------------------- */

/* What a host that loads the library at run time declares for GetProcAddress or dlsym;
 * each matches its entry point above. */
typedef int32_t     (VM_API *stdOpenFn)(int32_t *bufferCount, void *const *callbacks, const uintptr_t *userData,
                                        int32_t count, int32_t reserved1, int32_t reserved2);
typedef int32_t     (VM_API *stdCloseFn)(int32_t handle);
typedef int32_t     (VM_API *stdSetResourcesFn)(int32_t handle, void *const *callbacks, const uintptr_t *userData,
                                                int32_t count);
typedef int32_t     (VM_API *stdGetMessageFn)(int32_t handle, MessageBlock *block, TagNode **tags);
typedef int32_t     (VM_API *stdCommandFn)(int32_t handle, int32_t argc, const char *const *argv, int32_t replySize,
                                           char *reply);
typedef const char *(VM_API *stdVersFn)(void);
typedef int32_t     (VM_API *DllRegisterServerFn)(void);
typedef int32_t     (VM_API *DllUnregisterServerFn)(void);

#ifdef __cplusplus
}
#endif

#endif /* VELMORA_H */
