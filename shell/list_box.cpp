/*
 * Keeps the lines and the chosen row, and mirrors changes to the peer where one is attached. A
 * change calls willChange() before it touches either, while the old state can still be saved, and
 * tells the peer last. The row stays -1 or a valid index.
 */
#include "list_box.h"

#include "window.h"

namespace shell {

ListBox::ListBox(Container& container, std::string name, Rect rect, std::vector<std::string> items, Look look)
    : Control(container, std::move(name), rect, std::move(look)), items_(std::move(items))
{
}

std::string const& ListBox::item(int index) const
{
    static std::string const none;
    if (index < 0 || index >= count())
        return none;
    return items_[static_cast<std::size_t>(index)];
}

void ListBox::addItem(std::string item)
{
    willChange();
    items_.push_back(std::move(item));
    tellPeer([this](ListBoxPeer& peer) { peer.addItem(items_.back()); });
}

void ListBox::removeItem(int index)
{
    if (index < 0 || index >= count())
        return;
    willChange();
    items_.erase(items_.begin() + index);
    // With row 2 chosen, removing row 2 or row 0 gives 1. Removing a chosen row 0 keeps 0, now the
    // next item, or gives -1 once the list is empty.
    if (currentRow_ == index)
        currentRow_ = index > 0 ? index - 1 : (items_.empty() ? -1 : 0);
    else if (currentRow_ > index)
        --currentRow_;
    tellPeer([this, index](ListBoxPeer& peer) {
        // The row goes after the removal, as it counts the remaining items.
        peer.removeItem(index);
        peer.setCurrentRow(currentRow_);
    });
}

void ListBox::setCurrentRow(int row)
{
    if (row < -1 || row >= count())
        row = -1;
    if (row == currentRow_)
        return;
    willChange();
    currentRow_ = row;
    tellPeer([row](ListBoxPeer& peer) { peer.setCurrentRow(row); });
}

void ListBox::choose(int row)
{
    if (!takesInput())
        return;
    raise([this, row] {
        setCurrentRow(row);
        if (onClick)
            onClick();
    });
}

void ListBox::saveState()
{
    saved_ = items_;
    savedRow_ = currentRow_;
}

bool ListBox::differsFromSaved() const
{
    return currentRow_ != savedRow_ || items_ != saved_;
}

} // namespace shell
