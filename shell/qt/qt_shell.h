#pragma once

// The Qt 6 Widgets backend: a top-level widget for each shown window, holding the
// peers of its controls.

#include "qt/look.h"
#include "toolkit.h"

#include <QPointer>
#include <QWidget>

#include <map>

namespace shell::qt {

class QtShell final : public Backend {
public:
    explicit QtShell(Application& application);
    ~QtShell();
    QtShell(QtShell const&) = delete;
    QtShell& operator=(QtShell const&) = delete;

    void windowShown(Window& window, bool activate) override;
    void windowClosed(Window& window) override;

    // The top-level widget of an open window, or null.
    QWidget* widgetOf(Window const& window) const;

private:
    Application& application_;
    std::map<Window const*, QPointer<QWidget>> widgets_;
};

} // namespace shell::qt
