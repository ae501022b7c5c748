// The reader's next input buffer of an encrypted entry, read ahead and decrypted on a second
// thread while the decoder works on the current one: the traditional cipher is sequential
// (each byte's keys depend on every plain byte before it) and takes some 40 % of an
// installation's processor time, so only the buffers can overlap, not the decryption itself.
// The reading stays on the reader's thread; the worker (platform/os/Worker.h) only decrypts
// the buffer with the keys. Used by TUnZipper::FillInput (UnZipperExtract.cpp).
#pragma once

#include "platform/os/Worker.h"
#include "unzip/decode/ZipCrypt.h"

#include <cstdint>
#include <memory>

class TStream;

class TDecryptAhead {
public:
    TDecryptAhead();
    // Waits for the piece in work; the worker's thread ends.
    ~TDecryptAhead();
    TDecryptAhead(const TDecryptAhead&) = delete;
    TDecryptAhead& operator=(const TDecryptAhead&) = delete;

    // Whether a piece is read ahead.
    bool Holds() const { return FSize > 0; }
    // Reads the next `size` bytes (1 to IoBufferSize) from `stream`, the current volume only,
    // and hands their decryption with `keys` to the worker: until Take or Drop, nothing else
    // may use the keys. A short read (the volume, or the medium, ends) is kept as read and
    // not decrypted: the rest is the caller's to read at Take, where it would have read it.
    void Start(TStream& stream, int32_t size, TZipKeys& keys);
    // Copies the piece to `to` once it is decrypted; returns its size as asked and in `got`
    // the bytes read. After a short read (got < size) those bytes are still encrypted and the
    // keys untouched.
    int32_t Take(uint8_t* to, int32_t& got);
    // Forgets the piece once the worker is done with it; returns its size (0 when none).
    int32_t Drop();

private:
    static void Decrypt(void* self);

    TBackgroundWorker FWorker;
    std::unique_ptr<uint8_t[]> FBuffer;
    TZipKeys* FKeys = nullptr;
    int32_t FSize = 0;  // 0: no piece
    int32_t FGot = 0;
};
