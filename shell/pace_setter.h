#pragma once

// What chooses a drill's delay while its trainee asks the delay to follow them
// ("auto"): the coach, which a program hands the window as it hands it a Recorder.
// The window knows nothing of how the pace is found; it only chooses the delay option
// of the period it is told, as a click would.

#include "record.h"

#include <functional>
#include <string>

namespace shell {

class PaceSetter {
public:
    virtual ~PaceSetter() = default;
    // The period to play at as auto begins for `trainee`, `currentMs` being chosen.
    virtual int begin(std::string const& trainee, int currentMs) = 0;
    // The period to play at from now, after `attempt` went to the record under auto.
    virtual int after(Attempt const& attempt, int currentMs) = 0;

    // Set by the window that the pace serves: a pace that learns the trainee's record
    // only after begin() has returned tells the period to play at so.
    std::function<void(int periodMs)> onPace;
};

} // namespace shell
