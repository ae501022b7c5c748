// Inflate (method 8) over arbitrary bytes, compared with zlib: whatever zlib inflates to its
// end within the input, Inflate must give back byte for byte (cut by the size guard where the
// declared size is smaller); whatever zlib refuses, Inflate must end within the declared size.
// In round-trip mode the data is deflated by zlib first (the level and strategy from the
// options) and must come back unchanged.
//   options bits 0-1  round trip: zlib's strategy (default, filtered, Huffman only, RLE)
//   options bits 3-6  round trip: zlib's level (0 to 9; 10 to 15 give 9)
//   options bit 7     round trip: an incompressible tail (see FuzzDecoder.h)
#include "tests/fuzz/FuzzDecoder.h"

#include <zlib.h>

namespace {

void Decode(TExtractContext& ctx) { Inflate(ctx); }

enum TZlibEnd { zlEnded, zlRefused };

// zlib's raw inflate of data, keeping the first `keep` bytes of its output: zlEnded when the
// stream ends within the data (total: everything it gave), zlRefused when zlib finds the
// stream bad or cut short, or when it gives more than MaxZlibOutput (not worth following).
constexpr size_t MaxZlibOutput = size_t{1} << 18;
TZlibEnd ZlibInflate(std::string_view data, size_t keep, std::string& out, size_t& total) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) std::abort();
    out.clear();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    uint8_t piece[16384];
    int rc = Z_OK;
    total = 0;
    while (rc == Z_OK && total <= MaxZlibOutput) {
        z.next_out = piece;
        z.avail_out = sizeof piece;
        rc = inflate(&z, Z_NO_FLUSH);
        const size_t n = sizeof piece - z.avail_out;
        if (out.size() < keep) out.append(reinterpret_cast<const char*>(piece), std::min(n, keep - out.size()));
        total += n;
        if (rc == Z_OK && n == 0) break;  // no progress: the data ended inside the stream
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END ? zlEnded : zlRefused;
}

std::string ZlibDeflate(std::string_view data, int level, int strategy) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, strategy) != Z_OK) std::abort();
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzDecoder::TInput in;
    if (!FuzzDecoder::Parse(bytes, size, in)) return 0;
    if (in.RoundTrip) {
        static constexpr int Strategies[4] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE};
        std::string data(in.Data);
        if (in.Extra & 16) data += FuzzDecoder::Noise(in);
        const std::string packed = ZlibDeflate(data, std::min(in.Extra & 15, 9u), Strategies[in.Variant]);
        const auto got = FuzzDecoder::Run(Decode, packed, 0, static_cast<int32_t>(data.size()));
        FuzzDecoder::ExpectSame(got, data, "Inflate round trip");
        return 0;
    }
    const auto got = FuzzDecoder::Run(Decode, in.Data, 0, in.Declared);
    std::string peer;
    size_t total = 0;
    if (ZlibInflate(in.Data, static_cast<size_t>(in.Declared), peer, total) != zlEnded) return 0;
    if (total <= static_cast<size_t>(in.Declared)) {
        FuzzDecoder::ExpectSame(got, peer, "Inflate against zlib");
    } else if (!got.Refused || peer.compare(0, got.Output.size(), got.Output) != 0) {
        // A complete stream longer than the declared size: Inflate stops at the size guard,
        // having written only what zlib gives too.
        std::fprintf(stderr, "Inflate against zlib: %zu bytes, not a refused prefix of zlib's %zu\n",
                     got.Output.size(), total);
        std::abort();
    }
    return 0;
}
