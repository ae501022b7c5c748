// The traditional decryption of whole buffers against its definition, one byte at a time
// (TZipKeys::DecryptByte): the same plain bytes and the same keys left behind, from keys set
// by passwords and from arbitrary key states, over lengths around the short ones and a
// buffer cut at arbitrary points. Archives of Info-ZIP zip -P and 7-Zip's ZipCrypto are
// extracted by tests/tools/ZipVolPeerTest.cpp.
#include "unzip/decode/ZipCrypt.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

uint32_t NextRandom(uint32_t& s) {
    s ^= s << 13, s ^= s >> 17, s ^= s << 5;
    return s;
}

void ExpectAsByteByByte(TZipKeys keys, const std::vector<uint8_t>& cipher, const std::vector<size_t>& cuts, const char* what) {
    TZipKeys reference = keys;
    std::vector<uint8_t> expected = cipher;
    for (uint8_t& b : expected) b = reference.DecryptByte(b);
    std::vector<uint8_t> got = cipher;
    size_t at = 0;
    for (size_t cut : cuts) {
        keys.Decrypt(got.data() + at, cut - at);
        at = cut;
    }
    keys.Decrypt(got.data() + at, got.size() - at);
    ASSERT_EQ(got, expected) << what << ", " << cipher.size() << " bytes";
    EXPECT_EQ(keys.Key0, reference.Key0) << what;
    EXPECT_EQ(keys.Key1, reference.Key1) << what;
    EXPECT_EQ(keys.Key2, reference.Key2) << what;
}

}  // namespace

TEST(ZipCrypt, BufferDecryptionEqualsTheByteWiseDefinition) {
    uint32_t seed = 0x1234567;
    std::vector<TZipKeys> starts;
    for (const char* password : {"", "pw", "benchpw", "длинный пароль с кириллицей 1251"}) {
        TZipKeys k;
        k.Init(password);
        starts.push_back(k);
    }
    // Key states no password may reach quickly: every bit of each key in play.
    for (int i = 0; i < 64; ++i) {
        TZipKeys k;
        k.Key0 = NextRandom(seed), k.Key1 = NextRandom(seed), k.Key2 = NextRandom(seed);
        starts.push_back(k);
    }
    for (const TZipKeys& start : starts)
        for (size_t length : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(12), size_t(17), size_t(255), size_t(4099)}) {
            std::vector<uint8_t> cipher(length);
            for (uint8_t& b : cipher) b = static_cast<uint8_t>(NextRandom(seed) >> 5);
            ExpectAsByteByByte(start, cipher, {}, "whole buffer");
        }
    // One stream decrypted in pieces as the reader's input buffer delivers it.
    std::vector<uint8_t> cipher(70000);
    for (uint8_t& b : cipher) b = static_cast<uint8_t>(NextRandom(seed) >> 9);
    ExpectAsByteByByte(starts[2], cipher, {1, 12, 13, 16000, 16001, 32000, 69999}, "pieces");
}

TEST(ZipCrypt, EncryptionIsUndoneByDecryption) {
    std::vector<uint8_t> plain(5000);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    TZipKeys encrypt, decrypt;
    encrypt.Init("secret");
    decrypt.Init("secret");
    std::vector<uint8_t> data = plain;
    encrypt.Encrypt(data.data(), data.size());
    EXPECT_NE(data, plain);
    decrypt.Decrypt(data.data(), data.size());
    EXPECT_EQ(data, plain);
}
