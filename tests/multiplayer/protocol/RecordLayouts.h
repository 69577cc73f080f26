#pragma once

#include "ByteBuilder.h"

#include "platform/net/BitStream.h"
#include "platform/net/StringCompressor.h"

#include <sstream>
#include <string>
#include <vector>

// A record spelt out from its layout, independently of the record types: tokens in wire order,
// each "type[=value][*count]":
//   u8 u16 i16 u32 i32 i64 f   one field (f: float32)
//   v                          three float32
//   d                          one float64
//   bN                         N raw bytes
//   zN                         N zero bytes (a kept length's tail)
//   sN=text                    a text in an N-byte field, zero-padded
//   tN=text                    a text through the string compressor, limit N
// Fields without a value get small distinct ones (the field's position plus one), floats k + 0.5.
inline std::vector<std::uint8_t> BuildRecord(int id, bool stamped, const std::string& layout, std::uint32_t time = 0x01020304)
{
    platform::net::BitStream out;
    ByteBuilder head;
    if (stamped)
        head.Stamp(time, unsigned(id));
    else
        head.U8(unsigned(id));
    out.WriteBytes(head.bytes.data(), head.bytes.size());

    std::istringstream tokens(layout);
    std::string token;
    int k = 0;
    while (tokens >> token) {
        int count = 1;
        if (const auto star = token.find('*'); star != std::string::npos) {
            count = std::stoi(token.substr(star + 1));
            token = token.substr(0, star);
        }
        std::string value;
        bool given = false;
        if (const auto eq = token.find('='); eq != std::string::npos) {
            value = token.substr(eq + 1);
            token = token.substr(0, eq);
            given = true;
        }
        for (int n = 0; n < count; ++n, ++k) {
            ByteBuilder b;
            const long long number = given && token[0] != 's' && token[0] != 't' ? std::stoll(value) : k + 1;
            if (token == "u8")
                b.U8(unsigned(number));
            else if (token == "u16" || token == "i16")
                b.U16(unsigned(number) & 0xFFFF);
            else if (token == "u32" || token == "i32")
                b.U32(std::uint32_t(number));
            else if (token == "i64")
                b.U32(std::uint32_t(number)).U32(std::uint32_t(std::uint64_t(number) >> 32));
            else if (token == "f")
                b.F32(given ? std::stof(value) : float(k) + 0.5f);
            else if (token == "d")
                b.F64(given ? std::stod(value) : double(k) + 0.125);
            else if (token == "v")
                b.F32(float(k) + 0.25f).F32(float(k) + 0.5f).F32(-float(k) - 0.75f);
            else if (token[0] == 'b')
                for (int i = 0; i < std::stoi(token.substr(1)); ++i)
                    b.U8(unsigned(k + i) & 0xFF);
            else if (token[0] == 'z')
                b.Zeros(std::size_t(std::stoi(token.substr(1))));
            else if (token[0] == 's') {
                const std::size_t width = std::size_t(std::stoi(token.substr(1)));
                for (std::size_t i = 0; i < width; ++i)
                    b.U8(i < value.size() ? unsigned(std::uint8_t(value[i])) : 0u);
            } else if (token[0] == 't') {
                platform::net::StringCompressor::EncodeString(value, std::size_t(std::stoi(token.substr(1))), out);
                continue;
            } else
                throw std::runtime_error("bad layout token " + token);
            out.WriteBytes(b.bytes.data(), b.bytes.size());
        }
    }
    return std::vector<std::uint8_t>(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
}
