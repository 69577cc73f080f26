#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ServerSettings;

// The items players may carry in a hosted game: at most 50 names of the settings record's
// 30-byte fields, each with its allowed flag. Names are kept cut to 29 characters and compared on
// those 29, as the record holds them.
class AllowedItems {
public:
    static constexpr std::size_t MaxItems = 50;
    static constexpr std::size_t NameLength = 29;

    struct Item {
        std::string name;
        bool allowed = true;
        bool operator==(const Item&) const = default;
    };

    // Appends the item (its name cut to 29 characters); false when the table is full, the name is
    // empty or the table already holds it.
    bool Add(const std::string& name, bool allowed);
    // Index of the item, or -1.
    int Find(const std::string& name) const;
    // An item the table does not hold is allowed.
    bool IsAllowed(const std::string& name) const;
    void SetAllowed(std::size_t index, bool allowed);
    void Clear() { items.clear(); }

    const std::vector<Item>& Items() const { return items; }
    std::size_t Count() const { return items.size(); }

    // Whether the record's table allows the item: an item it does not name is allowed.
    static bool AllowedBy(const ServerSettings& settings, const std::string& name);

    // The record's allowed bytes and names: the table's items, then empty names left allowed.
    void CopyTo(ServerSettings& settings) const;

    bool operator==(const AllowedItems&) const = default;

private:
    std::vector<Item> items;
};
