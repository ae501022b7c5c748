// Reduce (methods 2 to 5) over arbitrary bytes, with each compression factor: the decoder ends
// within the declared size whatever the follower sets and matches say. In round-trip mode the
// data is reduced by the test encoder first and must come back unchanged.
//   options bits 0-1  the compression factor less one (method 2 to 5)
//   options bits 3-5  round trip: followers kept per byte (0, 1, 2, 4, 8, 16, 32, 63)
//   options bit 6     round trip: every follower set padded to that size; bit 7 the tail
//   byte 1 bit 0      round trip: literals only (no matches)
#include "tests/common/encoders/ReduceEncoder.h"
#include "tests/fuzz/FuzzDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzDecoder::TInput in;
    if (!FuzzDecoder::Parse(bytes, size, in)) return 0;
    const int factor = static_cast<int>(in.Variant) + 1;
    auto decode = [factor](TExtractContext& ctx) { UnReduce(ctx, factor); };
    if (in.RoundTrip) {
        static constexpr int SetSizes[8] = {0, 1, 2, 4, 8, 16, 32, 63};
        std::string data(in.Data);
        if (in.Extra & 16) data += FuzzDecoder::Noise(in);
        TReduceOptions options;
        options.MaxSetSize = SetSizes[in.Extra & 7];
        options.PadSets = (in.Extra & 8) != 0;
        options.Matches = (bytes[1] & 1) == 0;
        const std::string packed = ReduceEncode(data, factor, options);
        const auto got = FuzzDecoder::Run(decode, packed, 0, static_cast<int32_t>(data.size()));
        FuzzDecoder::ExpectSame(got, data, "Reduce round trip");
        return 0;
    }
    FuzzDecoder::Run(decode, in.Data, 0, in.Declared);
    return 0;
}
