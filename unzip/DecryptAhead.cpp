// The piece read ahead and its decryption on the worker.
#include "unzip/DecryptAhead.h"

#include "platform/rtl/Classes.h"
#include "unzip/decode/ExtractContext.h"

#include <cstring>

TDecryptAhead::TDecryptAhead() : FBuffer(new uint8_t[IoBufferAlloc]) {}

TDecryptAhead::~TDecryptAhead() { FWorker.Wait(); }

void TDecryptAhead::Decrypt(void* self) {
    auto* ahead = static_cast<TDecryptAhead*>(self);
    ahead->FKeys->Decrypt(ahead->FBuffer.get(), static_cast<size_t>(ahead->FGot));
}

void TDecryptAhead::Start(TStream& stream, int32_t size, TZipKeys& keys) {
    FGot = stream.Read(FBuffer.get(), size);
    FSize = size;
    FKeys = &keys;
    // Without a thread of its own the piece is decrypted here, which is what the reader
    // would have done without reading ahead.
    if (FGot == FSize && !FWorker.Post(Decrypt, this)) Decrypt(this);
}

int32_t TDecryptAhead::Take(uint8_t* to, int32_t& got) {
    FWorker.Wait();
    std::memcpy(to, FBuffer.get(), static_cast<size_t>(FGot));
    got = FGot;
    const int32_t size = FSize;
    FSize = FGot = 0;
    return size;
}

int32_t TDecryptAhead::Drop() {
    FWorker.Wait();
    const int32_t size = FSize;
    FSize = FGot = 0;
    return size;
}
