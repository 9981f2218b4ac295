// SPDX-License-Identifier: MIT
#include "registration/registry_memory.h"

#include <cstring>

namespace {

constexpr int kKeySlots = 64;
constexpr int kValueSlots = 128;
constexpr int kHandleSlots = 16;
constexpr uint32_t kDirectoryCapacity = 1024;

// The path is the full one below the root, not just the last name. Freeing a slot only clears
// `used`; the other fields keep old contents, so they mean something only while it is set.
struct MemoryKey {
    bool used;
    RegistryRoot root;
    uint32_t serial;   // never reused, so a handle cannot reach a later key in the same slot
    char path[kMemoryPathCapacity];
};

// A value belongs to its key by serial rather than by slot index, so it cannot attach itself to a
// different key that later takes the same slot.
struct MemoryValue {
    bool used;
    uint32_t keySerial;
    char name[kMemoryNameCapacity];
    uint32_t type;
    uint32_t size;
    unsigned char data[kMemoryDataCapacity];
};

struct MemoryHandle {
    bool used;
    uint32_t keySerial;
};

struct MemoryRegistry {
    MemoryKey keys[kKeySlots];
    MemoryValue values[kValueSlots];
    MemoryHandle handles[kHandleSlots];
    // Raised before it is handed out, so the first key gets serial 1.
    uint32_t lastSerial;
    char windowsDirectory[kDirectoryCapacity];   // empty: the default
    int failIn[kRegistryCallKinds];              // 0: no failure pending
    int calls[kRegistryCallKinds];
};

// Zero-initialised at load, which is the cleared state.
MemoryRegistry state;

// ---- Names ---------------------------------------------------------------------------

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// The difference is taken on unsigned bytes, so characters above 0x7F sort after ASCII. A name
// that is a prefix of another comes first: for "ab" and "ABC" the third step gives 0 - 99, a
// negative result.
int compareNoCase(const char *a, const char *b) {
    for (;; ++a, ++b) {
        char x = asciiLower(*a), y = asciiLower(*b);
        if (x != y || x == '\0') return int((unsigned char)x) - int((unsigned char)y);
    }
}

bool equalNoCase(const char *a, const char *b) { return compareNoCase(a, b) == 0; }

// The length excludes the NUL, so it must stay below the capacity: 511 characters fit into 512
// bytes. On refusal the destination is untouched, which callers use to keep the earlier contents.
bool copyText(char *dest, uint32_t capacity, const char *text, size_t length) {
    if (length >= capacity) return false;
    std::memcpy(dest, text, length);
    dest[length] = '\0';
    return true;
}

// A key path is one or more non-empty names joined by single backslashes.
bool isValidPath(const char *path) {
    size_t length = std::strlen(path);
    if (length == 0 || length >= kMemoryPathCapacity) return false;
    // The length test above must come first, since an empty path would make path[length - 1] read
    // before the string.
    if (path[0] == '\\' || path[length - 1] == '\\') return false;
    return std::strstr(path, "\\\\") == nullptr;
}

// ---- Keys ----------------------------------------------------------------------------

MemoryKey *findKey(RegistryRoot root, const char *path) {
    for (MemoryKey &key : state.keys)
        if (key.used && key.root == root && equalNoCase(key.path, path)) return &key;
    return nullptr;
}

MemoryKey *keyBySerial(uint32_t serial) {
    for (MemoryKey &key : state.keys)
        if (key.used && key.serial == serial) return &key;
    return nullptr;
}

// True when `child` names a key directly below `parent`.
bool isDirectChild(const MemoryKey &parent, const MemoryKey &child) {
    size_t length = std::strlen(parent.path);
    // The length test guards the index into the child's path. With parent "A", the child "A\B" has
    // 3 characters, more than 2, and a backslash at index 1; "AB\C" fails because index 1 holds
    // 'B'.
    if (child.root != parent.root || std::strlen(child.path) <= length + 1 || child.path[length] != '\\') return false;
    for (size_t i = 0; i < length; ++i)
        if (asciiLower(child.path[i]) != asciiLower(parent.path[i])) return false;
    // Another backslash after the child's own name would make it a deeper descendant, which the
    // direct parent does not count.
    return std::strchr(child.path + length + 1, '\\') == nullptr;
}

uint32_t subkeyCount(const MemoryKey &key) {
    uint32_t count = 0;
    for (const MemoryKey &other : state.keys)
        if (other.used && isDirectChild(key, other)) ++count;
    return count;
}

uint32_t valueCount(const MemoryKey &key) {
    uint32_t count = 0;
    for (const MemoryValue &value : state.values)
        if (value.used && value.keySerial == key.serial) ++count;
    return count;
}

// Takes the first free slot and does not look for duplicates; createPath searches first, which
// keeps each path unique within its root.
MemoryKey *addKey(RegistryRoot root, const char *path, size_t length) {
    for (MemoryKey &key : state.keys) {
        if (key.used) continue;
        // Copied before the slot is marked used, so a path that does not fit leaves the slot free.
        if (!copyText(key.path, kMemoryPathCapacity, path, length)) return nullptr;
        key.used = true;
        key.root = root;
        key.serial = ++state.lastSerial;
        return &key;
    }
    return nullptr;
}

// Creates every missing key along the path, as the Windows registry does. A full table
// leaves the ancestors it managed to create, which is what a failed create may do there.
MemoryKey *createPath(RegistryRoot root, const char *path) {
    if (!isValidPath(path)) return nullptr;
    char prefix[kMemoryPathCapacity];
    MemoryKey *key = nullptr;
    for (size_t end = 0;; ++end) {
        if (path[end] != '\\' && path[end] != '\0') continue;
        // findKey needs a terminated string, so each ancestor is cut out in turn. For "A\B" the
        // loop stops at end 1 with "A" and at end 3 with "A\B". The copy fits because isValidPath
        // has bounded the whole path.
        copyText(prefix, kMemoryPathCapacity, path, end);
        key = findKey(root, prefix);
        if (!key) key = addKey(root, path, end);
        if (!key || path[end] == '\0') return key;
    }
}

// Values go with their key, or they would hold slots that no lookup could reach. Open handles are
// left alone: they stop resolving but still count as open until closed.
void removeKey(MemoryKey &key) {
    for (MemoryValue &value : state.values)
        if (value.used && value.keySerial == key.serial) value.used = false;
    key.used = false;
}

// ---- Values --------------------------------------------------------------------------

MemoryValue *findValue(const MemoryKey &key, const char *name) {
    for (MemoryValue &value : state.values)
        if (value.used && value.keySerial == key.serial && equalNoCase(value.name, name)) return &value;
    return nullptr;
}

// Replaces a value of the same name in its own slot, so an overwrite works even when the table is
// full. Both size limits are checked before anything changes, so a refused call leaves the old
// value intact.
bool storeValue(const MemoryKey &key, const char *name, uint32_t type, const void *data, uint32_t size) {
    if (size > kMemoryDataCapacity || std::strlen(name) >= kMemoryNameCapacity) return false;
    MemoryValue *value = findValue(key, name);
    for (int i = 0; !value && i < kValueSlots; ++i)
        if (!state.values[i].used) value = &state.values[i];
    if (!value) return false;
    value->used = true;
    value->keySerial = key.serial;
    copyText(value->name, kMemoryNameCapacity, name, std::strlen(name));
    value->type = type;
    value->size = size;
    // Skipped for empty data, so the pointer may be null when the size is 0.
    if (size) std::memcpy(value->data, data, size);
    return true;
}

// ---- Handles -------------------------------------------------------------------------

bool openHandle(const MemoryKey &key, RegistryKey *handle) {
    for (int i = 0; i < kHandleSlots; ++i) {
        if (state.handles[i].used) continue;
        // Each open takes a slot of its own, even for a key that is already open, so each needs
        // its own close.
        state.handles[i] = MemoryHandle{true, key.serial};
        *handle = RegistryKey(i + 1);
        return true;
    }
    return false;
}

MemoryHandle *handleOf(RegistryKey key) {
    // Handles are slot numbers plus one, 1 to 16, which leaves 0 free to mean no handle. The range
    // is checked before the table is indexed.
    if (key == 0 || key > RegistryKey(kHandleSlots) || !state.handles[key - 1].used) return nullptr;
    return &state.handles[key - 1];
}

// The key behind an open handle, or null when the handle is not open or its key is gone.
MemoryKey *keyOf(RegistryKey key) {
    MemoryHandle *handle = handleOf(key);
    return handle ? keyBySerial(handle->keySerial) : nullptr;
}

// ---- The backend ---------------------------------------------------------------------

// Counts the call, and answers whether this is the one a test asked to fail.
bool failsNow(RegistryCall call) {
    int kind = int(call);
    ++state.calls[kind];
    // With 2 pending, the first call lowers it to 1 and passes, the second reaches 0 and fails.
    // The counter then rests at 0, so later calls pass again.
    return state.failIn[kind] > 0 && --state.failIn[kind] == 0;
}

// An existing key is simply opened. When no handle slot is free the call fails, but the keys it
// created stay.
bool createKey(RegistryRoot root, const char *path, RegistryKey *key) {
    if (failsNow(RegistryCall::CreateKey)) return false;
    MemoryKey *created = createPath(root, path);
    return created && openHandle(*created, key);
}

bool openKey(RegistryRoot root, const char *path, RegistryKey *key) {
    if (failsNow(RegistryCall::OpenKey)) return false;
    MemoryKey *found = findKey(root, path);
    return found && openHandle(*found, key);
}

bool setStringValue(RegistryKey key, const char *name, const char *data, uint32_t size) {
    if (failsNow(RegistryCall::SetValue)) return false;
    MemoryKey *found = keyOf(key);
    return found && storeValue(*found, name, kMemoryStringValue, data, size);
}

bool deleteValue(RegistryKey key, const char *name) {
    if (failsNow(RegistryCall::DeleteValue)) return false;
    MemoryKey *found = keyOf(key);
    MemoryValue *value = found ? findValue(*found, name) : nullptr;
    if (!value) return false;
    value->used = false;
    return true;
}

bool queryCounts(RegistryKey key, uint32_t *subkeys, uint32_t *values) {
    if (failsNow(RegistryCall::QueryCounts)) return false;
    MemoryKey *found = keyOf(key);
    if (!found) return false;
    *subkeys = subkeyCount(*found);
    *values = valueCount(*found);
    return true;
}

// Works by path and needs no open handle. A key that still has subkeys is refused, so no key is
// left without its parent; values do not prevent deletion.
bool deleteKey(RegistryRoot root, const char *path) {
    if (failsNow(RegistryCall::DeleteKey)) return false;
    MemoryKey *found = findKey(root, path);
    if (!found || subkeyCount(*found) != 0) return false;
    removeKey(*found);
    return true;
}

// Closing works on a handle whose key was deleted meanwhile, as on Windows.
bool closeKey(RegistryKey key) {
    // A forced failure returns before the slot is released, so the handle stays open and still
    // counts in memoryRegistryOpenHandles.
    if (failsNow(RegistryCall::CloseKey)) return false;
    MemoryHandle *handle = handleOf(key);
    if (!handle) return false;
    handle->used = false;
    return true;
}

const char *currentWindowsDirectory() {
    return state.windowsDirectory[0] ? state.windowsDirectory : kMemoryDefaultWindowsDirectory;
}

// The reported length excludes the NUL, but the buffer must hold it: the 10 characters of the
// default need a size of at least 11. On failure neither output is written.
bool windowsDirectory(char *buffer, uint32_t size, uint32_t *length) {
    if (failsNow(RegistryCall::WindowsDirectory)) return false;
    const char *directory = currentWindowsDirectory();
    size_t directoryLength = std::strlen(directory);
    if (!copyText(buffer, size, directory, directoryLength)) return false;
    *length = uint32_t(directoryLength);
    return true;
}

// The entries are positional and must follow the member order of RegistryBackend. createKey and
// openKey have the same signature, so swapping them would still compile.
constexpr RegistryBackend kMemoryRegistry = {createKey, openKey,   setStringValue, deleteValue, queryCounts,
                                             deleteKey, closeKey, windowsDirectory};

// ---- Listing -------------------------------------------------------------------------

// Appends while there is room and counts everything, so the caller learns the full size.
struct Listing {
    char *text;
    uint32_t capacity;
    uint32_t length;
};

void append(Listing &out, const char *text) {
    // The length grows even when a character is not stored. With capacity 4, "HKLM" stores "HKL",
    // the length becomes 4 and the NUL goes to index 3.
    for (; *text; ++text, ++out.length)
        if (out.length + 1 < out.capacity) out.text[out.length] = *text;
    if (out.capacity) out.text[out.length < out.capacity ? out.length : out.capacity - 1] = '\0';
}

const char *rootName(RegistryRoot root) { return root == RegistryRoot::LocalMachine ? "HKLM" : "HKCR"; }

// Keys in order of root and then path, ignoring case, so that equal contents list alike
// whatever slots they happen to occupy.
bool keyPrecedes(const MemoryKey &a, const MemoryKey &b) {
    if (a.root != b.root) return a.root < b.root;
    return compareNoCase(a.path, b.path) < 0;
}

// Finds the smallest key that sorts strictly after the given one, or the first of all for null.
// This yields sorted order without a second table, and skips nothing because no two keys in use
// compare equal.
const MemoryKey *nextKey(const MemoryKey *after) {
    const MemoryKey *best = nullptr;
    for (const MemoryKey &key : state.keys) {
        if (!key.used || (after && !keyPrecedes(*after, key))) continue;
        if (!best || keyPrecedes(key, *best)) best = &key;
    }
    return best;
}

const MemoryValue *nextValue(const MemoryKey &key, const MemoryValue *after) {
    const MemoryValue *best = nullptr;
    for (const MemoryValue &value : state.values) {
        if (!value.used || value.keySerial != key.serial) continue;
        if (after && compareNoCase(after->name, value.name) >= 0) continue;
        if (!best || compareNoCase(value.name, best->name) < 0) best = &value;
    }
    return best;
}

void appendNumber(Listing &out, uint32_t number) {
    // Ten digits for the largest value, 4294967295, plus the NUL. Digits are written from the end
    // backwards, and the loop runs at least once so that 0 gives "0".
    char digits[11];
    char *start = digits + sizeof digits - 1;
    *start = '\0';
    do {
        *--start = char('0' + number % 10);
        number /= 10;
    } while (number);
    append(out, start);
}

void appendValue(Listing &out, const MemoryValue &value) {
    static const char kDigits[] = "0123456789abcdef";
    append(out, "  \"");
    append(out, value.name);
    append(out, "\" type ");
    appendNumber(out, value.type);
    append(out, ":");
    for (uint32_t i = 0; i < value.size; ++i) {
        // One data byte becomes a space and two hex digits, high half first: 0x4F is written as "
        // 4f".
        char byte[4] = {' ', kDigits[value.data[i] >> 4], kDigits[value.data[i] & 15], '\0'};
        append(out, byte);
    }
    append(out, "\n");
}

}  // namespace

const RegistryBackend &memoryRegistry() { return kMemoryRegistry; }

#ifndef _WIN32
// Off Windows the system registry is this same object, so code that asks for it shares its
// contents, counters and pending failures with the tests.
const RegistryBackend &systemRegistry() { return kMemoryRegistry; }
#endif

// Resets keys, handles and the serial counter together, so numbering starts over at 1 with no
// handle slot still in use.
void memoryRegistryClear() { std::memset(&state, 0, sizeof state); }

// A directory that is too long is refused before copying, so the previous answer stays in force.
bool memoryRegistrySetWindowsDirectory(const char *directory) {
    if (!directory) directory = "";
    return copyText(state.windowsDirectory, kDirectoryCapacity, directory, std::strlen(directory));
}

// Replaces a failure already pending for that kind of call; a negative count cancels like 0.
void memoryRegistryFailCall(RegistryCall call, int nth) { state.failIn[int(call)] = nth > 0 ? nth : 0; }

int memoryRegistryCalls(RegistryCall call) { return state.calls[int(call)]; }

int memoryRegistryOpenHandles() {
    int count = 0;
    for (const MemoryHandle &handle : state.handles) count += handle.used ? 1 : 0;
    return count;
}

bool memoryRegistrySeedKey(RegistryRoot root, const char *path) { return createPath(root, path) != nullptr; }

// Needs no handle and accepts any type number, unlike setStringValue. The key and its ancestors
// remain even if the value is then refused.
bool memoryRegistrySeedValue(RegistryRoot root, const char *path, const char *name, uint32_t type,
                             const void *data, uint32_t size) {
    MemoryKey *key = createPath(root, path);
    return key && storeValue(*key, name, type, data, size);
}

bool memoryRegistryHasKey(RegistryRoot root, const char *path) { return findKey(root, path) != nullptr; }

bool memoryRegistryReadValue(RegistryRoot root, const char *path, const char *name, uint32_t *type,
                             void *data, uint32_t capacity, uint32_t *size) {
    MemoryKey *key = findKey(root, path);
    MemoryValue *value = key ? findValue(*key, name) : nullptr;
    if (!value) return false;
    *type = value->type;
    *size = value->size;
    // Data is cut to the capacity without an added NUL, so a caller should compare the reported
    // size with its capacity before treating the bytes as a string.
    std::memcpy(data, value->data, value->size < capacity ? value->size : capacity);
    return true;
}

uint32_t memoryRegistryListing(char *text, uint32_t capacity) {
    Listing out{text, capacity, 0};
    if (capacity) text[0] = '\0';
    for (const MemoryKey *key = nextKey(nullptr); key; key = nextKey(key)) {
        append(out, rootName(key->root));
        append(out, "\\");
        append(out, key->path);
        append(out, "\n");
        for (const MemoryValue *value = nextValue(*key, nullptr); value; value = nextValue(*key, value))
            appendValue(out, *value);
    }
    return out.length;
}
