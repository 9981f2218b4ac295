// SPDX-License-Identifier: MIT
// The registry backend over the Win32 registry functions.
#include <windows.h>

#include "registration/registry_backend.h"

namespace {

// Any root other than LocalMachine resolves to HKEY_CLASSES_ROOT, so a new enumerator needs its
// own case here.
HKEY rootKey(RegistryRoot root) {
    return root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CLASSES_ROOT;
}

HKEY handleOf(RegistryKey key) { return reinterpret_cast<HKEY>(key); }

// Opens the key if it already exists; *key is written only on success, and the caller then owes a
// closeKey.
bool createKey(RegistryRoot root, const char *path, RegistryKey *key) {
    HKEY opened = nullptr;
    if (RegCreateKeyExA(rootKey(root), path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                        nullptr, &opened, nullptr) != ERROR_SUCCESS)
        return false;
    *key = reinterpret_cast<RegistryKey>(opened);
    return true;
}

// Never creates: a missing key fails, and so does one whose permissions refuse full access, even
// if it is readable.
bool openKey(RegistryRoot root, const char *path, RegistryKey *key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(rootKey(root), path, 0, KEY_ALL_ACCESS, &opened) != ERROR_SUCCESS) return false;
    *key = reinterpret_cast<RegistryKey>(opened);
    return true;
}

// The size goes through unchanged and must count the terminating NUL: "abc" needs 4.
bool setStringValue(RegistryKey key, const char *name, const char *data, uint32_t size) {
    return RegSetValueExA(handleOf(key), name, 0, REG_SZ, reinterpret_cast<const BYTE *>(data), size) ==
           ERROR_SUCCESS;
}

bool deleteValue(RegistryKey key, const char *name) {
    return RegDeleteValueA(handleOf(key), name) == ERROR_SUCCESS;
}

bool queryCounts(RegistryKey key, uint32_t *subkeys, uint32_t *values) {
    // DWORD is unsigned long, a different type from uint32_t, so the counts need locals; the
    // outputs stay untouched on failure.
    DWORD subkeyCount = 0, valueCount = 0;
    if (RegQueryInfoKeyA(handleOf(key), nullptr, nullptr, nullptr, &subkeyCount, nullptr, nullptr, &valueCount,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    *subkeys = subkeyCount;
    *values = valueCount;
    return true;
}

// The key's values go with it, but subkeys make the call fail, so a tree is deleted from its
// leaves upwards.
bool deleteKey(RegistryRoot root, const char *path) {
    return RegDeleteKeyA(rootKey(root), path) == ERROR_SUCCESS;
}

bool closeKey(RegistryKey key) { return RegCloseKey(handleOf(key)) == ERROR_SUCCESS; }

// GetWindowsDirectoryA answers 0 on failure and the size it needs, NUL included, when the
// buffer is too small; only a length below the size means the buffer holds the directory.
bool windowsDirectory(char *buffer, uint32_t size, uint32_t *length) {
    UINT written = GetWindowsDirectoryA(buffer, size);
    // For "C:\WINDOWS" (10 characters), size 11 returns 10 and passes; size 10 returns 11 and
    // fails.
    if (written == 0 || written >= size) return false;
    *length = written;
    return true;
}

// Initialized by position: createKey and openKey share a signature, so swapping them would still
// compile.
constexpr RegistryBackend kWin32Registry = {createKey, openKey,   setStringValue, deleteValue, queryCounts,
                                            deleteKey, closeKey, windowsDirectory};

}  // namespace

const RegistryBackend &systemRegistry() { return kWin32Registry; }
