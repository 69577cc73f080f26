// Every item kind of the demo data set, as the factory makes it from its definition: its block
// reads back byte for byte into a fresh item of the same definition (as the saved-game reader
// makes its items), every cut is refused, and a changed byte is refused or read into an item
// whose own block reads back.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/q3DError.h"
#include "engine/serial/SaveStream.h"
#include "items/Item.h"
#include "tests/items/body/DemoMapItemFixture.h"
#include "tests/support/BlockSweep.h"

namespace {

blocksweep::ByteBlock SavedBlock(Item& item)
{
    blocksweep::ByteBlock buffer(1 << 14);
    SaveStream stream = SaveStream::OnMemory(buffer.data(), std::uint32_t(buffer.size()));
    item.Save(&stream);
    buffer.resize(stream.position);
    return buffer;
}

void LoadWholeBlock(Item& item, blocksweep::ByteBlock bytes)
{
    SaveStream stream = SaveStream::OnMemory(bytes.data(), std::uint32_t(bytes.size()));
    item.Load(&stream);
    if (stream.position != bytes.size())
        throw q3DError("the %s block left %u bytes unread", item.name, unsigned(bytes.size() - stream.position));
}

} // namespace

TEST_F(DemoMapItemTest, EveryItemKindsBlockReadsBackAndRefusesEveryCutAndBadByte)
{
    ASSERT_GT(definitions.Count(), 0u);
    for (std::size_t i = 0; i < definitions.Count(); ++i) {
        const ItemDefinition& definition = definitions.At(i);
        const std::string name = definition.name;
        std::unique_ptr<Item> saved(CreateItemFromDefinition(&definition, definition.name));
        ASSERT_NE(saved, nullptr) << name;
        // A block that differs from the reader's own in every field the item keeps plainly.
        saved->SetID(std::uint16_t(0x4000 + i));
        saved->health = 77;
        saved->previousItemID = 12;
        saved->previousOwnerID = 34;
        saved->itemID = 5;
        const blocksweep::ByteBlock block = SavedBlock(*saved);
        saved.reset(); // its identifier is the reader's to take
        const blocksweep::Reload reload = [&definition](const blocksweep::ByteBlock& bytes) {
            std::unique_ptr<Item> reader(CreateItemFromDefinition(&definition, definition.name));
            LoadWholeBlock(*reader, bytes);
            return SavedBlock(*reader);
        };
        blocksweep::ExpectRoundTrip(name, reload, block);
        blocksweep::ExpectEveryCutRefused(name, reload, block);
        blocksweep::ExpectMutationsHandled(name, reload, block, {0xFF, 0x01});
    }
}
