// What the decoder targets share: one decoder run over memory the way ExtractEntry runs it for
// one entry (the context and its buffers as the component allocates them, input refilled as
// the component refills it: min(bytes left, 16,000) per refill, output through FlushOutput and
// its size guard into a memory stream), and the layout of a decoder target's input.
//
// Input of a decoder target:
//   byte 0     options: bits 0-1 the variant (Reduce's factor - 1; Implode's flag bits 1 and 2),
//              bit 2 round trip (the rest is data to encode with a peer or a test encoder and
//              must come back unchanged), bit 3 and up: per target
//   bytes 1-2  v, little-endian: the declared uncompressed size (raw mode) is v & 2,047, or
//              (v & 16,383) x 4 when both top bits are set; the decoders of the older methods
//              write up to the declared size whatever the data, so most runs stay short.
//              Round trip: the length of the incompressible tail (Noise)
//   the rest   the compressed data (raw mode), or the data to encode (round trip)
#pragma once

#include "platform/rtl/Classes.h"
#include "unzip/BufferStream.h"
#include "unzip/ZipExceptions.h"
#include "unzip/decode/Decoders.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace FuzzDecoder {

struct TInput {
    unsigned Variant = 0;      // bits 0-1
    bool RoundTrip = false;    // bit 2
    unsigned Extra = 0;        // bits 3-7
    int32_t Declared = 0;
    uint32_t Value = 0;        // bytes 1-2
    std::string_view Data;
};

inline bool Parse(const uint8_t* bytes, size_t size, TInput& in) {
    if (size < 3) return false;
    in.Variant = bytes[0] & 3;
    in.RoundTrip = (bytes[0] & 4) != 0;
    in.Extra = bytes[0] >> 3;
    in.Value = static_cast<uint32_t>(bytes[1] | bytes[2] << 8);
    in.Declared = static_cast<int32_t>((in.Value >> 14) == 3 ? (in.Value & 0x3FFF) * 4 : in.Value & 0x07FF);
    in.Data = std::string_view(reinterpret_cast<const char*>(bytes) + 3, size - 3);
    return true;
}

// Compressed bytes as the component hands them out: the data, then `zeros` zero bytes (an
// entry whose compressed size reaches past what the input holds, at no cost in memory).
class THost : public TExtractHost {
public:
    THost(std::string_view data, size_t zeros) : FData(data), FLeft(data.size() + zeros) {}

    void FillInput(TExtractContext& ctx) override {
        // The component raises here only when an archive ends early; a decoder that asks for
        // more than the entry's compressed size is a fault of the decoder.
        const size_t n = std::min<size_t>(FLeft, IoBufferSize);
        if (n == 0) Fault("a refill was asked for past the entry's compressed size");
        const size_t fromData = FPos < FData.size() ? std::min(n, FData.size() - FPos) : 0;
        std::memcpy(ctx.InBuf, FData.data() + FPos, fromData);
        std::memset(ctx.InBuf + fromData, 0, n - fromData);
        FPos += n;
        FLeft -= n;
        ctx.InPos = ctx.InBuf;
        ctx.InCount = static_cast<uint16_t>(n);
    }
    void OutputWritten(TExtractContext& ctx, const uint8_t*, uint32_t count) override {
        if (count > IoBufferSize || ctx.EntryWritten > ctx.UncompressedSize) Fault("output past the size guard");
    }

    [[noreturn]] static void Fault(const char* what) {
        std::fprintf(stderr, "decoder fault: %s\n", what);
        std::abort();
    }

private:
    std::string_view FData;
    size_t FPos = 0;
    size_t FLeft;
};

struct TResult {
    std::string Output;
    bool Refused = false;  // FlushOutput refused output beyond the declared size
};

// Runs decoder over data (and zeros more zero bytes) as one entry of the declared size with
// the given general purpose flags. Any exception other than the size guard's is a fault and
// leaves the target (libFuzzer reports it).
template <typename Decoder>
TResult Run(Decoder&& decoder, std::string_view data, size_t zeros, int32_t declared, uint16_t flags = 0) {
    TResult result;
    TExtractContext ctx;
    TExtractBuffers buffers(ctx);
    THost host(data, zeros);
    TMemoryStream sink;
    {
        TS_BufferStream out(&sink);
        ctx.Host = &host;
        ctx.OutFile = &out;
        ctx.CompressedLeft = static_cast<int32_t>(data.size() + zeros);
        ctx.UncompressedSize = declared;
        ctx.EntryFlags = flags;
        try {
            decoder(ctx);
        } catch (const EBiggerThanUncompressed&) {
            result.Refused = true;
        }
        if (ctx.OutCount > IoBufferSize || ctx.InCount > IoBufferSize) THost::Fault("buffer counts out of range");
        out.Flush();
    }
    result.Output = std::move(sink.Data);
    if (static_cast<int64_t>(result.Output.size()) > declared) THost::Fault("more output than the declared size");
    return result;
}

// The round trip's verdict: the decoder gives back exactly what was encoded.
inline void ExpectSame(const TResult& got, std::string_view data, const char* what) {
    if (!got.Refused && got.Output == data) return;
    size_t at = 0;
    while (at < got.Output.size() && at < data.size() && got.Output[at] == data[at]) ++at;
    std::fprintf(stderr, "%s: %zu bytes decoded of %zu (%s), first difference at %zu\n", what, got.Output.size(),
                 data.size(), got.Refused ? "refused" : "not refused", at);
    std::abort();
}

// The incompressible tail of a round trip: 16,000 to 16,255 bytes (by bytes 1-2), the same
// bytes every time, so that the fuzzer finds nothing new in the tail itself. It takes the
// compressed data past the first refill of the input buffer, at a point that moves with the
// data in front of it; decoding it costs milliseconds, so the runs that ask for it are few.
inline std::string Noise(const TInput& in) {
    std::string s(IoBufferSize + (in.Value & 0xFF), '\0');
    uint32_t x = 2463534242u;
    for (char& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

}  // namespace FuzzDecoder
