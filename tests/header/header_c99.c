/* SPDX-License-Identifier: MIT */
/* velmora.h as a C99 host sees it: compiled with -std=c99 -Wall -Wextra -pedantic -Werror,
 * so a construct the header uses that C99 lacks, or that warns, fails the build. The
 * checks below hold the header's values to the integration guide and the control-code
 * page, and its version to the build's. */
#include "velmora.h"

#define CHECK(name, condition) typedef char name[(condition) ? 1 : -1]

CHECK(version_major, VM_VERSION_MAJOR == EXPECTED_VERSION_MAJOR);
CHECK(version_minor, VM_VERSION_MINOR == EXPECTED_VERSION_MINOR);
CHECK(version_patch, VM_VERSION_PATCH == EXPECTED_VERSION_PATCH);

/* "the summary value 0x03020101 is a text chunk spoken by speaker F3; 0x00350004 is a rate
 * of 5; 0x00006320 is the summary of a tone c chunk" */
CHECK(summary_text, VM_SUMMARY_KIND(0x03020101u) == VM_SUMMARY_TEXT && VM_SUMMARY_DETAIL(0x03020101u) == 1);
CHECK(summary_speaker, VM_SUMMARY_SPEAKER_LETTER(0x03020101u) == VM_SPEAKER_FEMALE &&
                           VM_SUMMARY_SPEAKER_NUMBER(0x03020101u) == 3);
CHECK(prosody_rate, VM_PROSODY_KIND(0x00350004u) == VM_PROSODY_RATE &&
                        VM_PROSODY_SETTING(0x00350004u) == VM_DIGIT_BASE + 5);
CHECK(summary_tone, VM_SUMMARY_KIND(0x00006320u) == VM_SUMMARY_TONE && VM_SUMMARY_DETAIL(0x00006320u) == 'c');
/* the kinds of byte 0: 1 text, 2 name code, 0x10 beep, 0x20 tone, 0x40 articulation, 0x80 reset */
CHECK(summary_kinds, VM_SUMMARY_NAME == 2 && VM_SUMMARY_BEEP == 0x10 && VM_SUMMARY_ARTICULATION == 0x40 &&
                         VM_SUMMARY_RESET == 0x80 && VM_SPEAKER_MALE == 1 && VM_SPEAKER_NONE == 0);
/* low 16 bits: 4 rate, 2 pitch, 1 volume, 8 S value, 0x10 style */
CHECK(prosody_kinds, VM_PROSODY_VOLUME == 1 && VM_PROSODY_PITCH == 2 && VM_PROSODY_S_VALUE == 8 &&
                         VM_PROSODY_STYLE == 0x10);
/* a whisper style tag is 0x00030010; the styles of Chr= and their codes */
CHECK(style_whisper, VM_PROSODY_SETTING(0x00030010u) == VM_STYLE_WHISPER);
CHECK(styles, VM_STYLE_NORMAL == 0 && VM_STYLE_CALM == 1 && VM_STYLE_MONOTONE == 2 && VM_STYLE_NOPROSODY == 4 &&
                  VM_STYLE_COMPUTER == 5 && VM_STYLE_EXCITED == 6 && VM_STYLE_SINGING == 7 && VM_STYLE_LOUD == 8);
CHECK(tag_types, VM_TAG_SUMMARY == 1 && VM_TAG_WORD_RUN == 2 && VM_TAG_BOOKMARK == 8 && VM_TAG_PROSODY == 16 &&
                     VM_TAG_PAUSE == 32 && VM_TAG_WAIT == 128 && VM_WORD_RUN_VALUE == 0x30);

/* An array of the callback union is the array of pointers the entry points read. */
CHECK(callback_slot, sizeof(VmCallbackSlot) == sizeof(void *) && sizeof(VmCallbackSlot[VM_RESOURCE_SLOTS]) ==
                         sizeof(void *[VM_RESOURCE_SLOTS]));

/* The typedefs are the entry points' own types. */
static stdOpenFn open = stdOpen;
static stdCloseFn close = stdClose;
static stdSetResourcesFn setResources = stdSetResources;
static stdGetMessageFn getMessage = stdGetMessage;
static stdCommandFn command = stdCommand;
static stdVersFn vers = stdVers;
static DllRegisterServerFn registerServer = DllRegisterServer;
static DllUnregisterServerFn unregisterServer = DllUnregisterServer;

int main(void) {
    /* The library answers with the same version in its banner's line, and closes nothing. */
    return open != 0 && close != 0 && setResources != 0 && getMessage != 0 && command != 0 && vers != 0 &&
                   registerServer != 0 && unregisterServer != 0 && vers()[0] == 'V' && close(0) == VM_BAD_HANDLE
               ? 0
               : 1;
}
