/* SPDX-License-Identifier: MIT */
// Loading the module at run time, as an engine does: dlopen of libvelmora.so on Linux,
// LoadLibrary of VELMORA.DLL on Windows, and every entry point resolved by its name. The
// exports are called through __stdcall pointers on Windows (VM_API in the header).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "velmora.h"

// The entry points the command-line host uses.
struct ModuleApi {
    stdOpenFn open = nullptr;
    stdCloseFn close = nullptr;
    stdGetMessageFn getMessage = nullptr;
    stdCommandFn command = nullptr;
    stdVersFn vers = nullptr;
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
