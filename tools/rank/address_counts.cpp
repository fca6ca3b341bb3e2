// The connections each client address holds at once.
#include "address_counts.h"

#include <arpa/inet.h>

#include <cstring>
#include <map>
#include <mutex>

namespace {

// Limits simultaneous connections per client by keeping a shared count under each address key.
// Constructing an AddressPlace tries to take a place and destroying it gives that place back, both
// under the one lock. An empty key marks an object that has nothing to give back.
std::mutex countsLock;
std::map<std::string, int> counts;

}  // namespace

AddressPlace::AddressPlace(const std::string& ip, int cap) {
    if (cap <= 0 || ip == "127.0.0.1" || ip == "::1") {
        return;
    }
    key = ClientKeyOf(ip);
    if (key.empty()) {
        return;
    }
    const std::lock_guard hold(countsLock);
    int& count = counts[key];
    // The cap is at least 1 here, so a newly made zero entry is always taken up.
    held = count < cap;
    if (held) {
        ++count;
    } else {
        // Stops the destructor from lowering a count this object never raised.
        key.clear();
    }
}

AddressPlace::~AddressPlace() {
    if (key.empty()) {
        return;
    }
    const std::lock_guard hold(countsLock);
    // The map holds the addresses that have connections now, and no more.
    if (--counts[key] <= 0) {
        counts.erase(key);
    }
}

std::string ClientKeyOf(const std::string& address) {
    unsigned char bytes[16];
    if (inet_pton(AF_INET, address.c_str(), bytes) == 1) {
        return "4:" + std::string(reinterpret_cast<char*>(bytes), 4);
    }
    if (inet_pton(AF_INET6, address.c_str(), bytes) != 1) {
        return "";
    }
    static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::memcmp(bytes, kMapped, sizeof kMapped) == 0) {
        // An IPv4 address in its IPv6-mapped form shares the plain form's key.
        return "4:" + std::string(reinterpret_cast<char*>(bytes) + 12, 4);
    }
    // Only the first 64 bits count, so addresses sharing that prefix share one cap.
    return "6:" + std::string(reinterpret_cast<char*>(bytes), 8);
}
