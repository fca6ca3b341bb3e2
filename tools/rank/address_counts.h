// How many connections each client holds at once, counted by its address.
#pragma once

#include <string>

// A place among one client's connections, at most `cap` of them (0: any number), given back
// when it goes. A proxy on this machine (127.0.0.1, ::1) speaks for all its clients and limits
// them itself: it is never counted.
struct AddressPlace {
    std::string key;  // "" when it is not counted
    bool held = true;
    AddressPlace(const AddressPlace&) = delete;
    AddressPlace& operator=(const AddressPlace&) = delete;
    AddressPlace(const std::string& ip, int cap);
    ~AddressPlace();
};

// What one client's connections are counted by: an IPv4 address, an IPv6 address's /64 (one
// household's network; an IPv4 address written as IPv6 is that IPv4 address). "" for text that
// is no numeric address.
std::string ClientKeyOf(const std::string& address);
