/*
 * Checks the block compressor. EncodePiece turns one piece into a block and DecodeBlock turns it
 * back. CompressPayload cuts a payload into pieces of at most 32768 bytes and puts a two-byte
 * little-endian length before each block. ExpandPayload reverses this and throws ECorruptPayload
 * on a damaged block. Expected blocks are written by hand, so the encoder's choice between stored
 * bytes, a run, and a literal followed by a reference stays fixed.
 */
#include "qdb/QdbCompress.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// EncodePiece writes into `out` and returns the block length. Each call uses fresh tables, so
// pieces do not depend on each other.
std::string Block(const std::string& piece) {
    TEncodeTables tables;
    std::vector<uint8_t> out(piece.size() + 6);
    size_t n = EncodePiece(reinterpret_cast<const uint8_t*>(piece.data()), piece.size(), out.data(),
                           tables);
    return std::string(reinterpret_cast<const char*>(out.data()), n);
}

std::string Decode(const std::string& block) {
    // The output room is one whole piece, 32768 bytes, the most a block may decode to.
    std::vector<uint8_t> out(32768);
    size_t n =
        DecodeBlock(reinterpret_cast<const uint8_t*>(block.data()), block.size(), out.data());
    return std::string(reinterpret_cast<const char*>(out.data()), n);
}

// Builds a string from integer byte values, so blocks containing zero bytes can be written out
// directly.
std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

}  // namespace

TEST(QdbCompress, PiecesEncodeToTheExpectedBlocks) {
    struct Case {
        const char* name;
        std::string piece;
        std::string block;
    } cases[] = {
        {"one byte is stored", "x", B({128, 'x'})},
        {"three distinct bytes are stored", "abc", B({128, 'a', 'b', 'c'})},
        {"twenty equal bytes are one run", std::string(20, 'z'), B({64, 0x80, 0x00, 0, 0, 4, 'z'})},
        {"fifteen equal bytes are a literal and a reference of distance 1, length 14",
         std::string(15, 'q'), B({64, 0x40, 0x00, 'q', 0x00, 0x1B})},
        {"nineteen equal bytes are one run", std::string(19, 'r'),
         B({64, 0x80, 0x00, 0, 0, 3, 'r'})},
    };
    // Each block must come out of the encoder exactly and decode back to its piece, which pins
    // both directions. Going by the case names, fifteen equal bytes become a literal and a
    // reference, while nineteen or twenty become a run.
    for (const auto& c : cases) {
        EXPECT_EQ(Block(c.piece), c.block) << c.name;
        EXPECT_EQ(Decode(c.block), c.piece) << c.name;
    }
}

TEST(QdbCompress, DecoderFollowsHandWrittenCodes) {
    // A literal then a reference of distance 1 and length 18: nineteen bytes from one.
    EXPECT_EQ(Decode(B({64, 0x40, 0x00, 'r', 0x00, 0x1F})), std::string(19, 'r'));
    // A full group of sixteen literals, a second control word, then one more literal.
    std::string sixteen = "abcdefghijklmnop";
    // After sixteen literals the decoder must read a fresh control word before the seventeenth
    // byte.
    EXPECT_EQ(Decode(B({64, 0, 0}) + sixteen + B({0, 0, 'q'})), sixteen + "q");
    // Blocks of one byte or none decode to nothing.
    EXPECT_EQ(Decode(""), "");
    // These short blocks yield zero bytes and are not refused as corrupt.
    EXPECT_EQ(Decode(B({64})), "");
}

TEST(QdbCompress, PayloadIsCutInto32768BytePieces) {
    // Exactly 32768 bytes fill one piece. One byte more starts a second block, and the first block
    // stays identical. Here the length is payload[0] + 256 * payload[1], and the size is 2 plus
    // that.
    std::string exact(32768, 'a');
    std::string payload = CompressPayload(exact);
    size_t first = uint8_t(payload[0]) + 256u * uint8_t(payload[1]);
    EXPECT_EQ(payload.size(), 2 + first) << "exactly one block";
    std::string longer = exact + "b";
    std::string two = CompressPayload(longer);
    EXPECT_EQ(two.substr(0, payload.size()), payload);
    EXPECT_EQ(two.substr(payload.size()), B({2, 0, 128, 'b'})) << "second block: one stored byte";
    // An empty payload compresses to nothing at all, not to an empty block.
    EXPECT_EQ(CompressPayload(""), "");
    EXPECT_EQ(ExpandPayload(two), longer);
}

TEST(QdbCompress, RoundTripsMixedContent) {
    // The fixed seed makes the text the same on every run. The four kinds produce long runs,
    // repeated header text, single random bytes, and copies of recent bytes, so runs, references
    // and literals all occur.
    std::mt19937 gen(7);
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        int kind = int(gen() % 4);
        if (kind == 0) text.append(std::string(gen() % 5000, char(gen())));
        if (kind == 1) text.append("Received: from mail.example.org by mx; ");
        if (kind == 2) text.push_back(char(gen()));
        // Copies up to 19 of the last 20 bytes, which gives the encoder nearby references.
        if (kind == 3 && text.size() > 20) text.append(text.substr(text.size() - 20, gen() % 20));
    }
    std::string payload = CompressPayload(text);
    // Compression must gain on this text, not just round-trip it.
    EXPECT_LT(payload.size(), text.size());
    EXPECT_EQ(ExpandPayload(payload), text);
}

TEST(QdbCompress, CorruptBlocksAreRefused) {
    struct Case {
        const char* name;
        std::string payload;
    } cases[] = {
        {"length past the end", B({5, 0, 128, 'a'})},
        {"half a length", B({5})},
        {"reference before the start", B({5, 0, 64, 0x80, 0x00, 0x00, 0x10})},
        {"reference cut short", B({4, 0, 64, 0x80, 0x00, 0x01})},
        {"run cut short", B({5, 0, 64, 0x80, 0x00, 0x00, 0x00})},
        {"stored block over 32768 bytes", B({0x02, 0x80, 128}) + std::string(32769, 'x')},
        {"runs past 32768 bytes", B({43, 0, 64, 0xFF, 0xFF}) +
                                      [] {
                                          // Ten identical run codes follow one control word.
                                          // Together they would expand past one 32768-byte piece.
                                          std::string runs;
                                          for (int i = 0; i < 10; ++i)
                                              runs += B({0, 0x0F, 0xEF, 'x'});
                                          return runs;
                                      }()},
    };
    // Each damage must throw ECorruptPayload, never read past the input or write past a piece. The
    // damages are: a length past the data, half a length, a reference before the start or cut
    // short, a run cut short, an oversized stored block, and runs that add up past 32768 bytes.
    for (const auto& c : cases) {
        EXPECT_THROW(ExpandPayload(c.payload), ECorruptPayload) << c.name;
    }
}
