// SPDX-License-Identifier: MIT
// The module as a host sees it: through the exported entry points of the real library.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "support/fake_host.h"
#include "velmora.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// `rfind` with position 0 can match only at the start, so it serves as a prefix test. Five
// newlines with two of them together at the end mean that the fifth line is empty.
TEST(VersionBanner, NamesTheModuleInFiveLines) {
    std::string banner = stdVers();
    EXPECT_EQ(banner.rfind("VELMORA (Spa ESP) V2.01.05\n", 0), 0u);
    int lines = 0;
    for (char c : banner) lines += c == '\n';
    EXPECT_EQ(lines, 5);
    EXPECT_EQ(banner.substr(banner.size() - 2), "\n\n");
    // The maker's notice states LICENSE's holder and licence, and reserves nothing.
    EXPECT_NE(banner.find("\nCopyright (c) 2027 The Velmora developers\nMIT License"), std::string::npos) << banner;
    EXPECT_EQ(banner.find("reserved"), std::string::npos) << banner;
}

// Nothing is fed to the host, so the end of the text has to be the last message. The block count
// comes after the close, since an open instance may still hold working memory.
TEST(ExportedApi, OpenCommandMessageAndCloseWorkThroughTheLibrary) {
    FakeHost host;
    int32_t handle = host.open();
    ASSERT_GT(handle, 0);
    const char *set[] = {"set", "readmode", "word"};
    EXPECT_EQ(stdCommand(handle, 3, set, 0, nullptr), VM_OK);
    auto messages = collectMessages(host, handle);
    // `back()` on an empty vector is undefined, so the test has to stop here when no message came.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().result, VM_END_OF_TEXT);   // no input: an empty text
    EXPECT_EQ(stdClose(handle), VM_OK);
    EXPECT_EQ(host.liveBlocks(VM_KIND_WORKING), 0u);
}

#if defined(_WIN32)
// A real host binds the DLL at run time, by name or by ordinal, through __stdcall pointers.
typedef int32_t(__stdcall *OpenFn)(int32_t *, void *const *, const uintptr_t *, int32_t, int32_t, int32_t);
// On 32-bit x86 a `__stdcall` function pops its own arguments, so a pointer type with another
// convention or parameter list would leave the stack unbalanced after the call.
typedef int32_t(__stdcall *CloseFn)(int32_t);
typedef int32_t(__stdcall *SetResourcesFn)(int32_t, void *const *, const uintptr_t *, int32_t);
typedef int32_t(__stdcall *GetMessageFn)(int32_t, MessageBlock *, TagNode **);
typedef int32_t(__stdcall *CommandFn)(int32_t, int32_t, const char *const *, int32_t, char *);
typedef const char *(__stdcall *VersFn)(void);
typedef int32_t(__stdcall *RegisterFn)(void);

// Each test gets a fixture of its own. `LoadLibraryA` counts references, and TearDown gives back
// the one that SetUp took; addresses looked up in a test must not be used after that.
class LoadedDll : public testing::Test {
protected:
    void SetUp() override {
        module = LoadLibraryA(VELMORA_LIBRARY_FILE);
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override { FreeLibrary(module); }
    // `MAKEINTRESOURCEA` puts the number in the low word of a pointer whose other bits are zero,
    // which is how `GetProcAddress` tells an ordinal from a name.
    FARPROC byOrdinal(int ordinal) { return GetProcAddress(module, MAKEINTRESOURCEA(ordinal)); }
    FARPROC byName(const char *name) { return GetProcAddress(module, name); }
    // GetProcAddress's FARPROC to the entry point's own type. The detour through the plain
    // function pointer type tells the compiler the cast is meant.
    template <typename Fn>
    static Fn entry(FARPROC address) {
        return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(address));
    }
    HMODULE module = nullptr;
};

TEST_F(LoadedDll, EveryExportResolvesByNameAndByItsOrdinal) {
    struct Export {
        const char *name;
        int ordinal;
    };
    for (Export e : {Export{"stdClose", 1}, Export{"stdCommand", 2}, Export{"stdGetMessage", 3}, Export{"stdOpen", 4},
                     Export{"stdSetResources", 5}, Export{"stdVers", 6}, Export{"DllRegisterServer", 97},
                     Export{"DllUnregisterServer", 98}}) {
        SCOPED_TRACE(e.name);
        // Must come before the comparison: if both look-ups failed, two null pointers would
        // compare equal and pass.
        ASSERT_NE(byName(e.name), nullptr);
        EXPECT_EQ(byName(e.name), byOrdinal(e.ordinal));
    }
    // The gap between the two groups of exports stays empty, so an export that strays into 7 to 96
    // is noticed.
    for (int ordinal = 7; ordinal <= 96; ++ordinal) EXPECT_EQ(byOrdinal(ordinal), nullptr) << ordinal;
}

TEST_F(LoadedDll, AHostDrivesAnInstanceThroughStdcallPointers) {
    auto open = entry<OpenFn>(byOrdinal(4));
    auto close = entry<CloseFn>(byOrdinal(1));
    auto setResources = entry<SetResourcesFn>(byOrdinal(5));
    auto getMessage = entry<GetMessageFn>(byOrdinal(3));
    auto command = entry<CommandFn>(byOrdinal(2));
    auto vers = entry<VersFn>(byOrdinal(6));
    auto unregister = entry<RegisterFn>(byName("DllUnregisterServer"));
    // Every pointer is checked before the first call through any of them.
    ASSERT_TRUE(open && close && setResources && getMessage && command && vers && unregister);

    EXPECT_EQ(std::string(vers()).rfind("VELMORA (Spa ESP) V2.01.05\n", 0), 0u);
    FakeHost host;
    host.feed("Hola.");
    int32_t buffers = 0;
    int32_t handle = open(&buffers, host.callbacks(), host.userData(), 15, 0, 0);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(buffers, 2);
    EXPECT_EQ(setResources(handle, host.callbacks(), host.userData(), 15), VM_OK);
    char reply[16] = "";
    const char *get[] = {"get", "readmode"};
    EXPECT_EQ(command(handle, 2, get, sizeof reply, reply), VM_OK);
    // No "set" came before, so this is the mode an instance starts with. The word and its NUL take
    // 9 of the 16 bytes.
    EXPECT_STREQ(reply, "sentence");

    std::string text;
    // The limit of 20 calls keeps the test from hanging if the end of the text is never reported.
    for (int call = 0; call < 20; ++call) {
        // A new zeroed block for each call, so that no buffer pointer from the previous round is
        // released a second time.
        MessageBlock block{};
        block.slots = 2;
        TagNode *tags = nullptr;
        int32_t result = getMessage(handle, &block, &tags);
        host.freeTags(tags);
        // The size bounds the copy, so the text needs no NUL behind it.
        if (result == VM_OK && block.slot[0].size > 0)
            text.append(static_cast<char *>(block.slot[0].buffer), size_t(block.slot[0].size));
        // Runs whatever the result was, and before the break: a buffer handed over with the last
        // message would otherwise still count as live at the end.
        for (auto &slot : block.slot)
            if (slot.buffer) host.releaseHostBlock(slot.buffer);
        if (result == VM_END_OF_TEXT) break;
    }
    EXPECT_EQ(text, "Hola.");
    EXPECT_EQ(close(handle), VM_OK);
    // A closed handle is refused with an error code; closing it twice is not taken as success.
    EXPECT_EQ(close(handle), VM_BAD_HANDLE);
    EXPECT_EQ(unregister(), 0);
    // Counts blocks of every kind, so the tags and message buffers released in the loop matter
    // here too.
    EXPECT_EQ(host.liveBlocks(), 0u);
}
#else
TEST(LoadedLibrary, EveryExportResolvesByName) {
    // `RTLD_NOW` resolves all undefined symbols at load, so a missing dependency fails here and
    // not at a later call; `RTLD_LOCAL` keeps the library's symbols out of the look-ups of others.
    void *library = dlopen(VELMORA_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char *name : {"stdClose", "stdCommand", "stdGetMessage", "stdOpen", "stdSetResources", "stdVers",
                             "DllRegisterServer", "DllUnregisterServer"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    EXPECT_EQ(dlsym(library, "textBufferAppend"), nullptr);   // internals stay hidden
    dlclose(library);
}
#endif

}  // namespace
