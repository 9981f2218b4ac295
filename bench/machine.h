/* SPDX-License-Identifier: MIT */
// What the numbers were measured on, and the process's own memory.
#pragma once

#include <cstdint>
#include <string>

struct Machine {
    std::string cpuModel;     // "model name" of /proc/cpuinfo
    unsigned logicalCpus = 0; // processors the system has
    unsigned usableCpus = 0;  // processors this process may run on
    std::string kernel;
    std::string compiler;
    std::string date;         // UTC, ISO 8601
};

Machine describeMachine();
// "AMD EPYC ... , 15 logical CPUs (15 usable), Linux 6.1, GCC 12.2, 2025-01-01T00:00:00Z"
std::string machineLine(const Machine &machine);
// The process's peak resident set, in bytes.
uint64_t peakRssBytes();
