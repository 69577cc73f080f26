/*
 * Exercises the waypoint graph loader, its nearest-node lookup and its route search, plus the
 * cover point loader. Each test writes binary files through the demo data writers into the test
 * folder and loads them back. Node builds file records, and WriteGraph lays neighbour lists out as
 * one flat link array, setting each node's firstLink and linkTotal to point into it. Route runs
 * FindRoute and turns the returned node pointers back into indices. Hostile files must be refused
 * with a log line while the graph loaded earlier stays, and route checks range from hand-made rows
 * to random graphs compared against Floyd-Warshall.
 */
#include "characters/ai/CoverPoints.h"
#include "characters/ai/WaypointGraph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/PtrList.h"
#include "tests/characters/ai/AITestFolder.h"
#include "tools/demodata/writers/AIDataWriter.h"
#include "tools/demodata/writers/LittleEndian.h"

namespace {

// The uint8_t cast keeps only the low eight bits of linkTotal, so a count above 255 wraps;
// firstLink is written as given and may be negative.
WaypointFileNode Node(float x, float y, float z, float radius, int linkTotal = 0, int firstLink = 0)
{
    WaypointFileNode node;
    node.centre[0] = x, node.centre[1] = y, node.centre[2] = z;
    node.radius = radius;
    node.linkTotal = std::uint8_t(linkTotal);
    node.firstLink = firstLink;
    return node;
}

class WaypointGraphTest : public AITestFolder {
protected:
    // A graph of the given nodes where each lists its neighbours.
    void WriteGraph(const char* path, const std::vector<WaypointFileNode>& centres,
                    const std::vector<std::vector<std::uint32_t>>& neighbours)
    {
        // Copies the nodes so the link fields can be overwritten: whatever linkTotal and firstLink
        // the caller passed through Node are replaced here. neighbours needs at least one entry
        // per node.
        std::vector<WaypointFileNode> nodes = centres;
        std::vector<std::uint32_t> links;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            // Each node's range starts where the array ends so far; for neighbours {{1}, {0, 2}}
            // node 0 gets firstLink 0 and linkTotal 1, node 1 gets firstLink 1 and linkTotal 2,
            // and links becomes {1, 0, 2}.
            nodes[i].firstLink = std::int32_t(links.size());
            nodes[i].linkTotal = std::uint8_t(neighbours[i].size());
            links.insert(links.end(), neighbours[i].begin(), neighbours[i].end());
        }
        WriteFile(path, WriteWaypointFile(nodes, links));
    }

    // A negative index stands for no node, so FindRoute receives nullptr for that end; the result
    // is the route as node indices in list order.
    std::vector<int> Route(WaypointGraph& graph, int from, int to)
    {
        PtrList route;
        route.AddHead(nullptr); // a stale entry the search must empty first
        graph.FindRoute(from < 0 ? nullptr : graph.GetNodes() + from, to < 0 ? nullptr : graph.GetNodes() + to, route);
        std::vector<int> indices;
        for (void* item : route)
            indices.push_back(graph.IndexOf(static_cast<WaypointGraphNode*>(item)));
        return indices;
    }
};

TEST_F(WaypointGraphTest, ReadsNodesAndLinksAndClampsLinksBeyondTheLastNode)
{
    // Ten nodes on the x axis 20 apart, all without links except node 0, whose two links are the
    // first two entries of the array.
    std::vector<WaypointFileNode> nodes;
    for (int i = 0; i < 10; ++i)
        nodes.push_back(Node(float(i) * 20, 0, 0, 10, 0, 0));
    nodes[0].linkTotal = 2;
    nodes[0].firstLink = 0;
    // Links 1000 and 0xFFFFFFFF name nodes past index 9 and are read back as 9, the last node;
    // link 3 is in range and stays.
    WriteFile("graph.wps", WriteWaypointFile(nodes, {1000, 0xFFFFFFFFu, 3}));
    WaypointGraph graph;
    ASSERT_TRUE(graph.Load("graph.wps"));
    ASSERT_EQ(graph.GetNodeCount(), 10u);
    ASSERT_EQ(graph.GetLinkCount(), 3u);
    EXPECT_EQ(graph.GetLinks()[0], 9u);
    EXPECT_EQ(graph.GetLinks()[1], 9u);
    EXPECT_EQ(graph.GetLinks()[2], 3u);
    // Node 3 sits at 3 * 20 = 60 on x.
    EXPECT_EQ(graph.GetNodes()[3].centre, Vector3(60, 0, 0));
    EXPECT_EQ(graph.GetNodes()[0].linkTotal, 2);
    EXPECT_FALSE(graph.IsBlocked(0));
    // Both of node 0's links were clamped to 9, so the route reaches node 9 in one hop.
    EXPECT_EQ(Route(graph, 0, 9), (std::vector<int>{0, 9}));
}

TEST_F(WaypointGraphTest, AMissingFileLeavesTheGraphAsItWas)
{
    // A one-node graph is loaded first, so the failed load has something to leave alone.
    WriteGraph("graph.wps", {Node(0, 0, 0, 10)}, {{}});
    WaypointGraph graph;
    ASSERT_TRUE(graph.Load("graph.wps"));
    EXPECT_FALSE(graph.Load("Maps/none.wps"));
    EXPECT_EQ(graph.GetNodeCount(), 1u);
}

// Every row is refused with a log line naming the file, and the graph loaded before stays.
TEST_F(WaypointGraphTest, HostileFilesAreRefusedAndChangeNothing)
{
    // Two nodes linked to each other. From the offsets the cases patch, the file is a four-byte
    // node count at 0, 24-byte node records from 4 with radius at +12 and firstLink at +20, then a
    // link count at 4 + 2 * 24 = 52 followed by the links.
    const std::vector<std::uint8_t> good = WriteWaypointFile({Node(0, 0, 0, 10, 1, 0), Node(20, 0, 0, 10, 1, 1)}, {1, 0});
    // Returns a copy of good with a little-endian 32-bit value at offset, low byte first.
    const auto withInt = [&](std::size_t offset, std::int32_t value) {
        std::vector<std::uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[offset + std::size_t(i)] = std::uint8_t(std::uint32_t(value) >> (8 * i));
        return bytes;
    };
    // Writes the float's bit pattern through withInt, so a NaN or infinity lands in the file
    // unchanged.
    const auto withFloat = [&](std::size_t offset, float value) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return withInt(offset, std::int32_t(bits));
    };
    // Dropping the last byte leaves the second link incomplete, so the link count of 2 at offset
    // 52 can no longer be met.
    std::vector<std::uint8_t> truncated(good.begin(), good.end() - 1);
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    // Each row holds a name for failure messages, the bytes to load and text the log must contain.
    // "node count one too many" claims three nodes where two are written; "link count too small"
    // leaves node 1's link at index 1 outside a one-entry array; "links past the array" moves node
    // 1's single link to index 2 of a two-entry array.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"empty", {}, "ends early: 4 bytes wanted at offset 0"},
        {"count only", {1, 0, 0}, "ends early"},
        {"negative node count", withInt(0, -1), "a count of -1 at offset 0"},
        {"node count past the end", withInt(0, 0x7FFFFFFF), "a count of 2147483647 at offset 0"},
        {"node count one too many", withInt(0, 3), "a count of 3 at offset 0"},
        {"negative link count", withInt(52, -2), "a count of -2 at offset 52"},
        {"link count too large", withInt(52, 3), "a count of 3 at offset 52"},
        {"link count too small", withInt(52, 1), "outside the link array"},
        {"a byte short", truncated, "a count of 2 at offset 52"},
        {"negative first link", withInt(4 + 20, -1), "outside the link array"},
        {"links past the array", withInt(4 + 24 + 20, 2), "outside the link array"},
        {"huge first link", withInt(4 + 20, 0x7FFFFFFF), "outside the link array"},
        {"not-a-number centre", withFloat(4, std::numeric_limits<float>::quiet_NaN()), "not finite"},
        {"infinite radius", withFloat(4 + 12, std::numeric_limits<float>::infinity()), "not finite"},
    };
    WaypointGraph graph;
    // This is the graph every refused load must leave in place: one node centred at (5, 5, 5).
    WriteGraph("before.wps", {Node(5, 5, 5, 10)}, {{}});
    ASSERT_TRUE(graph.Load("before.wps"));
    for (const auto& c : cases) {
        WriteFile("bad.wps", c.bytes);
        bool loaded = true;
        // LogOf captures what the load logs, so the file name and the reason can be searched for.
        const std::string log = LogOf([&] { loaded = graph.Load("bad.wps"); });
        EXPECT_FALSE(loaded) << c.what;
        EXPECT_NE(log.find("bad.wps"), std::string::npos) << c.what << ": " << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << c.what << ": " << log;
        // ASSERT stops the loop at the first case that changed the graph, before GetNodes()[0] is
        // read.
        ASSERT_EQ(graph.GetNodeCount(), 1u) << c.what;
        EXPECT_EQ(graph.GetNodes()[0].centre, Vector3(5, 5, 5)) << c.what;
    }
    // Bytes after the links, and links that a graph without nodes never follows, are harmless.
    WriteFile("longer.wps", longer);
    // The trailing byte is accepted and the two-node graph replaces the old one.
    EXPECT_TRUE(graph.Load("longer.wps"));
    EXPECT_EQ(graph.GetNodeCount(), 2u);
    // Zero nodes with one link in the array loads, and an empty graph has no nearest node.
    WriteFile("linksonly.wps", WriteWaypointFile({}, {0}));
    EXPECT_TRUE(graph.Load("linksonly.wps"));
    EXPECT_EQ(graph.GetNodeCount(), 0u);
    EXPECT_EQ(graph.FindNearestNode(0, 0, 0), nullptr);
    // A node without links may name any first link; an empty graph is a graph.
    WriteFile("ok.wps", withInt(4 + 20, -7));
    // A node with linkTotal 0 is accepted even with firstLink -7, since it never reads the link
    // array.
    std::vector<std::uint8_t> lonely = WriteWaypointFile({Node(0, 0, 0, 10, 0, -7)}, {});
    WriteFile("lonely.wps", lonely);
    EXPECT_TRUE(graph.Load("lonely.wps"));
    // Zero nodes and zero links also load.
    WriteFile("empty.wps", WriteWaypointFile({}, {}));
    EXPECT_TRUE(graph.Load("empty.wps"));
    EXPECT_EQ(graph.GetNodeCount(), 0u);
    EXPECT_EQ(graph.FindNearestNode(0, 0, 0), nullptr);
}

TEST_F(WaypointGraphTest, NearestNodeRules)
{
    // Nodes 0 and 1 overlap around the origin, node 2 has radius 5, nodes 3 and 5 lie 60 apart on
    // the x axis, and node 4 sits 30 up.
    WriteGraph("graph.wps",
               {Node(0, 0, 0, 20), Node(5, 0, 0, 20), Node(100, 0, 0, 5), Node(200, 0, 0, 10), Node(300, 30, 0, 10),
                Node(260, 0, 0, 10)},
               {{}, {}, {}, {}, {}, {}});
    WaypointGraph graph;
    ASSERT_TRUE(graph.Load("graph.wps"));
    const WaypointGraphNode* nodes = graph.GetNodes();
    // Inside two overlapping circles: the first of the array.
    EXPECT_EQ(graph.FindNearestNode(3, 1, 0), nodes + 0);
    // A node of radius 5 is never chosen, even with the point on its centre.
    EXPECT_EQ(graph.FindNearestNode(100, 1, 0), nodes + 1);
    // Height window: 15 above counts, 20 above and just under the centre do not.
    EXPECT_EQ(graph.FindNearestNode(200, 15, 0), nodes + 3);
    // EXPECT_NE leaves open which node, if any, is returned instead.
    EXPECT_NE(graph.FindNearestNode(200, 20, 0), nodes + 3);
    EXPECT_EQ(graph.FindNearestNode(200, -0.1f, 0), nodes + 3);
    // The lower edge of the height window lies between 0.1 and 0.2 below the centre.
    EXPECT_NE(graph.FindNearestNode(200, -0.2f, 0), nodes + 3);
    // Outside every circle: the smallest octagonal distance to an edge (node 5 at 20 - 10, not
    // node 3 at 40 - 10).
    EXPECT_EQ(graph.FindNearestNode(240, 1, 0), nodes + 5);
    // Nothing within the height window.
    EXPECT_EQ(graph.FindNearestNode(0, 100, 0), nullptr);
}

TEST_F(WaypointGraphTest, RouteBasics)
{
    // 0 - 1 - 2 - 3 in a row (1 also linked to itself), 4 apart from them, 5 reached from 3 only
    // through 6, which is blocked.
    WriteGraph("graph.wps",
               {Node(0, 0, 0, 10), Node(20, 0, 0, 10), Node(40, 0, 0, 10), Node(60, 0, 0, 10), Node(0, 0, 90, 10),
                Node(60, 0, 60, 10), Node(60, 0, 30, 10)},
               {{1}, {1, 0, 2}, {1, 3}, {2, 6}, {}, {6}, {3, 5}});
    WaypointGraph graph;
    ASSERT_TRUE(graph.Load("graph.wps"));
    // Node 1's link to itself does not show up as a repeated entry in the route.
    EXPECT_EQ(Route(graph, 0, 3), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Route(graph, 3, 0), (std::vector<int>{3, 2, 1, 0}));
    // A start equal to the goal gives a one-entry route.
    EXPECT_EQ(Route(graph, 2, 2), (std::vector<int>{2}));
    // Node 4 has no links, so there is no route and the list stays empty.
    EXPECT_EQ(Route(graph, 0, 4), (std::vector<int>{}));
    // Node 5 is reachable only through 6, which is not yet blocked.
    EXPECT_EQ(Route(graph, 0, 5), (std::vector<int>{0, 1, 2, 3, 6, 5}));
    graph.SetBlocked(6, true);
    EXPECT_TRUE(graph.IsBlocked(6));
    // With 6 blocked the only way to 5 is shut, so the route comes back empty.
    EXPECT_EQ(Route(graph, 0, 5), (std::vector<int>{}));
    EXPECT_EQ(Route(graph, -1, 3), (std::vector<int>{}));
    EXPECT_EQ(Route(graph, 0, -1), (std::vector<int>{}));
    // A node that is not part of the graph's array gives an empty route, as a null end does.
    WaypointGraphNode foreign;
    PtrList route;
    graph.FindRoute(&foreign, graph.GetNodes(), route);
    EXPECT_EQ(route.GetCount(), 0);
}

TEST_F(WaypointGraphTest, NodesSharingOneLinkRangeEachMeasureTheirOwnLinks)
{
    // 0 and 3 list the same two links (to 1 and 2), from opposite ends of the row; 1 and 2 lead
    // on to 4, which lies nearer 2. The shortest route from each end goes through its near node.
    const std::vector<WaypointFileNode> nodes = {Node(0, 0, 0, 10, 2, 0), Node(10, 0, 0, 10, 1, 2),
                                                 Node(90, 0, 0, 10, 1, 3), Node(100, 0, 0, 10, 2, 0),
                                                 Node(95, 0, 30, 10)};
    // Nodes 0 and 3 both take links 0 and 1 (to 1 and 2); node 1 takes link 2 and node 2 takes
    // link 3, both to 4. From 0 the way through 1 costs 10 + about 90.1, against 90 + about 30.4
    // through 2. From 3 it is 10 + about 30.4 through 2, against 90 + about 90.1 through 1.
    WriteFile("shared.wps", WriteWaypointFile(nodes, {1, 2, 4, 4}));
    WaypointGraph graph;
    ASSERT_TRUE(graph.Load("shared.wps"));
    EXPECT_EQ(Route(graph, 0, 4), (std::vector<int>{0, 1, 4}));
    EXPECT_EQ(Route(graph, 3, 4), (std::vector<int>{3, 2, 4}));
}

TEST_F(WaypointGraphTest, TwoUnlinkedNodesHaveNoRoute)
{
    // Two nodes with empty link lists.
    WriteGraph("graph.wps", {Node(0, 0, 0, 10), Node(20, 0, 0, 10)}, {{}, {}});
    WaypointGraph graph;
    ASSERT_TRUE(graph.Load("graph.wps"));
    EXPECT_TRUE(Route(graph, 0, 1).empty());
}

// A chain of n nodes takes n expansions: 1001 are allowed, 1002 are not.
TEST_F(WaypointGraphTest, TheSearchGivesUpAfterAThousandAndOneExpansions)
{
    // Both lengths build the same kind of chain; only the expected route size differs.
    for (int length : {1001, 1002}) {
        std::vector<WaypointFileNode> nodes;
        // Links run one way only, i to i + 1, so the search has to walk the whole chain from node
        // 0 to reach the last node.
        std::vector<std::vector<std::uint32_t>> neighbours{std::size_t(length)};
        for (int i = 0; i < length; ++i) {
            nodes.push_back(Node(float(i) * 10, 0, 0, 10));
            if (i + 1 < length)
                neighbours[std::size_t(i)].push_back(std::uint32_t(i + 1));
        }
        WriteGraph("chain.wps", nodes, neighbours);
        WaypointGraph graph;
        ASSERT_TRUE(graph.Load("chain.wps"));
        // A route from node 0 to node 1000 holds all 1001 nodes; with one node more the search
        // returns nothing.
        EXPECT_EQ(Route(graph, 0, length - 1).size(), length == 1001 ? 1001u : 0u) << length;
    }
}

// Shortest routes by brute force: every pair through Floyd-Warshall over the same links and
// the same centre distances.
TEST_F(WaypointGraphTest, RoutesAreShortestOnGeneratedGraphs)
{
    // A fixed seed makes every run generate the same twelve graphs.
    std::uint32_t state = 12345;
    const auto next = [&state] {
        // A linear congruential step modulo 2^32 through unsigned wraparound; the shift drops the
        // low eight bits, whose period is short in such a generator.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int trial = 0; trial < 12; ++trial) {
        // Between 10 and 59 nodes, spread over 400 by 400 with heights under 20, all of radius 10.
        const int n = 10 + int(next() % 50);
        std::vector<WaypointFileNode> nodes;
        for (int i = 0; i < n; ++i)
            nodes.push_back(Node(float(next() % 400), float(next() % 20), float(next() % 400), 10));
        // Links to a few random nodes, some one-way, some duplicated, some to itself.
        std::vector<std::vector<std::uint32_t>> neighbours{std::size_t(n)};
        for (int i = 0; i < n; ++i) {
            // Each node gets zero to three outgoing links; j may equal i or repeat a link already
            // listed.
            const int degree = int(next() % 4);
            for (int k = 0; k < degree; ++k) {
                const std::uint32_t j = next() % std::uint32_t(n);
                neighbours[std::size_t(i)].push_back(j);
                // Two times in three the link is also added in reverse, so the rest stay one-way.
                if (next() % 3 != 0)
                    neighbours[j].push_back(std::uint32_t(i));
            }
        }
        WriteGraph("random.wps", nodes, neighbours);
        WaypointGraph graph;
        ASSERT_TRUE(graph.Load("random.wps"));
        const WaypointGraphNode* g = graph.GetNodes();
        // Distances come from the centres as the graph loaded them, so both sides measure the same
        // floats.
        const auto length = [g](int a, int b) { return double((g[a].centre - g[b].centre).Length()); };
        const double infinite = std::numeric_limits<double>::infinity();
        // best[i][j] starts infinite; the diagonal is 0 and a direct link costs its centre
        // distance, the smaller one where links are duplicated.
        std::vector<std::vector<double>> best(std::size_t(n), std::vector<double>(std::size_t(n), infinite));
        for (int i = 0; i < n; ++i) {
            best[std::size_t(i)][std::size_t(i)] = 0;
            for (std::uint32_t j : neighbours[std::size_t(i)])
                best[std::size_t(i)][j] = std::min(best[std::size_t(i)][j], length(i, int(j)));
        }
        // k must be the outer loop: after round k, best[i][j] is the shortest path using only
        // nodes 0..k in between.
        for (int k = 0; k < n; ++k)
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    best[std::size_t(i)][std::size_t(j)] =
                        std::min(best[std::size_t(i)][std::size_t(j)],
                                 best[std::size_t(i)][std::size_t(k)] + best[std::size_t(k)][std::size_t(j)]);
        // There are at most 59 nodes here, far below the search's expansion limit, so every
        // reachable pair should get a route.
        for (int from = 0; from < n; ++from)
            for (int to = 0; to < n; ++to) {
                const std::vector<int> route = Route(graph, from, to);
                const double shortest = best[std::size_t(from)][std::size_t(to)];
                // Unreachable pairs must come back empty.
                if (shortest == infinite) {
                    EXPECT_TRUE(route.empty()) << trial << ": " << from << " -> " << to;
                    continue;
                }
                ASSERT_FALSE(route.empty()) << trial << ": " << from << " -> " << to;
                EXPECT_EQ(route.front(), from);
                EXPECT_EQ(route.back(), to);
                double travelled = 0;
                for (std::size_t i = 1; i < route.size(); ++i) {
                    // Each hop must be a link listed at the earlier node, which catches a route
                    // that takes a one-way link backwards.
                    const auto& list = neighbours[std::size_t(route[i - 1])];
                    EXPECT_NE(std::find(list.begin(), list.end(), std::uint32_t(route[i])), list.end())
                        << "no link " << route[i - 1] << " -> " << route[i];
                    travelled += length(route[i - 1], route[i]);
                }
                // The tolerance grows with the distance to absorb float rounding in the graph's
                // own sums.
                EXPECT_NEAR(travelled, shortest, 1e-3 * (1 + shortest)) << trial << ": " << from << " -> " << to;
            }
    }
}

TEST_F(WaypointGraphTest, CoverPointsLoadAndRefuseHostileFiles)
{
    WaypointGraph graph;
    CoverPoints cover;
    // Two cover points, loaded against graph.
    WriteFile("map.cvr", WriteCoverFile({{1, 2, 3}, {4, 5, 6}}));
    ASSERT_TRUE(cover.Load("map.cvr", &graph));
    ASSERT_EQ(cover.GetCount(), 2u);
    EXPECT_EQ(cover.GetPoint(1), Vector3(4, 5, 6));
    EXPECT_EQ(cover.GetGraph(), &graph);
    EXPECT_FALSE(cover.IsTaken(0));
    cover.SetTaken(0, true);
    // Index 7 is past the two points; setting it leaves no taken flag there.
    cover.SetTaken(7, true);
    EXPECT_TRUE(cover.IsTaken(0));
    EXPECT_FALSE(cover.IsTaken(7));
    // A missing file fails, and the two points loaded before stay, which the checks in the loop
    // below rely on.
    EXPECT_FALSE(cover.Load("missing.cvr", &graph));

    std::vector<std::uint8_t> good = WriteCoverFile({{1, 2, 3}});
    std::vector<std::uint8_t> negative = good, huge = good, extra = good, nan = good;
    // Byte 3 is the high byte of the little-endian count, so 0x80 there makes it negative; huge
    // sets the count to 0x7FFFFFFF.
    negative[3] = 0x80;
    huge[0] = huge[1] = huge[2] = 0xFF, huge[3] = 0x7F;
    // Unlike the waypoint file, a cover file with a trailing byte is refused.
    extra.push_back(1);
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    // Puts a NaN in the float at offset 8, inside the first point.
    std::memcpy(&nan[8], &notANumber, 4);
    // The first entry is a two-byte file, too short to hold the count.
    for (const auto& bytes : {std::vector<std::uint8_t>{1, 0}, negative, huge, extra, nan}) {
        WriteFile("bad.cvr", bytes);
        bool loaded = true;
        const std::string log = LogOf([&] { loaded = cover.Load("bad.cvr", nullptr); });
        EXPECT_FALSE(loaded);
        EXPECT_NE(log.find("CoverPoints::Load - bad.cvr"), std::string::npos) << log;
        // Each refused load leaves the two points and the taken flag of point 0 as they were.
        EXPECT_EQ(cover.GetCount(), 2u);
        EXPECT_TRUE(cover.IsTaken(0));
    }
    // Free drops the points.
    cover.Free();
    EXPECT_EQ(cover.GetCount(), 0u);
}

} // namespace
