// The routes of the world table's HTTP API, and the page.
#pragma once

#include <httplib.h>

#include <string>

#include "connections.h"
#include "verify.h"

// The most a send's body may hold: a replay at its longest, in base64, and a name.
constexpr size_t kLargestSend = 6u << 20;

struct ServerSetup {
    std::string storeAddress;
    std::string pageDir;  // "" serves no page
    VerifierSetup verifier;
    int verifiers = 1;         // checks at once
    double verifierWait = 10;  // how long a send waits for a verifier before 503
    int sendsPerMinute = 20;   // from one address
    bool behindProxy = false;  // the client's address is the proxy's X-Forwarded-For
    // The connections one client may hold at once (0: any number).
    int connectionsPerAddress = 8;
};

// The routes, the limits on what a client may send and how slowly, and the JSON refusals.
void SetUpServer(GuardedServer& server, const ServerSetup& setup);
