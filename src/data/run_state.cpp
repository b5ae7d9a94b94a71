/*
 * Keeps one RunState behind g(); after reset_state, references taken from g() earlier do not see
 * the new one.
 */
#include "data/run_state.h"

namespace data {

namespace {
std::unique_ptr<RunState>& holder() {
    static std::unique_ptr<RunState> s = std::make_unique<RunState>();
    return s;
}
}  // namespace

RunState& g() { return *holder(); }
void reset_state() { holder() = std::make_unique<RunState>(); }

}  // namespace data
