// SPDX-License-Identifier: MIT
#include "marker_notation.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

// Translates between marker lists and a one-line text notation, so that tests can state their
// input and expected results as strings. The parser builds real markers through the host's
// allocator, and the caller has to release them. The describing functions write the same notation
// back, leaving out what the parser would fill in by default. Marker counts per position and the
// host's callback table are prepared here too.
HostResources resourcesOf(const FakeHost &host) {
    HostResources res{};
    for (int i = 0; i < VM_RESOURCE_SLOTS; ++i) {
        res.callbacks[i] = host.callbacks()[i];
        res.userData[i] = host.userData()[i];
    }
    return res;
}

static int32_t typeNamed(const std::string &name) {
    for (int32_t t = 1; t < kMarkerTypeCount; ++t)
        if (name == markerTypeName(t)) return t;
    // Accepts a number as the type as well; a word that is neither a known name nor a number gives
    // 0.
    return int32_t(std::strtol(name.c_str(), nullptr, 0));
}

// Moves pos past the digits it read. std::stoul throws if there are none.
static uint32_t numberAt(const std::string &token, size_t &pos) {
    size_t used = 0;
    unsigned long value = std::stoul(token.substr(pos), &used, 0);
    pos += used;
    return uint32_t(value);
}

// Reads type=value@out+length~in+length, where all but the type may be left out. "rate=5@2~2+3"
// gives value 5, output 2 with length 0 and input 2 with length 3.
static Marker *parseMarker(const HostResources &res, const std::string &token) {
    size_t at = token.find('@');
    std::string head = token.substr(0, at);
    size_t eq = head.find('=');
    int32_t type = typeNamed(head.substr(0, eq));
    std::string value = eq == std::string::npos ? "0" : head.substr(eq + 1);
    uint32_t out = 0, outLength = 0;
    size_t pos = at == std::string::npos ? token.size() : at + 1;
    if (pos < token.size()) out = numberAt(token, pos);
    if (pos < token.size() && token[pos] == '+') outLength = numberAt(token, ++pos);
    // Without a '~' part the input span equals the output span; with one, its length is 0 unless
    // stated.
    uint32_t in = out, inLength = outLength;
    if (pos < token.size() && token[pos] == '~') {
        in = numberAt(token, ++pos);
        inLength = 0;
        if (pos < token.size() && token[pos] == '+') inLength = numberAt(token, ++pos);
    }
    Marker *m = nullptr;
    if (type == kMarkerName) {
        m = markerCreate(res, type, in, inLength, out, outLength, 0);
        if (m) {
            m->name = static_cast<char *>(hostAllocate(res, uint32_t(value.size() + 1)));
            if (m->name) std::memcpy(m->name, value.c_str(), value.size() + 1);
        }
    } else {
        m = markerCreate(res, type, in, inLength, out, outLength, int32_t(std::strtoll(value.c_str(), nullptr, 0)));
    }
    return m;
}

MarkerList parseMarkers(const HostResources &res, const std::string &notation) {
    MarkerList list{nullptr, nullptr};
    std::istringstream words(notation);
    std::string token;
    while (words >> token) {
        Marker *m = parseMarker(res, token);
        // A failed allocation only leaves its marker out; the rest still link up.
        if (!m) continue;
        if (list.tail) list.tail->next = m;
        else list.head = m;
        list.tail = m;
    }
    return list;
}

static std::string describeMarker(const Marker &m) {
    std::ostringstream out;
    out << markerTypeName(m.type);
    if (m.type == kMarkerName) out << '=' << (m.name ? m.name : "");
    else if (m.value != 0) out << '=' << m.value;
    out << '@' << m.outStart;
    if (m.outLength != 0) out << '+' << m.outLength;
    // Written only when the spans differ: output 4 with input 0 becomes "@4~0".
    if (m.inStart != m.outStart || m.inLength != m.outLength) {
        out << '~' << m.inStart;
        if (m.inLength != 0) out << '+' << m.inLength;
    }
    return out.str();
}

std::string describeChain(const Marker *first) {
    std::string text;
    for (const Marker *m = first; m; m = m->next) text += (text.empty() ? "" : " ") + describeMarker(*m);
    return text;
}

std::string describeList(const MarkerList &list) {
    const Marker *last = list.head;
    while (last && last->next) last = last->next;
    std::string text = describeChain(list.head);
    // Makes the comparison fail when the tail does not point at the last marker, which the chain
    // alone would not show.
    if (last != list.tail) text += " !tail";
    return text;
}

std::vector<uint8_t> countMarkers(const Marker *first, size_t size) {
    std::vector<uint8_t> counts(size, 0);
    for (const Marker *m = first; m; m = m->next) {
        // Positions count from the first marker. One lying before it wraps to a huge number and
        // fails the size check below.
        uint32_t at = m->outStart - first->outStart;
        if (at < size && counts[at] != 0xFF) counts[at]++;
    }
    return counts;
}
