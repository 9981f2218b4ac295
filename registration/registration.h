/* SPDX-License-Identifier: MIT */
// The module's registry entries: written by DllRegisterServer, removed by DllUnregisterServer.
#pragma once

#include <cstdint>

// 0 when every key was created, every value written and every key closed; otherwise
// VM_REGISTRATION_FAILED (0x80040201). A failure undoes nothing.
int32_t registerModule();
// Removes the module's values and then the keys they leave empty; always 0.
int32_t unregisterModule();
