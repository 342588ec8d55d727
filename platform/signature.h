// Checking that a downloaded message is the maker's: a detached Ed25519 signature (libsodium's
// crypto_sign_detached, 64 raw bytes) over the whole message, against the maker's public key.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tivoran::platform {

using SigningPublicKey = std::array<unsigned char, 32>;
inline constexpr std::size_t kSignatureSize = 64;

// A public key written as exactly 64 hexadecimal digits (either case); nullopt otherwise.
std::optional<SigningPublicKey> ParseSigningPublicKey(std::string_view hex);
// True only when `signature` is exactly kSignatureSize bytes and signs all of `message`.
bool VerifyDetachedSignature(std::string_view message, std::string_view signature,
                             const SigningPublicKey& key);

}  // namespace tivoran::platform
