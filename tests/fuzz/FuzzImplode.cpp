// Implode (method 6) over arbitrary bytes, in its four variants (4 or 8 KiB dictionary, with or
// without a literal tree): the decoder ends within the declared size whatever the trees and
// codes say. In round-trip mode the data is imploded by the test encoder first and must come
// back unchanged.
//   options bits 0-1  the variant: general purpose flag bits 1 (8 KiB) and 2 (literal tree)
//   options bit 3     a compressed size above 200,000 bytes (zeros after the data), which
//                     widens the first-level distance table; the output must not change
//   options bit 7     round trip: an incompressible tail (see FuzzDecoder.h)
#include "tests/common/encoders/ImplodeEncoder.h"
#include "tests/fuzz/FuzzDecoder.h"

namespace {

void Decode(TExtractContext& ctx) { Explode(ctx); }

constexpr size_t WideDistanceZeros = 200001;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzDecoder::TInput in;
    if (!FuzzDecoder::Parse(bytes, size, in)) return 0;
    const uint16_t flags = static_cast<uint16_t>(in.Variant << 1);
    const size_t zeros = (in.Extra & 1) ? WideDistanceZeros : 0;
    if (in.RoundTrip) {
        std::string data(in.Data);
        if (in.Extra & 16) data += FuzzDecoder::Noise(in);
        TImplodeOptions options;
        options.EightKDictionary = (flags & 2) != 0;
        options.LiteralTree = (flags & 4) != 0;
        const std::string packed = ImplodeEncode(data, options);
        const auto got = FuzzDecoder::Run(Decode, packed, zeros, static_cast<int32_t>(data.size()), flags);
        FuzzDecoder::ExpectSame(got, data, "Implode round trip");
        return 0;
    }
    FuzzDecoder::Run(Decode, in.Data, zeros, in.Declared, flags);
    return 0;
}
