#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::net {

using Sha1Digest = std::array<std::uint8_t, 20>;

// SHA-1 (FIPS 180-1), fed in pieces: the file lists name each file by it, so that a client is sent
// only the files that differ from its own.
class Sha1 {
public:
    Sha1();
    void Update(const void* data, std::size_t size);
    // The digest of everything fed; the object is spent afterwards.
    Sha1Digest Final();

    static Sha1Digest Of(const void* data, std::size_t size);
    static std::string Hex(const Sha1Digest& digest);

private:
    void Block(const std::uint8_t* block);

    std::array<std::uint32_t, 5> state;
    std::array<std::uint8_t, 64> buffer{};
    std::size_t buffered = 0;
    std::uint64_t totalBytes = 0;
};

} // namespace platform::net
