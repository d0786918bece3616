/*
 * Stores a menu's texts and items, then registers the menu with its window.
 */
#include "menu.h"

#include "window.h"

namespace shell {

Menu::Menu(Window& window, std::string name, std::string caption, std::vector<MenuItem> items)
    : name_(std::move(name)), caption_(std::move(caption)), items_(std::move(items))
{
    window.adopt(*this);
}

} // namespace shell
