// How often one address may send a game, and how many games are checked at once.
#pragma once

#include <string>

// A token bucket for each address: `perMinute` sends, all at once after a quiet minute.
void SetSendRate(int perMinute);
// 0 when the address may send now (the send is counted), else the whole seconds until it may.
int TakeSend(const std::string& address, double now);

// At most `count` checks at once.
void SetVerifierCount(int count);
// One of the checks' places, waited for at most `seconds`; released when it goes.
struct VerifierPlace {
    bool held = false;
    VerifierPlace(const VerifierPlace&) = delete;
    VerifierPlace& operator=(const VerifierPlace&) = delete;
    explicit VerifierPlace(double seconds);
    ~VerifierPlace();
};
