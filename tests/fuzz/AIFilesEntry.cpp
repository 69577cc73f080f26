/*
 * A fuzzing entry that writes one input to a scratch file, loads that file as a waypoint graph and
 * then as cover points, and finally feeds the same bytes to a steering controller as a saved
 * image. It returns an empty string when every promise holds, otherwise a short text naming the
 * first one broken. The graph check requires finite node numbers, link ranges inside the link
 * array and link targets inside the node array. It then runs a nearest-node query and a route
 * search to see that they return only the graph's own nodes. A refused load must leave nothing
 * behind, and the cover points are loaded against whatever graph the first load left.
 */
#include "tests/fuzz/ReaderEntries.h"
#include "tests/fuzz/ReaderChecks.h"

#include <cmath>
#include <cstring>
#include <string>

#include "characters/ai/CoverPoints.h"
#include "characters/ai/SteeringController.h"
#include "characters/ai/WaypointGraph.h"
#include "engine/core/PtrList.h"
#include "tests/fuzz/ScratchFile.h"

namespace readers {

namespace {

using checks::Finite;

// The graph the file gave: links inside the node array, numbers finite, and a route search and a
// nearest-node query over it stay on its nodes.
std::string CheckGraph(WaypointGraph& graph)
{
    const std::uint32_t count = graph.GetNodeCount();
    const WaypointGraphNode* nodes = graph.GetNodes();
    for (std::uint32_t i = 0; i < count; ++i) {
        const WaypointGraphNode& node = nodes[i];
        if (!Finite(node.centre) || !std::isfinite(node.radius))
            return "a waypoint node's number is not finite";
        // The sum is taken in 64 bits so that a large firstLink plus linkTotal cannot wrap before
        // the comparison. Nodes with no links are not checked for firstLink.
        if (node.linkTotal > 0 && (node.firstLink < 0 || std::uint64_t(node.firstLink) + node.linkTotal >
                                                             std::uint64_t(graph.GetLinkCount())))
            return "a node's links lie outside the link array";
    }
    for (std::uint32_t i = 0; i < graph.GetLinkCount(); ++i)
        if (graph.GetLinks()[i] >= count)
            return "a link names no node";
    // An empty graph has no node to start the queries from.
    if (count == 0)
        return {};
    // The query is made at node 0's own centre. A null answer is allowed, but a node that is
    // returned must be one of the graph's.
    const WaypointGraphNode* near = graph.FindNearestNode(nodes[0].centre.x, nodes[0].centre.y, nodes[0].centre.z);
    if (near && graph.IndexOf(near) < 0)
        return "the nearest node is not the graph's";
    PtrList route;
    // The route runs from the first node to the last, and every item it holds must map back to an
    // index in this graph.
    graph.FindRoute(&nodes[0], &nodes[count - 1], route);
    for (const PtrListNode* item = route.GetHead(); item; item = item->next)
        if (graph.IndexOf(static_cast<const WaypointGraphNode*>(item->item)) < 0)
            return "a route holds a node that is not the graph's";
    return {};
}

// The input is cut or zero-padded to exactly kImageSize bytes. An image the controller refuses
// ends the check with no complaint; an accepted one must give finite inputs, a finite transform
// and a finite turn angle, and must survive a write and a second read.
std::string CheckSteering(const std::uint8_t* data, std::size_t size)
{
    std::uint8_t image[SteeringController::kImageSize] = {};
    std::memcpy(image, data, std::min(size, sizeof image));
    SteeringController steering;
    if (!steering.ReadImage(image))
        return {};
    for (const Vector3* v : {&steering.input1, &steering.input2, &steering.input3, &steering.input4, &steering.input5,
                             &steering.pathInput, &steering.seekInput, &steering.input8, &steering.input9,
                             &steering.input10, &steering.position})
        if (!Finite(*v))
            return "a steering input is not finite";
    for (float value : steering.transform.m)
        if (!std::isfinite(value))
            return "the steering transform is not finite";
    // Whatever finite numbers the image holds, the turn it asks for is a number.
    if (!std::isfinite(steering.GetTurnAngle()))
        return "the turn angle is not a number";
    std::uint8_t written[SteeringController::kImageSize];
    steering.WriteImage(written);
    SteeringController again;
    if (!again.ReadImage(written))
        return "an image the controller wrote does not read back";
    return {};
}

} // namespace

std::string ReadAIFilesBytes(const std::uint8_t* data, std::size_t size)
{
    // One set of bytes as each of the map's binary AI files: the waypoint graph, the cover points
    // over it, and a steering image saved with an AI.
    const ScratchFile file("ai-files-fuzz", ".wps", data, size);
    // If the scratch file could not be written there is nothing to load, so the input counts as
    // passing.
    if (!file.written)
        return {};
    WaypointGraph graph;
    if (graph.Load(file.path.c_str())) {
        const std::string broken = CheckGraph(graph);
        if (!broken.empty())
            return broken;
    } else if (graph.GetNodeCount() != 0 || graph.GetLinkCount() != 0) {
        return "a refused waypoint file left nodes";
    }

    CoverPoints cover;
    if (cover.Load(file.path.c_str(), &graph)) {
        // An accepted cover file must be exactly 4 bytes longer than its points take at
        // kPointFileSize each; for n points that is n times kPointFileSize plus 4 bytes.
        if (cover.GetCount() * CoverPoints::kPointFileSize + 4 != size)
            return "the cover points do not match the file's size";
        for (std::size_t i = 0; i < cover.GetCount(); ++i)
            if (!Finite(cover.GetPoint(i)) || cover.IsTaken(i))
                return "a cover point is not finite or starts taken";
    } else if (cover.GetCount() != 0) {
        return "a refused cover file left points";
    }
    return CheckSteering(data, size);
}

} // namespace readers
