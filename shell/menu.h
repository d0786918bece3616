#pragma once

#include <string>
#include <vector>

namespace shell {

class Window;

// An item of a menu; its caption is "-" for a separator.
struct MenuItem {
    std::string name;
    std::string caption;
    bool isSeparator() const { return caption == "-"; }
};

// A menu of the window's menu bar. Its items show text and do nothing.
class Menu final {
public:
    Menu(Window& window, std::string name, std::string caption, std::vector<MenuItem> items);

    std::string const& name() const { return name_; }
    std::string const& caption() const { return caption_; }
    std::vector<MenuItem> const& items() const { return items_; }

private:
    std::string name_;
    std::string caption_;
    std::vector<MenuItem> items_;
};

} // namespace shell
