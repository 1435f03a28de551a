// A console backend for tests: keys come from a script; running out of keys
// throws ScriptExhausted so that a test fails instead of hanging.
#pragma once
#include <stdexcept>
#include <vector>

#include "console/console.h"

struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("the key script ran out") {}
};

class ScriptedBackend : public ConsoleBackend {
public:
    // Keys as plain codes, or key::ext(scan) for extended keys.
    explicit ScriptedBackend(std::vector<int> keys = {});
    void push(std::vector<int> keys);
    void present(const Console&) override { ++presents; }
    int readKey() override;
    void bell() override { ++bells; }
    bool finished() const { return next_ >= pending_.size() && !scanPending_; }

    int presents = 0;
    int bells = 0;
    int keysRead = 0;   // key waits answered (an extended key counts once)
private:
    std::vector<int> pending_;
    std::size_t next_ = 0;
    bool scanPending_ = false;
    int scan_ = 0;
};
