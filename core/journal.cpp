/*
 * Tells whether anything recorded between begin and end differs from its saved state; saved_ marks
 * the items that touched_ points to.
 */
#include "journal.h"

#include <algorithm>

namespace core {

void StateJournal::begin()
{
    for (Journaled* item : touched_)
        item->saved_ = false;
    touched_.clear();
    recording_ = true;
}

bool StateJournal::end()
{
    recording_ = false;
    bool changed =
        std::any_of(touched_.begin(), touched_.end(), [](Journaled const* item) { return item->differsFromSaved(); });
    for (Journaled* item : touched_)
        item->saved_ = false;
    touched_.clear();
    return changed;
}

void StateJournal::record(Journaled& item)
{
    item.saveState();
    item.saved_ = true;
    touched_.push_back(&item);
}

void StateJournal::forget(Journaled& item)
{
    std::erase(touched_, &item);
}

Journaled::~Journaled()
{
    // An item still listed must leave the list as it dies, or end would follow a dangling pointer.
    if (saved_)
        journal_.forget(*this);
}

} // namespace core
