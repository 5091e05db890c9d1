#include "compositing/repeatdeflate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>

namespace {

// A run of the byte before is taken from deflate's shortest repeat up, when its codes cost less
// than its bytes as literals; zlib takes every run from 3 bytes, which makes a filtered
// photograph's file 8 % larger. Repeats from farther back are looked for only from 32 bytes: shorter
// ones, plentiful in photographs, made their files larger whatever the estimate said (measured
// on 4K photographs); graphics repeat at length.
constexpr size_t minRun = 3;
constexpr size_t minFartherRepeat = 32;
constexpr size_t maxRepeat = 258;
constexpr size_t maxDistance = 32768;
constexpr int hashBits = 15;
// Symbols per block: each block's codes follow its own statistics; larger blocks save headers.
constexpr size_t symbolsPerBlock = 65536;

constexpr int literalLengthSymbols = 286;
constexpr int endOfBlock = 256;
constexpr int maxCodeLength = 15;
constexpr int maxCodeLengthCodeLength = 7;
// The order in which the code length code's lengths are written.
constexpr std::array<int, 19> codeLengthOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Run lengths 3 to 258 as length symbols (257 to 285) with their extra bits.
struct LengthCodes {
    std::array<uint16_t, maxRepeat + 1> symbol{};
    std::array<uint8_t, maxRepeat + 1> extraBits{};
    std::array<uint16_t, maxRepeat + 1> extra{};

    constexpr LengthCodes()
    {
        constexpr int base[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        constexpr int bits[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        for (int code = 0; code < 29; ++code) {
            const int end = code == 28 ? 259 : base[code + 1];
            // 258 has a code of its own; 227 + 31 would reach it as well, but 258 is never that.
            for (int length = base[code]; length < end && length <= 258; ++length) {
                symbol[size_t(length)] = uint16_t(257 + code);
                extraBits[size_t(length)] = uint8_t(bits[code]);
                extra[size_t(length)] = uint16_t(length - base[code]);
            }
        }
    }
};
constexpr LengthCodes lengthCodes;

// A distance's code (0 to 29) and extra bits.
struct DistanceCode {
    int code = 0;
    int extraBits = 0;
    uint32_t extra = 0;
};

DistanceCode distanceCode(size_t distance)
{
    static constexpr uint32_t base[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,   33,   49,   65,   97,   129,
                                          193,  257,  385,  513,  769,  1025,  1537,  2049,  3073, 4097, 6145, 8193, 12289, 16385, 24577};
    int code = 29;
    while (base[code] > distance)
        --code;
    return {code, code < 4 ? 0 : code / 2 - 1, uint32_t(distance - base[code])};
}

// A block's symbols: a literal byte (below 256), or a repeat: the flag, its length less 3 in bits
// 16 to 23 and its distance less 1 in the low 15 bits.
constexpr uint32_t matchFlag = 0x80000000u;
constexpr int distanceSymbols = 30;

inline size_t repeatLength(uint32_t symbol) { return ((symbol >> 16) & 0xff) + 3; }
inline size_t repeatDistance(uint32_t symbol) { return (symbol & 0x7fff) + 1; }

// What each symbol cost in the last block, in bits: the estimate by which repeats are taken or
// left as literals. Before the first block, the literals' share of the bytes ahead tells theirs.
struct SymbolCosts {
    std::array<uint8_t, literalLengthSymbols> literalLength;
    std::array<uint8_t, distanceSymbols> distance;

    SymbolCosts(const uchar *data, size_t length)
    {
        literalLength.fill(8);
        distance.fill(5);
        std::array<uint32_t, 256> count{};
        const size_t sample = std::min(length, symbolsPerBlock);
        for (size_t i = 0; i < sample; ++i)
            ++count[data[i]];
        for (int byte = 0; byte < 256; ++byte)
            literalLength[size_t(byte)] =
                count[size_t(byte)] == 0 ? 16 : uint8_t(std::clamp(std::lround(std::log2(double(sample) / count[size_t(byte)])), 1L, 15L));
    }

    // An unused symbol is taken as rare: dearer than any code.
    void take(const uint8_t *literalLengths, const uint8_t *distanceLengths)
    {
        for (int s = 0; s < literalLengthSymbols; ++s)
            literalLength[size_t(s)] = literalLengths[s] > 0 ? literalLengths[s] : 16;
        for (int s = 0; s < distanceSymbols; ++s)
            distance[size_t(s)] = distanceLengths[s] > 0 ? distanceLengths[s] : 16;
    }

    uint32_t repeat(size_t length, const DistanceCode &code) const
    {
        return uint32_t(literalLength[lengthCodes.symbol[length]]) + lengthCodes.extraBits[length] + distance[size_t(code.code)]
               + uint32_t(code.extraBits);
    }
};

// Bits from the least significant end, as deflate packs them.
class BitWriter
{
public:
    explicit BitWriter(std::vector<uchar> &out)
        : m_out(out)
    {
    }

    // Room for at least bytes more before the next put.
    void reserve(size_t bytes)
    {
        const size_t used = m_at;
        if (m_out.size() - used < bytes + 8)
            m_out.resize(used + bytes + 8 + (m_out.size() >> 1));
    }

    // value has no bits above count; count ≤ 32.
    void put(uint32_t value, int count)
    {
        m_bits |= uint64_t(value) << m_count;
        m_count += count;
        if (m_count >= 32) {
            const uint32_t low = uint32_t(m_bits);
            std::memcpy(m_out.data() + m_at, &low, 4);
            m_at += 4;
            m_bits >>= 32;
            m_count -= 32;
        }
    }

    // Pads with zeros to the next byte boundary and writes out every bit.
    void alignToByte()
    {
        while (m_count > 0) {
            m_out[m_at++] = uchar(m_bits);
            m_bits >>= 8;
            m_count = std::max(0, m_count - 8);
        }
        m_bits = 0;
    }

    void putByte(uchar byte) { m_out[m_at++] = byte; }

    // Cuts the output to what was written; only after alignToByte.
    void finish() { m_out.resize(m_at); }

private:
    std::vector<uchar> &m_out;
    size_t m_at = m_out.size();
    uint64_t m_bits = 0;
    int m_count = 0;
};

// Huffman code lengths of at most limit bits for the symbols of frequency (zero: unused). At least
// two symbols get a code, so that every code is complete, as inflaters require of some of them.
void codeLengths(const uint32_t *frequency, int symbols, int limit, uint8_t *lengths)
{
    std::fill(lengths, lengths + symbols, uint8_t(0));
    struct Entry {
        uint32_t frequency;
        int symbol;
    };
    std::array<Entry, literalLengthSymbols> used{};
    int count = 0;
    for (int s = 0; s < symbols; ++s)
        if (frequency[s] > 0)
            used[size_t(count++)] = {frequency[s], s};
    for (int s = 0; count < 2; ++s)
        if (frequency[s] == 0)
            used[size_t(count++)] = {0, s};
    std::sort(used.begin(), used.begin() + count,
              [](const Entry &a, const Entry &b) { return a.frequency < b.frequency || (a.frequency == b.frequency && a.symbol < b.symbol); });

    // Moffat and Katajainen's in-place minimum-redundancy lengths over the ascending frequencies.
    std::array<uint32_t, literalLengthSymbols> a{};
    for (int i = 0; i < count; ++i)
        a[size_t(i)] = used[size_t(i)].frequency;
    const int n = count;
    a[0] += a[1];
    int root = 0;
    int leaf = 2;
    for (int next = 1; next < n - 1; ++next) {
        if (leaf >= n || a[size_t(root)] < a[size_t(leaf)]) {
            a[size_t(next)] = a[size_t(root)];
            a[size_t(root++)] = uint32_t(next);
        } else {
            a[size_t(next)] = a[size_t(leaf++)];
        }
        if (leaf >= n || (root < next && a[size_t(root)] < a[size_t(leaf)])) {
            a[size_t(next)] += a[size_t(root)];
            a[size_t(root++)] = uint32_t(next);
        } else {
            a[size_t(next)] += a[size_t(leaf++)];
        }
    }
    a[size_t(n - 2)] = 0;
    for (int next = n - 3; next >= 0; --next)
        a[size_t(next)] = a[a[size_t(next)]] + 1;
    int available = 1;
    int usedAtDepth = 0;
    int depth = 0;
    root = n - 2;
    int next = n - 1;
    while (available > 0) {
        while (root >= 0 && int(a[size_t(root)]) == depth) {
            ++usedAtDepth;
            --root;
        }
        while (available > usedAtDepth) {
            a[size_t(next--)] = uint32_t(depth);
            --available;
        }
        available = 2 * usedAtDepth;
        ++depth;
        usedAtDepth = 0;
    }

    // Codes longer than the limit move up to it, and the shortest codes that leave room give way
    // until the lengths again describe a complete code.
    std::array<int, 64> perLength{};
    for (int i = 0; i < n; ++i)
        ++perLength[std::min<size_t>(a[size_t(i)], 63)];
    for (int length = limit + 1; length < 64; ++length) {
        perLength[size_t(limit)] += perLength[size_t(length)];
        perLength[size_t(length)] = 0;
    }
    uint64_t total = 0;
    for (int length = 1; length <= limit; ++length)
        total += uint64_t(perLength[size_t(length)]) << (limit - length);
    while (total > (uint64_t(1) << limit)) {
        --perLength[size_t(limit)];
        for (int length = limit - 1; length > 0; --length)
            if (perLength[size_t(length)] > 0) {
                --perLength[size_t(length)];
                perLength[size_t(length + 1)] += 2;
                break;
            }
        --total;
    }
    // The least frequent symbols take the longest codes.
    int i = 0;
    for (int length = limit; length > 0; --length)
        for (int k = 0; k < perLength[size_t(length)]; ++k)
            lengths[used[size_t(i++)].symbol] = uint8_t(length);
}

// Canonical codes for lengths, bit-reversed for writing from the least significant end.
void canonicalCodes(const uint8_t *lengths, int symbols, uint16_t *codes)
{
    std::array<int, maxCodeLength + 2> perLength{};
    for (int s = 0; s < symbols; ++s)
        ++perLength[lengths[s]];
    perLength[0] = 0;
    std::array<int, maxCodeLength + 2> nextCode{};
    int code = 0;
    for (int length = 1; length <= maxCodeLength; ++length) {
        code = (code + perLength[size_t(length - 1)]) << 1;
        nextCode[size_t(length)] = code;
    }
    for (int s = 0; s < symbols; ++s) {
        const int length = lengths[s];
        if (length == 0) {
            codes[s] = 0;
            continue;
        }
        int value = nextCode[size_t(length)]++;
        int reversed = 0;
        for (int bit = 0; bit < length; ++bit) {
            reversed = (reversed << 1) | (value & 1);
            value >>= 1;
        }
        codes[s] = uint16_t(reversed);
    }
}

void writeBlock(BitWriter &bits, const uint32_t *symbols, size_t count, bool final, SymbolCosts &costs)
{
    std::array<uint32_t, literalLengthSymbols> frequency{};
    std::array<uint32_t, distanceSymbols> distanceFrequency{};
    for (size_t i = 0; i < count; ++i) {
        const uint32_t symbol = symbols[i];
        if (symbol < 256) {
            ++frequency[symbol];
        } else {
            ++frequency[lengthCodes.symbol[repeatLength(symbol)]];
            ++distanceFrequency[size_t(distanceCode(repeatDistance(symbol)).code)];
        }
    }
    frequency[endOfBlock] = 1;
    std::array<uint8_t, literalLengthSymbols> literalLengths{};
    codeLengths(frequency.data(), literalLengthSymbols, maxCodeLength, literalLengths.data());
    std::array<uint16_t, literalLengthSymbols> literalCodes{};
    canonicalCodes(literalLengths.data(), literalLengthSymbols, literalCodes.data());
    std::array<uint8_t, distanceSymbols> distanceLengths{};
    codeLengths(distanceFrequency.data(), distanceSymbols, maxCodeLength, distanceLengths.data());
    std::array<uint16_t, distanceSymbols> distanceCodes{};
    canonicalCodes(distanceLengths.data(), distanceSymbols, distanceCodes.data());

    costs.take(literalLengths.data(), distanceLengths.data());

    int literalCount = literalLengthSymbols;
    while (literalCount > 257 && literalLengths[size_t(literalCount - 1)] == 0)
        --literalCount;
    int distanceCount = distanceSymbols;
    while (distanceCount > 1 && distanceLengths[size_t(distanceCount - 1)] == 0)
        --distanceCount;

    // Both codes' lengths as one sequence, with zeros and repeats in runs.
    std::array<uint8_t, literalLengthSymbols + distanceSymbols> all{};
    std::copy_n(literalLengths.begin(), literalCount, all.begin());
    std::copy_n(distanceLengths.begin(), distanceCount, all.begin() + literalCount);
    const int allCount = literalCount + distanceCount;
    struct LengthItem {
        uint8_t symbol;
        uint8_t extra;
    };
    std::array<LengthItem, literalLengthSymbols + distanceSymbols> items{};
    int itemCount = 0;
    std::array<uint32_t, 19> lengthFrequency{};
    for (int i = 0; i < allCount;) {
        const uint8_t length = all[size_t(i)];
        int run = 1;
        while (i + run < allCount && all[size_t(i + run)] == length)
            ++run;
        int left = run;
        if (length == 0) {
            while (left >= 11) {
                const int take = std::min(left, 138);
                items[size_t(itemCount++)] = {18, uint8_t(take - 11)};
                left -= take;
            }
            if (left >= 3) {
                items[size_t(itemCount++)] = {17, uint8_t(left - 3)};
                left = 0;
            }
        } else {
            items[size_t(itemCount++)] = {length, 0};
            --left;
            while (left >= 3) {
                const int take = std::min(left, 6);
                items[size_t(itemCount++)] = {16, uint8_t(take - 3)};
                left -= take;
            }
        }
        while (left-- > 0)
            items[size_t(itemCount++)] = {length, 0};
        i += run;
    }
    for (int i = 0; i < itemCount; ++i)
        ++lengthFrequency[items[size_t(i)].symbol];
    std::array<uint8_t, 19> lengthLengths{};
    codeLengths(lengthFrequency.data(), 19, maxCodeLengthCodeLength, lengthLengths.data());
    std::array<uint16_t, 19> lengthCodesOfLengths{};
    canonicalCodes(lengthLengths.data(), 19, lengthCodesOfLengths.data());
    int orderCount = 19;
    while (orderCount > 4 && lengthLengths[size_t(codeLengthOrder[size_t(orderCount - 1)])] == 0)
        --orderCount;

    // Header: 3 bits, the counts, the code length code, both codes' lengths: under 600 bytes;
    // then at most 15 + 5 + 15 + 13 bits a symbol.
    bits.reserve(1024 + 6 * count);
    bits.put(final ? 1 : 0, 1);
    bits.put(2, 2); // dynamic Huffman codes
    bits.put(uint32_t(literalCount - 257), 5);
    bits.put(uint32_t(distanceCount - 1), 5);
    bits.put(uint32_t(orderCount - 4), 4);
    for (int i = 0; i < orderCount; ++i)
        bits.put(lengthLengths[size_t(codeLengthOrder[size_t(i)])], 3);
    static constexpr int extraBitsOfLengthSymbol[19] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
    for (int i = 0; i < itemCount; ++i) {
        const LengthItem item = items[size_t(i)];
        bits.put(lengthCodesOfLengths[item.symbol], lengthLengths[item.symbol]);
        if (extraBitsOfLengthSymbol[item.symbol] > 0)
            bits.put(item.extra, extraBitsOfLengthSymbol[item.symbol]);
    }

    for (size_t i = 0; i < count; ++i) {
        const uint32_t symbol = symbols[i];
        if (symbol < 256) {
            bits.put(literalCodes[symbol], literalLengths[symbol]);
        } else {
            const size_t length = repeatLength(symbol);
            const uint16_t code = lengthCodes.symbol[length];
            bits.put(literalCodes[code], literalLengths[code]);
            bits.put(lengthCodes.extra[length], lengthCodes.extraBits[length]);
            const DistanceCode distance = distanceCode(repeatDistance(symbol));
            bits.put(distanceCodes[size_t(distance.code)], distanceLengths[size_t(distance.code)]);
            bits.put(distance.extra, distance.extraBits);
        }
    }
    bits.put(literalCodes[endOfBlock], literalLengths[endOfBlock]);
}

} // namespace

void deflateRepeats(const uchar *data, size_t length, bool last, std::vector<uchar> &out)
{
    // Where each 4-byte sequence was last seen (its position + 1; 0: not yet), and the symbols of
    // a block: kept by the thread from piece to piece, in memory already in use.
    thread_local std::vector<uint32_t> recent;
    thread_local std::vector<uint32_t> symbols;
    recent.assign(size_t(1) << hashBits, 0);
    SymbolCosts costs(data, length);
    const DistanceCode byteBefore = distanceCode(1);
    BitWriter bits(out);
    symbols.reserve(symbolsPerBlock + maxRepeat);
    size_t at = 0;
    bool wroteFinal = false;
    while (at < length || (last && !wroteFinal)) {
        symbols.clear();
        while (at < length && symbols.size() < symbolsPerBlock) {
            const size_t most = std::min(maxRepeat, length - at);
            // A run of the byte before, taken when it costs less than its bytes as literals.
            size_t run = 0;
            if (at > 0) {
                const uchar previous = data[at - 1];
                while (run < most && data[at + run] == previous)
                    ++run;
                if (run >= minRun && costs.repeat(run, byteBefore) < run * costs.literalLength[previous]) {
                    symbols.push_back(matchFlag | uint32_t(run - 3) << 16);
                    at += run;
                    continue;
                }
                // A run not worth its codes goes out as literals whole: the shorter runs inside
                // it are worth even less.
                if (run > 0) {
                    for (size_t i = 0; i < run; ++i)
                        symbols.push_back(previous);
                    at += run;
                    continue;
                }
            }
            // Else the latest place the next four bytes were seen, when it repeats long enough.
            if (most >= minFartherRepeat) {
                uint32_t word;
                std::memcpy(&word, data + at, 4);
                const uint32_t hash = (word * 2654435761u) >> (32 - hashBits);
                const size_t seen = recent[hash];
                recent[hash] = uint32_t(at + 1);
                if (seen > 0 && at + 1 - seen <= maxDistance) {
                    const uchar *from = data + seen - 1;
                    size_t repeat = 0;
                    while (repeat < most && data[at + repeat] == from[repeat])
                        ++repeat;
                    if (repeat >= minFartherRepeat) {
                        const size_t distance = at + 1 - seen;
                        uint32_t asLiterals = 0;
                        for (size_t i = 0; i < repeat; ++i)
                            asLiterals += costs.literalLength[data[at + i]];
                        if (costs.repeat(repeat, distanceCode(distance)) < asLiterals) {
                            symbols.push_back(matchFlag | uint32_t(repeat - 3) << 16 | uint32_t(distance - 1));
                            at += repeat;
                            continue;
                        }
                    }
                }
            }
            symbols.push_back(data[at]);
            ++at;
        }
        const bool final = last && at == length;
        writeBlock(bits, symbols.data(), symbols.size(), final, costs);
        wroteFinal = final;
    }
    bits.reserve(8);
    if (!last) {
        // An empty stored block, which ends on a byte boundary: 3 bits, padding, 0000 FFFF.
        bits.put(0, 3);
        bits.alignToByte();
        for (const uchar byte : {0x00, 0x00, 0xff, 0xff})
            bits.putByte(uchar(byte));
    } else {
        bits.alignToByte();
    }
    bits.finish();
}
