/*
 * Plays scripted keys against a virtual clock and reports changed screens. Drawing calls go
 * through ShowFrame, which compares the view with the last copy shown. Pauses, settled polls and
 * key waits move virtualNs, and the pacer reads time from it alone. TakeKey goes through
 * WaitForKey, so both share the end-of-script exit.
 */
#include "platform/scripted_backend.h"

#include <algorithm>
#include <cstring>

namespace lorvan {

ScriptedBackend::ScriptedBackend(std::vector<ScriptStep> script, uint8_t videoMode)
    : script_(std::move(script)), videoMode_(videoMode) {}

bool ScriptedBackend::Differs(const ConsoleView& view) const {
    if (view.cells == nullptr) return false;
    return !shownValid_ || std::memcmp(view.cells->data(), shown_.data(), shown_.size()) != 0;
}

bool ScriptedBackend::ShowFrame(const ConsoleView& view) {
    // Differs is false for null cells, so the copy below never dereferences null.
    if (!Differs(view)) return false;
    shown_ = *view.cells;
    shownValid_ = true;
    ++frames;
    if (onFrame) onFrame(view);
    return true;
}

void ScriptedBackend::Present(const ConsoleView& view) {
    ++presents;
    if (ShowFrame(view)) pacer_.Presented(virtualNs);
}

void ScriptedBackend::BusyTick(const ConsoleView& view) {
    if (onBusyTick) onBusyTick(view);
    if (pacer_.BusyPresentDue(virtualNs) && ShowFrame(view)) pacer_.Presented(virtualNs);
}

void ScriptedBackend::PauseMs(int ms, const ConsoleView& view) {
    pausedMs += ms;
    if (ShowFrame(view)) pacer_.Presented(virtualNs);
    // Widened first: 3000 ms is 3,000,000,000 ns, too much for a 32-bit int.
    virtualNs += int64_t{ms} * 1'000'000;
}

bool ScriptedBackend::PollKey(const ConsoleView& view) {
    ++polls;
    // Tested before counting: with afterPolls 2, two polls return false and the third true.
    if (next_ < script_.size() && pollsSinceTake_ >= script_[next_].afterPolls) return true;
    if (next_ < script_.size()) ++pollsSinceTake_;
    if (pacer_.CountPoll(view.operations) && pacer_.SettleDue(virtualNs)) {
        const PollPacer::Settlement settlement = pacer_.SettleDebt(virtualNs, Differs(view));
        if (settlement.present) ShowFrame(view);
        // Work costs no virtual time: the sleep always lasts to its end.
        virtualNs = std::max(virtualNs, settlement.sleepUntil);
    }
    return false;
}

void ScriptedBackend::WaitForKey(const ConsoleView& view) {
    ++presents;
    if (ShowFrame(view)) pacer_.Presented(virtualNs);
    if (onWait) onWait(view, next_);
    if (next_ >= script_.size()) {
        if (breakWhenScriptEnds) Break(255);
        throw ScriptExhausted{};
    }
    // Waiting lets the virtual time run until the key arrives (a long wait
    // counts as 20 seconds, so that the clock never runs over).
    const uint64_t left = script_[next_].afterPolls - std::min(pollsSinceTake_, script_[next_].afterPolls);
    // With afterPolls 50 and 20 polls made, 30 are left, which adds 600 microseconds.
    virtualNs += static_cast<int64_t>(std::min<uint64_t>(left, 1'000'000)) * PollPacer::kPollNs;
    // Marks the delay as served, so a further wait or poll finds the key ready.
    pollsSinceTake_ = script_[next_].afterPolls;
}

KeyEvent ScriptedBackend::TakeKey(const ConsoleView& view) {
    WaitForKey(view);
    if (onKeyTaken) onKeyTaken(view, next_);
    pollsSinceTake_ = 0;
    // WaitForKey throws when the script is used up, so next_ is a valid index here.
    return script_[next_++].key;
}

}  // namespace lorvan
