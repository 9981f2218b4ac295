// SPDX-License-Identifier: MIT
// Registration over the in-memory registry. The logic is the same code that runs over the
// Win32 registry, so these tests also build and pass in the Windows build.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "registration/registration.h"
#include "registration/registry_backend.h"
#include "registration/registry_memory.h"
#include "velmora.h"

namespace {

// Runs module registration, unregistration and the "<WinDir>" expansion against a registry held in
// memory. That registry is shared by the whole process, so the base fixture clears it around each
// test. Tests seed it, may arm one call to fail, run the code and then compare single values, the
// keys left along a path, or a full text listing. The table of expected module values drives both
// the success and the failure checks, and its order matters because a failure leaves only the
// first few of them written.
constexpr RegistryRoot kHklm = RegistryRoot::LocalMachine;
constexpr RegistryRoot kHkcr = RegistryRoot::ClassesRoot;
constexpr const char *kLanguageKey = "SOFTWARE\\Corvane\\TTS\\V6.0\\TPP\\SPA_E";
constexpr const char *kClassKey = "CLSID\\{5F0A3C71-2B94-4E6D-9C18-7A2E4B6D0F93}";
constexpr const char *kMiscInfoKey = "CLSID\\{5F0A3C71-2B94-4E6D-9C18-7A2E4B6D0F93}\\MiscInfo";

struct ModuleValue {
    RegistryRoot root;
    const char *path;
    const char *name;
    const char *data;
};

// In the order registration writes them.
const ModuleValue kModuleValues[] = {
    {kHklm, kLanguageKey, "CTX_TEXT", "{5F0A3C71-2B94-4E6D-9C18-7A2E4B6D0F93}"},
    {kHklm, kLanguageKey, "Language", "Spanish"},
    {kHkcr, kMiscInfoKey, "Name", "C:\\WINDOWS\\Corvane\\Tpp\\VELMORA.DLL"},
    {kHkcr, kMiscInfoKey, "Description", "Normal Text Processing"},
    {kHkcr, kMiscInfoKey, "Version", "V6.00"},
    {kHkcr, kMiscInfoKey, "Command", "Text"},
    {kHkcr, kMiscInfoKey, "Manufacturer", "Corvane"},
};
// Must equal the number of rows in kModuleValues: the failure test loops up to it, so a row added
// without raising it would go unchecked there.
constexpr int kModuleValueCount = 7;

// GoogleTest finds this overload by the argument's namespace and uses it to show the parameter in
// its output, instead of dumping the struct's bytes.
void PrintTo(const ModuleValue &value, std::ostream *out) { *out << value.path << " " << value.name; }

std::string listing() {
    // The first call, with no buffer, only asks for the length; one more byte leaves room for the
    // NUL at which the returned string ends.
    std::vector<char> text(memoryRegistryListing(nullptr, 0) + 1);
    memoryRegistryListing(text.data(), uint32_t(text.size()));
    return text.data();
}

// Only the success of the read matters; type, size and bytes are dropped. The buffer has the
// registry's full data capacity.
bool hasValue(RegistryRoot root, const char *path, const char *name) {
    uint32_t type = 0, size = 0;
    char data[kMemoryDataCapacity];
    return memoryRegistryReadValue(root, path, name, &type, data, sizeof data, &size);
}

bool seedString(RegistryRoot root, const char *path, const char *name, const char *data) {
    // The stored size counts the NUL, as AreStringsWithTheirNul demands of registration, so that
    // seeded and registered values have the same form.
    return memoryRegistrySeedValue(root, path, name, kMemoryStringValue, data, uint32_t(std::strlen(data) + 1));
}

// The keys of a path from the root's child down: "A\B\C" gives "A", "A\B", "A\B\C".
std::vector<std::string> keysAlong(const char *path) {
    std::vector<std::string> keys;
    std::string whole = path;
    // Each backslash ends one ancestor, and searching on from at + 1 finds the next. The full path
    // has no backslash after it and is added below the loop.
    for (size_t at = whole.find('\\'); at != std::string::npos; at = whole.find('\\', at + 1))
        keys.push_back(whole.substr(0, at));
    keys.push_back(whole);
    return keys;
}

// Every key along `path` below `deepestKept` (null: down to the root's child) is gone,
// and every key down to it is there.
void expectKeysKeptDownTo(RegistryRoot root, const char *path, const char *deepestKept) {
    // Keys along one path all differ in length, so comparing lengths is enough, provided
    // deepestKept is itself one of them. "SOFTWARE\Corvane" has 16 characters: it keeps "SOFTWARE"
    // (8) and itself, and expects "SOFTWARE\Corvane\TTS" (20) to be gone. With null the limit is
    // the first backslash, 8 for "SOFTWARE" and 5 for "CLSID".
    size_t keptLength = deepestKept ? std::strlen(deepestKept) : std::string(path).find('\\');
    for (const std::string &key : keysAlong(path))
        EXPECT_EQ(memoryRegistryHasKey(root, key.c_str()), key.size() <= keptLength) << key;
}

class MemoryRegistryTest : public testing::Test {
protected:
    // The tests count on this to drop more than keys: a changed Windows directory must return to
    // C:\WINDOWS, and open handles and call counts must start again from zero.
    void SetUp() override { memoryRegistryClear(); }
    void TearDown() override { memoryRegistryClear(); }
};

// ---- Values written ------------------------------------------------------------------

class RegistrationValues : public MemoryRegistryTest, public testing::WithParamInterface<ModuleValue> {};

TEST_P(RegistrationValues, AreStringsWithTheirNul) {
    const ModuleValue &expected = GetParam();
    ASSERT_EQ(registerModuleIn(memoryRegistry()), VM_OK);
    uint32_t type = 0, size = 0;
    char data[kMemoryDataCapacity];
    // Asserted, not just expected, because data stays uninitialised when the read fails.
    ASSERT_TRUE(memoryRegistryReadValue(expected.root, expected.path, expected.name, &type, data, sizeof data, &size));
    EXPECT_EQ(type, kMemoryStringValue);
    // Comparing by size rather than as C strings makes the terminator part of the check: "V6.00"
    // must be stored as 6 bytes.
    EXPECT_EQ(std::string(data, size), std::string(expected.data, std::strlen(expected.data) + 1));
}

INSTANTIATE_TEST_SUITE_P(Module, RegistrationValues, testing::ValuesIn(kModuleValues));

class Registration : public MemoryRegistryTest {};

TEST_F(Registration, WritesNothingBeyondItsSevenValues) {
    // Seeding exactly the seven expected values gives a reference listing. Anything extra that
    // registration creates, be it a key or a value, makes its own listing differ from this one.
    for (const ModuleValue &value : kModuleValues) seedString(value.root, value.path, value.name, value.data);
    std::string expected = listing();
    memoryRegistryClear();
    ASSERT_EQ(registerModuleIn(memoryRegistry()), VM_OK);
    EXPECT_EQ(listing(), expected);
    EXPECT_EQ(memoryRegistryOpenHandles(), 0);
}

TEST_F(Registration, OverwritesEarlierValuesAsStrings) {
    const uint32_t number = 7;
    // Seeds a four-byte number under a name that registration writes as text, so the type has to
    // change along with the data.
    ASSERT_TRUE(memoryRegistrySeedValue(kHkcr, kMiscInfoKey, "Version", kMemoryDwordValue, &number, 4));
    ASSERT_EQ(registerModuleIn(memoryRegistry()), VM_OK);
    uint32_t type = 0, size = 0;
    char data[kMemoryDataCapacity];
    ASSERT_TRUE(memoryRegistryReadValue(kHkcr, kMiscInfoKey, "Version", &type, data, sizeof data, &size));
    EXPECT_EQ(type, kMemoryStringValue);
    // The length 6 takes in the literal's own NUL.
    EXPECT_EQ(std::string(data, size), std::string("V6.00", 6));
}

TEST_F(Registration, NameFollowsTheWindowsDirectory) {
    ASSERT_TRUE(memoryRegistrySetWindowsDirectory("D:\\Win"));
    ASSERT_EQ(registerModuleIn(memoryRegistry()), VM_OK);
    uint32_t type = 0, size = 0;
    char data[kMemoryDataCapacity];
    ASSERT_TRUE(memoryRegistryReadValue(kHkcr, kMiscInfoKey, "Name", &type, data, sizeof data, &size));
    // The path has 30 characters, and the 31st byte is the NUL.
    EXPECT_EQ(std::string(data, size), std::string("D:\\Win\\Corvane\\Tpp\\VELMORA.DLL", 31));
}

#ifndef _WIN32
// These entry points take no backend, so the test can see their effect only in builds where they
// work on the memory registry; hence the platform guard.
TEST_F(Registration, ModuleEntryPointsUseTheMemoryRegistry) {
    ASSERT_EQ(registerModule(), VM_OK);
    EXPECT_TRUE(hasValue(kHkcr, kMiscInfoKey, "Name"));
    EXPECT_EQ(unregisterModule(), VM_OK);
    EXPECT_FALSE(memoryRegistryHasKey(kHkcr, kMiscInfoKey));
}
#endif

// ---- "<WinDir>" expansion -------------------------------------------------------------

struct Expansion {
    const char *value;
    const char *expected;   // null: the value cannot be written
};

// The quotes keep the empty value visible in the output.
void PrintTo(const Expansion &expansion, std::ostream *out) { *out << '"' << expansion.value << '"'; }

class WindowsDirectoryExpansion : public MemoryRegistryTest, public testing::WithParamInterface<Expansion> {};

TEST_P(WindowsDirectoryExpansion, ReplacesOnlyALeadingPrefixInAnyCase) {
    char buffer[kExpansionSize];
    // The result is read through the returned pointer and not through buffer, so the test does not
    // settle whether a value without the prefix is copied.
    const char *data = expandedValue(memoryRegistry(), GetParam().value, buffer);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(data, GetParam().expected);
}

// Only one replacement happens, at the very start: a second "<WinDir>" is kept as text, and so is
// one after "x". A prefix that lacks its bracket or a letter is no prefix, and the value comes
// back unchanged.
INSTANTIATE_TEST_SUITE_P(Values, WindowsDirectoryExpansion, testing::Values(
    Expansion{"<WinDir>\\Corvane", "C:\\WINDOWS\\Corvane"},
    Expansion{"<windir>\\Corvane", "C:\\WINDOWS\\Corvane"},
    Expansion{"<WINDIR>\\x", "C:\\WINDOWS\\x"},
    Expansion{"<WinDir>", "C:\\WINDOWS"},
    Expansion{"<WinDir><WinDir>", "C:\\WINDOWS<WinDir>"},
    Expansion{"<WinDir", "<WinDir"},
    Expansion{"<WinDi>\\x", "<WinDi>\\x"},
    Expansion{"x<WinDir>", "x<WinDir>"},
    Expansion{"", ""}));

// The directory and the rest share one 1024-byte buffer; what does not fit is not cut.
struct ExpansionBound {
    uint32_t directoryLength, restLength;
    // True when directory, rest and the closing NUL together take at most 1024 bytes.
    bool fits;
};

void PrintTo(const ExpansionBound &bound, std::ostream *out) {
    *out << bound.directoryLength << " + " << bound.restLength;
}

class WindowsDirectoryBound : public MemoryRegistryTest, public testing::WithParamInterface<ExpansionBound> {};

TEST_P(WindowsDirectoryBound, FailsRatherThanOverflowOrCut) {
    const ExpansionBound &bound = GetParam();
    std::string directory(bound.directoryLength, 'D');
    std::string rest(bound.restLength, 'r');
    // The prefix itself does not count against the limit. With a rest of 1022 the unexpanded value
    // has 1030 characters, more than the buffer, and must still succeed with a one-letter
    // directory.
    std::string value = "<WinDir>" + rest;
    ASSERT_TRUE(memoryRegistrySetWindowsDirectory(directory.c_str()));
    char buffer[kExpansionSize];
    const char *data = expandedValue(memoryRegistry(), value.c_str(), buffer);
    // A null result is the whole expectation here, so the test ends before data would be read.
    if (!bound.fits) {
        EXPECT_EQ(data, nullptr);
        return;
    }
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data), directory + rest);
}

// The pairs sit on both sides of the limit: 999 + 24 + 1 is exactly 1024 and fits, while 1000 + 24
// + 1 is 1025 and does not. The 1023 and 1 rows repeat this with nearly all the room taken by one
// of the two parts.
INSTANTIATE_TEST_SUITE_P(Lengths, WindowsDirectoryBound, testing::Values(
    ExpansionBound{999, 24, true}, ExpansionBound{1000, 24, false}, ExpansionBound{1023, 0, true},
    ExpansionBound{1023, 1, false}, ExpansionBound{1, 1022, true}, ExpansionBound{1, 1023, false}));

TEST_F(Registration, DirectoryTooLongForTheNameFailsAndWritesNoName) {
    // The part after the prefix, "\Corvane\Tpp\VELMORA.DLL", has 24 characters, so 1000 letters
    // are one too many. Name is the third value: the two language values are already written, and
    // Description, which would follow, is not.
    ASSERT_TRUE(memoryRegistrySetWindowsDirectory(std::string(1000, 'D').c_str()));
    EXPECT_EQ(registerModuleIn(memoryRegistry()), VM_REGISTRATION_FAILED);
    EXPECT_TRUE(hasValue(kHklm, kLanguageKey, "Language"));
    EXPECT_FALSE(hasValue(kHkcr, kMiscInfoKey, "Name"));
    EXPECT_FALSE(hasValue(kHkcr, kMiscInfoKey, "Description"));
}

// ---- Failed registration ---------------------------------------------------------------

// A call fails; registration reports it, keeps what it wrote before, still creates the
// later keys and writes no more values.
struct RegisterFailure {
    const char *what;
    RegistryCall call;
    // Counted from 1 among calls of the same kind.
    int nth;
    bool languageKey, miscInfoKey;   // created
    int valuesWritten;               // the first this many of the module's values, in order
    int openHandles;                 // a failed close leaves its handle open
};

void PrintTo(const RegisterFailure &failure, std::ostream *out) { *out << failure.what; }

class RegistrationFailure : public MemoryRegistryTest, public testing::WithParamInterface<RegisterFailure> {};

TEST_P(RegistrationFailure, ReportsAndKeepsWhatWasWritten) {
    const RegisterFailure &failure = GetParam();
    // Arms the failure before registration runs, so nth counts registration's own calls.
    memoryRegistryFailCall(failure.call, failure.nth);
    EXPECT_EQ(registerModuleIn(memoryRegistry()), VM_REGISTRATION_FAILED);
    EXPECT_EQ(memoryRegistryHasKey(kHklm, kLanguageKey), failure.languageKey);
    EXPECT_EQ(memoryRegistryHasKey(kHkcr, kMiscInfoKey), failure.miscInfoKey);
    for (int i = 0; i < kModuleValueCount; ++i) {
        const ModuleValue &value = kModuleValues[i];
        // One comparison checks both sides: the first valuesWritten rows must be there and the
        // later ones must not. This holds only while the table keeps the order of writing.
        EXPECT_EQ(hasValue(value.root, value.path, value.name), i < failure.valuesWritten) << value.name;
    }
    EXPECT_EQ(memoryRegistryOpenHandles(), failure.openHandles);
}

// Registration creates and closes two keys, with two values in the first and five in the second. A
// failed first close therefore comes after two values and blocks the other five, while a failed
// second close comes after all seven. The directory is needed for Name, the third value, so a
// failed query also leaves two.
INSTANTIATE_TEST_SUITE_P(Calls, RegistrationFailure, testing::Values(
    RegisterFailure{"FirstCreate", RegistryCall::CreateKey, 1, false, true, 0, 0},
    RegisterFailure{"SecondCreate", RegistryCall::CreateKey, 2, true, false, 2, 0},
    RegisterFailure{"FirstWrite", RegistryCall::SetValue, 1, true, true, 0, 0},
    RegisterFailure{"SecondWrite", RegistryCall::SetValue, 2, true, true, 1, 0},
    RegisterFailure{"ThirdWrite", RegistryCall::SetValue, 3, true, true, 2, 0},
    RegisterFailure{"FifthWrite", RegistryCall::SetValue, 5, true, true, 4, 0},
    RegisterFailure{"LastWrite", RegistryCall::SetValue, 7, true, true, 6, 0},
    RegisterFailure{"FirstClose", RegistryCall::CloseKey, 1, true, true, 2, 1},
    RegisterFailure{"SecondClose", RegistryCall::CloseKey, 2, true, true, 7, 1},
    RegisterFailure{"DirectoryQuery", RegistryCall::WindowsDirectory, 1, true, true, 2, 0}),
    [](const testing::TestParamInfo<RegisterFailure> &info) { return std::string(info.param.what); });

TEST_F(Registration, StopsWritingAfterAFailure) {
    memoryRegistryFailCall(RegistryCall::SetValue, 2);
    EXPECT_EQ(registerModuleIn(memoryRegistry()), VM_REGISTRATION_FAILED);
    // The failed write is counted too, so 2 means that none of the five remaining writes was even
    // tried. The table above could not tell a skipped write from one that was tried and failed.
    EXPECT_EQ(memoryRegistryCalls(RegistryCall::SetValue), 2);
    EXPECT_EQ(memoryRegistryCalls(RegistryCall::CreateKey), 2);
}

// ---- Unregistration ---------------------------------------------------------------------

class Unregistration : public MemoryRegistryTest {};

TEST_F(Unregistration, RemovesKeysUpToTheRootsChild) {
    ASSERT_EQ(registerModuleIn(memoryRegistry()), VM_OK);
    EXPECT_EQ(unregisterModuleFrom(memoryRegistry()), VM_OK);
    // The two children of the roots stay even though registration itself created them here and
    // they are now empty.
    EXPECT_EQ(listing(), "HKLM\\SOFTWARE\nHKCR\\CLSID\n");
    EXPECT_EQ(memoryRegistryOpenHandles(), 0);
}

TEST_F(Unregistration, LeavesOtherSoftwareAsItWas) {
    // Seeding below both SOFTWARE and CLSID makes these two keys exist beforehand. Otherwise they
    // would be left over after unregistration and the listings could not match.
    ASSERT_TRUE(seedString(kHklm, "SOFTWARE\\Other", "Path", "C:\\Other"));
    ASSERT_TRUE(seedString(kHkcr, "CLSID\\{00000000-0000-0000-0000-000000000001}", "", "Other"));
    std::string before = listing();
    ASSERT_EQ(registerModuleIn(memoryRegistry()), VM_OK);
    EXPECT_EQ(unregisterModuleFrom(memoryRegistry()), VM_OK);
    EXPECT_EQ(listing(), before);
}

// Someone else's value or key below the module's keys keeps that key and its ancestors.
struct ForeignEntry {
    const char *what;
    RegistryRoot root;
    const char *path;
    const char *valueName;          // null: a key alone
    const char *languageKeptDownTo;  // null: nothing kept below "SOFTWARE"
    const char *classKeptDownTo;     // null: nothing kept below "CLSID"
};

void PrintTo(const ForeignEntry &entry, std::ostream *out) { *out << entry.what; }

class UnregistrationBesideOthers : public MemoryRegistryTest, public testing::WithParamInterface<ForeignEntry> {};

TEST_P(UnregistrationBesideOthers, KeepsKeysThatAreNotEmpty) {
    const ForeignEntry &foreign = GetParam();
    ASSERT_EQ(registerModuleIn(memoryRegistry()), VM_OK);
    // Null and "" differ: null seeds a bare key, while "" names the key's default value, which
    // counts as content like any other.
    bool seeded = foreign.valueName ? seedString(foreign.root, foreign.path, foreign.valueName, "theirs")
                                    : memoryRegistrySeedKey(foreign.root, foreign.path);
    ASSERT_TRUE(seeded);
    EXPECT_EQ(unregisterModuleFrom(memoryRegistry()), VM_OK);
    // The module's own values go even from a key that has to stay.
    for (const ModuleValue &value : kModuleValues) EXPECT_FALSE(hasValue(value.root, value.path, value.name));
    if (foreign.valueName) {
        EXPECT_TRUE(hasValue(foreign.root, foreign.path, foreign.valueName));
    }
    expectKeysKeptDownTo(kHklm, kLanguageKey, foreign.languageKeptDownTo);
    expectKeysKeptDownTo(kHkcr, kMiscInfoKey, foreign.classKeptDownTo);
}

// Removal works upwards and stops at the first key that still holds something. With a sibling
// ENG_U, SPA_E goes and TPP stays; with a default value on the class key, MiscInfo goes and the
// class key stays. The other path is cleared completely in each row.
INSTANTIATE_TEST_SUITE_P(Entries, UnregistrationBesideOthers, testing::Values(
    ForeignEntry{"ValueInLanguageKey", kHklm, kLanguageKey, "Other", kLanguageKey, nullptr},
    ForeignEntry{"SiblingLanguage", kHklm, "SOFTWARE\\Corvane\\TTS\\V6.0\\TPP\\ENG_U", nullptr,
                 "SOFTWARE\\Corvane\\TTS\\V6.0\\TPP", nullptr},
    ForeignEntry{"ValueInMakerKey", kHklm, "SOFTWARE\\Corvane", "Installed", "SOFTWARE\\Corvane", nullptr},
    ForeignEntry{"DefaultValueOfClass", kHkcr, kClassKey, "", nullptr, kClassKey},
    ForeignEntry{"ValueInMiscInfo", kHkcr, kMiscInfoKey, "Other", nullptr, kMiscInfoKey},
    ForeignEntry{"ServerBesideMiscInfo", kHkcr, "CLSID\\{5F0A3C71-2B94-4E6D-9C18-7A2E4B6D0F93}\\InprocServer32",
                 nullptr, nullptr, kClassKey}),
    [](const testing::TestParamInfo<ForeignEntry> &info) { return std::string(info.param.what); });

// Without a registration there is nothing of the module's to remove, and nothing else goes.
struct Leftover {
    const char *what;
    RegistryRoot root;
    // Null leaves the registry empty for the test; valueName is then not used.
    const char *path;
    const char *valueName;
};

void PrintTo(const Leftover &leftover, std::ostream *out) { *out << leftover.what; }

class UnregistrationWithoutRegistration : public MemoryRegistryTest,
                                          public testing::WithParamInterface<Leftover> {};

TEST_P(UnregistrationWithoutRegistration, ChangesNothing) {
    const Leftover &leftover = GetParam();
    if (leftover.path) {
        ASSERT_TRUE(seedString(leftover.root, leftover.path, leftover.valueName, "theirs"));
    }
    std::string before = listing();
    EXPECT_EQ(unregisterModuleFrom(memoryRegistry()), VM_OK);
    // The listing covers the whole registry, so a key created by mistake would show as well as one
    // removed.
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(memoryRegistryOpenHandles(), 0);
}

// In the last two rows the module's own keys exist but hold only a foreign value, so there is
// nothing of the module's to delete and the keys are not empty.
INSTANTIATE_TEST_SUITE_P(States, UnregistrationWithoutRegistration, testing::Values(
    Leftover{"EmptyRegistry", kHklm, nullptr, nullptr},
    Leftover{"RootChildrenOnly", kHkcr, "CLSID", "x"},
    Leftover{"ForeignValueInLanguageKey", kHklm, kLanguageKey, "Other"},
    Leftover{"ForeignValueInMiscInfo", kHkcr, kMiscInfoKey, "Other"}),
    [](const testing::TestParamInfo<Leftover> &info) { return std::string(info.param.what); });

TEST_F(Unregistration, TwiceChangesNothingTheSecondTime) {
    ASSERT_EQ(registerModuleIn(memoryRegistry()), VM_OK);
    ASSERT_EQ(unregisterModuleFrom(memoryRegistry()), VM_OK);
    std::string after = listing();
    // After the first run only the roots' children remain, both empty. The second run must not
    // take them for leftovers of the module.
    EXPECT_EQ(unregisterModuleFrom(memoryRegistry()), VM_OK);
    EXPECT_EQ(listing(), after);
}

// A failed call stops that part of the clean-up and nothing else; the result stays 0.
struct UnregisterFailure {
    const char *what;
    RegistryCall call;
    int nth;
    // 2 means both stay, 1 means only CTX_TEXT does, 0 means both are gone.
    int languageValuesLeft;          // CTX_TEXT, Language: the first this many stay
    const char *languageKeptDownTo;  // null: nothing kept below "SOFTWARE"
    const char *classKeptDownTo;     // null: nothing kept below "CLSID"
};

void PrintTo(const UnregisterFailure &failure, std::ostream *out) { *out << failure.what; }

class UnregistrationFailure : public MemoryRegistryTest, public testing::WithParamInterface<UnregisterFailure> {};

TEST_P(UnregistrationFailure, IsIgnored) {
    const UnregisterFailure &failure = GetParam();
    ASSERT_EQ(registerModuleIn(memoryRegistry()), VM_OK);
    // Armed after registration, so nth counts only the calls that unregistration makes.
    // Registration closes two handles of its own, and the CloseAfterQuery row relies on these not
    // being counted.
    memoryRegistryFailCall(failure.call, failure.nth);
    EXPECT_EQ(unregisterModuleFrom(memoryRegistry()), VM_OK);
    EXPECT_EQ(hasValue(kHklm, kLanguageKey, "CTX_TEXT"), failure.languageValuesLeft >= 1);
    EXPECT_EQ(hasValue(kHklm, kLanguageKey, "Language"), failure.languageValuesLeft >= 2);
    expectKeysKeptDownTo(kHklm, kLanguageKey, failure.languageKeptDownTo);
    expectKeysKeptDownTo(kHkcr, kMiscInfoKey, failure.classKeptDownTo);
}

// The language path takes five key deletions, from SPA_E up to Corvane. The second is TPP, which
// then stays with its ancestors, and the sixth is already MiscInfo, the first on the class path. A
// failed delete of CTX_TEXT does not stop the delete of Language, but the value left behind keeps
// the key. Failures on the language path leave the class path's clean-up complete.
INSTANTIATE_TEST_SUITE_P(Calls, UnregistrationFailure, testing::Values(
    UnregisterFailure{"OpenForValues", RegistryCall::OpenKey, 1, 2, kLanguageKey, nullptr},
    UnregisterFailure{"FirstValueDelete", RegistryCall::DeleteValue, 1, 1, kLanguageKey, nullptr},
    UnregisterFailure{"OpenForCounts", RegistryCall::OpenKey, 2, 0, kLanguageKey, nullptr},
    UnregisterFailure{"FirstQuery", RegistryCall::QueryCounts, 1, 0, kLanguageKey, nullptr},
    UnregisterFailure{"CloseAfterQuery", RegistryCall::CloseKey, 2, 0, kLanguageKey, nullptr},
    UnregisterFailure{"SecondKeyDelete", RegistryCall::DeleteKey, 2, 0, "SOFTWARE\\Corvane\\TTS\\V6.0\\TPP", nullptr},
    UnregisterFailure{"SixthKeyDelete", RegistryCall::DeleteKey, 6, 0, nullptr, kMiscInfoKey}),
    [](const testing::TestParamInfo<UnregisterFailure> &info) { return std::string(info.param.what); });

}  // namespace
