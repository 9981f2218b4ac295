// Loading the module at run time, as an engine does: dlopen of libvelmora.so on Linux,
// LoadLibrary of VELMORA.DLL on Windows, and every entry point resolved by its name. The
// exports are called through __stdcall pointers on Windows (VM_API in the header).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "velmora.h"

typedef int32_t(VM_API *OpenFn)(int32_t *bufferCount, void *const *callbacks, const uintptr_t *userData,
                                int32_t count, int32_t reserved1, int32_t reserved2);
typedef int32_t(VM_API *CloseFn)(int32_t handle);
typedef int32_t(VM_API *GetMessageFn)(int32_t handle, MessageBlock *block, TagNode **tags);
typedef int32_t(VM_API *CommandFn)(int32_t handle, int32_t argc, const char *const *argv, int32_t replySize,
                                   char *reply);
typedef const char *(VM_API *VersFn)(void);

// The entry points the command-line host uses.
struct ModuleApi {
    OpenFn open = nullptr;
    CloseFn close = nullptr;
    GetMessageFn getMessage = nullptr;
    CommandFn command = nullptr;
    VersFn vers = nullptr;
};

// The library's file name on this platform (libvelmora.so or VELMORA.DLL).
const char *moduleFileName();

// The directory of the running program, with a trailing separator; empty if unknown.
std::string executableDirectory();

class LoadedModule {
public:
    LoadedModule() = default;
    ~LoadedModule();
    LoadedModule(const LoadedModule &) = delete;
    LoadedModule &operator=(const LoadedModule &) = delete;

    // Loads the library from `path`, or, when it is empty, from $VELMORA_LIBRARY, else from
    // beside the program, else by the system's own search. On failure `error` says what
    // was tried and why it failed.
    bool load(const std::string &path, std::string &error);
    const ModuleApi &api() const { return api_; }
    const std::string &path() const { return path_; }

private:
    bool loadFrom(const std::string &path, std::string &error);
    void unload();

    void *handle_ = nullptr;
    ModuleApi api_;
    std::string path_;
};
