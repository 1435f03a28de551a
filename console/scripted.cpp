/*
 * Replays queued key codes in order, spreading an extended key over two reads.
 */
#include "console/scripted.h"

#include "console/keys.h"

ScriptedBackend::ScriptedBackend(std::vector<int> keys) : pending_(std::move(keys)) {}

void ScriptedBackend::push(std::vector<int> keys) { pending_.insert(pending_.end(), keys.begin(), keys.end()); }

int ScriptedBackend::readKey() {
    if (scanPending_) {
        scanPending_ = false;
        return scan_;
    }
    if (next_ >= pending_.size()) throw ScriptExhausted();
    int code = pending_[next_++];
    ++keysRead;
    // key::ext(key::F1) is 0x13B: this read gives 0, the next gives 0x3B without moving next_ or
    // keysRead.
    if (code >= key::Extended) {
        scan_ = code - key::Extended;
        scanPending_ = true;
        return 0;
    }
    return code;
}
