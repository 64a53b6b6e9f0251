// Proof that an update package comes from the publisher: a signature in the format of the
// `minisign` tool, checked with libsodium against the publisher's Ed25519 public key.
//
// Accepted is only minisign's prehashed kind ("ED": the signature covers the BLAKE2b-512 hash of
// the file); the legacy kind ("Ed") is refused. The global signature over the trusted comment must
// hold too, and when the trusted comment names a file (its tab-separated field "file:NAME"), that
// name must be the package's, so that an older signed package cannot be served under a newer name.
//
// The key is a parameter (the build setting in the program, a test key in tests). No state; any
// thread may call.
#pragma once

#include <string>
#include <string_view>

// True when `signatureText` (the contents of a .minisig file) is a valid signature of the file at
// `packagePath` by `publicKeyBase64` (the base64 line of a minisign public key) and its trusted
// comment names no other file than `packageName`. False on any malformed input or unreadable file.
bool CheckPackageSignature(const std::string& packagePath, std::string_view signatureText,
                           std::string_view packageName, std::string_view publicKeyBase64);

// CheckPackageSignature, and when it fails the package file is deleted so that it can never be
// unpacked or started.
bool VerifyPackage(const std::string& packagePath, std::string_view signatureText,
                   std::string_view packageName, std::string_view publicKeyBase64);
