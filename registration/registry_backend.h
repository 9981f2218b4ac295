/* SPDX-License-Identifier: MIT */
// The registry operations that registration needs, as a table of functions. One piece of
// registration logic runs over the Win32 registry on Windows and over the in-memory
// stand-in elsewhere; tests hand it a table of their own to make a chosen call fail.
#pragma once

#include <cstdint>

enum class RegistryRoot : uint8_t { LocalMachine, ClassesRoot };

// An open key of a backend. 0 is never an open key.
using RegistryKey = uintptr_t;

// The operations one by one, for tests that fail or count a chosen one.
enum class RegistryCall : uint8_t {
    CreateKey, OpenKey, SetValue, DeleteValue, QueryCounts, DeleteKey, CloseKey, WindowsDirectory
};
constexpr int kRegistryCallKinds = 8;

// Every operation answers true on success; on failure it leaves *key, the counts and
// *length alone (the directory buffer may hold anything).
struct RegistryBackend {
    // Creates the key and any missing ancestors (non-volatile), or opens it if it exists;
    // either way for reading and writing.
    bool (*createKey)(RegistryRoot root, const char *path, RegistryKey *key);
    // Opens an existing key with full access.
    bool (*openKey)(RegistryRoot root, const char *path, RegistryKey *key);
    // Writes a string value; size counts the bytes of data including its NUL.
    bool (*setStringValue)(RegistryKey key, const char *name, const char *data, uint32_t size);
    bool (*deleteValue)(RegistryKey key, const char *name);
    bool (*queryCounts)(RegistryKey key, uint32_t *subkeys, uint32_t *values);
    // Deletes a key that has no subkeys, with its values.
    bool (*deleteKey)(RegistryRoot root, const char *path);
    bool (*closeKey)(RegistryKey key);
    // Stores the Windows directory with its NUL and its length without the NUL; false when
    // the query fails or the directory does not fit in size bytes.
    bool (*windowsDirectory)(char *buffer, uint32_t size, uint32_t *length);
};

// The Win32 registry on Windows, the in-memory registry elsewhere.
const RegistryBackend &systemRegistry();

// The buffer in which a value's leading "<WinDir>" is replaced by the Windows directory.
constexpr uint32_t kExpansionSize = 1024;
// The data a value is written with: `value` itself, or, when its first eight characters
// are "<WinDir>" in any case, the Windows directory and the rest of the value, built in
// `buffer`. Null when the query fails or the whole would not fit in the buffer.
const char *expandedValue(const RegistryBackend &registry, const char *value, char (&buffer)[kExpansionSize]);

// What registerModule() and unregisterModule() do, over any backend.
int32_t registerModuleIn(const RegistryBackend &registry);
int32_t unregisterModuleFrom(const RegistryBackend &registry);
