// ".ogg" reading: the format, whole decodes in pieces of any size, the end, looping and
// malformed inputs.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "tools/tonegen/tone_recipe.h"
#include "soundbase/snd_ogg.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

struct fixture_case_t {
    int channels;
    int rate;
};

class ogg_stream_test : public ::testing::TestWithParam<fixture_case_t> {
protected:
    void SetUp() override
    {
        // A quarter second keeps whole decodes small: the largest fixture, stereo at 44100, comes
        // to 44100 bytes.
        bytes = ogg_encode_sine(GetParam().channels, GetParam().rate, 0.25);
        ASSERT_FALSE(bytes.empty());
        const char* reason = "";
        ASSERT_TRUE(snd_read_ogg_format(bytes.data(), bytes.size(), &format, &reason)) << reason;
    }

    std::unique_ptr<snd_stream_t> open(bool looping)
    {
        return std::unique_ptr<snd_stream_t>(snd_open_ogg_stream(bytes.data(), bytes.size(), looping, "t.ogg"));
    }

    // The whole decode in one fill of the decoded size.
    std::vector<unsigned char> whole()
    {
        std::vector<unsigned char> out(format.decoded_bytes);
        // Decodes through a stream of its own, so a test's other stream keeps its position.
        open(false)->fill(out.data(), out.size());
        return out;
    }

    std::string bytes;
    snd_ogg_format_t format;
};

TEST_P(ogg_stream_test, reads_the_format_and_the_decoded_size)
{
    EXPECT_EQ(format.channels, uint32_t(GetParam().channels));
    // The integer division drops the half sample of 22050 / 4 = 5512.5, so mono at 22050 expects
    // 5512 * 1 * 2 = 11024 bytes and stereo 22048.
    EXPECT_EQ(format.rate, uint32_t(GetParam().rate));
    // 0.25 s of 16-bit samples in every channel.
    EXPECT_EQ(format.decoded_bytes, uint64_t(GetParam().rate / 4) * GetParam().channels * 2);
}

TEST_P(ogg_stream_test, fills_of_odd_sizes_equal_one_whole_decode)
{
    const std::vector<unsigned char> expected = whole();
    std::unique_ptr<snd_stream_t> stream = open(false);
    std::vector<unsigned char> pieces;
    // The odd sizes cut through 16-bit samples and stereo frames, so the stream has to carry
    // partial samples from one fill to the next. One round of the seven takes 9217 bytes; for the
    // 11024 bytes of mono at 22050 the second round goes 1, 3, 7, 1001 and then a last piece
    // clipped from 4095 to 795.
    const size_t sizes[] = {1, 3, 7, 1001, 4095, 4097, 13};
    for (size_t i = 0; pieces.size() < expected.size(); ++i) {
        const size_t n = std::min(sizes[i % 7], expected.size() - pieces.size());
        // The 0xAA filling makes a byte that fill leaves unwritten show up as a difference, where
        // a zeroed buffer could pass for silence.
        std::vector<unsigned char> piece(n, 0xAA);
        stream->fill(piece.data(), n);
        pieces.insert(pieces.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(pieces, expected);
    EXPECT_EQ(stream->bytes_produced(), expected.size());
    // Reading exactly up to the last byte does not end the stream; it takes a fill that asks for
    // more, as the next test does.
    EXPECT_FALSE(stream->ended());
}

TEST_P(ogg_stream_test, writes_silence_and_ends_past_the_end)
{
    std::unique_ptr<snd_stream_t> stream = open(false);
    std::vector<unsigned char> out(format.decoded_bytes + 1000, 0xAA);
    stream->fill(out.data(), out.size());
    EXPECT_TRUE(stream->ended());
    // The 1000 bytes of silence are written but not counted as produced.
    EXPECT_EQ(stream->bytes_produced(), format.decoded_bytes);
    for (size_t i = format.decoded_bytes; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
    // A fill after the end still has to overwrite the whole buffer with zeros, or a device would
    // play stale bytes.
    std::vector<unsigned char> more(10, 0xAA);
    stream->fill(more.data(), more.size());
    EXPECT_EQ(more, std::vector<unsigned char>(10, 0));
}

TEST_P(ogg_stream_test, a_looping_stream_starts_over_without_a_gap)
{
    const std::vector<unsigned char> once = whole();
    std::unique_ptr<snd_stream_t> stream = open(true);
    // Two full rounds and ten bytes cross the loop point twice in one fill: for 11024 decoded
    // bytes, at 11024 and 22048 of 22058.
    std::vector<unsigned char> out(once.size() * 2 + 10);
    stream->fill(out.data(), out.size());
    EXPECT_FALSE(stream->ended());
    // The count runs on across rounds instead of starting over at the loop point.
    EXPECT_EQ(stream->bytes_produced(), out.size());
    EXPECT_TRUE(std::equal(once.begin(), once.end(), out.begin()));
    EXPECT_TRUE(std::equal(once.begin(), once.end(), out.begin() + once.size()));
    EXPECT_TRUE(std::equal(once.begin(), once.begin() + 10, out.begin() + 2 * once.size()));
}

INSTANTIATE_TEST_SUITE_P(fixtures, ogg_stream_test,
                         ::testing::Values(fixture_case_t{1, 22050}, fixture_case_t{2, 22050},
                                           fixture_case_t{1, 44100}, fixture_case_t{2, 44100}));

// The CRC of an Ogg page (polynomial 0x04c11db7, no reflection), its CRC field zero.
uint32_t ogg_page_crc(const std::string& page)
{
    // Starts at zero and ends without an inversion, unlike the common reflected CRC-32, so a
    // zlib-style function would give other values and the edited pages would be dropped as
    // damaged.
    uint32_t crc = 0;
    for (unsigned char byte : page) {
        crc ^= uint32_t(byte) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

TEST(ogg_malformed_test, a_stream_ends_at_the_announced_length_when_its_pages_hold_more)
{
    std::string bytes = ogg_encode_sine(1, 22050, 0.25);
    // The last page claims to end at sample 1000 of the 5512 it holds.
    const size_t last = bytes.rfind("OggS");
    ASSERT_NE(last, std::string::npos);
    // The granule position is eight little-endian bytes at offset 6 of the page header. 1000 is
    // 0x3E8, so the bytes become E8 03 and six zeros.
    for (int i = 0; i < 8; ++i) bytes[last + 6 + i] = static_cast<char>(i < 2 ? (1000 >> (8 * i)) & 0xFF : 0);
    // The checksum at offset 22 covers its own field as zero, so it is cleared before the sum is
    // taken and stored afterwards, low byte first.
    for (int i = 0; i < 4; ++i) bytes[last + 22 + i] = 0;
    // The last page runs to the end of the file, so the rest of the string is exactly that page.
    const uint32_t crc = ogg_page_crc(bytes.substr(last));
    for (int i = 0; i < 4; ++i) bytes[last + 22 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    snd_ogg_format_t format;
    const char* reason = "";
    ASSERT_TRUE(snd_read_ogg_format(bytes.data(), bytes.size(), &format, &reason)) << reason;
    ASSERT_LT(format.decoded_bytes, uint64_t(5512 * 2));
    for (bool looping : {false, true}) {
        std::unique_ptr<snd_stream_t> stream(snd_open_ogg_stream(bytes.data(), bytes.size(), looping, "long.ogg"));
        ASSERT_NE(stream, nullptr);
        // Room for two announced lengths and 100 bytes: the plain stream has to stop at the first
        // length, the looping one has to fill it all.
        std::vector<unsigned char> out(format.decoded_bytes * 2 + 100);
        stream->fill(out.data(), out.size());
        EXPECT_EQ(stream->bytes_produced(), looping ? out.size() : format.decoded_bytes) << looping;
        EXPECT_EQ(stream->ended(), !looping);
        if (looping) {
            // The second round starts where the first did.
            EXPECT_TRUE(std::equal(out.begin(), out.begin() + 100, out.begin() + format.decoded_bytes));
        }
    }
}

// The stream with every page given the serial number (its CRC made again), so that it can
// follow another stream as the next link of a chain.
std::string with_serial(std::string bytes, uint32_t serial)
{
    // Steps from page to page, and expects whole pages. A page is a 27-byte header, a table with
    // as many bytes as offset 26 says, and a body as long as the sum of that table: entries 255
    // and 10 give 27 + 2 + 265 = 294 bytes. The serial number lies at offset 14, and changing it
    // calls for a new checksum.
    for (size_t at = 0; at + 27 <= bytes.size();) {
        const size_t segments = static_cast<unsigned char>(bytes[at + 26]);
        size_t size = 27 + segments;
        for (size_t i = 0; i < segments; ++i) size += static_cast<unsigned char>(bytes[at + 27 + i]);
        for (int i = 0; i < 4; ++i) bytes[at + 14 + i] = static_cast<char>((serial >> (8 * i)) & 0xFF);
        for (int i = 0; i < 4; ++i) bytes[at + 22 + i] = 0;
        const uint32_t crc = ogg_page_crc(bytes.substr(at, size));
        for (int i = 0; i < 4; ++i) bytes[at + 22 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
        at += size;
    }
    return bytes;
}

TEST(ogg_malformed_test, a_chain_plays_when_its_links_agree_and_is_refused_when_they_differ)
{
    const std::string first = ogg_encode_sine(1, 22050, 0.3);
    snd_ogg_format_t format;
    const char* reason = "";
    ASSERT_TRUE(snd_read_ogg_format(first.data(), first.size(), &format, &reason)) << reason;
    const uint64_t one_link = format.decoded_bytes;
    const std::string same = first + with_serial(ogg_encode_sine(1, 22050, 0.3), 99);
    ASSERT_TRUE(snd_read_ogg_format(same.data(), same.size(), &format, &reason)) << reason;
    EXPECT_EQ(format.decoded_bytes, 2 * one_link);

    // The first link is mono at 22050; the three cases differ from it in both properties, in
    // channels alone and in rate alone.
    for (const auto& [channels, rate] : {std::pair{2, 44100}, std::pair{2, 22050}, std::pair{1, 44100}}) {
        // Packs both values into one number for the failure message: stereo at 22050 shows as
        // 222050.
        SCOPED_TRACE(channels * 100000 + rate);
        const std::string chain = first + with_serial(ogg_encode_sine(channels, rate, 0.3), 99);
        capture_log_t log;
        message_handler_register(&log);
        EXPECT_FALSE(snd_read_ogg_format(chain.data(), chain.size(), &format, &reason));
        EXPECT_STREQ(reason, "the links of the chained stream differ in rate or channels");
        EXPECT_EQ(snd_open_ogg_stream(chain.data(), chain.size(), true, "chain.ogg"), nullptr);
        EXPECT_TRUE(log.contains("[snd] 'chain.ogg': the links of the chained stream differ in rate or channels",
                                 message_t::TYPE_ERROR));
        message_handler_unregister(&log);
    }
}

TEST(ogg_malformed_test, refuses_what_cannot_be_played_with_the_reason)
{
    const std::string good = ogg_encode_sine(1, 22050, 0.25);
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(4000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    const std::string silent = ogg_encode_sine(1, 22050, 0.0);
    // The 60 bytes kept of the truncated case hold the first page, 58 bytes with the
    // identification header, and two bytes of the next, so the remaining headers are missing. The
    // case without samples has its headers but nothing to play.
    struct case_t {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"random bytes", noise},
        {"truncated in the headers", good.substr(0, 60)},
        {"not Ogg at all", "OggS but not really"},
        {"no samples", silent},
    };
    for (const case_t& c : cases) {
        // A fresh log for each case keeps one case's message from satisfying the next. The checks
        // are EXPECT, not ASSERT, so that a failure still reaches the unregister below while the
        // log is alive.
        capture_log_t log;
        message_handler_register(&log);
        snd_ogg_format_t format;
        // Starts as null so that the check below proves the refusal itself set a reason.
        const char* reason = nullptr;
        EXPECT_FALSE(snd_read_ogg_format(c.bytes.data(), c.bytes.size(), &format, &reason)) << c.what;
        EXPECT_NE(reason, nullptr);
        EXPECT_EQ(snd_open_ogg_stream(c.bytes.data(), c.bytes.size(), false, "bad.ogg"), nullptr) << c.what;
        EXPECT_TRUE(log.contains("[snd] 'bad.ogg': ", message_t::TYPE_ERROR)) << c.what;
        message_handler_unregister(&log);
    }
}

}  // namespace
}  // namespace zelvo
