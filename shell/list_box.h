#pragma once

#include "control.h"

#include <functional>
#include <string>
#include <vector>

namespace shell {

class ListBoxPeer : public ControlPeer {
public:
    virtual void addItem(std::string const& item) = 0;
    virtual void removeItem(int index) = 0;
    virtual void setCurrentRow(int row) = 0;

protected:
    ~ListBoxPeer() = default;
};

// Lines kept in the order added, and the row the user has chosen among them.
class ListBox final : public Control, public HasPeer<ListBoxPeer> {
public:
    ListBox(Container& container, std::string name, Rect rect, std::vector<std::string> items = {}, Look look = {});

    std::vector<std::string> const& items() const { return items_; }
    int count() const { return static_cast<int>(items_.size()); }
    // The item at `index`, 0 being the oldest; an index past either end reads as empty.
    std::string const& item(int index) const;

    void addItem(std::string item);
    // The rows below `index` move up. When the chosen row goes, the one before it is
    // chosen, or the one after it when it was the first: a reader of the list stays
    // among its lines, as Qt's list views keep their current row.
    void removeItem(int index);

    // The chosen row, or -1 when there is none.
    int currentRow() const { return currentRow_; }
    void setCurrentRow(int row);

    std::function<void()> onClick;
    // The user chooses a row.
    void choose(int row);

    void accept(ControlVisitor& visitor) override { visitor.visit(*this); }

private:
    void saveState() override;
    bool differsFromSaved() const override;

    std::vector<std::string> items_;
    int currentRow_ = -1;
    std::vector<std::string> saved_;
    int savedRow_ = -1;
};

} // namespace shell
