#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "libs/rararchive/AudioPredictor.h"
#include "libs/rararchive/BitWriter.h"
#include "libs/rararchive/MatchFinder.h"
#include "libs/rararchive/RarCodes.h"

namespace rararchive {

struct EncoderOptions {
    // Try audio blocks too, and keep them where they come out smaller.
    bool multimedia = false;
    // Input bytes per block; each block may get tables of its own.
    std::size_t blockBytes = 64 * 1024;
    unsigned chainDepth = 8;
    // Told the stream bytes packed so far after each block.
    std::function<void(std::size_t packedBytes)> progress;
};

struct EncoderStats {
    unsigned lzTables = 0;
    std::array<unsigned, kMaxChannels + 1> audioTables{}; // by channel count
    unsigned reusedTables = 0;
    unsigned entryEndSwitches = 0; // tables sent at the end of an entry for the next one
};

// RAR 2.0 compression into the bitstream Rar20Decoder reads: LZ blocks with Huffman tables and,
// with the multimedia option, audio blocks of 1 to 4 predicted channels.
class Rar20Encoder {
public:
    explicit Rar20Encoder(EncoderOptions options = {});

    // Packs the entries of one stream: the first starts afresh, each later one continues it (a solid
    // archive). Returns the packed data of each entry.
    std::vector<std::vector<std::uint8_t>> encodeStream(std::span<const std::span<const std::uint8_t>> entries);

    const EncoderStats& stats() const { return stats_; }

private:
    struct Token {
        enum class Kind : std::uint8_t { Literal, Match, Recent, Short, RepeatLast };
        Kind kind = Kind::Literal;
        std::uint8_t value = 0; // the literal, or which recent distance (1 to 4)
        std::uint32_t length = 0;
        std::uint32_t distance = 0;
    };
    struct Candidate {
        Token token;
        int gain = 0;
    };
    // Bits each LZ symbol is expected to cost, and the literals of the block summed up to each byte.
    struct Costs {
        std::array<std::uint8_t, kLzTableSize> symbolBits{};
        std::vector<std::uint32_t> literalsBefore;
    };
    // What the match finder sees at each position of a block; the parse then runs more than once.
    struct Found {
        // The matches of all positions back to back, each position's from the nearest to the longest.
        std::vector<MatchFinder::Match> matches;
        std::vector<std::uint32_t> firstMatch; // per position, and one past the last
        std::vector<std::uint32_t> pairDistance;

        std::span<const MatchFinder::Match> at(std::size_t index) const
        {
            return std::span(matches).subspan(firstMatch[index], firstMatch[index + 1] - firstMatch[index]);
        }
    };
    struct CodedToken;
    using Frequencies = std::array<std::uint32_t, kAllTablesSize>;

    struct Tables {
        bool valid = false;
        bool audio = false;
        unsigned channels = 0;
        std::vector<std::uint8_t> lengths;
        std::vector<std::uint16_t> codes;
    };
    struct Block {
        bool audio = false;
        unsigned channels = 0;
        std::vector<Token> tokens;
        std::vector<std::uint8_t> deltas;
        unsigned firstChannel = 0;
        std::size_t end = 0;
    };
    struct Choice {
        std::uint64_t bits = UINT64_MAX;
        bool newTables = false;
        Tables tables;
    };

    void reset();
    void reportProgress(std::size_t position) const;
    Block planBlock(std::size_t begin, std::size_t end, BitWriter& out, bool streamStart);
    const Found& findMatches(std::size_t begin, std::size_t end);
    static std::size_t matchedBytes(const std::vector<Token>& tokens);
    Costs roughCosts(std::size_t begin, std::size_t end) const;
    Costs costsFromTables(const Tables& tables, std::size_t begin, std::size_t end) const;
    void sumLiterals(Costs& costs, std::size_t begin, std::size_t end) const;
    std::vector<Token> parseLz(std::size_t begin, std::size_t end, const Found& found, const Costs& costs,
                               MatchHistory& history) const;
    // A match usable at a position, at its longest; lengthTable 0: its length has no code of its own.
    struct Option {
        Token token;
        std::uint32_t shortest = 0;
        std::uint32_t fixedBits = 0;
        std::size_t lengthTable = 0;
        std::uint32_t firstLength = 0; // the shortest length worth offering, when above shortest
    };
    template <typename Visit>
    void forEachOption(std::size_t position, std::size_t index, std::uint32_t limit, const Found& found,
                       const Costs& costs, const MatchHistory& history, Visit visit) const;
    std::vector<Token> parseCheapest(std::size_t begin, std::size_t end, const Found& found, const Costs& costs,
                                     MatchHistory& history);
    Candidate bestAt(std::size_t position, std::size_t begin, std::size_t end, const Found& found, const Costs& costs,
                     const MatchHistory& history) const;
    std::uint64_t countLz(const std::vector<Token>& tokens, Frequencies& frequencies) const;
    Choice chooseTables(const Frequencies& frequencies, bool audio, unsigned channels, bool streamStart) const;
    void announceTables(BitWriter& out, Tables tables, bool streamStart);
    void writeSwitch(BitWriter& out) const;
    void writeBlock(BitWriter& out, const Block& block) const;
    void writeSymbol(BitWriter& out, std::size_t symbol) const;

    EncoderOptions options_;
    EncoderStats stats_;
    MatchFinder finder_;
    MatchHistory history_;
    AudioPredictor audio_;
    unsigned channel_ = 0;
    Tables current_;
    // The last block found next to no matches: the next one is searched only here and there until
    // a match turns up (noise, packed media).
    bool searchSparsely_ = false;
    std::array<std::uint8_t, kAllTablesSize> previousLengths_{};

    // Working memory of one block, kept from block to block: fresh pages for each would cost more
    // than the work done in them.
    // The cheapest way found so far to reach a position, and the match history that way leaves.
    // The history is worked out once a position is reached, not at each cheaper way found into it.
    struct Step {
        std::uint32_t bits = UINT32_MAX;
        std::uint32_t from = 0;
        Token arrival;
    };
    Found found_;
    std::vector<Step> steps_;
    std::vector<MatchHistory> histories_;
};

} // namespace rararchive
