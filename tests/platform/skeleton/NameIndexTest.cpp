// Names looked up through the index are found as a search along the list finds them: the first of
// the name, letter case ignored.
#include "platform/skeleton/FileData.h"
#include "platform/skeleton/NameIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::skeleton;

TEST(NameIndex, FindsTheFirstBoneOfTheNameAsASearchAlongTheSkeletonDoes)
{
    Skeleton skeleton;
    // Names repeated in other letter cases, an empty name and names with non-ASCII bytes make the
    // first-match and case rules matter; the 300 numbered bones give the index many more entries
    // than the named ones.
    for (const char* name : {"Bip01", "Bip01 Pelvis", "bip01 PELVIS", "", "Bip01 L Hand", "Bip01 Pelvis", "v-hat",
                             "B\xc3\xb8ne", "b\xc3\xb8NE"})
        skeleton.bones.push_back({name, -1, {}, {}});
    for (int i = 0; i < 300; ++i)
        skeleton.bones.push_back({"Bone " + std::to_string(i), -1, {}, {}});
    // Building the index and each Find both read names through this accessor, which holds the
    // skeleton by reference.
    const auto name = [&skeleton](std::size_t i) -> std::string_view { return skeleton.bones[i].name; };
    const NameIndex index(skeleton.bones.size(), name);
    const std::vector<std::string> queries = {
        "Bip01", "BIP01", "bip01 pelvis", "Bip01 Pelvis", "", "Bip01 L Hand", "V-HAT", "B\xc3\xb8ne", "B\xc3\x98ne",
        "Bip01 R Hand", "Bip01 Pelvis ", "Bone 0", "bone 299", "Bone 300", "Bone", "Bip0"};
    // FindBone, the plain search along the list, is the answer each query must match, -1 included
    // for misses such as the trailing space or the bare prefix.
    for (const std::string& query : queries)
        EXPECT_EQ(index.Find(query, name), skeleton.FindBone(query)) << '"' << query << '"';

    // An index over zero names finds nothing.
    const NameIndex none(0, name);
    EXPECT_EQ(none.Find("Bip01", name), -1);
}
