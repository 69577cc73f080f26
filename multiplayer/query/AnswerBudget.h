#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace query {

// How many answer bytes the query port may still send to each address. A query costs its asker a
// few bytes and its answer many times more, and its sender address may be forged: without a
// limit the port would send a forged address's owner whatever flood it was asked for. Each
// address gets a burst and then a steady rate; a whole answer is sent or none, so an answer keeps
// its layout. The table of addresses is bounded: an address idle long enough to have its whole
// burst back gives way to a new one, and while none has, a new address is not answered.
class AnswerBudget {
public:
    static constexpr std::int64_t BurstBytes = 6000;
    static constexpr std::int64_t BytesPerSecond = 1500;
    static constexpr std::size_t MaxAddresses = 1024;

    // Whether an answer may go to the address now (its budget is not spent).
    bool MayAnswer(std::uint32_t address, std::uint32_t nowMs);
    // Counts bytes sent to the address: an answer begun is finished, and may overdraw.
    void Spend(std::uint32_t address, std::size_t bytes);

private:
    struct Entry {
        std::uint32_t address = 0;
        std::uint32_t refilledAt = 0; // ms
        std::int64_t milliBytes = BurstBytes * 1000; // thousandths of a byte, so that short steps refill too
    };
    Entry* Find(std::uint32_t address);
    static void Refill(Entry& entry, std::uint32_t nowMs);

    std::vector<Entry> entries;
};

} // namespace query
