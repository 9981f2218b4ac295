// SPDX-License-Identifier: MIT
// Registration against the real registry of the Wine prefix. Failures of calls that the
// registry will not fail on request (a write, a close, the directory query) are injected
// in front of the Win32 backend; a key made read-only for us fails the DLL's exports for
// real. The DLL under test is named by VELMORA_REGISTRATION_DLL (a Windows path).
#define _WIN32_WINNT 0x0600   // for RegDeleteTreeA
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "registration/registry_backend.h"
#include "velmora.h"

namespace {

constexpr const char *kLanguageKey = "SOFTWARE\\Corvane\\TTS\\V6.0\\TPP\\SPA_E";
constexpr const char *kClassKey = "CLSID\\{5F0A3C71-2B94-4E6D-9C18-7A2E4B6D0F93}";
constexpr const char *kMiscInfoKey = "CLSID\\{5F0A3C71-2B94-4E6D-9C18-7A2E4B6D0F93}\\MiscInfo";
constexpr const char *kTppName = "\\Corvane\\Tpp\\VELMORA.DLL";

struct ModuleValue {
    HKEY root;
    const char *path;
    const char *name;
    const char *data;   // null: the Windows directory and kTppName
};

// In the order registration writes them.
const ModuleValue kModuleValues[] = {
    {HKEY_LOCAL_MACHINE, kLanguageKey, "CTX_TEXT", "{5F0A3C71-2B94-4E6D-9C18-7A2E4B6D0F93}"},
    {HKEY_LOCAL_MACHINE, kLanguageKey, "Language", "Spanish"},
    {HKEY_CLASSES_ROOT, kMiscInfoKey, "Name", nullptr},
    {HKEY_CLASSES_ROOT, kMiscInfoKey, "Description", "Normal Text Processing"},
    {HKEY_CLASSES_ROOT, kMiscInfoKey, "Version", "V6.00"},
    {HKEY_CLASSES_ROOT, kMiscInfoKey, "Command", "Text"},
    {HKEY_CLASSES_ROOT, kMiscInfoKey, "Manufacturer", "Corvane"},
};
constexpr int kModuleValueCount = 7;

void PrintTo(const ModuleValue &value, std::ostream *out) { *out << value.name; }

std::string expectedData(const ModuleValue &value) {
    if (value.data) return value.data;
    char directory[MAX_PATH];
    UINT length = GetWindowsDirectoryA(directory, sizeof directory);
    return std::string(directory, length) + kTppName;
}

// ---- The registry as this process sees it ------------------------------------------------

bool keyExists(HKEY root, const char *path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// The value's type and its data with every byte the registry holds, NUL included: read
// raw, since the friendlier readers add a missing NUL themselves.
bool readValue(HKEY root, const char *path, const char *name, DWORD *type, std::string *data) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    char bytes[2048];
    DWORD size = sizeof bytes;
    LONG result = RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE *>(bytes), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return false;
    data->assign(bytes, size);
    return true;
}

bool hasValue(HKEY root, const char *path, const char *name) {
    DWORD type = 0;
    std::string data;
    return readValue(root, path, name, &type, &data);
}

// Replaces the key's access list. The owner of a key may always change its list again.
bool setAccess(HKEY root, const char *path, const char *sddl, bool create) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    HKEY key = nullptr;
    LONG result = create ? RegCreateKeyExA(root, path, 0, nullptr, 0, WRITE_DAC, nullptr, &key, nullptr)
                         : RegOpenKeyExA(root, path, 0, WRITE_DAC, &key);
    if (result == ERROR_SUCCESS) {
        result = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor);
        RegCloseKey(key);
    }
    LocalFree(descriptor);
    return result == ERROR_SUCCESS;
}

// Everyone may read the key and change its access list again; nobody may write to it.
bool makeReadOnly(HKEY root, const char *path) { return setAccess(root, path, "D:P(A;;KRWD;;;WD)", true); }
bool makeWritable(HKEY root, const char *path) { return setAccess(root, path, "D:P(A;;KA;;;WD)", false); }

void removeModuleKeys() {
    const struct { HKEY root; const char *path; } keys[] = {
        {HKEY_LOCAL_MACHINE, kLanguageKey}, {HKEY_CLASSES_ROOT, kMiscInfoKey}};
    for (const auto &key : keys) makeWritable(key.root, key.path);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, kClassKey);
}

class RealRegistryTest : public testing::Test {
protected:
    void SetUp() override {
        removeModuleKeys();
        ASSERT_FALSE(keyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane"));
        ASSERT_FALSE(keyExists(HKEY_CLASSES_ROOT, kClassKey));
    }
    void TearDown() override { removeModuleKeys(); }
};

// ---- Injected failures -------------------------------------------------------------------

// The Win32 backend with the nth call of one kind failed before it reaches the registry. A
// failed close still closes, so that the test leaks no handle.
int failIn[kRegistryCallKinds];

bool failsNow(RegistryCall call) {
    int &countdown = failIn[int(call)];
    return countdown > 0 && --countdown == 0;
}

const RegistryBackend &win32() { return systemRegistry(); }

bool createKey(RegistryRoot root, const char *path, RegistryKey *key) {
    return !failsNow(RegistryCall::CreateKey) && win32().createKey(root, path, key);
}
bool openKey(RegistryRoot root, const char *path, RegistryKey *key) {
    return !failsNow(RegistryCall::OpenKey) && win32().openKey(root, path, key);
}
// The sizes of the strings handed to the registry, by value name.
std::vector<std::pair<std::string, uint32_t>> writtenSizes;

bool setString(RegistryKey key, const char *name, const char *data, uint32_t size) {
    writtenSizes.emplace_back(std::string(name) + "=" + data, size);
    return !failsNow(RegistryCall::SetValue) && win32().setStringValue(key, name, data, size);
}
bool deleteValue(RegistryKey key, const char *name) {
    return !failsNow(RegistryCall::DeleteValue) && win32().deleteValue(key, name);
}
bool queryCounts(RegistryKey key, uint32_t *subkeys, uint32_t *values) {
    return !failsNow(RegistryCall::QueryCounts) && win32().queryCounts(key, subkeys, values);
}
bool deleteKey(RegistryRoot root, const char *path) {
    return !failsNow(RegistryCall::DeleteKey) && win32().deleteKey(root, path);
}
bool closeKey(RegistryKey key) {
    bool fail = failsNow(RegistryCall::CloseKey);
    return win32().closeKey(key) && !fail;
}
bool windowsDirectory(char *buffer, uint32_t size, uint32_t *length) {
    return !failsNow(RegistryCall::WindowsDirectory) && win32().windowsDirectory(buffer, size, length);
}

const RegistryBackend kFailingRegistry = {createKey, openKey,   setString, deleteValue, queryCounts,
                                          deleteKey, closeKey, windowsDirectory};

struct InjectedFailure {
    const char *what;
    RegistryCall call;
    int nth;
    bool languageKey, miscInfoKey;   // created
    int valuesWritten;               // the first this many of the module's values, in order
};

void PrintTo(const InjectedFailure &failure, std::ostream *out) { *out << failure.what; }

class InjectedRegistrationFailure : public RealRegistryTest, public testing::WithParamInterface<InjectedFailure> {
protected:
    void TearDown() override {
        std::memset(failIn, 0, sizeof failIn);
        RealRegistryTest::TearDown();
    }
};

TEST_P(InjectedRegistrationFailure, ReportsAndKeepsWhatWasWritten) {
    const InjectedFailure &failure = GetParam();
    failIn[int(failure.call)] = failure.nth;
    EXPECT_EQ(registerModuleIn(kFailingRegistry), VM_REGISTRATION_FAILED);
    EXPECT_EQ(keyExists(HKEY_LOCAL_MACHINE, kLanguageKey), failure.languageKey);
    EXPECT_EQ(keyExists(HKEY_CLASSES_ROOT, kMiscInfoKey), failure.miscInfoKey);
    for (int i = 0; i < kModuleValueCount; ++i) {
        const ModuleValue &value = kModuleValues[i];
        EXPECT_EQ(hasValue(value.root, value.path, value.name), i < failure.valuesWritten) << value.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, InjectedRegistrationFailure, testing::Values(
    InjectedFailure{"FirstCreate", RegistryCall::CreateKey, 1, false, true, 0},
    InjectedFailure{"SecondCreate", RegistryCall::CreateKey, 2, true, false, 2},
    InjectedFailure{"FirstWrite", RegistryCall::SetValue, 1, true, true, 0},
    InjectedFailure{"FourthWrite", RegistryCall::SetValue, 4, true, true, 3},
    InjectedFailure{"FirstClose", RegistryCall::CloseKey, 1, true, true, 2},
    InjectedFailure{"SecondClose", RegistryCall::CloseKey, 2, true, true, 7},
    InjectedFailure{"DirectoryQuery", RegistryCall::WindowsDirectory, 1, true, true, 2}),
    [](const testing::TestParamInfo<InjectedFailure> &info) { return std::string(info.param.what); });

// The registry adds a NUL that a writer left out of the size, so only the call shows
// whether registration counts it.
class Win32Writes : public RealRegistryTest {};

TEST_F(Win32Writes, HandEveryStringOverWithItsNul) {
    writtenSizes.clear();
    ASSERT_EQ(registerModuleIn(kFailingRegistry), VM_OK);
    ASSERT_EQ(writtenSizes.size(), size_t(kModuleValueCount));
    for (const auto &written : writtenSizes) {
        size_t dataLength = written.first.size() - written.first.find('=') - 1;
        EXPECT_EQ(written.second, dataLength + 1) << written.first;
    }
}

// ---- The DLL's exports -------------------------------------------------------------------

using RegistrationExport = int32_t(WINAPI *)();

class DllExports : public RealRegistryTest {
protected:
    void SetUp() override {
        RealRegistryTest::SetUp();
        const char *path = std::getenv("VELMORA_REGISTRATION_DLL");
        ASSERT_NE(path, nullptr) << "VELMORA_REGISTRATION_DLL names no DLL";
        dllPath = path;
        library = LoadLibraryA(path);
        ASSERT_NE(library, nullptr) << path;
        registerServer = reinterpret_cast<RegistrationExport>(GetProcAddress(library, "DllRegisterServer"));
        unregisterServer = reinterpret_cast<RegistrationExport>(GetProcAddress(library, "DllUnregisterServer"));
        ASSERT_NE(registerServer, nullptr);
        ASSERT_NE(unregisterServer, nullptr);
    }
    void TearDown() override {
        if (library) FreeLibrary(library);
        RealRegistryTest::TearDown();
    }

    // regsvr32's exit code: 0 registered, 5 DllRegisterServer failed, others for load errors.
    DWORD runRegsvr32(const char *options) {
        std::string command = std::string("regsvr32.exe ") + options + " \"" + dllPath + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            return DWORD(-1);
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = DWORD(-1);
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return code;
    }

    std::string dllPath;
    HMODULE library = nullptr;
    RegistrationExport registerServer = nullptr;
    RegistrationExport unregisterServer = nullptr;
};

class DllRegisteredValues : public DllExports, public testing::WithParamInterface<ModuleValue> {};

TEST_P(DllRegisteredValues, AreStringsWithTheirNul) {
    const ModuleValue &value = GetParam();
    ASSERT_EQ(registerServer(), VM_OK);
    DWORD type = 0;
    std::string data;
    ASSERT_TRUE(readValue(value.root, value.path, value.name, &type, &data));
    EXPECT_EQ(type, DWORD(REG_SZ));
    std::string expected = expectedData(value);
    EXPECT_EQ(data, std::string(expected.c_str(), expected.size() + 1));
}

INSTANTIATE_TEST_SUITE_P(Module, DllRegisteredValues, testing::ValuesIn(kModuleValues));

// A key that exists read-only for us: opening it for writing is refused, so registration
// fails there for real and keeps what it wrote elsewhere.
struct ReadOnlyKey {
    const char *what;
    HKEY root;
    const char *path;
    int valuesWritten;   // the first this many of the module's values, in order
};

void PrintTo(const ReadOnlyKey &key, std::ostream *out) { *out << key.what; }

class DllRegistrationReadOnly : public DllExports, public testing::WithParamInterface<ReadOnlyKey> {};

TEST_P(DllRegistrationReadOnly, FailsAndKeepsWhatWasWritten) {
    const ReadOnlyKey &locked = GetParam();
    ASSERT_TRUE(makeReadOnly(locked.root, locked.path));
    EXPECT_EQ(registerServer(), VM_REGISTRATION_FAILED);
    EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, kMiscInfoKey));
    for (int i = 0; i < kModuleValueCount; ++i) {
        const ModuleValue &value = kModuleValues[i];
        EXPECT_EQ(hasValue(value.root, value.path, value.name), i < locked.valuesWritten) << value.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, DllRegistrationReadOnly, testing::Values(
    ReadOnlyKey{"LanguageKey", HKEY_LOCAL_MACHINE, kLanguageKey, 0},
    ReadOnlyKey{"MiscInfo", HKEY_CLASSES_ROOT, kMiscInfoKey, 2}),
    [](const testing::TestParamInfo<ReadOnlyKey> &info) { return std::string(info.param.what); });

TEST_F(DllExports, Regsvr32ReportsAFailedRegistration) {
    ASSERT_TRUE(makeReadOnly(HKEY_CLASSES_ROOT, kMiscInfoKey));
    EXPECT_EQ(runRegsvr32("/s"), 5u);
    EXPECT_TRUE(hasValue(HKEY_LOCAL_MACHINE, kLanguageKey, "Language"));
    EXPECT_FALSE(hasValue(HKEY_CLASSES_ROOT, kMiscInfoKey, "Name"));
}

TEST_F(DllExports, UnregistrationSkipsAKeyItCannotOpen) {
    ASSERT_EQ(registerServer(), VM_OK);
    ASSERT_TRUE(makeReadOnly(HKEY_LOCAL_MACHINE, kLanguageKey));
    EXPECT_EQ(unregisterServer(), VM_OK);
    EXPECT_TRUE(hasValue(HKEY_LOCAL_MACHINE, kLanguageKey, "CTX_TEXT"));
    EXPECT_TRUE(hasValue(HKEY_LOCAL_MACHINE, kLanguageKey, "Language"));
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, kClassKey));
    EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, "CLSID"));
}

// HKEY_CLASSES_ROOT is a view: what the module writes there lands below
// HKLM\Software\Classes, where regsvr32 and reg of the same prefix find it.
TEST_F(DllExports, ClassesRootLandsInTheMachineClasses) {
    ASSERT_EQ(registerServer(), VM_OK);
    std::string machinePath = std::string("Software\\Classes\\") + kMiscInfoKey;
    EXPECT_TRUE(hasValue(HKEY_LOCAL_MACHINE, machinePath.c_str(), "Manufacturer"));
}

}  // namespace
