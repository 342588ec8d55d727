/*
 * Turns a public key written in hex into raw bytes, and checks a detached libsodium signature over
 * a whole message against that key. ParseSigningPublicKey produces the fixed-size key that
 * VerifyDetachedSignature takes, and every verification first calls sodium_init.
 */
#include "platform/signature.h"

#include <sodium.h>

namespace tivoran::platform {
namespace {

// Gives the value of one hex digit in either case, or -1 for any other character; a -1 makes the
// caller refuse the whole key.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<SigningPublicKey> ParseSigningPublicKey(std::string_view hex) {
    SigningPublicKey key{};
    // Each byte takes two digits, so with a 32-byte key only a 64-character string is accepted; an
    // empty or odd-length string gives nullopt.
    if (hex.size() != 2 * key.size()) return std::nullopt;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const int high = HexDigit(hex[2 * i]), low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // The first digit of each pair is the high nibble: "a0" gives 10 * 16 + 0 = 160.
        key[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return key;
}

bool VerifyDetachedSignature(std::string_view message, std::string_view signature,
                             const SigningPublicKey& key) {
    // The build fails if the header's sizes ever differ from libsodium's, because the raw pointers
    // below rely on them.
    static_assert(crypto_sign_BYTES == kSignatureSize);
    static_assert(crypto_sign_PUBLICKEYBYTES == sizeof(SigningPublicKey));
    // crypto_sign_verify_detached reads a fixed 64 bytes from the pointer, so a signature of any
    // other length is refused here before it is passed on.
    if (signature.size() != kSignatureSize) return false;
    if (sodium_init() < 0) return false;  // thread-safe; later calls only report it ran
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), key.data()) == 0;
}

}  // namespace tivoran::platform
