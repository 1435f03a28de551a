#include "console/scripted.h"
ScriptedBackend::ScriptedBackend(std::vector<int> keys) : pending_(std::move(keys)) {}
void ScriptedBackend::push(std::vector<int> keys) { pending_.insert(pending_.end(), keys.begin(), keys.end()); }
int ScriptedBackend::readKey() { throw ScriptExhausted(); }
