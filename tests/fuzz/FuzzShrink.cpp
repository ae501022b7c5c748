// Shrink (method 1) over arbitrary bytes: the decoder ends within the declared size whatever
// the codes say. In round-trip mode the data is shrunk by the test encoder first and must come
// back unchanged.
//   options bits 0-1  round trip: where the encoder sends its partial clears (its default,
//                     never, early at 300 codes, at 1,024)
//   options bit 7     round trip: an incompressible tail (see FuzzDecoder.h)
#include "tests/common/encoders/ShrinkEncoder.h"
#include "tests/fuzz/FuzzDecoder.h"

namespace {

void Decode(TExtractContext& ctx) { UnShrink(ctx); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzDecoder::TInput in;
    if (!FuzzDecoder::Parse(bytes, size, in)) return 0;
    if (in.RoundTrip) {
        static constexpr int ClearAt[4] = {TShrinkOptions{}.ClearAt, 0, 300, 1024};
        std::string data(in.Data);
        if (in.Extra & 16) data += FuzzDecoder::Noise(in);
        const std::string packed = ShrinkEncode(data, TShrinkOptions{ClearAt[in.Variant]});
        const auto got = FuzzDecoder::Run(Decode, packed, 0, static_cast<int32_t>(data.size()));
        FuzzDecoder::ExpectSame(got, data, "Shrink round trip");
        return 0;
    }
    FuzzDecoder::Run(Decode, in.Data, 0, in.Declared);
    return 0;
}
