// The Windows crypto backend (libgcrypt) against the key files and signatures of the Linux one
// (OpenSSL): the fixtures below were made with the openssl tool. Ed25519 signatures are
// deterministic, so a signature made here must be the very bytes OpenSSL made.
#include "update/trust/crypto/Crypto.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace {

using namespace update::trust::crypto;

constexpr std::string_view kPlainKey = R"(-----BEGIN PRIVATE KEY-----
MC4CAQAwBQYDK2VwBCIEIDDVsf7zrvvYpq8jfeeojm0uOh5yRWiX1TLxOWn+X64J
-----END PRIVATE KEY-----
)";
constexpr std::string_view kPublicKey = R"(-----BEGIN PUBLIC KEY-----
MCowBQYDK2VwAyEAQS/rKAp8jnRduHDTxTjgjA7c+0rFtuJ29jRx3Uvi2bY=
-----END PUBLIC KEY-----
)";
// openssl pkcs8 -topk8 -v2 aes-256-cbc (PBKDF2 with HMAC-SHA256), passphrase "mot de passe \u00E9".
constexpr std::string_view kAes256Key = R"(-----BEGIN ENCRYPTED PRIVATE KEY-----
MIGbMFcGCSqGSIb3DQEFDTBKMCkGCSqGSIb3DQEFDDAcBAi3PC58SdD+QwICCAAw
DAYIKoZIhvcNAgkFADAdBglghkgBZQMEASoEEC20M6d4WWhvYrTZ9jjcT5AEQEh+
kNygk8TVPWzeS1ukBeX35q2NlujjwRelRQCyBd+ScrhQfHUQG5FALlCrzUGbBfgz
EyhBV2irYIJc5uJJqKw=
-----END ENCRYPTED PRIVATE KEY-----
)";
// openssl pkcs8 -topk8 -v2 aes-128-cbc -v2prf hmacWithSHA1, passphrase "secret".
constexpr std::string_view kAes128Key = R"(-----BEGIN ENCRYPTED PRIVATE KEY-----
MIGNMEkGCSqGSIb3DQEFDTA8MBsGCSqGSIb3DQEFDDAOBAjDlmD+x1sWVwICCAAw
HQYJYIZIAWUDBAECBBByOaLBDQDn1lWSriPm6axhBED2JTI4FqsLsnS99/gldmaH
XeCxBBNejx+DLf3VvAk0DCHFVj1YY9ZtDsGrJhV0uG+y8q9heUCc4SvzTJcdgJVp
-----END ENCRYPTED PRIVATE KEY-----
)";
constexpr std::string_view kEd448PublicKey = R"(-----BEGIN PUBLIC KEY-----
MEMwBQYDK2VxAzoA/g3FLZErlyoeQGUtqM3+urXQh8v5UY6ntfbOy+WGYQecDpGh
mo6wVwx+X803DFKAHdeqgrmQtB0A
-----END PUBLIC KEY-----
)";
constexpr std::string_view kMessage = "Quarnel: sign\u00E9 sous Linux";
constexpr std::string_view kOpenSslSignature = "b2fe1d6d8c3b5df9a3eb65887b050012f1ccea14febb14f77c8fd3c3509a1d9b9737578"
                                               "891f15194d734005d326806e1015aad773ecadd934f595821cd909103";

std::span<const unsigned char> Bytes(std::string_view text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

std::string Hex(std::span<const unsigned char> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

SignatureBytes SignatureFromHex(std::string_view hex) {
    SignatureBytes out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<unsigned char>(std::stoi(std::string(hex.substr(2 * i, 2)), nullptr, 16));
    return out;
}

PassphraseSource Gives(std::string passphrase) {
    return [passphrase] {
        return passphrase;
    };
}

CryptoError::Kind KindOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const CryptoError& error) {
        return error.What();
    }
    ADD_FAILURE() << "no CryptoError";
    return CryptoError::Kind::Unavailable;
}

TEST(CryptoInterop, ASignatureMadeHereIsTheOneOpenSslMade) {
    const Ed25519PrivateKey key = Ed25519PrivateKey::FromPem(kPlainKey, {});
    EXPECT_EQ(key.Public(), Ed25519PublicKeyFromPem(kPublicKey));
    EXPECT_EQ(Hex(key.Sign(Bytes(kMessage))), kOpenSslSignature);
}

TEST(CryptoInterop, AnOpenSslSignatureVerifiesAndATamperedOneDoesNot) {
    const RawPublicKey key = Ed25519PublicKeyFromPem(kPublicKey);
    const SignatureBytes signature = SignatureFromHex(kOpenSslSignature);
    EXPECT_TRUE(Ed25519Verify(key, Bytes(kMessage), signature));
    EXPECT_FALSE(Ed25519Verify(key, Bytes("Quarnel: sign\u00E9 sous Linux."), signature));
    SignatureBytes altered = signature;
    altered[10] ^= 1;
    EXPECT_FALSE(Ed25519Verify(key, Bytes(kMessage), altered));
}

TEST(CryptoInterop, PublicKeysAreWrittenAsOpenSslWritesThem) {
    EXPECT_EQ(Ed25519PublicKeyPem(Ed25519PublicKeyFromPem(kPublicKey)), kPublicKey);
}

struct EncryptedRow {
    const char* name;
    std::string_view pem;
    std::string passphrase;
};

class EncryptedKey : public testing::TestWithParam<EncryptedRow> {};

TEST_P(EncryptedKey, OpensWithItsPassphraseOnly) {
    const EncryptedRow& row = GetParam();
    const Ed25519PrivateKey key = Ed25519PrivateKey::FromPem(row.pem, Gives(row.passphrase));
    EXPECT_EQ(key.Public(), Ed25519PublicKeyFromPem(kPublicKey));
    EXPECT_EQ(Hex(key.Sign(Bytes(kMessage))), kOpenSslSignature);
    EXPECT_EQ(KindOf([&] { Ed25519PrivateKey::FromPem(row.pem, Gives(row.passphrase + "x")); }),
              CryptoError::Kind::WrongPassphrase);
    EXPECT_EQ(KindOf([&] { Ed25519PrivateKey::FromPem(row.pem, Gives(std::string(1025, 'p'))); }),
              CryptoError::Kind::PassphraseTooLong);
}

INSTANTIATE_TEST_SUITE_P(Rows, EncryptedKey,
                         testing::Values(EncryptedRow{"Aes256Sha256", kAes256Key, "mot de passe \u00E9"},
                                         EncryptedRow{"Aes128Sha1", kAes128Key, "secret"}),
                         [](const testing::TestParamInfo<EncryptedRow>& row) { return std::string(row.param.name); });

TEST(CryptoInterop, OtherTextsAreRefusedForWhatTheyAre) {
    EXPECT_EQ(KindOf([] { Ed25519PublicKeyFromPem("not a key"); }), CryptoError::Kind::NotPublicKey);
    EXPECT_EQ(KindOf([] { Ed25519PublicKeyFromPem(kEd448PublicKey); }), CryptoError::Kind::NotEd25519);
    EXPECT_EQ(KindOf([] { Ed25519PrivateKey::FromPem(kPublicKey, {}); }), CryptoError::Kind::NotPrivateKey);
    try {
        Ed25519PublicKeyFromPem(kEd448PublicKey);
    } catch (const CryptoError& error) {
        EXPECT_EQ(error.Detail(), "ED448");
    }
}

TEST(CryptoInterop, Sha256MatchesTheStandardVectors) {
    EXPECT_EQ(DigestHex(Sha256Of(Bytes("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    Sha256 pieces;
    pieces.Update(Bytes("ab"));
    pieces.Update(Bytes("c"));
    EXPECT_EQ(DigestHex(pieces.Final()), DigestHex(Sha256Of(Bytes("abc"))));
}

} // namespace
