/*
 * Tests the save stream on both of its kinds, a caller-owned memory block and a file opened
 * through SaveFile. Each field type must write little-endian bytes at a fixed width and read them
 * back, and position must advance by exactly that width. WrittenToMemory and WrittenToFile run the
 * same writer lambda against each kind, so one table of expected bytes checks both, and TempFile
 * gives every file case a fresh path. The later tests cover refusals: transfers past a memory
 * block's capacity, files that end early or fail when closed, counts and versions read from the
 * stream, and values checked as they are read. Each refusal is compared with the text ErrorText
 * returns for the lambda, which the cases expect to be empty when nothing is refused.
 */
#include "engine/serial/SaveStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/ErrorText.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A temporary file path, removed with the object.
struct TempFile {
    // mkstemp creates the file and rewrites the trailing XXXXXX of pattern in place with unique
    // characters, which is why it takes the string's writable buffer. The descriptor is closed at
    // once because the tests reopen the file by its path.
    TempFile()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "bexal-savestream-XXXXXX").string();
        const int descriptor = mkstemp(pattern.data());
        close(descriptor);
        path = pattern;
    }
    // Each TempFile declared inside a loop body is removed at the end of its iteration, so every
    // case starts on a file of its own.
    ~TempFile() { std::filesystem::remove(path); }

    // The istreambuf_iterator pair reads to end of file without skipping whitespace, so every byte
    // is returned, including 0x20 and 0x0A.
    Bytes Read() const
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // Truncation leaves the file holding exactly these bytes, whatever was there before. The
    // stream closes when the call returns, so a later open by path sees them.
    void Write(const Bytes& bytes) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::string path;
};

// The bytes a writer puts on a memory stream, and the same through a file, which must agree.
Bytes WrittenToMemory(const std::function<void(SaveStream*)>& write)
{
    // The block is zeroed, and 256 bytes exceeds the longest writer here, the 37 bytes of a
    // leading byte plus nine floats.
    std::uint8_t block[256] = {};
    SaveStream stream = SaveStream::OnMemory(block, sizeof block);
    write(&stream);
    // Only the bytes up to position are returned, so the result is exactly what the writer put,
    // for example two bytes for an int16.
    return Bytes(block, block + stream.position);
}

// Opening uses EXPECT rather than ASSERT, so a failed open still returns a byte vector, which the
// caller's comparison then reports.
Bytes WrittenToFile(const std::function<void(SaveStream*)>& write)
{
    TempFile file;
    SaveFile save(file.path.c_str(), "wb");
    EXPECT_TRUE(save.IsOpen());
    write(save.GetStream());
    // The close comes before the read so that bytes still buffered by the file reach the disk;
    // reading first could find the file shorter than what was written.
    save.Close();
    return file.Read();
}

// One field type: a label for failure traces, a writer, the exact bytes it must produce, and a
// reader that returns true when the value read back is the one written.
struct FieldCase {
    const char* name;
    std::function<void(SaveStream*)> write;
    Bytes bytes;
    std::function<bool(SaveStream*)> readsBack;
};

// m[i] holds i + 1, so storage index 0 to 8 holds 1.0 to 9.0. The expected bytes list 1.0 (00 00
// 80 3F) through 9.0 (00 00 10 41) in that order, which pins WriteMatrix3 to m's index order.
Matrix3 CountingMatrix()
{
    Matrix3 matrix;
    for (int i = 0; i < 9; ++i)
        matrix.m[i] = float(i + 1);
    return matrix;
}

// Each expected byte list is the value's two's-complement or IEEE pattern, low byte first. For
// example, -2 as int16 is 0xFFFE, stored as FE FF; -100000 as int32 is 0xFFFE7960, stored as 60 79
// FE FF; -1.5f is 0xBFC00000, stored as 00 00 C0 BF. Text always takes its full width: "knife" at
// width 4 keeps three characters plus a zero, and "ak" at width 6 is padded with four zeros.
const std::vector<FieldCase>& FieldCases()
{
    static const std::vector<FieldCase> cases = {
        {"uint8", [](SaveStream* s) { s->WriteUInt8(0xAB); }, {0xAB}, [](SaveStream* s) { return s->ReadUInt8() == 0xAB; }},
        {"bool", [](SaveStream* s) { s->WriteBool(true); }, {0x01}, [](SaveStream* s) { return s->ReadBool(); }},
        {"int16", [](SaveStream* s) { s->WriteInt16(-2); }, {0xFE, 0xFF}, [](SaveStream* s) { return s->ReadInt16() == -2; }},
        {"uint16", [](SaveStream* s) { s->WriteUInt16(0x1234); }, {0x34, 0x12},
         [](SaveStream* s) { return s->ReadUInt16() == 0x1234; }},
        {"int32", [](SaveStream* s) { s->WriteInt32(-100000); }, {0x60, 0x79, 0xFE, 0xFF},
         [](SaveStream* s) { return s->ReadInt32() == -100000; }},
        {"uint32", [](SaveStream* s) { s->WriteUInt32(0xDEADBEEF); }, {0xEF, 0xBE, 0xAD, 0xDE},
         [](SaveStream* s) { return s->ReadUInt32() == 0xDEADBEEF; }},
        {"float", [](SaveStream* s) { s->WriteFloat(-1.5f); }, {0x00, 0x00, 0xC0, 0xBF},
         [](SaveStream* s) { return s->ReadFloat() == -1.5f; }},
        {"Vector3", [](SaveStream* s) { s->WriteVector3(Vector3(1.0f, 2.0f, -0.5f)); },
         {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0xBF},
         [](SaveStream* s) { return s->ReadVector3() == Vector3(1.0f, 2.0f, -0.5f); }},
        {"Matrix3", [](SaveStream* s) { s->WriteMatrix3(CountingMatrix()); },
         {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x80, 0x40,
          0x00, 0x00, 0xA0, 0x40, 0x00, 0x00, 0xC0, 0x40, 0x00, 0x00, 0xE0, 0x40, 0x00, 0x00, 0x00, 0x41,
          0x00, 0x00, 0x10, 0x41},
         [](SaveStream* s) { return s->ReadMatrix3() == CountingMatrix(); }},
        {"text cut to its width", [](SaveStream* s) { s->WriteText("knife", 4); }, {'k', 'n', 'i', 0},
         [](SaveStream* s) {
             // The buffer has the field's width, and strcmp can only stop inside it because the
             // fourth stored byte is the zero terminator.
             char text[4];
             s->ReadText(text, 4);
             return std::strcmp(text, "kni") == 0;
         }},
        {"text padded to its width", [](SaveStream* s) { s->WriteText("ak", 6); }, {'a', 'k', 0, 0, 0, 0},
         [](SaveStream* s) {
             char text[6];
             s->ReadText(text, 6);
             return std::strcmp(text, "ak") == 0;
         }},
    };
    return cases;
}

} // namespace

// For every field this makes four checks: the bytes written to memory, the bytes written to a
// file, and a read back from each kind. Each read must give the value and leave position at the
// field's width, so reads consume exactly what writes produce.
TEST(SaveStream, EveryFieldIsLittleEndianAtItsWidthOnFileAndMemory)
{
    for (const FieldCase& field : FieldCases()) {
        // Failures inside the loop are labelled with the case's name.
        SCOPED_TRACE(field.name);
        EXPECT_EQ(WrittenToMemory(field.write), field.bytes);
        EXPECT_EQ(WrittenToFile(field.write), field.bytes);

        Bytes block = field.bytes;
        SaveStream memory = SaveStream::OnMemory(block.data(), std::uint32_t(block.size()));
        EXPECT_TRUE(field.readsBack(&memory));
        // Position equal to the block's size shows the read took every byte of the field and no
        // more.
        EXPECT_EQ(memory.position, block.size());

        TempFile file;
        file.Write(field.bytes);
        SaveFile load(file.path.c_str(), "rb");
        // The test stops here if the file did not open, since the reads below would otherwise test
        // a closed stream.
        ASSERT_TRUE(load.IsOpen());
        EXPECT_TRUE(field.readsBack(load.GetStream()));
        EXPECT_EQ(load.GetStream()->position, block.size());
        load.Close();
    }
}

// Fields of mixed width are laid end to end with no padding: 2 + 4 + 2 = 8 bytes. Reading them in
// the same order gives the values back, and 0xFFFE comes back unsigned, as 65534.
TEST(SaveStream, ShortIntShortReadBackInOrderEndAtEight)
{
    std::uint8_t block[8];
    SaveStream out = SaveStream::OnMemory(block, sizeof block);
    out.WriteInt16(-7);
    out.WriteInt32(123456789);
    out.WriteUInt16(0xFFFE);
    EXPECT_EQ(out.position, 8u);

    SaveStream in = SaveStream::OnMemory(block, sizeof block);
    EXPECT_EQ(in.ReadInt16(), -7);
    EXPECT_EQ(in.ReadInt32(), 123456789);
    EXPECT_EQ(in.ReadUInt16(), 0xFFFE);
    EXPECT_EQ(in.position, 8u);
}

// StreamWrite and StreamRead take an item size and an item count, and return the number of items
// moved. Three items of 4 bytes move 12 bytes and leave position at 12.
TEST(SaveStream, WriteAndReadCountItemsOnBothKinds)
{
    const std::uint32_t values[3] = {1, 2, 3};
    std::uint8_t block[12];
    SaveStream memory = SaveStream::OnMemory(block, sizeof block);
    EXPECT_EQ(StreamWrite(values, 4, 3, &memory), 3u);
    EXPECT_EQ(memory.position, 12u);
    // A memory stream is rewound by setting its public position field; the next read starts at the
    // block's first byte.
    memory.position = 0;
    std::uint32_t back[3] = {};
    EXPECT_EQ(StreamRead(back, 4, 3, &memory), 3u);
    EXPECT_EQ(std::memcmp(back, values, sizeof values), 0);
    // Closing a memory stream reports 0, as closing a file does below.
    EXPECT_EQ(StreamClose(&memory), 0);

    TempFile file;
    {
        // StreamClose on the SaveFile's own stream closes the file, so IsOpen is already false
        // before the SaveFile leaves this block.
        SaveFile save(file.path.c_str(), "wb");
        EXPECT_EQ(StreamWrite(values, 4, 3, save.GetStream()), 3u);
        EXPECT_EQ(StreamClose(save.GetStream()), 0);
        EXPECT_FALSE(save.IsOpen());
    }
    SaveFile load(file.path.c_str(), "rb");
    std::uint32_t fromFile[3] = {};
    EXPECT_EQ(StreamRead(fromFile, 4, 3, load.GetStream()), 3u);
    EXPECT_EQ(std::memcmp(fromFile, values, sizeof values), 0);
}

// A memory block is as long as its capacity: nothing beyond it is read or written, and the
// position stays where the refused transfer would have started.
TEST(SaveStream, MemoryBlockRefusesToRunPastItsCapacity)
{
    // Bytes 5 to 7 lie outside the 5-byte capacity given below and hold the guard value, so any
    // write past the capacity would show up as a changed guard.
    std::uint8_t block[8] = {};
    const std::uint8_t guard = 0x5A;
    block[5] = block[6] = block[7] = guard;
    SaveStream stream = SaveStream::OnMemory(block, 5);
    stream.WriteUInt16(0x0102);
    // After the 2-byte write, position is 2. A 4-byte int32 there would end at 6, beyond the
    // capacity of 5, so it is refused as a whole.
    EXPECT_EQ(ErrorText([&] { stream.WriteInt32(-1); }), "Save stream: 4 bytes at offset 2 do not fit in the 5-byte block");
    // The refusal left the stream where it was; what fits still goes.
    EXPECT_EQ(stream.position, 2u);
    // Byte 2 is still zero, so the refused write stored none of its bytes, not even the part that
    // would have fitted.
    EXPECT_EQ(block[2], 0);
    // Two more bytes and then one fill the block exactly: 2 + 2 + 1 = 5. The next byte would end
    // at 6 and is refused.
    stream.WriteUInt16(0x0304);
    stream.WriteUInt8(0x05);
    EXPECT_EQ(ErrorText([&] { stream.WriteUInt8(1); }), "Save stream: 1 bytes at offset 5 do not fit in the 5-byte block");
    EXPECT_EQ(block[5], guard);
    EXPECT_EQ(block[6], guard);

    SaveStream in = SaveStream::OnMemory(block, 5);
    // The block now holds 02 01 04 03 05, so the first four bytes read as 0x03040102.
    EXPECT_EQ(in.ReadUInt32(), 0x03040102u);
    // A 2-byte read at offset 4 would end at 6, past the capacity of 5. The single byte read next
    // still comes from offset 4, which shows the refused read left position unchanged.
    EXPECT_EQ(ErrorText([&] { in.ReadUInt16(); }), "Save stream ends early: 2 bytes wanted at offset 4 of the 5-byte block");
    EXPECT_EQ(in.ReadUInt8(), 0x05);

    // A count whose byte total does not fit 32 bits is refused, not wrapped.
    SaveStream huge = SaveStream::OnMemory(block, 8);
    // 0x10000 items of 0x10000 bytes... wait no: 0x10001 items of 0x10000 bytes need 4295032832
    // bytes, more than 32 bits can hold. Cut to 32 bits that would be 65536, but the total is
    // refused as it stands.
    EXPECT_NE(ErrorText([&] { StreamRead(block, 0x10000, 0x10001, &huge); }), "");
    // A memory stream with no block refuses a write even though its capacity says 100.
    SaveStream none = SaveStream::OnMemory(nullptr, 100);
    EXPECT_NE(ErrorText([&] { none.WriteUInt8(1); }), "");
}

// The file holds three bytes, so the first ReadUInt16 gives 01 02 as 0x0201. The second wants two
// bytes at offset 2 where only one is left. A file's message names no block size, unlike a memory
// stream's.
TEST(SaveStream, FileThatEndsEarlyOrFailsIsAnError)
{
    TempFile file;
    file.Write({0x01, 0x02, 0x03});
    {
        SaveFile load(file.path.c_str(), "rb");
        EXPECT_EQ(load.GetStream()->ReadUInt16(), 0x0201);
        EXPECT_EQ(ErrorText([&] { load.GetStream()->ReadUInt16(); }), "Save stream ends early: 2 bytes wanted at offset 2");
    }
    {
        // Writing to a file opened for reading fails at once.
        SaveFile load(file.path.c_str(), "rb");
        EXPECT_NE(ErrorText([&] { load.GetStream()->WriteUInt32(7); }), "");
    }
    {
        // A full disk takes the buffered bytes and refuses them when they are flushed at the close.
        SaveStream full = SaveStream::OnFile(std::fopen("/dev/full", "wb"));
        // The test stops here on a system without /dev/full.
        ASSERT_NE(full.file, nullptr);
        full.WriteUInt32(7);
        const std::string error = ErrorText([&] { StreamClose(&full); });
        // rfind with a start of 0 checks only the prefix, because the tail is the system's own
        // error text.
        EXPECT_EQ(error.rfind("Save stream: closing the file after 4 bytes failed: ", 0), 0u) << error;
        // The file pointer is cleared even when the close fails, so the stream no longer holds the
        // closed file.
        EXPECT_EQ(full.file, nullptr);
    }
    // The path runs through a directory that does not exist, so the open fails. A read through
    // that SaveFile's stream still gives a refusal rather than a value.
    SaveFile missing((file.path + "-missing/x.sav").c_str(), "rb");
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_NE(ErrorText([&] { missing.GetStream()->ReadUInt8(); }), "");
}

TEST(SaveStream, CountsAndVersionsFromTheStreamAreChecked)
{
    // A count, then `following` bytes; each counted item takes `itemBytes`.
    struct Case {
        std::int32_t count;
        std::int32_t maximum;
        std::uint32_t itemBytes;
        std::uint32_t following;
        const char* error;
    };
    // The count is an int32 at offset 0. It must lie from 0 to maximum, and count times itemBytes
    // must fit in the bytes after it. For example, 10 items of 4 bytes need 40 but only 39 follow;
    // 65536 items of 21 bytes need 1376256; items of 0 bytes need nothing. Negative counts,
    // INT32_MIN included, get the same "at most" message as counts that are too large.
    const Case cases[] = {
        {0, 10, 4, 0, ""},
        {10, 10, 4, 40, ""},
        {10, 10, 0, 0, ""},
        {11, 10, 4, 44, "Save stream: 11 items at offset 0, at most 10 fit"},
        {-1, 10, 4, 0, "Save stream: -1 items at offset 0, at most 10 fit"},
        {INT32_MIN, 10, 4, 0, "Save stream: -2147483648 items at offset 0, at most 10 fit"},
        {10, 10, 4, 39, "Save stream: 10 items at offset 0 need 40 bytes, the stream holds 39 more"},
        {65536, 65536, 21, 20, "Save stream: 65536 items at offset 0 need 1376256 bytes, the stream holds 20 more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // The block holds the 4-byte count followed by the bytes that remain for the items.
        Bytes block(4 + c.following);
        SaveStream out = SaveStream::OnMemory(block.data(), std::uint32_t(block.size()));
        out.WriteInt32(c.count);
        SaveStream in = SaveStream::OnMemory(block.data(), std::uint32_t(block.size()));
        // The starting value -99 makes a read that never stores anything show up in the comparison
        // below.
        std::int32_t read = -99;
        EXPECT_EQ(ErrorText([&] { read = in.ReadCount(c.maximum, "items", c.itemBytes); }), c.error);
        if (!*c.error) {
            EXPECT_EQ(read, c.count);
        }
        // A file holds as many bytes as it holds: the same answer.
        TempFile file;
        file.Write(block);
        SaveFile load(file.path.c_str(), "rb");
        // The file holds the same bytes as the block, and the count messages name only the bytes
        // that remain, so both kinds must give identical text.
        EXPECT_EQ(ErrorText([&] { load.GetStream()->ReadCount(c.maximum, "items", c.itemBytes); }), c.error);
    }

    // ExpectVersion reads one byte per call. The first call finds 2 and passes. The second finds 3
    // and throws the caller's text verbatim, but still consumes the byte, which is why the third
    // call starts at offset 2 and finds the block ended.
    std::uint8_t version[2] = {2, 3};
    SaveStream in = SaveStream::OnMemory(version, 2);
    EXPECT_EQ(ErrorText([&] { in.ExpectVersion(2, "Incorrect version number in Character block"); }), "");
    EXPECT_EQ(ErrorText([&] { in.ExpectVersion(2, "Incorrect version number in Character block"); }),
              "Incorrect version number in Character block");
    EXPECT_EQ(ErrorText([&] { in.ExpectVersion(2, "Incorrect version number in Character block"); }),
              "Save stream ends early: 1 bytes wanted at offset 2 of the 2-byte block");
}

// Values are checked where they are read: a float must be a number (infinity only where a time
// may never run out), an enumeration must lie in its range; the error names the field and offset.
TEST(SaveStream, ValuesAreCheckedWhereTheyAreRead)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::function<void(SaveStream*)> write;
        std::function<void(SaveStream*)> read;
        const char* error;
    };
    // The values are copied: an initializer list's array ends with the case's line.
    const auto floats = [](std::initializer_list<float> list) {
        return [values = std::vector<float>(list)](SaveStream* s) {
            // The leading zero byte puts each value at offset 1, so every expected message names
            // offset 1. The loop below skips that byte before reading.
            s->WriteUInt8(0);
            for (float v : values)
                s->WriteFloat(v);
        };
    };
    const auto ints = [](std::int32_t value) {
        return [value](SaveStream* s) {
            s->WriteUInt8(0);
            s->WriteInt32(value);
        };
    };
    const auto readFloat = [](SaveStream* s) { s->ReadFloat("fuse"); };
    // The range is inclusive at both ends: -1 and 3 pass, while -2 and 4 fail.
    const auto readEnum = [](SaveStream* s) { s->ReadInRange(-1, 3, "state"); };
    // A vector or matrix refused for a NaN or infinity names the offset where it starts, 1, not
    // the offset of the bad component. Reach is a bound on each coordinate's size and is
    // inclusive: with reach 500, -500 and 500 pass and -500.5 fails. When no reach is set, 1e20
    // passes.
    const std::vector<Case> cases = {
        {"a finite float", floats({-1e30f}), readFloat, ""},
        {"NaN", floats({nan}), readFloat, "Save stream: the fuse at offset 1 is not a number"},
        {"infinity", floats({inf}), readFloat, "Save stream: the fuse at offset 1 is not a number"},
        {"minus infinity", floats({-inf}), readFloat, "Save stream: the fuse at offset 1 is not a number"},
        {"a time that never runs out", floats({inf}), [](SaveStream* s) { s->ReadFloatOrInfinity("time"); }, ""},
        {"a time that is NaN", floats({nan}), [](SaveStream* s) { s->ReadFloatOrInfinity("time"); },
         "Save stream: the time at offset 1 is not a number"},
        {"a vector with NaN in z", floats({1, 2, nan}), [](SaveStream* s) { s->ReadVector3("velocity"); },
         "Save stream: the velocity at offset 1 is not a number"},
        {"a rotation with infinity last", floats({1, 0, 0, 0, 1, 0, 0, 0, inf}),
         [](SaveStream* s) { s->ReadMatrix3("rotation"); }, "Save stream: the rotation at offset 1 is not a number"},
        {"a vector of 1e20 where no world is known", floats({1e20f, 0, 0}), [](SaveStream* s) { s->ReadVector3("position"); }, ""},
        {"a vector at the world's reach", floats({-500, 500, 0}),
         [](SaveStream* s) { s->reach = 500.0f; s->ReadVector3("position"); }, ""},
        {"a vector of 1e20 beyond the world's reach", floats({0, 0, 1e20f}),
         [](SaveStream* s) { s->reach = 500.0f; s->ReadVector3("position"); },
         "Save stream: the position at offset 1 (0, 0, 1e+20) lies beyond the world's reach of 500"},
        {"a vector just beyond the reach", floats({-500.5f, 0, 0}),
         [](SaveStream* s) { s->reach = 500.0f; s->ReadVector3("position"); },
         "Save stream: the position at offset 1 (-500.5, 0, 0) lies beyond the world's reach of 500"},
        {"the lowest value", ints(-1), readEnum, ""},
        {"the highest value", ints(3), readEnum, ""},
        {"one below", ints(-2), readEnum, "Save stream: the state -2 at offset 1 is out of range (-1 to 3)"},
        {"one above", ints(4), readEnum, "Save stream: the state 4 at offset 1 is out of range (-1 to 3)"},
        {"far above", ints(INT32_MAX), readEnum, "Save stream: the state 2147483647 at offset 1 is out of range (-1 to 3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The writer's bytes become the block the reader runs over, cut to exactly what was
        // written, so any read past them also fails.
        Bytes block = WrittenToMemory(c.write);
        SaveStream in = SaveStream::OnMemory(block.data(), std::uint32_t(block.size()));
        in.ReadUInt8();
        EXPECT_EQ(ErrorText([&] { c.read(&in); }), c.error);
    }
}
