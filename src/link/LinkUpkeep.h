#pragma once
#include "link/LinkExchange.h"

#include <functional>

// What the link's owner asks of it beyond a window's, a chain's and Connect's calls: the port's
// close before the unit windows go, the debug log's close as the program ends, and the user's
// answer to the ignition question.
class LinkUpkeep {
public:
    virtual ~LinkUpkeep() = default;
    // Ends the exchange under way the safe way (see LinkExchange::settle), then closes the
    // port, when it is open; then `done`. A port opened again before the end completed (by
    // whoever was told of it first) stays open.
    virtual void closePort(std::function<void()> done = {}, int limitMs = LinkExchange::kNoLimit) = 0;
    virtual void closeDebugLog() = 0;
    // True while the ignition question waits for the user's answer.
    virtual bool ignitionQuestionOpen() const = 0;
    // The user's answer to the ignition question: OK confirms the ignition cycle.
    virtual void answerIgnitionQuestion(bool confirmed) = 0;
};
