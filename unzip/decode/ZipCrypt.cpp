// The traditional decryption and encryption of whole buffers. Each byte depends on the keys
// left by the one before, so decryption is one chain of steps from key 2 through the
// key-stream byte, key 0, key 1 and back to key 2; the loop below keeps that chain short and
// does everything else beside it. Encryption (zipvol pack) is not on the installer's path
// and stays plain, with the CRC table taken once.
#include "unzip/decode/ZipCrypt.h"

namespace {

// The value as it stands, computed where it is written: the compiler would otherwise fold the
// parts below back into the definitions (key1 + low byte first, then the multiply; both
// table entries xored after the load that waits), which puts them on the chain again.
#define ZIPCRYPT_KEEP(v) __asm__("" : "+r"(v))

// The key-stream byte depends on bits 2 to 15 of key 2 alone (with u = key2 | 3, the pair
// t, t ^ 1 of its definition is u, u ^ 1 whatever bit 0 was). This table gives, for those
// fourteen bits, the low byte of the CRC table's entry for the key-stream byte: the part of
// key 0's next low byte that the key stream brings in (the CRC table is linear: the entry of
// a ^ b is the entry of a xor that of b). 16 KB built at first use in zeroed memory.
constexpr int StreamBits = 14;

const uint8_t* StreamCrcLow() {
    struct TTable {
        uint8_t t[1 << StreamBits];
        TTable() {
            const CrcDetail::TCrcTable& CrcTable = CrcByteTable();
            for (uint32_t v = 0; v < (1u << StreamBits); ++v) {
                const uint32_t u = (v << 2) | 3;
                t[v] = static_cast<uint8_t>(CrcTable[static_cast<uint8_t>((u * (u ^ 1)) >> 8)]);
            }
        }
    };
    static const TTable table;
    return table.t;
}

}  // namespace

void TZipKeys::Init(const AnsiString& password) {
    Key0 = Initial0;
    Key1 = Initial1;
    Key2 = Initial2;
    for (char c : password) Update(static_cast<uint8_t>(c));
}

// Per byte, with c the cipher byte, ks the key-stream byte and T the CRC table:
//   key 0' = T[(key0 ^ c ^ ks) & 0xFF] ^ key0 >> 8, whose low byte is
//            StreamCrcLow[key2 bits 2..15] ^ (T[(key0 ^ c) & 0xFF] ^ key0 >> 8) & 0xFF;
//   key 1' = (key1 + key0' & 0xFF) * M + 1 = key1 * M + 1 + (key0' & 0xFF) * M;
//   key 2' = T[(key2 ^ key1' >> 24) & 0xFF] ^ key2 >> 8 = T[key1' >> 24] ^ (T[key2 & 0xFF] ^ key2 >> 8).
// What waits on the previous byte is one table load, a multiply and a second load; the
// key-stream byte itself, the plain byte, the whole key 0 and the parts in brackets are
// worked out beside that chain.
void TZipKeys::Decrypt(uint8_t* data, size_t count) {
    const uint8_t* streamCrc = StreamCrcLow();
    const CrcDetail::TCrcTable& CrcTable = CrcByteTable();
    uint32_t k0 = Key0, k1 = Key1, k2 = Key2;
    for (size_t i = 0; i < count; ++i) {
        // Bytes held in whole registers: i686 would otherwise merge them into the low byte
        // of a register, and wait for the last value of the rest of it.
        const uint32_t c = data[i];
        const uint32_t u = k2 | 3;
        const uint32_t plain = (c ^ ((u * (u ^ 1)) >> 8)) & 0xFF;
        data[i] = static_cast<uint8_t>(plain);
        uint32_t k1Part = k1 * Multiplier + 1;
        uint32_t k2Part = CrcTable[k2 & 0xFF] ^ (k2 >> 8);
        ZIPCRYPT_KEEP(k1Part);
        ZIPCRYPT_KEEP(k2Part);
        const uint32_t k0Low = (CrcTable[(k0 ^ c) & 0xFF] ^ (k0 >> 8)) & 0xFF;
        k1 = k1Part + (streamCrc[(k2 >> 2) & ((1u << StreamBits) - 1)] ^ k0Low) * Multiplier;
        k0 = CrcTable[(k0 ^ plain) & 0xFF] ^ (k0 >> 8);
        k2 = CrcTable[k1 >> 24] ^ k2Part;
    }
    Key0 = k0;
    Key1 = k1;
    Key2 = k2;
}

void TZipKeys::Encrypt(uint8_t* data, size_t count) {
    const CrcDetail::TCrcTable& t = CrcByteTable();
    uint32_t k0 = Key0, k1 = Key1, k2 = Key2;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t s = (k2 | 2) & 0xFFFF;
        const uint8_t plain = data[i];
        data[i] = static_cast<uint8_t>(plain ^ ((s * (s ^ 1)) >> 8));
        k0 = t[(k0 ^ plain) & 0xFF] ^ (k0 >> 8);
        k1 = (k1 + (k0 & 0xFF)) * Multiplier + 1;
        k2 = t[(k2 ^ (k1 >> 24)) & 0xFF] ^ (k2 >> 8);
    }
    Key0 = k0;
    Key1 = k1;
    Key2 = k2;
}
