#pragma once

#include "window.h"

#include <cstdint>

namespace shell {

// A variable of a window that settling compares by value, such as a counter.
template <class T> class Variable final : public Journaled {
public:
    Variable(Window& window, T initial = {}) : Journaled(window.application().journal()), value_(std::move(initial)) {}

    T const& get() const { return value_; }
    operator T const&() const { return value_; }
    Variable& operator=(T value)
    {
        if (value == value_)
            return *this;
        willChange();
        value_ = std::move(value);
        return *this;
    }

private:
    void saveState() override { saved_ = value_; }
    bool differsFromSaved() const override { return value_ != saved_; }

    T value_;
    T saved_{};
};

// The 16-bit signed counters of the windows.
using Int16 = Variable<std::int16_t>;

} // namespace shell
