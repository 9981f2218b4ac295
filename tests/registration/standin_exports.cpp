// SPDX-License-Identifier: MIT
// A DLL with the two registration exports alone, named VELMORA.DLL like the real one, so
// that the Wine tests of registration run the same registration code whether or not the
// full library is at hand.
#include "registration/registration.h"
#include "velmora.h"

extern "C" {

int32_t VM_API DllRegisterServer(void) { return registerModule(); }

int32_t VM_API DllUnregisterServer(void) { return unregisterModule(); }

}  // extern "C"
