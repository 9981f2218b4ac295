/* SPDX-License-Identifier: MIT */
// The in-memory registry that stands in for the Windows one off Windows: two roots of
// keys with string and other values, open keys by handle, and a fixed Windows directory.
// It keeps what registration relies on: names compare without regard to ASCII case,
// creating a key creates its missing ancestors, only a key without subkeys can be deleted,
// and a handle to a key deleted meanwhile no longer works.
//
// Everything lives in fixed tables, so nothing allocates: a call that finds its table full
// fails like any other failed call. Tests seed and inspect the contents through the
// functions below and make a chosen call fail.
#pragma once

#include <cstdint>

#include "registration/registry_backend.h"

// Value types as the registry records them; string values are kMemoryStringValue.
constexpr uint32_t kMemoryStringValue = 1;
constexpr uint32_t kMemoryDwordValue = 4;

constexpr uint32_t kMemoryPathCapacity = 512;    // key paths of up to 511 characters
constexpr uint32_t kMemoryNameCapacity = 512;    // value names of up to 511 characters
constexpr uint32_t kMemoryDataCapacity = 1024;   // value data, NUL included for strings
constexpr const char *kMemoryDefaultWindowsDirectory = "C:\\WINDOWS";

const RegistryBackend &memoryRegistry();

// No keys, no open handles, no pending failures, no calls counted, the default directory.
void memoryRegistryClear();
// What the Windows-directory query answers from now on; null restores the default.
// False when it is longer than the registry can hold (1023 characters).
bool memoryRegistrySetWindowsDirectory(const char *directory);
// The nth call of that kind from now (1 = the next one) fails; 0 cancels.
void memoryRegistryFailCall(RegistryCall call, int nth);
// Calls of that kind since the last clear, failed ones included.
int memoryRegistryCalls(RegistryCall call);
int memoryRegistryOpenHandles();

// Seeding and inspection, for tests; none of them counts as a call or fails on purpose.
bool memoryRegistrySeedKey(RegistryRoot root, const char *path);
bool memoryRegistrySeedValue(RegistryRoot root, const char *path, const char *name, uint32_t type,
                             const void *data, uint32_t size);
bool memoryRegistryHasKey(RegistryRoot root, const char *path);
// Copies at most `capacity` bytes of the value's data; `size` receives its full size.
bool memoryRegistryReadValue(RegistryRoot root, const char *path, const char *name, uint32_t *type,
                             void *data, uint32_t capacity, uint32_t *size);
// Writes every key and value, one per line, into `text` (always NUL-terminated when
// capacity > 0) and answers the length the whole listing needs; equal listings mean equal
// contents.
uint32_t memoryRegistryListing(char *text, uint32_t capacity);
