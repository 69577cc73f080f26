/*
 * Wraps an autosave file behind its four-byte little-endian size for the record and unwraps it,
 * refusing content whose size does not match the bytes that follow.
 */
#include "protocol/SessionRecords.h"

#include "engine/core/LittleEndianReader.h"

namespace protocol {

AutoSaveRecord AutoSaveRecord::FromFile(const std::vector<std::uint8_t>& file)
{
    AutoSaveRecord record;
    // An empty file leaves the content empty, the form for a host without an autosave.
    if (file.empty())
        return record;
    const std::uint32_t size = std::uint32_t(file.size());
    // Low byte first: a 300-byte file gives 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        record.content.bytes.push_back(std::uint8_t(size >> (8 * i)));
    record.content.bytes.insert(record.content.bytes.end(), file.begin(), file.end());
    return record;
}

bool AutoSaveRecord::File(std::vector<std::uint8_t>& file) const
{
    LittleEndianReader in(content.bytes.data(), content.bytes.size());
    const std::int32_t size = in.I32();
    // On failure, including empty content, `file` is left unchanged.
    if (in.Failed() || size < 0 || std::size_t(size) != in.Remaining())
        return false;
    file.assign(content.bytes.begin() + 4, content.bytes.end());
    return true;
}

} // namespace protocol
