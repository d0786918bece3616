#pragma once

// The Qt 6 Widgets backend: one widget peer for each control of a shown window. The
// peers mirror the model and turn what the user does into one call on it.

#include "shell/toolkit.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <map>

namespace shell::qt {

// Pixels for a length in twips at the screen's logical resolution.
int pixels(int twips);

// The families of `wanted` that are installed, in their order, or all of them when
// none is. Qt resolves each requested family that is not installed through
// fontconfig, which slows start-up and does not change the font it picks.
QStringList installedFamilies(QStringList const& wanted);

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
