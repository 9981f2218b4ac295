/* SPDX-License-Identifier: MIT */
// Marker lists written as one line, so that every test case fits one table row.
//
//   <type>[=<value>]@<out>[+<outLength>][~<in>[+<inLength>]]
//
// <type> is the marker type's name (block, text-mode, read-mode, spell, beep, ...) or its
// number; the value is decimal or 0x-hex, and for a name code the identifier itself
// (name=juan). Omitted parts are 0, except that the input span defaults to the output
// span, as in a text whose every byte was copied through: "block@0+20 rate=5@4". The
// description prints a list in the same notation, leaving out whatever is at its default.
#pragma once

#include <string>
#include <vector>

#include "common/host_resources.h"
#include "common/markers.h"
#include "support/fake_host.h"

HostResources resourcesOf(const FakeHost &host);

// The markers are allocated through `res`, so the fake host sees every one of them.
MarkerList parseMarkers(const HostResources &res, const std::string &notation);
std::string describeChain(const Marker *first);
// As describeChain, with " !tail" appended when the list's tail is not its last marker.
std::string describeList(const MarkerList &list);

// The attribute bytes as the driver counts them: one per marker, at its output start
// minus that of the first marker.
std::vector<uint8_t> countMarkers(const Marker *first, size_t size);
