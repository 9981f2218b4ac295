// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "marker_notation.h"
#include "postproc/postproc.h"

namespace {

// Turns one-line marker notation into a tag list through buildTagList and checks the status, tag
// types, values and spans. The fixture's build() allocates markers from a fake host, fills the
// queue member and hands back the list as text; tests that need a node's spans read the queue
// afterwards. A table covers the values, and separate tests cover spans and refused allocations.
// TearDown frees the tags and then expects no tag or block left on the host, so each test also
// checks for leaks.
class TagBuilder : public testing::Test {
protected:
    struct Built {
        int32_t status;
        std::string tags;
    };

    // Tags as "type:value" with the value in hex, for one-line comparison.
    static std::string describeTags(const TagNode *tag) {
        std::ostringstream out;
        // std::dec undoes std::hex so that the next tag's type prints in decimal: type 16 reads
        // "16:0x350004", not "10:0x350004".
        for (; tag; tag = tag->next) out << (out.tellp() > 0 ? " " : "") << tag->type << ":0x" << std::hex << tag->value << std::dec;
        return out.str();
    }

    // Call it once per test: a second call would overwrite queue, and TearDown would free only the
    // later list.
    Built build(const std::string &notation, uint32_t mask = kDefaultTagMask) {
        MarkerList list = parseMarkers(res, notation);
        // The slot's entry is cast back to the allocator's own signature, and the user data must
        // come from the same slot.
        queue = tagQueueMake(mask, reinterpret_cast<AllocateTagFn>(host.callbacks()[VM_SLOT_ALLOCATE_TAG]),
                             host.userData()[VM_SLOT_ALLOCATE_TAG]);
        int32_t status = buildTagList(list.head, queue);
        // The markers go before the tags are read, so a tag has to carry its own values and spans
        // rather than lean on a marker.
        markerListReleaseAll(res, list);
        return Built{status, describeTags(queue.head)};
    }

    void TearDown() override {
        host.freeTags(queue.head);
        EXPECT_EQ(host.liveTags(), 0u);
        EXPECT_EQ(host.liveBlocks(), 0u);
    }

    // Must stay above res, which is initialised from it in declaration order.
    FakeHost host;
    HostResources res = resourcesOf(host);
    TagQueue queue{};
};

struct Tags {
    const char *name;
    const char *markers;
    // A tag's type is matched with a bit of this mask: 0xFFF9 lacks 2 and holds back type 2, and
    // 0xFFE9 also lacks 0x10 and holds back type 16.
    uint32_t mask;
    int32_t status;
    const char *tags;
};
void PrintTo(const Tags &c, std::ostream *out) { *out << c.name; }


class TagBuilderValues : public TagBuilder, public testing::WithParamInterface<Tags> {};

TEST_P(TagBuilderValues, BuildsTheList) {
    const Tags &t = GetParam();
    Built b = build(t.markers, t.mask);
    EXPECT_EQ(b.status, t.status);
    EXPECT_EQ(b.tags, t.tags);
}

// A speaker's low part goes to the summary's top byte and its high part to the byte below: 0x20003
// gives 0x03020101. A later 0x30004 changes the number to 4 but leaves the 2, giving 0x04020101.
// Rate 5 carries the digit's ASCII code, 0x35, above the low 16 bits, whereas volume 7 carries the
// plain number.
INSTANTIATE_TEST_SUITE_P(Cases, TagBuilderValues, testing::Values(
    Tags{"RateAndBookmark", "block@0+10 rate=5@2 bookmark=42@5", 0xFFF9, 0, "1:0x101 16:0x350004 8:0x2a"},
    Tags{"WordRunsHeldBackByDefault", "block@0+10 word-run@0 word-run@5", 0xFFF9, 0, "1:0x101"},
    Tags{"WordRunsWithFullMask", "block@0+10 word-run@0 word-run@5", 0xFFFF, 0, "1:0x101 2:0x30 2:0x30"},
    Tags{"VoiceTagsHeldBackWithoutBit10", "block@0+10 rate=5@1 pause=500@2 style=8@3 bookmark=7@4", 0xFFE9, 0,
         "1:0x101 32:0x1f4 8:0x7"},
    Tags{"SpeakerF3", "block@0+10 speaker=0x20003@4", 0xFFF9, 0, "1:0x3020101"},
    Tags{"SpeakerM5", "block@0+10 speaker=0x10005@4", 0xFFF9, 0, "1:0x5010101"},
    Tags{"SpeakerWithoutLetter", "block@0+10 speaker=4@4", 0xFFF9, 0, "1:0x4000101"},
    Tags{"SpeakerWithoutLetterKeepsTheLetterBefore", "block@0+10 speaker=0x20003@2 speaker=0x30004@4", 0xFFF9, 0,
         "1:0x4020101"},
    Tags{"BlockStartClearsTheSpeaker", "speaker=0x20003@0 block@0+10", 0xFFF9, 0, "1:0x101"},
    Tags{"Volume7", "block@0+10 volume=7@0", 0xFFF9, 0, "1:0x101 16:0x70001"},
    Tags{"Pitch7", "block@0+10 pitch=7@0", 0xFFF9, 0, "1:0x101 16:0x370002"},
    Tags{"SValue3", "block@0+10 s-value=3@0", 0xFFF9, 0, "1:0x101 16:0x330008"},
    Tags{"Whisper", "block@0+10 style=8@0", 0xFFF9, 0, "1:0x101 16:0x30010"},
    Tags{"Computer", "block@0+10 style=2@0", 0xFFF9, 0, "1:0x101 16:0x50010"},
    Tags{"UnknownStyleSaysNothing", "block@0+10 style=9@0", 0xFFF9, 0, "1:0x101"},
    Tags{"Wait4", "block@0+10 wait=4@0", 0xFFF9, 0, "1:0x101 128:0x34"},
    Tags{"PauseKeeps32Bits", "block@0+10 pause=10000000@0", 0xFFF9, 0, "1:0x101 32:0x989680"},
    Tags{"Tone12", "tone=12@0", 0xFFF9, 0, "1:0x6320"},
    Tags{"Tone7", "tone=7@0", 0xFFF9, 0, "1:0x3720"},
    Tags{"Beep5", "beep=5@0", 0xFFF9, 0, "1:0x3510"},
    Tags{"Reset", "reset@0", 0xFFF9, 0, "1:0x80"},
    Tags{"Articulation", "articulation=80@0", 0xFFF9, 0, "1:0x40"},
    Tags{"NameCode", "name=juan@0", 0xFFF9, 0, "1:0x2"},
    // The standalone marker makes the summary; the markers after it still give their tags.
    Tags{"MarkersAfterAStandaloneKeepTheirTags", "rate=5@0 beep=3@0 bookmark=1@0", 0xFFF9, 0, "1:0x3310 16:0x350004 8:0x1"},
    Tags{"PauseAfterANameCode", "name=voz@0 pause=90@0", 0xFFF9, 0, "1:0x2 32:0x5a"},
    Tags{"ModeMarkersGiveNothing", "block@0+4 text-mode=1@0 quote@0 pos=86@0 read-mode=1@0 p-value=2@0 spell=1@0 pron=1@0",
         0xFFF9, 0, "1:0x101"},
    // Nothing for a summary to describe: no list at all, rather than tags without their summary.
    Tags{"NoSummaryWithoutBlockStart", "rate=5@0 bookmark=9@1", 0xFFF9, -1, ""}),
    [](const testing::TestParamInfo<Tags> &info) { return std::string(info.param.name); });

TEST_F(TagBuilder, TagsCarryTheMarkerSpans) {
    // The spans differ in every number, so a swapped or copied field shows up.
    ASSERT_EQ(build("block@10+20~15+30 rate=5@12~17+3").status, 0);
    const TagNode *summary = queue.head;
    const TagNode *rate = summary->next;
    EXPECT_EQ(summary->inStart, 15);
    EXPECT_EQ(summary->inLength, 30);
    EXPECT_EQ(summary->outStart, 10);
    EXPECT_EQ(summary->outLength, 20);
    EXPECT_EQ(rate->inStart, 17);
    EXPECT_EQ(rate->inLength, 3);
    EXPECT_EQ(rate->outStart, 12);
    EXPECT_EQ(rate->outLength, 0);
    EXPECT_EQ(queue.count, 2);
}

TEST_F(TagBuilder, StandaloneSummaryTakesTheMarkerSpans) {
    ASSERT_EQ(build("tone=12@7~9+4").status, 0);
    EXPECT_EQ(queue.head->inStart, 9);
    EXPECT_EQ(queue.head->inLength, 4);
    EXPECT_EQ(queue.head->outStart, 7);
}

// The summary's record is asked for first, so a refused tag never leaves a list without
// its summary; the summary still says what the whole chunk is (the speaker after the
// refused tag included), and no tag is asked for after the refused one.
TEST_F(TagBuilder, FailedTagEndsTheBuild) {
    // Request 1 is the summary, 2 the rate and 3 the bookmark, so the bookmark is the one refused.
    host.failTagAllocation(3);
    Built b = build("block@0+10 rate=5@2 bookmark=42@5 pause=3@6 speaker=0x20003@7");
    EXPECT_EQ(b.status, -1);
    EXPECT_EQ(b.tags, "1:0x3020101 16:0x350004");   // linked so far, the summary first
    EXPECT_EQ(queue.head->inLength, 10);
    EXPECT_EQ(queue.count, 2);
}

TEST_F(TagBuilder, FailedSummaryEndsTheBuild) {
    host.failTagAllocation(1);
    Built b = build("block@0+10 rate=5@2");
    EXPECT_EQ(b.status, -1);
    EXPECT_EQ(b.tags, "");   // no tag without its summary
}

}  // namespace
