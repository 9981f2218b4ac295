// SPDX-License-Identifier: MIT
#include "machine.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>

// Collects the processor, kernel, compiler and UTC time into a Machine, which machineLine turns
// into one line of text, while peakRssBytes separately asks the kernel for this process's memory
// peak.
Machine describeMachine() {
    Machine machine;
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        // Linux repeats this line for each logical processor, so the first match is enough.
        if (line.compare(0, 10, "model name") != 0) continue;
        size_t colon = line.find(':');
        if (colon != std::string::npos) machine.cpuModel = line.substr(colon + 2);
        break;
    }
    // Also reached when /proc/cpuinfo can't be opened, as the loop then never runs.
    if (machine.cpuModel.empty()) machine.cpuModel = "unknown CPU";
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    machine.logicalCpus = online > 0 ? unsigned(online) : 0;
    cpu_set_t set;
    // The affinity mask may hold fewer processors than are online; on failure the count stays 0.
    if (sched_getaffinity(0, sizeof set, &set) == 0) machine.usableCpus = unsigned(CPU_COUNT(&set));
    struct utsname name {};
    if (uname(&name) == 0) machine.kernel = std::string(name.sysname) + " " + name.release;
#if defined(__clang__)
    // Clang defines __GNUC__ too, so it has to be tested first.
    machine.compiler = "clang " __clang_version__;
#elif defined(__GNUC__)
    machine.compiler = "GCC " __VERSION__;
#else
    machine.compiler = "unknown compiler";
#endif
    char date[32];
    std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
    machine.date = date;
    return machine;
}

std::string machineLine(const Machine &machine) {
    char buffer[512];
    // A longer line is cut to 511 characters.
    std::snprintf(buffer, sizeof buffer, "%s, %u logical CPUs (%u usable by this process), %s, %s, %s",
                  machine.cpuModel.c_str(), machine.logicalCpus, machine.usableCpus, machine.kernel.c_str(),
                  machine.compiler.c_str(), machine.date.c_str());
    return buffer;
}

uint64_t peakRssBytes() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB: 2048 becomes 2097152 bytes.
    return uint64_t(usage.ru_maxrss) * 1024;
}
