/* SPDX-License-Identifier: MIT */
// A chunk in two message buffers as the driver leaves it for the per-chunk passes: the
// text NUL-terminated, the attribute bytes counting the chunk's markers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "marker_notation.h"
#include "postproc/postproc.h"

class ChunkFixture : public testing::Test {
protected:
    void load(const std::string &bytes, const std::string &notation) {
        markerListReleaseAll(res, markers);
        markers = parseMarkers(res, notation);
        std::memcpy(text.data(), bytes.data(), bytes.size());
        text[bytes.size()] = 0;
        std::vector<uint8_t> counts = countMarkers(markers.head, kMessageBufferSize);
        std::memcpy(attributes.data(), counts.data(), counts.size());
        chunk = ChunkBuffers{text.data(), attributes.data(), 2, kMessageBufferSize, 1, uint16_t(bytes.size())};
    }

    std::string chunkText() const { return std::string(reinterpret_cast<const char *>(text.data()), chunkLength(chunk)); }
    std::string markerText() const { return describeChain(markers.head); }
    // The text is NUL-terminated right after the chunk.
    bool terminated() const { return text[chunkLength(chunk)] == 0; }

    void TearDown() override {
        markerListReleaseAll(res, markers);
        EXPECT_EQ(host.liveBlocks(), 0u);
    }

    FakeHost host;
    HostResources res = resourcesOf(host);
    std::vector<uint8_t> text = std::vector<uint8_t>(kMessageBufferSize, 0xA5);
    std::vector<uint8_t> attributes = std::vector<uint8_t>(kMessageBufferSize, 0xA5);
    ChunkBuffers chunk{};
    MarkerList markers{nullptr, nullptr};
};
