/*
 * Encodes a list of entries as one solid RAR 2.0 stream and returns one packed byte vector per
 * entry. encodeStream cuts the entries, which are addressed as offsets into their concatenation,
 * into blocks of at most blockBytes. planBlock finds matches, parses each block as LZ tokens in
 * several passes, prices it as audio deltas for each channel count, keeps the cheapest choice, and
 * writes a table switch and new tables or reuses the tables in use. writeBlock then emits that
 * block's symbols with current_. Match history, predictor, channel, tables and previous code
 * lengths carry over from block to block, so each block must be planned before it is written.
 */
#include "libs/rararchive/Rar20Encoder.h"

#include <algorithm>

#include "libs/rararchive/HuffmanEncoder.h"

namespace rararchive {
namespace {

// Rough costs in bits for the first parse of a block, before its own statistics are known.
constexpr std::uint8_t kLiteralBits = 8;
constexpr std::uint8_t kRepeatLastBits = 4;
constexpr std::uint8_t kRecentBits = 3;       // and as much for the length that follows
constexpr std::uint8_t kShortBits = 7;
constexpr std::uint8_t kMatchCodeBits = 6;      // and as much for the distance that follows
// A symbol the previous parse left unused still gets a chance, at a price.
constexpr std::uint8_t kUnusedSymbolBits = 13;
// Parses of a block that starts from rough costs: a lazy one, then cheapest ones each with the code
// lengths of the one before. With the tables in use known, one cheapest parse does.
constexpr unsigned kPassesFromRoughCosts = 3;

// Upper bound on any match length; each position's limit is also cut to the bytes left in the
// block.
constexpr std::uint32_t kLongestMatch = 260;
// Only a match shorter than this gets parseLz's look one byte ahead.
constexpr std::uint32_t kLazyBelow = 32;
// Inside a match this long the finder is not asked again: the same match, one byte shorter, serves.
constexpr std::uint32_t kFollowLongMatch = 16;
// A followed match stops being reused this many bytes before its end, so the finder searches
// afresh near its tail.
constexpr std::uint32_t kFollowUntilLeft = 8;
// One byte into a match this long the same match, one byte shorter, is most likely the longest
// again: a short look suffices.
constexpr std::uint32_t kContinuedMatch = 8;
// Chain depth used in place of options_.chainDepth right after a match of kContinuedMatch bytes or
// more.
constexpr unsigned kContinuedChainDepth = 2;
// The cheapest parse takes a match this long whole, without looking inside it.
constexpr std::uint32_t kSkipThroughMatch = 32;
// Longer lengths than this past the shortest are only tried whole.
constexpr std::uint32_t kNiceLength = 16;
// A block with matches for less than this part of its bytes makes the next one searched sparsely,
// one position in kSparseStep.
constexpr std::size_t kSparseBelow = 64;
constexpr std::size_t kSparseStep = 8;
// Distance and repeat-length symbols follow the main symbols in one flat index space, which
// Frequencies, Costs and Tables all share.
constexpr std::size_t kDistanceTableStart = kMainSymbols;
constexpr std::size_t kRepeatTableStart = kMainSymbols + kDistanceSymbols;

// A slice of the flat table that gets its own Huffman code.
struct Part {
    std::size_t start;
    std::size_t size;
};

// LZ tables have three parts: main, distance and repeat. Audio has one part of kAudioSymbols per
// channel, channel c starting at c * kAudioSymbols; with 2 channels that is {0, kAudioSymbols} and
// {kAudioSymbols, kAudioSymbols}.
std::vector<Part> tableParts(bool audio, unsigned channels)
{
    if (!audio)
        return {{0, kMainSymbols}, {kDistanceTableStart, kDistanceSymbols}, {kRepeatTableStart, kRepeatSymbols}};
    std::vector<Part> parts;
    for (unsigned c = 0; c < channels; ++c)
        parts.push_back({c * kAudioSymbols, kAudioSymbols});
    return parts;
}

// Number of code lengths a table set of this kind holds.
std::size_t tableSize(bool audio, unsigned channels)
{
    return audio ? kAudioSymbols * channels : kLzTableSize;
}

} // namespace

// A token as the symbols and extra bits it is written with, in stream order.
struct Rar20Encoder::CodedToken {
    // Index of the symbol coded with the main table, or the channel-free audio index range when
    // unused.
    std::size_t main = 0;
    unsigned extraBitsA = 0;
    std::uint32_t extraA = 0;
    std::size_t second = kNoSecond; // distance or repeat-length symbol, as a table index
    // Marks a token written with a main symbol only.
    static constexpr std::size_t kNoSecond = SIZE_MAX;
    unsigned extraBitsB = 0;
    std::uint32_t extraB = 0;

    // Finds the code's base and returns the code with the value's offset from that base, setting
    // bits to the code's extra-bit count. With a base of 10, the value 13 gives an extra field of
    // 3.
    template <std::size_t N>
    static std::pair<unsigned, std::uint32_t> split(const std::array<ValueCode, N>& codes, unsigned code,
                                                    std::uint32_t value, unsigned& bits)
    {
        bits = codes[code].extraBits;
        return {code, value - codes[code].base};
    }
    static std::pair<unsigned, std::uint32_t> splitLength(std::uint32_t value, unsigned& bits)
    {
        return split(kLengthCodes, kLengthCodeOf[value], value, bits);
    }

    // The A fields are written right after the main symbol and the B fields right after the second
    // symbol, which is why each kind fills its fields in that order.
    explicit CodedToken(const Token& token)
    {
        switch (token.kind) {
        case Token::Kind::Literal:
            main = token.value;
            break;
        case Token::Kind::RepeatLast:
            main = kRepeatLastMatch;
            break;
        case Token::Kind::Match: {
            // The length is stored past kMatchLengthBase plus a bonus that depends on the
            // distance, so a far match needs more bytes for the same length code. The distance is
            // coded as distance - 1.
            auto [lengthCode, lengthExtra] =
                splitLength(token.length - kMatchLengthBase - matchLengthBonus(token.distance), extraBitsA);
            main = kFirstLengthCode + lengthCode;
            extraA = lengthExtra;
            auto [distanceCode, distanceExtra] =
                split(kDistanceCodes, distanceCodeOf(token.distance - 1), token.distance - 1, extraBitsB);
            second = kDistanceTableStart + distanceCode;
            extraB = distanceExtra;
            break;
        }
        // A recent distance k from 1 to 4 is the main symbol kRepeatLastMatch + k. Its length goes
        // through the repeat table, so the length's extra bits sit in the B slot.
        case Token::Kind::Recent: {
            main = kRepeatLastMatch + token.value;
            auto [lengthCode, lengthExtra] =
                splitLength(token.length - kRecentMatchLengthBase - recentMatchLengthBonus(token.distance), extraBitsB);
            second = kRepeatTableStart + lengthCode;
            extraB = lengthExtra;
            break;
        }
        // A short match has a fixed length. Only its distance - 1 is coded, through the main
        // table's short-distance symbols.
        case Token::Kind::Short: {
            auto [code, extra] =
                split(kShortDistanceCodes, kShortDistanceCodeOf[token.distance - 1], token.distance - 1, extraBitsA);
            main = kFirstShortDistance + code;
            extraA = extra;
            break;
        }
        }
    }
};

// A block size of zero would make every planned block end where it starts, and encodeStream's
// loops would never advance.
Rar20Encoder::Rar20Encoder(EncoderOptions options) : options_(options)
{
    options_.blockBytes = std::max<std::size_t>(options_.blockBytes, 1);
}

// Clears every piece of state that carries between blocks, so each encodeStream call starts a new
// stream. stats_ is not cleared here, so its counts add up across calls.
void Rar20Encoder::reset()
{
    finder_.reset();
    history_ = MatchHistory();
    audio_.reset();
    channel_ = 0;
    current_ = Tables();
    previousLengths_.fill(0);
    searchSparsely_ = false;
}

std::vector<std::vector<std::uint8_t>>
Rar20Encoder::encodeStream(std::span<const std::span<const std::uint8_t>> entries)
{
    reset();
    std::vector<std::vector<std::uint8_t>> packed;
    std::optional<Block> pending; // the first block of the next entry, already announced
    std::size_t begin = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        BitWriter out;
        // begin and end are this entry's bounds within the concatenation of all entries.
        std::size_t end = begin + entries[i].size();
        std::size_t position = begin;
        // The pending block's tables were written at the end of the previous entry's output, so
        // only its symbols go here.
        if (pending) {
            writeBlock(out, *pending);
            position = pending->end;
            pending.reset();
        } else {
            finder_.dropBefore(begin);
            finder_.append(entries[i]);
            if (i == 0) { // the decoder reads tables before anything else, even for no data
                // streamStart makes the tables be coded from zeros without a switch symbol. This
                // runs even for an empty first entry, whose block is then empty.
                Block first = planBlock(begin, std::min(end, begin + options_.blockBytes), out, true);
                writeBlock(out, first);
                position = first.end;
            }
        }
        while (position < end) {
            Block block = planBlock(position, std::min(end, position + options_.blockBytes), out, false);
            writeBlock(out, block);
            position = block.end;
            // Progress is the absolute offset in the concatenation.
            reportProgress(position);
        }
        // Reported again so that an empty entry, or one covered wholly by the pending block, still
        // reports its end.
        reportProgress(end);
        if (i + 1 < entries.size()) {
            // Tables for the next entry go at the end of this one, where a solid reader expects them.
            finder_.dropBefore(end);
            finder_.append(entries[i + 1]);
            unsigned reusedBefore = stats_.reusedTables;
            // planBlock writes any switch and new tables into this entry's writer. The block's own
            // symbols wait in pending for the next entry's writer. It covers at most blockBytes of
            // the next entry.
            pending = planBlock(end, end + std::min(entries[i + 1].size(), options_.blockBytes), out, false);
            // An unchanged reuse count means planBlock announced new tables at this entry
            // boundary.
            if (stats_.reusedTables == reusedBefore)
                ++stats_.entryEndSwitches;
        }
        packed.push_back(out.finish());
        begin = end;
    }
    return packed;
}

void Rar20Encoder::reportProgress(std::size_t position) const
{
    if (options_.progress)
        options_.progress(position);
}

// Picks the cheapest way to code bytes begin to end and commits its state. Only the table
// announcement is written here; the symbols are left to writeBlock.
Rar20Encoder::Block Rar20Encoder::planBlock(std::size_t begin, std::size_t end, BitWriter& out, bool streamStart)
{
    Block block;
    block.end = end;
    MatchHistory lzHistory;
    Choice best;
    const Found& found = findMatches(begin, end);
    // The code lengths in use are a better first guess than rough costs: the lazy parse that would
    // only find statistics for the cheapest one is left out.
    bool tablesKnown = !streamStart && current_.valid && !current_.audio;
    Costs costs = tablesKnown ? costsFromTables(current_, begin, end) : roughCosts(begin, end);
    unsigned passes = tablesKnown ? 1 : kPassesFromRoughCosts;
    for (unsigned pass = 0; pass < passes; ++pass) {
        // Each pass parses from the same committed history. Only the winning pass's resulting
        // history is kept.
        MatchHistory history = history_;
        std::vector<Token> tokens = pass == 0 && !tablesKnown ? parseLz(begin, end, found, costs, history)
                                              : parseCheapest(begin, end, found, costs, history);
        Frequencies frequencies{};
        std::uint64_t extraBits = countLz(tokens, frequencies);
        // The switch symbol is counted once so that it gets a code: writeSwitch later writes it
        // with these tables.
        ++frequencies[kLzTableSwitch];
        Choice choice = chooseTables(frequencies, false, 0, streamStart);
        // chooseTables prices symbols only; the raw extra bits of lengths and distances are added
        // here.
        choice.bits += extraBits;
        if (pass + 1 < passes)
            costs = costsFromTables(choice.newTables ? choice.tables : current_, begin, end);
        if (choice.bits < best.bits) {
            best = std::move(choice);
            block.tokens = std::move(tokens);
            lzHistory = history;
        }
    }

    AudioPredictor bestPredictor;
    unsigned bestChannelAfter = channel_;
    for (unsigned channels = 1; options_.multimedia && channels <= kMaxChannels; ++channels) {
        AudioPredictor predictor = audio_;
        // The channel carries over when it exists for this channel count, otherwise it restarts at
        // 0.
        unsigned channel = channel_ < channels ? channel_ : 0;
        unsigned firstChannel = channel;
        std::vector<std::uint8_t> deltas;
        deltas.reserve(end - begin);
        Frequencies audioFrequencies{};
        for (std::size_t p = begin; p < end; ++p) {
            // The predictor is a copy, so its state changes only if audio coding wins.
            std::uint8_t delta = predictor.encode(channel, finder_.at(p));
            deltas.push_back(delta);
            ++audioFrequencies[channel * kAudioSymbols + delta];
            channel = (channel + 1) % channels;
        }
        for (unsigned c = 0; c < channels; ++c)
            ++audioFrequencies[c * kAudioSymbols + kAudioTableSwitch];
        Choice choice = chooseTables(audioFrequencies, true, channels, streamStart);
        if (choice.bits < best.bits) {
            best = std::move(choice);
            block.audio = true;
            block.channels = channels;
            block.deltas = std::move(deltas);
            block.firstChannel = firstChannel;
            bestPredictor = predictor;
            bestChannelAfter = channel;
        }
    }

    // No switch at stream start, because the decoder reads tables before any symbol there.
    if (best.newTables) {
        if (!streamStart)
            writeSwitch(out);
        announceTables(out, std::move(best.tables), streamStart);
    } else {
        ++stats_.reusedTables;
    }
    // An audio block commits the predictor and channel and leaves the LZ history alone; an LZ
    // block does the reverse.
    if (block.audio) {
        block.tokens.clear();
        audio_ = bestPredictor;
        channel_ = bestChannelAfter;
    } else {
        history_ = lzHistory;
    }
    // For example, a 65536-byte LZ block with under 1024 matched bytes makes the next block be
    // searched sparsely. An audio block always turns sparse search off.
    searchSparsely_ = !block.audio && matchedBytes(block.tokens) < (end - begin) / kSparseBelow;
    return block;
}

// Fills the reused found_ buffer. The matches of position i lie between firstMatch[i] and
// firstMatch[i + 1], hence one more slot than there are positions.
const Rar20Encoder::Found& Rar20Encoder::findMatches(std::size_t begin, std::size_t end)
{
    Found& found = found_;
    found.matches.clear();
    found.firstMatch.resize(end - begin + 1);
    found.pairDistance.resize(end - begin);
    std::size_t followUntil = begin;
    bool sparse = searchSparsely_;
    MatchFinder::Match longest; // at the position before
    for (std::size_t position = begin; position < end; ++position) {
        std::size_t index = position - begin;
        found.firstMatch[index] = static_cast<std::uint32_t>(found.matches.size());
        auto limit = static_cast<std::uint32_t>(std::min<std::size_t>(end - position, kLongestMatch));
        // In sparse mode only positions that are multiples of kSparseStep are searched. The others
        // are inserted into the finder and get neither matches nor a pair distance.
        if (sparse && position % kSparseStep != 0) {
            finder_.insertUpTo(position); // the position searched last
            finder_.skipTo(position + 1);
            found.pairDistance[index] = 0;
            continue;
        }
        // Inside a followed match the previous longest is offered one byte shorter. A length-40
        // match found at p sets followUntil to p + 32. Positions p + 1 to p + 31 then get lengths
        // 39 down to 9 at the same distance.
        if (position < followUntil) {
            longest = {longest.length - 1, longest.distance};
            found.matches.push_back(longest);
        } else {
            // longest here is the previous position's match, found or followed.
            bool continues = longest.length >= kContinuedMatch;
            std::size_t count =
                finder_.matches(position, limit, continues ? kContinuedChainDepth : options_.chainDepth, found.matches);
            // The last match the finder appended is used as the longest.
            longest = count > 0 ? found.matches.back() : MatchFinder::Match{};
            // Sparse mode ends at the first searched position that finds any match.
            sparse = sparse && count == 0;
            if (longest.length >= kFollowLongMatch)
                followUntil = position + longest.length - kFollowUntilLeft;
        }
        // A pair distance is looked for only when at least kShortMatchLength bytes remain.
        found.pairDistance[index] = limit >= kShortMatchLength ? finder_.nearestPair(position) : 0;
    }
    found.firstMatch[end - begin] = static_cast<std::uint32_t>(found.matches.size());
    return found;
}

// Counts the bytes covered by every token other than a literal.
std::size_t Rar20Encoder::matchedBytes(const std::vector<Token>& tokens)
{
    std::size_t bytes = 0;
    for (const Token& token : tokens)
        if (token.kind != Token::Kind::Literal)
            bytes += token.length;
    return bytes;
}

// Prefix sums of literal costs: literalsBefore[i] is the cost of coding the first i bytes as
// literals, so a range costs the difference of two entries. Costs of 8, 8 and 8 give 0, 8, 16, 24.
void Rar20Encoder::sumLiterals(Costs& costs, std::size_t begin, std::size_t end) const
{
    costs.literalsBefore.resize(end - begin + 1);
    std::uint32_t sum = 0;
    for (std::size_t position = begin; position < end; ++position) {
        costs.literalsBefore[position - begin] = sum;
        sum += costs.symbolBits[finder_.at(position)];
    }
    costs.literalsBefore[end - begin] = sum;
}

Rar20Encoder::Costs Rar20Encoder::roughCosts(std::size_t begin, std::size_t end) const
{
    Costs costs;
    auto bits = costs.symbolBits.begin();
    // Symbols below kRepeatLastMatch are the literals.
    std::fill(bits, bits + kRepeatLastMatch, kLiteralBits);
    bits[kRepeatLastMatch] = kRepeatLastBits;
    std::fill(bits + kFirstRecentDistance, bits + kFirstShortDistance, kRecentBits);
    std::fill(bits + kFirstShortDistance, bits + kLzTableSwitch, kShortBits);
    std::fill(bits + kFirstLengthCode, bits + kMainSymbols, kMatchCodeBits);
    std::fill(bits + kDistanceTableStart, bits + kRepeatTableStart, kMatchCodeBits);
    std::fill(bits + kRepeatTableStart, costs.symbolBits.end(), kRecentBits);
    sumLiterals(costs, begin, end);
    return costs;
}

// A symbol without a code keeps a price instead of being ruled out, so the parse can still choose
// it and force new tables.
Rar20Encoder::Costs Rar20Encoder::costsFromTables(const Tables& tables, std::size_t begin, std::size_t end) const
{
    Costs costs;
    for (std::size_t i = 0; i < kLzTableSize; ++i)
        costs.symbolBits[i] = tables.lengths[i] > 0 ? tables.lengths[i] : kUnusedSymbolBits;
    sumLiterals(costs, begin, end);
    return costs;
}

// Greedy parse with a one-byte look ahead. A match is taken when it beats its bytes as literals,
// unless the next position's best beats it clearly.
std::vector<Rar20Encoder::Token> Rar20Encoder::parseLz(std::size_t begin, std::size_t end, const Found& found,
                                                       const Costs& costs, MatchHistory& history) const
{
    std::vector<Token> tokens;
    std::size_t position = begin;
    auto bestFrom = [&](std::size_t at) { return bestAt(at, begin, end, found, costs, history); };
    Candidate current = position < end ? bestFrom(position) : Candidate{};
    while (position < end) {
        // A gain of zero or less means the match costs at least as much as its bytes as literals.
        bool literal = current.gain <= 0;
        Candidate next;
        // A long match is taken as it is: one byte later rarely does better, and looking costs a search.
        if (!literal && position + 1 < end && current.token.length < kLazyBelow) {
            next = bestFrom(position + 1);
            // The match is deferred when the next position's gain exceeds it by more than one
            // rough literal. With a current gain of 10, a next gain of 19 keeps the match and 20
            // defers it.
            literal = next.gain > current.gain + kLiteralBits;
        }
        if (literal) {
            Token token;
            token.value = finder_.at(position);
            tokens.push_back(token);
            ++position;
            // The option already found one byte on is reused instead of searching again.
            if (next.gain > 0)
                current = next;
            else if (position < end)
                current = bestFrom(position);
            continue;
        }
        tokens.push_back(current.token);
        // Recorded so that RepeatLast and Recent options later in the block see this match.
        history.remember(current.token.distance, current.token.length);
        position += current.token.length;
        if (position < end)
            current = bestFrom(position);
    }
    return tokens;
}

// Offers each way to code a match at position. lengthTable 0 means the token's length is fixed in
// its symbol (RepeatLast, Short). Otherwise it gives where the length's codes start, the length
// being coded past shortest.
template <typename Visit>
void Rar20Encoder::forEachOption(std::size_t position, std::size_t index, std::uint32_t limit, const Found& found,
                                 const Costs& costs, const MatchHistory& history, Visit visit) const
{
    const auto& bits = costs.symbolBits;
    std::uint32_t lastLength = history.previousLength;
    std::uint32_t lastDistance = history.previousDistance;
    const std::uint32_t reach = finder_.reach(position);
    // RepeatLast is offered only when the previous match fits the limit, lies within the finder's
    // reach and still matches for its whole length.
    if (lastLength >= 2 && lastLength <= limit && MatchFinder::within(lastDistance, reach) &&
        finder_.startsMatch(position, lastDistance) &&
        finder_.matchLength(position, lastDistance, lastLength) == lastLength)
        visit(Option{{Token::Kind::RepeatLast, 0, lastLength, lastDistance}, lastLength, bits[kRepeatLastMatch], 0});

    // Each of the four recent distances is offered when it starts a match of at least its shortest
    // length. The length is capped at shortest + 255, the range its codes cover.
    for (unsigned k = 1; k <= 4; ++k) {
        std::uint32_t distance = history.recent(k);
        std::uint32_t shortest = kRecentMatchLengthBase + recentMatchLengthBonus(distance);
        if (limit < shortest || !MatchFinder::within(distance, reach) || !finder_.startsMatch(position, distance))
            continue;
        std::uint32_t length = finder_.matchLength(position, distance, std::min(limit, shortest + 255));
        if (length >= shortest)
            visit(Option{{Token::Kind::Recent, static_cast<std::uint8_t>(k), length, distance}, shortest,
                         bits[kRepeatLastMatch + k], kRepeatTableStart});
    }

    // Each match is offered from the length its nearer one stops at: the shorter lengths come cheaper
    // from there. The longest is offered whole.
    std::span<const MatchFinder::Match> matches = found.at(index);
    std::uint32_t covered = 0;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const MatchFinder::Match& match = matches[i];
        std::uint32_t shortest = kMatchLengthBase + matchLengthBonus(match.distance);
        if (match.length < shortest)
            continue;
        // With shortest 3 and matches of lengths 5, 9 and 14, the first is offered from 3, the
        // second from 6, and the last, the longest, from 3.
        std::uint32_t from = i + 1 == matches.size() ? shortest : std::max(shortest, covered + 1);
        covered = match.length;
        unsigned distanceCode = distanceCodeOf(match.distance - 1);
        // fixedBits is the distance symbol's cost plus its extra bits; the length is priced later.
        visit(Option{{Token::Kind::Match, 0, std::min(match.length, shortest + 255), match.distance}, shortest,
                     static_cast<std::uint32_t>(bits[kDistanceTableStart + distanceCode] +
                                                kDistanceCodes[distanceCode].extraBits),
                     kFirstLengthCode, from});
    }

    std::uint32_t pairDistance = found.pairDistance[index];
    // Short matches cover only distances 1 to 256, the range of the short-distance codes.
    if (pairDistance > 0 && pairDistance <= 256) {
        unsigned code = kShortDistanceCodeOf[pairDistance - 1];
        visit(Option{{Token::Kind::Short, 0, kShortMatchLength, pairDistance}, kShortMatchLength,
                     static_cast<std::uint32_t>(bits[kFirstShortDistance + code] + kShortDistanceCodes[code].extraBits),
                     0});
    }
}


// Lowest total cost over all parses the finder's matches allow, each position trying the recent
// distances of the cheapest way into it.
std::vector<Rar20Encoder::Token> Rar20Encoder::parseCheapest(std::size_t begin, std::size_t end, const Found& found,
                                                             const Costs& costs, MatchHistory& history)
{
    const std::size_t size = end - begin;
    const auto& bits = costs.symbolBits;
    std::vector<Step>& steps = steps_;
    std::vector<MatchHistory>& histories = histories_;
    // steps[i] is the cheapest known way to reach i bytes into the block. Its default bits of
    // UINT32_MAX marks a position not yet reached.
    steps.assign(size + 1, Step{});
    histories.resize(size + 1);
    steps[0].bits = 0;
    histories[0] = history;
    // Rebuilds the history at index from its predecessor's history plus the arriving token. A
    // predecessor is always a position already expanded, whose history was filled in then.
    auto historyAt = [&](std::size_t index) -> const MatchHistory& {
        const Step& step = steps[index];
        MatchHistory& reached = histories[index];
        reached = histories[step.from];
        if (step.arrival.kind != Token::Kind::Literal)
            reached.remember(step.arrival.distance, step.arrival.length);
        return reached;
    };
    std::size_t skipUntil = 0;
    for (std::size_t index = 0; index < size; ++index) {
        const Step& here = steps[index];
        // Unreached positions and those inside a skipped long match are not expanded, so no step
        // ever comes from them.
        if (index < skipUntil || here.bits == UINT32_MAX)
            continue;
        const std::size_t position = begin + index;
        const MatchHistory& past = index == 0 ? histories[0] : historyAt(index);
        auto offer = [&](const Token& token, std::uint32_t tokenBits) {
            Step& to = steps[index + (token.kind == Token::Kind::Literal ? 1 : token.length)];
            std::uint32_t total = here.bits + tokenBits;
            // On equal cost the earlier arrival stays.
            if (total >= to.bits)
                return;
            to = {total, static_cast<std::uint32_t>(index), token};
        };
        auto offerLengths = [&](Token token, std::uint32_t shortest, std::uint32_t first, std::uint32_t longest,
                                std::uint32_t fixedBits, std::size_t lengthTable) {
            for (std::uint32_t length = first; length <= longest; ++length) {
                // Lengths more than kNiceLength past first jump to longest. With first 3, lengths
                // 3 to 19 are tried, then longest.
                if (length > kNiceLength + first && length < longest)
                    length = longest;
                unsigned code = kLengthCodeOf[length - shortest];
                token.length = length;
                offer(token, fixedBits + bits[lengthTable + code] + kLengthCodes[code].extraBits);
            }
        };

        Token literal;
        literal.value = finder_.at(position);
        offer(literal, bits[literal.value]);

        auto limit = static_cast<std::uint32_t>(std::min<std::size_t>(size - index, kLongestMatch));
        std::uint32_t longestFound = 0;
        forEachOption(position, index, limit, found, costs, past, [&](const Option& option) {
            longestFound = std::max(longestFound, option.token.length);
            if (option.lengthTable == 0)
                offer(option.token, option.fixedBits);
            else
                offerLengths(option.token, option.shortest, std::max(option.shortest, option.firstLength),
                             option.token.length, option.fixedBits, option.lengthTable);
        });
        // Through a long match no cheaper way is worth the search.
        if (longestFound >= kSkipThroughMatch)
            skipUntil = index + longestFound;
    }

    std::vector<Token> tokens;
    // Walks back from the end through each step's from, then reverses into stream order.
    for (std::size_t index = size; index > 0; index = steps[index].from)
        tokens.push_back(steps[index].arrival);
    std::reverse(tokens.begin(), tokens.end());
    // The caller gets the history after the chosen path.
    history = historyAt(size);
    return tokens;
}

// Returns the option with the highest gain: its bytes' cost as literals minus the option's cost.
// Six bytes at 8 bits each against a 20-bit match gives 48 - 20 = 28.
Rar20Encoder::Candidate Rar20Encoder::bestAt(std::size_t position, std::size_t begin, std::size_t end,
                                             const Found& found, const Costs& costs,
                                             const MatchHistory& history) const
{
    auto limit = static_cast<std::uint32_t>(std::min<std::size_t>(end - position, kLongestMatch));
    const std::size_t index = position - begin;
    Candidate best;
    forEachOption(position, index, limit, found, costs, history, [&](const Option& option) {
        std::uint32_t bits = option.fixedBits;
        if (option.lengthTable != 0) {
            unsigned code = kLengthCodeOf[option.token.length - option.shortest];
            bits += costs.symbolBits[option.lengthTable + code] + kLengthCodes[code].extraBits;
        }
        std::uint32_t literals = costs.literalsBefore[index + option.token.length] - costs.literalsBefore[index];
        int gain = static_cast<int>(literals) - static_cast<int>(bits);
        if (gain > best.gain)
            best = {option.token, gain};
    });
    return best;
}

// Counts each token's table symbols into frequencies and returns the sum of their raw extra bits.
std::uint64_t Rar20Encoder::countLz(const std::vector<Token>& tokens, Frequencies& frequencies) const
{
    std::uint64_t extraBits = 0;
    for (const Token& token : tokens) {
        CodedToken coded(token);
        ++frequencies[coded.main];
        extraBits += coded.extraBitsA + coded.extraBitsB;
        if (coded.second != CodedToken::kNoSecond)
            ++frequencies[coded.second];
    }
    return extraBits;
}

Rar20Encoder::Choice Rar20Encoder::chooseTables(const Frequencies& frequencies, bool audio, unsigned channels,
                                                bool streamStart) const
{
    // Builds fresh length-limited canonical codes for each part. It prices them as data bits plus
    // the cheaper coding of the lengths, as a change from previousLengths_ or from zeros.
    const std::size_t size = tableSize(audio, channels);
    Choice fresh;
    fresh.newTables = true;
    fresh.tables.valid = true;
    fresh.tables.audio = audio;
    fresh.tables.channels = channels;
    fresh.tables.lengths.assign(size, 0);
    fresh.tables.codes.assign(size, 0);
    for (const Part& part : tableParts(audio, channels)) {
        std::span<const std::uint32_t> counts(frequencies.data() + part.start, part.size);
        std::vector<std::uint8_t> lengths = limitedCodeLengths(counts);
        std::vector<std::uint16_t> codes = canonicalCodes(lengths);
        std::copy(lengths.begin(), lengths.end(), fresh.tables.lengths.begin() + static_cast<std::ptrdiff_t>(part.start));
        std::copy(codes.begin(), codes.end(), fresh.tables.codes.begin() + static_cast<std::ptrdiff_t>(part.start));
    }
    std::uint64_t dataBits = 0;
    for (std::size_t i = 0; i < size; ++i)
        dataBits += static_cast<std::uint64_t>(frequencies[i]) * fresh.tables.lengths[i];
    std::array<std::uint8_t, kAllTablesSize> zeros{};
    std::span<const std::uint8_t> lengths(fresh.tables.lengths);
    std::size_t tableBits = std::min(LengthsCoding(lengths, std::span(previousLengths_).first(size)).bitCount(),
                                     LengthsCoding(lengths, std::span(zeros).first(size)).bitCount());
    fresh.bits = dataBits + tableBits + 4 + kMaxCodeLength;

    // Reuse needs tables in use of the same kind and channel count, and never at stream start.
    bool reusable = !streamStart && current_.valid && current_.audio == audio && current_.channels == channels;
    std::uint64_t reuseBits = 0;
    for (std::size_t i = 0; reusable && i < size; ++i) {
        // A used symbol without a code in the current tables rules reuse out.
        if (frequencies[i] > 0 && current_.lengths[i] == 0)
            reusable = false;
        reuseBits += static_cast<std::uint64_t>(frequencies[i]) * current_.lengths[i];
    }
    // The reuse price has no table bits; on a tie the tables are reused.
    if (reusable && reuseBits <= fresh.bits) {
        Choice reuse;
        reuse.bits = reuseBits;
        return reuse;
    }
    return fresh;
}

// The switch symbol is coded with the tables in use; in audio mode it belongs to the channel whose
// turn it is.
void Rar20Encoder::writeSwitch(BitWriter& out) const
{
    if (current_.audio)
        writeSymbol(out, channel_ * kAudioSymbols + kAudioTableSwitch);
    else
        writeSymbol(out, kLzTableSwitch);
}

// Writes the table header, then the code lengths coded either as a change from previousLengths_ or
// from zeros, whichever is shorter.
void Rar20Encoder::announceTables(BitWriter& out, Tables tables, bool streamStart)
{
    const std::size_t size = tables.lengths.size();
    std::array<std::uint8_t, kAllTablesSize> zeros{};
    LengthsCoding delta(tables.lengths, std::span(previousLengths_).first(size));
    LengthsCoding fresh(tables.lengths, std::span(zeros).first(size));
    bool keep = !streamStart && delta.bitCount() < fresh.bitCount();
    std::uint32_t keepBit = keep ? 1 : 0;
    // For audio, bit 3 marks audio, bit 2 is the keep flag and the low bits hold channels - 1. Two
    // channels with keep give 8 | 4 | 1 = 13.
    if (tables.audio)
        out.put((1u << 3) | (keepBit << 2) | (tables.channels - 1), 4);
    else
        out.put(keepBit, 2);
    (keep ? delta : fresh).write(out);

    // After a fresh coding the old lengths are zeroed in full, including any beyond this table's
    // size, before the new ones are copied in.
    if (!keep)
        previousLengths_.fill(0);
    std::copy(tables.lengths.begin(), tables.lengths.end(), previousLengths_.begin());
    if (tables.audio) {
        ++stats_.audioTables[tables.channels];
        // A channel past the new count restarts at 0, matching planBlock's choice of first
        // channel.
        if (channel_ >= tables.channels)
            channel_ = 0;
    } else {
        ++stats_.lzTables;
    }
    current_ = std::move(tables);
}

void Rar20Encoder::writeSymbol(BitWriter& out, std::size_t symbol) const
{
    out.put(current_.codes[symbol], current_.lengths[symbol]);
}

// Audio symbols rotate through the channels from firstChannel, as planBlock counted them. Each
// token writes its main symbol, its A extra bits, then any second symbol with its B extra bits.
void Rar20Encoder::writeBlock(BitWriter& out, const Block& block) const
{
    if (block.audio) {
        unsigned channel = block.firstChannel;
        for (std::uint8_t delta : block.deltas) {
            writeSymbol(out, channel * kAudioSymbols + delta);
            channel = (channel + 1) % block.channels;
        }
        return;
    }
    for (const Token& token : block.tokens) {
        CodedToken coded(token);
        writeSymbol(out, coded.main);
        out.put(coded.extraA, coded.extraBitsA);
        if (coded.second != CodedToken::kNoSecond) {
            writeSymbol(out, coded.second);
            out.put(coded.extraB, coded.extraBitsB);
        }
    }
}

} // namespace rararchive
