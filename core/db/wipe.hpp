// Wiping key material from memory before it is freed, so no copy of a database
// key, its raw form or a backup's password lingers in the heap once used.
// Called by the key, conversion and backup code.
#pragma once
#include <string>

namespace vantrel::core {

// Overwrites every byte the text holds (also what its capacity keeps beyond
// its size), then empties it.
void wipe(std::string& text);

// Wipes the text when the scope ends, on every way out.
class WipeOnExit {
public:
    explicit WipeOnExit(std::string& text) : text_(text) {}
    ~WipeOnExit() { wipe(text_); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    std::string& text_;
};

}  // namespace vantrel::core
