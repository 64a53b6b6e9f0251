// The package signature check against keys and signatures made by the real minisign tool.
#include "PackageSignature.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "RunTool.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

// The base64 line of a minisign public key file.
std::string PublicKeyLine(const fs::path& pubFile) {
    const std::string text = ReadFileBytes(pubFile);
    // The key sits on the second line, after the untrusted comment line; when no newline follows
    // it, find returns npos and substr keeps everything from start to the end.
    const size_t start = text.find('\n') + 1;
    return text.substr(start, text.find('\n', start) - start);
}

class PackageSignatureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets a fresh package file with fixed contents, and the public key of the
        // fixture key pair that Sign uses by default.
        m_publicKey = PublicKeyLine(FixturePath("update/test.pub"));
        WriteFileBytes(m_package, "PK package bytes of 1.0.4");
    }

    // Signs `file` with `key` (and extra minisign options); the signature text.
    std::string Sign(const fs::path& file, std::vector<std::string> options = {},
                     const fs::path& key = FixturePath("update/test.key")) {
        // Every call writes the same out.minisig, so each signature overwrites the last; callers
        // keep the returned text, not the file.
        const fs::path signature = m_temp / "out.minisig";
        std::vector<std::string> argv{"minisign",    "-S",         "-q",
                                      "-s",          key.string(), "-m",
                                      file.string(), "-x",         signature.string()};
        // Extra options go after the required ones, such as -l for a legacy signature or -t for a
        // chosen trusted comment.
        argv.insert(argv.end(), options.begin(), options.end());
        EXPECT_EQ(RunTool(argv), 0);
        return ReadFileBytes(signature);
    }

    TempDir m_temp;
    // Initialised from m_temp, which works because m_temp is declared first and members are
    // constructed in declaration order.
    fs::path m_package = m_temp / "1.0.4.zip";
    std::string m_publicKey;
};

TEST_F(PackageSignatureTest, PrehashedSignatureOfThisPackageIsAccepted) {
    const std::string signature = Sign(m_package);
    // minisign's default trusted comment carries a timestamp and the signed file's name, and here
    // that name matches the one passed in.
    EXPECT_TRUE(VerifyPackage(m_package.string(), signature, "1.0.4.zip", m_publicKey));
    // A good signature leaves the package in place; each refusal in the next test deletes it.
    EXPECT_TRUE(fs::exists(m_package));
}

TEST_F(PackageSignatureTest, EverythingElseIsRefusedAndThePackageDeleted) {
    struct Case {
        const char* name;
        // Prepares the package and returns the signature text to check it with.
        std::function<std::string()> prepare;
        std::string key;  // empty: the test key
    };
    TempDir otherKeys;
    // -G with -W makes a second key pair without a password, giving a key the package was not
    // signed with.
    ASSERT_EQ(RunTool({"minisign", "-G", "-W", "-p", (otherKeys / "o.pub").string(), "-s",
                       (otherKeys / "o.key").string()}),
              0);
    const std::string otherKey = PublicKeyLine(otherKeys / "o.pub");

    const Case cases[] = {
        {"legacy signature", [&] { return Sign(m_package, {"-l"}); }, ""},
        {"changed package",
         [&] {
             const std::string signature = Sign(m_package);
             WriteFileBytes(m_package, ReadFileBytes(m_package) + "!");
             return signature;
         },
         ""},
        {"changed trusted comment",
         [&] {
             std::string signature = Sign(m_package);
             const size_t at = signature.find("timestamp:");
             // Position at + 10 is the first character after the ten characters of "timestamp:";
             // flipping it between '1' and '2' makes the trusted comment disagree with the global
             // signature.
             signature[at + 10] = signature[at + 10] == '1' ? '2' : '1';
             return signature;
         },
         ""},
        {"signed by another key", [&] { return Sign(m_package, {}, otherKeys / "o.key"); }, ""},
        {"checked against another key", [&] { return Sign(m_package); }, otherKey},
        {"missing signature", [&] { return std::string(); }, ""},
        {"garbled signature",
         [&] {
             std::string signature = Sign(m_package);
             const size_t line = signature.find('\n') + 1;
             // line + 20 falls inside the base64 signature line that follows the untrusted
             // comment; swapping A and B keeps it valid base64 but changes the signature bytes.
             signature[line + 20] = signature[line + 20] == 'A' ? 'B' : 'A';
             return signature;
         },
         ""},
        {"truncated signature",
         [&] {
             const std::string signature = Sign(m_package);
             // Cutting before "trusted comment:" leaves only the untrusted comment and the
             // signature line.
             return signature.substr(0, signature.find("trusted comment:"));
         },
         ""},
        // Not tied to a name: it could be any file the publisher signed, served as 1.0.4.
        {"trusted comment naming no file",
         [&] { return Sign(m_package, {"-t", "release 1.0.4"}); }, ""},
        {"signature of another file name",
         [&] {
             const fs::path older = m_temp / "1.0.2.zip";
             fs::copy_file(m_package, older, fs::copy_options::overwrite_existing);
             return Sign(older);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewritten before each case because the previous case's refusal deleted it.
        WriteFileBytes(m_package, "PK package bytes of 1.0.4");
        const std::string signature = c.prepare();
        EXPECT_FALSE(VerifyPackage(m_package.string(), signature, "1.0.4.zip",
                                   c.key.empty() ? m_publicKey : c.key));
        EXPECT_FALSE(fs::exists(m_package));
    }
}

TEST_F(PackageSignatureTest, MalformedKeysAndMissingPackagesAreRefused) {
    const std::string signature = Sign(m_package);
    // Three malformed keys: empty, a bare prefix, and a valid key with four extra base64
    // characters, which adds three bytes to its decoded length.
    for (const std::string& key : {std::string(), std::string("RWT"), m_publicKey + "AAAA"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(CheckPackageSignature(m_package.string(), signature, "1.0.4.zip", key));
    }
    EXPECT_FALSE(CheckPackageSignature((m_temp / "absent.zip").string(), signature, "absent.zip",
                                       m_publicKey));
}

}  // namespace
