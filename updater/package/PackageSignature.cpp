/*
 * Decodes a minisign public key and .minisig text, hashes the package with libsodium's BLAKE2b,
 * and checks in order the file signature over that hash, the global signature over the file
 * signature plus the trusted comment, and the file-name rule. Any failed step returns false at
 * once. VerifyPackage wraps the check and deletes the package on failure.
 */
#include "PackageSignature.h"

#include <sodium.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace {

constexpr size_t kKeyIdBytes = 8;
// Decoded layout: two algorithm bytes, the 8-byte key id, then the 32-byte Ed25519 key (42 bytes).
// A signature has the 64-byte Ed25519 signature instead (74 bytes).
constexpr size_t kPublicKeyBytes = 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES;  // "Ed" id key
constexpr size_t kSignatureBytes = 2 + kKeyIdBytes + crypto_sign_BYTES;           // "ED" id sig
constexpr char kTrustedPrefix[] = "trusted comment: ";
constexpr char kUntrustedPrefix[] = "untrusted comment: ";

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

bool DecodeBase64(std::string_view text, std::vector<unsigned char>& out, size_t expected) {
    // For a 42-byte key the buffer holds 43. One extra byte still decodes but fails the length
    // check, and more than that fails the decode. The end check refuses any trailing characters,
    // since none are marked as ignorable.
    out.assign(expected + 1, 0);  // one spare byte: longer input shows as a size mismatch
    size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        return false;
    }
    return end == text.data() + text.size() && length == expected;
}

// Splits into lines at '\n', dropping one '\r' before it.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The '\r' is stripped so files with CRLF line ends parse. A final '\n' adds no empty
        // line: "a\nb\n" gives "a" and "b".
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool HashFile(const std::string& path, unsigned char (&hash)[crypto_generichash_BYTES_MAX]) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    crypto_generichash_state state;
    // An unkeyed 64-byte BLAKE2b, the hash the prehashed signature kind covers.
    if (crypto_generichash_init(&state, nullptr, 0, sizeof hash) != 0) return false;
    std::array<unsigned char, 65536> buffer;
    size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
        crypto_generichash_update(&state, buffer.data(), got);
    }
    // A read error fails the check instead of verifying the hash of part of the file.
    if (std::ferror(file.get())) return false;
    return crypto_generichash_final(&state, hash, sizeof hash) == 0;
}

// The trusted comment must name `packageName` ("file:NAME" among its tab-separated fields) and no
// other file: otherwise any file the publisher ever signed could be served as any version.
bool NamesThisPackage(std::string_view comment, std::string_view packageName) {
    bool named = false;
    while (true) {
        const size_t tab = comment.find('\t');
        const std::string_view field = comment.substr(0, tab);
        if (field.starts_with("file:")) {
            // Any file field with another name fails, even after a matching one. A comment with no
            // file field also gives false. For example, "timestamp:1\tfile:2.1.zip" passes only
            // for "2.1.zip".
            if (field.substr(5) != packageName) return false;
            named = true;
        }
        if (tab == std::string_view::npos) return named;
        comment.remove_prefix(tab + 1);
    }
}

}  // namespace

bool CheckPackageSignature(const std::string& packagePath, std::string_view signatureText,
                           std::string_view packageName, std::string_view publicKeyBase64) {
    // sodium_init returns 1 when libsodium is already initialised, so only a negative result fails
    // and every call may run it.
    if (sodium_init() < 0) return false;

    std::vector<unsigned char> key;
    if (!DecodeBase64(publicKeyBase64, key, kPublicKeyBytes)) return false;
    if (key[0] != 'E' || key[1] != 'd') return false;

    const std::vector<std::string_view> lines = Lines(signatureText);
    if (lines.size() < 4 || !lines[0].starts_with(kUntrustedPrefix) ||
        !lines[2].starts_with(kTrustedPrefix)) {
        return false;
    }
    std::vector<unsigned char> signature;
    std::vector<unsigned char> globalSignature;
    if (!DecodeBase64(lines[1], signature, kSignatureBytes) ||
        !DecodeBase64(lines[3], globalSignature, crypto_sign_BYTES)) {
        return false;
    }
    // Prehashed only: the legacy kind signs the whole file unhashed.
    if (signature[0] != 'E' || signature[1] != 'D') return false;
    // The key ids must match, so a signature made with another key is refused before any hashing.
    if (std::memcmp(signature.data() + 2, key.data() + 2, kKeyIdBytes) != 0) return false;

    const unsigned char* publicKey = key.data() + 2 + kKeyIdBytes;
    const unsigned char* fileSignature = signature.data() + 2 + kKeyIdBytes;

    unsigned char hash[crypto_generichash_BYTES_MAX];
    if (!HashFile(packagePath, hash)) return false;
    // The signature is checked against the 64-byte hash, not against the file contents.
    if (crypto_sign_verify_detached(fileSignature, hash, sizeof hash, publicKey) != 0) {
        return false;
    }

    // The global signature covers the file signature followed by the trusted comment.
    const std::string_view comment = lines[2].substr(sizeof kTrustedPrefix - 1);
    // The signed message is the 64 signature bytes followed by the comment text without its
    // "trusted comment: " prefix.
    std::vector<unsigned char> signedComment(fileSignature, fileSignature + crypto_sign_BYTES);
    signedComment.insert(signedComment.end(), comment.begin(), comment.end());
    if (crypto_sign_verify_detached(globalSignature.data(), signedComment.data(),
                                    signedComment.size(), publicKey) != 0) {
        return false;
    }
    return NamesThisPackage(comment, packageName);
}

bool VerifyPackage(const std::string& packagePath, std::string_view signatureText,
                   std::string_view packageName, std::string_view publicKeyBase64) {
    if (CheckPackageSignature(packagePath, signatureText, packageName, publicKeyBase64)) {
        return true;
    }
    std::error_code ignored;
    // A failed removal is ignored; the result is false either way.
    std::filesystem::remove(packagePath, ignored);
    return false;
}
