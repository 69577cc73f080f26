// The running effects list: spent effects are reaped after their last draw, kept ones stay until
// their owners take them back, clearing deletes only what the list owns, and its saved section.
#include "tests/mission/MissionFixture.h"

#include "engine/core/q3DError.h"
#include "engine/particle/qParticle.h"
#include "engine/serial/SaveStream.h"
#include "mission/drawing/ParticleEffectList.h"

namespace {

// Counts its own deletion.
class CountedEffect : public qParticle {
public:
    // The counter lives with the test, so a deletion performed by the list is still counted after
    // the effect is gone.
    explicit CountedEffect(int* deleted) : deleted(deleted) {}
    ~CountedEffect() override { ++*deleted; }

private:
    int* deleted;
};

using ParticleEffectListTest = MissionFixture;

TEST_F(ParticleEffectListTest, SpentEffectsAreReapedAndKeptOnesStayUntilRemoved)
{
    int deleted = 0;
    SceneNode root;
    ParticleEffectList list;
    auto* running = new CountedEffect(&deleted);
    auto* spent = new CountedEffect(&deleted);
    auto* kept = new CountedEffect(&deleted);
    // Inactive effects are finished. The spent one is the list's to reap, while the kept one was
    // added with the keep flag and must survive.
    spent->active = false;
    kept->active = false;
    list.Add(running, &root);
    list.Add(spent, &root);
    list.Add(kept, &root, true);
    EXPECT_EQ(root.GetChildCount(), 3);
    EXPECT_FALSE(ParticleEffectList::IsFinished(*running));

    // The first update deletes only the spent effect, and a second update deletes nothing more.
    list.Update(device);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_FALSE(list.Contains(spent));
    EXPECT_TRUE(list.Contains(kept));
    list.Update(device);
    EXPECT_EQ(deleted, 1);

    // Removing null changes nothing, as the count of 1 after the kept effect's removal shows.
    // Removal also detaches the kept effect from the scene root.
    list.Remove(nullptr);
    list.Remove(kept);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(kept->GetParent(), nullptr);

    // Clearing deletes the list's own effects and only forgets the kept ones.
    list.Add(kept, &root, true);
    // Clear deletes the running effect and drops the kept one without deleting it, leaving the
    // root with no children. The kept effect is then the test's to delete.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(root.GetChildCount(), 0);
    delete kept;
    EXPECT_EQ(deleted, 3);
}

TEST_F(ParticleEffectListTest, AnEffectWithoutRecyclingFinishesWhenItsPoolIsSpent)
{
    qParticle effect;
    effect.recycle = false;
    effect.maxParticles = 2;
    effect.lifetimeBase = 0.1f;
    effect.emissionRate = 100.0f;
    // A random source that always returns 0 makes the particles' lifetimes and spawning repeat
    // exactly from run to run.
    effect.SetRandomSource([] { return 0; });
    effect.UpdateTransform(0.05f);
    EXPECT_FALSE(ParticleEffectList::IsFinished(effect));
    // Ten more steps of 0.05 s go well past the 0.1 s lifetime of both pooled particles. With no
    // recycling, the pool stays empty and the effect is finished.
    for (int i = 0; i < 10; ++i)
        effect.UpdateTransform(0.05f);
    EXPECT_TRUE(ParticleEffectList::IsFinished(effect));
}

} // namespace

TEST(ParticleEffectListBlock, TheSectionHoldsNoEffectAndRefusesAnyOther)
{
    ParticleEffectList list;
    // The buffer is pre-filled with 0xAA so that only the bytes SaveRunning writes turn to zero.
    std::vector<std::uint8_t> bytes(8, 0xAA);
    SaveStream out = SaveStream::OnMemory(bytes.data(), std::uint32_t(bytes.size()));
    list.SaveRunning(out);
    // The section is just a 4-byte count of 0.
    ASSERT_EQ(out.position, 4u);
    bytes.resize(4);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0, 0, 0}));
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool refused;
    } cases[] = {
        {"none", {0, 0, 0, 0}, false},
        {"one effect", {1, 0, 0, 0, 5, 0, 0, 0}, true},
        {"a negative count", {0xFF, 0xFF, 0xFF, 0xFF}, true},
        {"three bytes", {0, 0, 0}, true},
        {"empty", {}, true},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> block = c.bytes;
        SaveStream in = SaveStream::OnMemory(block.data(), std::uint32_t(block.size()));
        bool refused = false;
        try {
            ParticleEffectList::LoadRunning(in);
        } catch (const q3DError&) {
            refused = true;
        }
        EXPECT_EQ(refused, c.refused) << c.what;
    }
}
