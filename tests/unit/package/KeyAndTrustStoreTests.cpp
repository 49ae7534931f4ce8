// Ed25519 keys read from PEM files, and the machine's store of trusted keys.

#include "TestFiles.h"
#include "keys/TestKeys.h"
#include "update/package/PackageError.h"
#include "update/trust/Ed25519Key.h"
#include "update/trust/TrustedKeys.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using namespace packagetest;
using namespace update::package;
using namespace update::trust;
using ::testing::HasSubstr;

std::string PrivateKeyFailure(const std::filesystem::path& file, const PassphraseSource& passphrase = {}) {
    try {
        PrivateKey::FromPemFile(file, passphrase);
        return "accepted";
    } catch (const PackageError& error) {
        return error.what();
    }
}

std::string PublicKeyFailure(const std::filesystem::path& file) {
    try {
        PublicKey::FromPemFile(file);
        return "accepted";
    } catch (const PackageError& error) {
        return error.what();
    }
}

TEST(Ed25519Key, SignatureHoldsOnlyForItsMessageAndKey) {
    TempFolder folder;
    const auto files = testsupport::MakeEd25519Key(folder.Path(), "k");
    const PrivateKey key = PrivateKey::FromPemFile(files.privateKey, {});
    const PublicKey publicKey = PublicKey::FromPemFile(files.publicKey);
    const PublicKey other =
        PrivateKey::FromPemFile(testsupport::MakeEd25519Key(folder.Path(), "o").privateKey, {}).Public();
    const Bytes message = TextBytes(104);
    const SignatureBytes signature = key.Sign(message);

    EXPECT_EQ(publicKey.Raw(), key.Public().Raw());
    EXPECT_EQ(publicKey.Id(), crypto::Sha256Of(publicKey.Raw()));
    EXPECT_TRUE(publicKey.Verify(message, signature));
    EXPECT_FALSE(other.Verify(message, signature));
    Bytes changed = message;
    changed[50] ^= 1;
    EXPECT_FALSE(publicKey.Verify(changed, signature));
    // The PEM it writes reads back as the same key.
    EXPECT_EQ(PublicKey::FromPem(publicKey.Pem(), "pem").Raw(), publicKey.Raw());
}

TEST(Ed25519Key, PassphraseProtectedKey) {
    TempFolder folder;
    const auto files = testsupport::MakeEd25519Key(folder.Path(), "k", std::string("très secret"));
    int asked = 0;
    const PrivateKey key = PrivateKey::FromPemFile(files.privateKey, [&] {
        ++asked;
        return std::string("très secret");
    });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(key.Public().Raw(), PublicKey::FromPemFile(files.publicKey).Raw());
    EXPECT_THAT(PrivateKeyFailure(files.privateKey, [] { return std::string("faux"); }),
                HasSubstr("phrase secrète de la clé"));
    EXPECT_THAT(PrivateKeyFailure(files.privateKey, [] { return std::string(5000, 'x'); }), HasSubstr("trop longue"));
    // A source that gives up is heard as it is, through libcrypto.
    EXPECT_THROW(PrivateKey::FromPemFile(files.privateKey, []() -> std::string { throw PackageError("abandon"); }),
                 PackageError);
    // A key without passphrase never asks.
    const auto plain = testsupport::MakeEd25519Key(folder.Path(), "plain");
    PrivateKey::FromPemFile(plain.privateKey, [&]() -> std::string { throw std::logic_error("asked"); });
}

TEST(Ed25519Key, KeysThatCannotSignAreRefusedClearly) {
    TempFolder folder;
    const auto ed = testsupport::MakeEd25519Key(folder.Path(), "ed");
    const auto rsa = testsupport::MakeOtherKey(folder.Path(), "rsa", "RSA");
    const auto ec = testsupport::MakeOtherKey(folder.Path(), "ec", "EC");
    const auto ed448 = testsupport::MakeOtherKey(folder.Path(), "ed448", "ED448");
    WriteFile(folder / "garbage.pem", "-----BEGIN PRIVATE KEY-----\nnot base64\n-----END PRIVATE KEY-----\n");
    WriteFile(folder / "garbage.pub.pem", "-----BEGIN PUBLIC KEY-----\nnot base64\n-----END PUBLIC KEY-----\n");
    WriteFile(folder / "large.pem", TextBytes(70 * 1024));
    struct Case {
        std::filesystem::path file;
        const char* expected;
    };
    const Case privateCases[] = {
        {rsa.privateKey, "n'est pas une clé Ed25519 (type RSA)"},
        {ec.privateKey, "n'est pas une clé Ed25519 (type EC)"},
        {ed448.privateKey, "n'est pas une clé Ed25519 (type ED448)"},
        {ed.publicKey, "contient une clé publique"},
        {folder / "garbage.pem", "n'est pas une clé privée PEM"},
        {folder / "large.pem", "n'est pas une clé : il est trop grand"},
        {folder / "absent.pem", "Impossible de lire la clé"},
        {folder.Path(), "Impossible de lire la clé"},
    };
    for (const auto& c : privateCases)
        EXPECT_THAT(PrivateKeyFailure(c.file), HasSubstr(c.expected)) << c.file;
    const Case publicCases[] = {
        {rsa.publicKey, "n'est pas une clé Ed25519 (type RSA)"},
        {ed.privateKey, "contient une clé privée"},
        {folder / "garbage.pub.pem", "n'est pas une clé publique PEM"},
        {folder / "absent.pem", "Impossible de lire la clé"},
    };
    for (const auto& c : publicCases)
        EXPECT_THAT(PublicKeyFailure(c.file), HasSubstr(c.expected)) << c.file;
}

class TrustStoreTest : public ::testing::Test {
protected:
    PublicKey Key(std::string_view name) {
        return PublicKey::FromPemFile(testsupport::MakeEd25519Key(FFolder / "keys", name).publicKey);
    }
    std::vector<std::string> Ids() const {
        std::vector<std::string> ids;
        for (const auto& key : FStore.List())
            ids.push_back(DigestHex(key.id));
        return ids;
    }

    TempFolder FFolder;
    TrustedKeys FStore{FFolder / "prefix"};
};

TEST_F(TrustStoreTest, AddListRemove) {
    EXPECT_TRUE(FStore.List().empty()); // no folder yet: nothing trusted
    const PublicKey a = Key("a");
    const PublicKey b = Key("b");
    EXPECT_EQ(FStore.Add(a), a.Id());
    EXPECT_EQ(FStore.Add(b), b.Id());
    EXPECT_EQ(FStore.Add(a), a.Id()); // twice: still one
    std::vector<std::string> both = {DigestHex(a.Id()), DigestHex(b.Id())};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(Ids(), both);
    EXPECT_EQ(FStore.List().front().key.Raw(), both.front() == DigestHex(a.Id()) ? a.Raw() : b.Raw());

    // By a prefix of its identifier, in capitals too.
    std::string prefix = DigestHex(a.Id()).substr(0, 10);
    std::transform(prefix.begin(), prefix.end(), prefix.begin(), ::toupper);
    EXPECT_EQ(FStore.Remove(prefix), a.Id());
    EXPECT_EQ(Ids(), std::vector<std::string>{DigestHex(b.Id())});
}

TEST_F(TrustStoreTest, RemovalNeedsOneMatchingIdentifier) {
    const PublicKey a = Key("a");
    FStore.Add(a);
    const std::string id = DigestHex(a.Id());
    std::string other = id;
    other[0] = other[0] == '0' ? '1' : '0';
    struct Case {
        std::string id;
        const char* expected;
    };
    const Case cases[] = {
        {id.substr(0, 7), "de 8 à 64 chiffres"},
        {"zzzzzzzzzz", "de 8 à 64 chiffres"},
        {id + "0", "de 8 à 64 chiffres"},
        {other, "Aucune clé de confiance"},
    };
    for (const auto& c : cases) {
        try {
            FStore.Remove(c.id);
            ADD_FAILURE() << c.id << " removed a key";
        } catch (const PackageError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.expected)) << c.id;
        }
    }
    EXPECT_EQ(Ids(), std::vector<std::string>{id});
}

TEST_F(TrustStoreTest, AStoreThatDoesNotHoldIsAnError) {
    const PublicKey a = Key("a");
    const PublicKey b = Key("b");
    FStore.Add(a);
    // A key under the name of another: a store changed by hand must not trust the wrong key.
    std::filesystem::copy_file(FStore.Folder() / (DigestHex(a.Id()) + ".pem"),
                               FStore.Folder() / (DigestHex(b.Id()) + ".pem"));
    EXPECT_THROW(FStore.List(), PackageError);
    std::filesystem::remove(FStore.Folder() / (DigestHex(b.Id()) + ".pem"));
    WriteFile(FStore.Folder() / "note.pem", "pas une clé");
    EXPECT_THROW(FStore.List(), PackageError);
    std::filesystem::remove(FStore.Folder() / "note.pem");
    WriteFile(FStore.Folder() / "README.txt", "ignored");
    EXPECT_EQ(Ids(), std::vector<std::string>{DigestHex(a.Id())});
}

} // namespace
