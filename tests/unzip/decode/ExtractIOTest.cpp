// FlushWindow: whatever OutBuf already holds and however long the window's run, the output
// file and the host see the same pieces of 16,000 bytes, in order, with the right bytes (some
// go straight from the window, some through OutBuf); what is left over stays in OutBuf, and
// the size guard stops the first piece that would pass the uncompressed size, unwritten.
#include "platform/rtl/Classes.h"
#include "tests/common/encoders/SampleData.h"
#include "unzip/BufferStream.h"
#include "unzip/ZipExceptions.h"
#include "unzip/decode/ExtractContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class TPieceHost : public TExtractHost {
public:
    void FillInput(TExtractContext&) override { FAIL() << "no input is read"; }
    void OutputWritten(TExtractContext& ctx, const uint8_t* data, uint32_t count) override {
        Pieces.emplace_back(reinterpret_cast<const char*>(data), count);
        Written.push_back(ctx.EntryWritten);
    }
    std::vector<std::string> Pieces;
    std::vector<int32_t> Written;  // EntryWritten as each piece was reported
};

}  // namespace

TEST(FlushWindow, SamePiecesWhateverOutBufHolds) {
    struct TCase {
        uint32_t Held;      // bytes in OutBuf before the call
        uint32_t Window;    // bytes flushed from the window
        int32_t Limit;      // the entry's uncompressed size
        bool TooBig;        // the size guard stops it
    };
    const TCase cases[] = {
        {0, 0, 100000, false},        {0, 15999, 100000, false},    {0, 16000, 100000, false},
        {5, 16000, 100000, false},    {0, 32768, 100000, false},    {768, 32768, 100000, false},
        {15999, 32768, 100000, false}, {0, 48001, 100000, false},   {1536, 32768, 34304, false},
        {0, 32768, 20000, true},      {768, 32768, 16768, true},    {12000, 20000, 20000, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("held " + std::to_string(c.Held) + ", window " + std::to_string(c.Window) + ", limit " +
                     std::to_string(c.Limit));
        const std::string before = SampleData(skNoise, c.Held, 1), window = SampleData(skNoise, c.Window, 2);
        const std::string all = before + window;
        TExtractContext ctx;
        TExtractBuffers buffers(ctx);
        TPieceHost host;
        TMemoryStream sink;
        bool tooBig = false;
        {
            TS_BufferStream out(&sink);
            ctx.Host = &host;
            ctx.OutFile = &out;
            ctx.UncompressedSize = c.Limit;
            std::memcpy(ctx.OutBuf, before.data(), before.size());
            ctx.OutPos = ctx.OutBuf + c.Held;
            ctx.OutCount = static_cast<uint16_t>(c.Held);
            try {
                FlushWindow(ctx, reinterpret_cast<const uint8_t*>(window.data()), c.Window);
            } catch (const EBiggerThanUncompressed&) {
                tooBig = true;
            }
            out.Flush();
        }
        EXPECT_EQ(tooBig, c.TooBig);
        // Every piece that passed the guard, whole and in order; nothing of the refused one.
        const size_t pieces = c.TooBig ? static_cast<size_t>(c.Limit) / IoBufferSize : all.size() / IoBufferSize;
        ASSERT_EQ(host.Pieces.size(), pieces);
        for (size_t i = 0; i < pieces; ++i) {
            EXPECT_EQ(host.Pieces[i], all.substr(i * IoBufferSize, IoBufferSize)) << "piece " << i;
            EXPECT_EQ(host.Written[i], static_cast<int32_t>((i + 1) * IoBufferSize));
        }
        EXPECT_EQ(sink.Data, all.substr(0, pieces * IoBufferSize));
        EXPECT_EQ(ctx.EntryWritten, static_cast<int32_t>(pieces * IoBufferSize));
        if (!c.TooBig) {
            const size_t left = all.size() % IoBufferSize;
            ASSERT_EQ(ctx.OutCount, left);
            EXPECT_EQ(ctx.OutPos, ctx.OutBuf + left);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(ctx.OutBuf), left), all.substr(all.size() - left));
        }
    }
}
