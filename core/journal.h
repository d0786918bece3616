#pragma once

#include <vector>

namespace core {

class Journaled;

// Records which pieces of state a settling pass touched, so that the pass can tell
// by value whether it changed anything: a flag that is set and cleared again within
// one pass leaves the state as the pass found it.
class StateJournal {
public:
    // Starts recording; what was touched before is forgotten.
    void begin();
    // Stops recording and tells whether anything touched since begin() now differs
    // from the value it had then.
    bool end();

private:
    friend class Journaled;
    void record(Journaled& item);
    void forget(Journaled& item);

    bool recording_ = false;
    std::vector<Journaled*> touched_;
};

// A piece of application state that settling compares by value. Every mutator
// calls willChange() before it changes the value, and only when the value really
// changes.
class Journaled {
public:
    Journaled(Journaled const&) = delete;
    Journaled& operator=(Journaled const&) = delete;

protected:
    explicit Journaled(StateJournal& journal) : journal_(journal) {}
    ~Journaled();

    void willChange()
    {
        if (journal_.recording_ && !saved_)
            journal_.record(*this);
    }

private:
    friend class StateJournal;
    virtual void saveState() = 0;
    virtual bool differsFromSaved() const = 0;

    StateJournal& journal_;
    bool saved_ = false;
};

} // namespace core
