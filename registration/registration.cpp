// SPDX-License-Identifier: MIT
#include "registration/registration.h"

#include <cstring>

#include "registration/registry_backend.h"
#include "velmora.h"

namespace {

// Key paths, value names and values of the table stay within 511 characters.
constexpr uint32_t kMaxTextLength = 511;
constexpr char kWindowsDirectoryPrefix[] = "<windir>";   // lower case: compared as such
constexpr uint32_t kPrefixLength = sizeof kWindowsDirectoryPrefix - 1;
constexpr uint32_t kMaxValues = 5;

struct RegistryValue {
    const char *name;
    const char *data;
};

struct RegistryEntry {
    RegistryRoot root;
    const char *path;
    uint32_t valueCount;
    RegistryValue values[kMaxValues];
};

#define VM_CLASS_ID "{5F0A3C71-2B94-4E6D-9C18-7A2E4B6D0F93}"

// Written in this order. The first announces the module for the language key SPA_E and
// names its class identifier; the second describes the module under that identifier.
constexpr RegistryEntry kEntries[] = {
    {RegistryRoot::LocalMachine, "SOFTWARE\\Corvane\\TTS\\V6.0\\TPP\\SPA_E", 2,
     {{"CTX_TEXT", VM_CLASS_ID}, {"Language", "Spanish"}}},
    {RegistryRoot::ClassesRoot, "CLSID\\" VM_CLASS_ID "\\MiscInfo", 5,
     {{"Name", "<WinDir>\\Corvane\\Tpp\\VELMORA.DLL"},
      {"Description", "Normal Text Processing"},
      {"Version", "V6.00"},
      {"Command", "Text"},
      {"Manufacturer", "Corvane"}}},
};

#undef VM_CLASS_ID

constexpr bool fitsLimit(const char *text) {
    uint32_t length = 0;
    while (text[length] != '\0') {
        if (++length > kMaxTextLength) return false;
    }
    return true;
}

// Unregistration copies key paths into fixed buffers, so the limit is checked here, once.
constexpr bool tableFitsLimits() {
    for (const RegistryEntry &entry : kEntries) {
        if (!fitsLimit(entry.path) || entry.valueCount > kMaxValues) return false;
        for (uint32_t i = 0; i < entry.valueCount; ++i)
            if (!fitsLimit(entry.values[i].name) || !fitsLimit(entry.values[i].data)) return false;
    }
    return true;
}
static_assert(tableFitsLimits(), "a key path, name or value of the table is too long");

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// ASCII only, whatever the locale; a shorter value stops at its NUL, which matches nothing.
bool startsWithWindowsDirectory(const char *value) {
    for (uint32_t i = 0; i < kPrefixLength; ++i)
        if (asciiLower(value[i]) != kWindowsDirectoryPrefix[i]) return false;
    return true;
}

// The data of a string value includes its NUL, as readers of the key expect.
bool writeValue(const RegistryBackend &registry, RegistryKey key, const RegistryValue &value) {
    char buffer[kExpansionSize];
    const char *data = expandedValue(registry, value.data, buffer);
    if (!data) return false;
    return registry.setStringValue(key, value.name, data, uint32_t(std::strlen(data) + 1));
}

// True when the key was created, every value written and the key closed. After a failure
// no more values are written, but the key is still closed.
bool writeEntry(const RegistryBackend &registry, const RegistryEntry &entry, bool writeValues) {
    RegistryKey key = 0;
    if (!registry.createKey(entry.root, entry.path, &key)) return false;
    bool written = true;
    for (uint32_t i = 0; writeValues && written && i < entry.valueCount; ++i)
        written = writeValue(registry, key, entry.values[i]);
    bool closed = registry.closeKey(key);
    return written && closed;
}

// Only the module's own values go; a failed delete leaves that value, and the key then
// stays because it is not empty.
void deleteEntryValues(const RegistryBackend &registry, const RegistryEntry &entry) {
    RegistryKey key = 0;
    if (!registry.openKey(entry.root, entry.path, &key)) return;
    for (uint32_t i = 0; i < entry.valueCount; ++i) registry.deleteValue(key, entry.values[i].name);
    registry.closeKey(key);
}

// Empty means it could be opened, queried and closed, and holds no subkey and no value:
// anything that cannot be checked counts as someone else's.
bool keyIsEmpty(const RegistryBackend &registry, RegistryRoot root, const char *path) {
    RegistryKey key = 0;
    if (!registry.openKey(root, path, &key)) return false;
    uint32_t subkeys = 1, values = 1;
    bool queried = registry.queryCounts(key, &subkeys, &values);
    bool closed = registry.closeKey(key);
    return queried && closed && subkeys == 0 && values == 0;
}

// A key directly below its root ("SOFTWARE", "CLSID") is shared by everything on the
// machine and is never deleted, however empty.
bool isBelowRootChild(const char *path) { return path[0] != '\0' && std::strchr(path + 1, '\\') != nullptr; }

// Deletes the entry's key and then its ancestors while they are empty.
void removeEmptyKeys(const RegistryBackend &registry, const RegistryEntry &entry) {
    char path[kMaxTextLength + 1];
    std::memcpy(path, entry.path, std::strlen(entry.path) + 1);
    while (isBelowRootChild(path) && keyIsEmpty(registry, entry.root, path) && registry.deleteKey(entry.root, path))
        *std::strrchr(path, '\\') = '\0';
}

}  // namespace

// The directory and the rest must fit together, or nothing is written: a cut path would
// name some other file.
const char *expandedValue(const RegistryBackend &registry, const char *value, char (&buffer)[kExpansionSize]) {
    if (!startsWithWindowsDirectory(value)) return value;
    uint32_t length = 0;
    if (!registry.windowsDirectory(buffer, kExpansionSize, &length) || length >= kExpansionSize) return nullptr;
    const char *rest = value + kPrefixLength;
    size_t restLength = std::strlen(rest);
    if (restLength >= kExpansionSize - length) return nullptr;
    std::memcpy(buffer + length, rest, restLength + 1);
    return buffer;
}

// A failure undoes nothing: keys and values written before it stay, and the keys of later
// entries are still created, but no further values are written.
int32_t registerModuleIn(const RegistryBackend &registry) {
    bool failed = false;
    for (const RegistryEntry &entry : kEntries)
        if (!writeEntry(registry, entry, !failed)) failed = true;
    return failed ? VM_REGISTRATION_FAILED : VM_OK;
}

int32_t unregisterModuleFrom(const RegistryBackend &registry) {
    for (const RegistryEntry &entry : kEntries) {
        deleteEntryValues(registry, entry);
        removeEmptyKeys(registry, entry);
    }
    return VM_OK;
}

int32_t registerModule() { return registerModuleIn(systemRegistry()); }

int32_t unregisterModule() { return unregisterModuleFrom(systemRegistry()); }
