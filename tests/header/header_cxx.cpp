// SPDX-License-Identifier: MIT
// velmora.h as a C++ host sees it: compiled with -Wall -Wextra -pedantic -Werror, so it
// cannot warn in a C++ host either; the entry points' typedefs fit them exactly.
#include "velmora.h"

#include <type_traits>
#include <utility>

// Nearly all the checks here are settled by the compiler: a typedef, layout or version that
// differs stops the build with its message. Only main needs the linked library, and it reports
// through the exit status.
static_assert(std::is_same<stdOpenFn, decltype(&stdOpen)>::value, "stdOpenFn");
static_assert(std::is_same<stdCloseFn, decltype(&stdClose)>::value, "stdCloseFn");
static_assert(std::is_same<stdSetResourcesFn, decltype(&stdSetResources)>::value, "stdSetResourcesFn");
static_assert(std::is_same<stdGetMessageFn, decltype(&stdGetMessage)>::value, "stdGetMessageFn");
static_assert(std::is_same<stdCommandFn, decltype(&stdCommand)>::value, "stdCommandFn");
static_assert(std::is_same<stdVersFn, decltype(&stdVers)>::value, "stdVersFn");
static_assert(std::is_same<DllRegisterServerFn, decltype(&DllRegisterServer)>::value, "DllRegisterServerFn");
static_assert(std::is_same<DllUnregisterServerFn, decltype(&DllUnregisterServer)>::value, "DllUnregisterServerFn");
// Size and alignment must both match, so that element i of a slot array lies where element i of a
// void * array would.
static_assert(sizeof(VmCallbackSlot) == sizeof(void *) && alignof(VmCallbackSlot) == alignof(void *),
              "an array of VmCallbackSlot is the void * array the entry points read");
// declval names an array lvalue without creating one, which works because decltype never evaluates
// the call.
static_assert(std::is_same<decltype(VM_CALLBACK_ARRAY(std::declval<VmCallbackSlot (&)[1]>())), void **>::value,
              "VM_CALLBACK_ARRAY gives the entry points' argument");
static_assert(VM_VERSION_MAJOR == EXPECTED_VERSION_MAJOR && VM_VERSION_MINOR == EXPECTED_VERSION_MINOR &&
                  VM_VERSION_PATCH == EXPECTED_VERSION_PATCH,
              "the header's version is the build's");

// Stops at the first difference or at a shared terminator, so "1.2" against "1.2.0" fails where
// '\0' meets '.'.
constexpr bool sameText(const char *a, const char *b) { return *a == *b && (*a == '\0' || sameText(a + 1, b + 1)); }
static_assert(sameText(VM_VERSION_STRING, EXPECTED_VERSION), "VM_VERSION_STRING is the build's version");

int main() { return stdClose(0) == VM_BAD_HANDLE ? 0 : 1; }
