// The sends' limits: a bucket of tokens per address, and the verifiers' places.
#include "send_limits.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>

namespace {

struct Bucket {
    double tokens = 0;
    double at = 0;  // when `tokens` was counted
};

std::mutex bucketsLock;
std::map<std::string, Bucket> buckets;
double sendsPerMinute = 20;
// A flood from many addresses must not grow the map without end: past this many, the buckets
// that are full again (their addresses quiet for a minute) are dropped.
constexpr size_t kMostBuckets = 100000;

std::mutex placesLock;
std::condition_variable placeFreed;
int placesFree = 1;

}  // namespace

void SetSendRate(int perMinute) {
    const std::lock_guard hold(bucketsLock);
    sendsPerMinute = perMinute;
    buckets.clear();
}

int TakeSend(const std::string& address, double now) {
    const std::lock_guard hold(bucketsLock);
    const double perSecond = sendsPerMinute / 60.0;
    if (buckets.size() >= kMostBuckets) {
        std::erase_if(buckets, [&](const auto& entry) {
            return entry.second.tokens + (now - entry.second.at) * perSecond >= sendsPerMinute;
        });
    }
    auto [place, isNew] = buckets.try_emplace(address);
    Bucket& bucket = place->second;
    if (isNew) {
        bucket.tokens = sendsPerMinute;
    } else {
        bucket.tokens = std::min(sendsPerMinute, bucket.tokens + (now - bucket.at) * perSecond);
    }
    bucket.at = now;
    if (bucket.tokens >= 1) {
        bucket.tokens -= 1;
        return 0;
    }
    return std::max(1, static_cast<int>(std::ceil((1 - bucket.tokens) / perSecond)));
}

void SetVerifierCount(int count) {
    const std::lock_guard hold(placesLock);
    placesFree = count;
}

VerifierPlace::VerifierPlace(double seconds) {
    std::unique_lock hold(placesLock);
    held = placeFreed.wait_for(hold, std::chrono::duration<double>(seconds),
                               [] { return placesFree > 0; });
    if (held) {
        --placesFree;
    }
}

VerifierPlace::~VerifierPlace() {
    if (!held) {
        return;
    }
    {
        const std::lock_guard hold(placesLock);
        ++placesFree;
    }
    placeFreed.notify_one();
}
