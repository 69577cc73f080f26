#pragma once

#include "mission/session/SessionAccess.h"

namespace protocol {
class Dispatcher;
}

namespace handlers {

struct HandlerLinks;

// What the host alone decides and tells the clients of: its AI soldiers' targets, states and
// positions, a soldier joining a squad, a loose item's time to vanish, a hit seen at a point and an
// object's position; and on the host, a client's notice about an object and its question for an
// object's position.
void RegisterClientHostWord(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission);
void RegisterHostQuestions(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission);

} // namespace handlers
