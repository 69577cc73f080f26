#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "campaign/roster/SoldierRecord.h"

struct ItemDefinition;

// What a soldier file is checked against: the soldier models on disk and the item definitions.
struct SoldierFileContext {
    // The model's index, compared exactly; -1 when there is no such model.
    std::function<int(const char* name)> findModel;
    // The loaded definition of an item name, or null.
    std::function<const ItemDefinition*(const char* name)> findItem;
};

// Parses the text of a soldier file (path names it in the messages) into record. On success the
// record is whole (medals 0, field flag 0, status ready) and true is returned; otherwise error
// holds the message of the first fault and the record is left as it was.
bool ParseSoldierFile(std::string_view text, const char* path, const SoldierFileContext& context,
                      SoldierRecord& record, std::string& error);
