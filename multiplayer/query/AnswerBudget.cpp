/*
 * Per-address byte budgets for query answers, kept in thousandths of a byte: MayAnswer refills an
 * entry and checks it, and Spend charges what was sent.
 */
#include "multiplayer/query/AnswerBudget.h"

#include <algorithm>

namespace query {

AnswerBudget::Entry* AnswerBudget::Find(std::uint32_t address)
{
    for (Entry& entry : entries)
        if (entry.address == address)
            return &entry;
    return nullptr;
}

void AnswerBudget::Refill(Entry& entry, std::uint32_t nowMs)
{
    // A clock that went back refills nothing.
    const std::int32_t elapsed = std::int32_t(nowMs - entry.refilledAt);
    entry.refilledAt = nowMs;
    // Elapsed milliseconds times bytes per second gives thousandths of a byte: 100 ms idle adds
    // 150000, or 150 bytes, up to the 6000-byte burst.
    if (elapsed > 0)
        entry.milliBytes = std::min(BurstBytes * 1000, entry.milliBytes + std::int64_t(elapsed) * BytesPerSecond);
}

bool AnswerBudget::MayAnswer(std::uint32_t address, std::uint32_t nowMs)
{
    if (Entry* entry = Find(address)) {
        Refill(*entry, nowMs);
        return entry->milliBytes > 0;
    }
    if (entries.size() < MaxAddresses) {
        entries.push_back({address, nowMs});
        return true;
    }
    for (Entry& entry : entries) {
        Refill(entry, nowMs);
        if (entry.milliBytes == BurstBytes * 1000) {
            entry = {address, nowMs};
            return true;
        }
    }
    return false;
}

void AnswerBudget::Spend(std::uint32_t address, std::size_t bytes)
{
    // An address not in the table, such as one evicted since MayAnswer, is not charged.
    if (Entry* entry = Find(address))
        entry->milliBytes -= std::int64_t(bytes) * 1000;
}

} // namespace query
