#include "platform/scripted_backend.h"

namespace lorvan {

ScriptedBackend::ScriptedBackend(std::vector<ScriptStep> script, uint8_t videoMode)
    : script_(std::move(script)), videoMode_(videoMode) {}

void ScriptedBackend::Present(const ConsoleView& view) { ++presents; }

bool ScriptedBackend::PollKey(const ConsoleView& view) {
    ++polls;
    if (next_ >= script_.size()) return false;
    if (pollsSinceTake_ < script_[next_].afterPolls) {
        ++pollsSinceTake_;
        return false;
    }
    return true;
}

void ScriptedBackend::WaitForKey(const ConsoleView& view) {
    ++presents;
    if (onWait) onWait(view, next_);
    if (next_ >= script_.size()) {
        if (breakWhenScriptEnds) Break(255);
        throw ScriptExhausted{};
    }
    // Waiting lets the virtual time run until the key arrives.
    pollsSinceTake_ = script_[next_].afterPolls;
}

KeyEvent ScriptedBackend::TakeKey(const ConsoleView& view) {
    WaitForKey(view);
    if (onKeyTaken) onKeyTaken(view, next_);
    pollsSinceTake_ = 0;
    return script_[next_++].key;
}

}  // namespace lorvan
