// SPDX-License-Identifier: MIT
#include "cli_module.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
const char kSeparator = '\\';

// Returns null on failure and explains it in `why`, which is left alone on success. GetLastError
// is read straight away, before another call can replace the code.
void *openLibrary(const std::string &path, std::string &why) {
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) {
        DWORD code = GetLastError();
        why = code == ERROR_MOD_NOT_FOUND   ? "not found"
              : code == ERROR_BAD_EXE_FORMAT ? "not a 32-bit Windows library"
                                             : "Windows error " + std::to_string(code);
    }
    return reinterpret_cast<void *>(module);
}

void *symbolOf(void *library, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeLibrary(void *library) { FreeLibrary(static_cast<HMODULE>(library)); }
#else
const char kSeparator = '/';

void *openLibrary(const std::string &path, std::string &why) {
    // RTLD_NOW makes an unresolved symbol fail here, with a message, instead of in the middle of a
    // later call. RTLD_LOCAL keeps the module's names from being used to resolve other libraries.
    void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char *message = dlerror();
        why = message ? message : "dlopen failed";
        // dlerror names the file first; the caller does too.
        if (why.compare(0, path.size() + 2, path + ": ") == 0) why.erase(0, path.size() + 2);
    }
    return library;
}

void *symbolOf(void *library, const char *name) { return dlsym(library, name); }

void closeLibrary(void *library) { dlclose(library); }
#endif

// A function pointer from the untyped address that the loader returns.
template <typename Fn>
bool resolve(void *library, const char *name, Fn &fn, std::string &missing) {
    // The name is added to `missing` when it is not found, giving for example "stdOpen, stdVers",
    // and `fn` keeps its old value.
    void *address = symbolOf(library, name);
    if (address == nullptr) {
        missing += missing.empty() ? name : std::string(", ") + name;
        return false;
    }
    fn = reinterpret_cast<Fn>(address);
    return true;
}

}  // namespace

const char *moduleFileName() {
#if defined(_WIN32)
    return "VELMORA.DLL";
#elif defined(VELMORA_CLI_LIBRARY)
    return VELMORA_CLI_LIBRARY;
#else
    return "libvelmora.so";
#endif
}

// Keeps the trailing separator, so a file name can be appended directly: /opt/x/bin/tool gives
// /opt/x/bin/. The result is empty when the path cannot be read.
std::string executableDirectory() {
    std::string path;
#if defined(_WIN32)
    char buffer[MAX_PATH + 1];
    DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    // A path that does not fit is cut off and reported with a length of MAX_PATH, so that value is
    // rejected.
    if (length > 0 && length < MAX_PATH) path.assign(buffer, length);
#else
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink does not terminate the string, so the length it returns is used.
    if (length > 0) path.assign(buffer, size_t(length));
#endif
    size_t end = path.find_last_of(kSeparator);
    return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

LoadedModule::~LoadedModule() { unload(); }

// The pointers in api_ lead into the library and are cleared with it. Calling this with nothing
// loaded is harmless.
void LoadedModule::unload() {
    if (handle_ != nullptr) closeLibrary(handle_);
    handle_ = nullptr;
    api_ = ModuleApi{};
}

// Adds a line to `error` for a failure instead of replacing it, so that load can list every place
// it tried. handle_ and path_ change only on success.
bool LoadedModule::loadFrom(const std::string &path, std::string &error) {
    std::string why;
    void *library = openLibrary(path, why);
    if (library == nullptr) {
        error += "  " + path + ": " + why + "\n";
        return false;
    }
    std::string missing;
    bool complete = resolve(library, "stdOpen", api_.open, missing);
    // resolve stands to the left of && so that it runs even after an earlier failure; `missing`
    // then names every absent function, not just the first.
    complete = resolve(library, "stdClose", api_.close, missing) && complete;
    complete = resolve(library, "stdGetMessage", api_.getMessage, missing) && complete;
    complete = resolve(library, "stdCommand", api_.command, missing) && complete;
    complete = resolve(library, "stdVers", api_.vers, missing) && complete;
    if (!complete) {
        error += "  " + path + ": loaded, but does not export " + missing + "\n";
        api_ = ModuleApi{};
        closeLibrary(library);
        return false;
    }
    handle_ = library;
    path_ = path;
    return true;
}

// A given path, or else a non-empty VELMORA_LIBRARY, is the only candidate, with no fallback.
// Otherwise the program's own directory comes first and the system loader's search last. The
// return value decides: after a success, `error` may still list earlier attempts.
bool LoadedModule::load(const std::string &path, std::string &error) {
    unload();
    error.clear();
    if (!path.empty()) return loadFrom(path, error);
    const char *fromEnvironment = std::getenv("VELMORA_LIBRARY");
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') return loadFrom(fromEnvironment, error);
    std::string beside = executableDirectory();
    if (!beside.empty() && loadFrom(beside + moduleFileName(), error)) return true;
#if defined(VELMORA_CLI_LIBDIR)
    // Installed: bin/velmora-cli and lib/libvelmora.so.N under one prefix.
    if (!beside.empty() && loadFrom(beside + "../" VELMORA_CLI_LIBDIR "/" + moduleFileName(), error)) return true;
#endif
    return loadFrom(moduleFileName(), error);
}
