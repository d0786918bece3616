#pragma once

// Qt's accessibility turned on where no screen reader turns it on, as on the offscreen
// platform, with every event that Qt would send a screen reader kept for the test.
// Qt turns it on only through its platform's accessibility, which only its private
// headers reach.

#include <QAccessible>
#include <QString>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <stdexcept>
#include <vector>

namespace shell::qt::testing {

class AccessibilityEvents {
public:
    struct Event {
        QAccessible::Event type = QAccessible::InvalidEvent;
        QObject* object = nullptr;
        int child = -1;
        // The name of the object or child it is about, as it was when it was sent.
        QString name;
    };

    AccessibilityEvents()
    {
        if (current_)
            throw std::logic_error("accessibility events are kept already");
        QPlatformAccessibility* accessibility = platform();
        if (!accessibility)
            throw std::runtime_error("this platform has no accessibility");
        current_ = this;
        previous_ = QAccessible::installUpdateHandler(keep);
        accessibility->setActive(true);
    }
    ~AccessibilityEvents()
    {
        platform()->setActive(false);
        QAccessible::installUpdateHandler(previous_);
        current_ = nullptr;
    }
    AccessibilityEvents(AccessibilityEvents const&) = delete;
    AccessibilityEvents& operator=(AccessibilityEvents const&) = delete;

    std::vector<Event> const& all() const { return events_; }
    // The events kept since the last call.
    std::vector<Event> take() { return std::exchange(events_, {}); }

private:
    static QPlatformAccessibility* platform()
    {
        QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
        return integration ? integration->accessibility() : nullptr;
    }

    static void keep(QAccessibleEvent* event)
    {
        Event kept{.type = event->type(), .object = event->object(), .child = event->child()};
        if (event->type() != QAccessible::ObjectDestroyed)
            if (QAccessibleInterface* about = event->accessibleInterface())
                kept.name = about->text(QAccessible::Name);
        current_->events_.push_back(kept);
    }

    static inline AccessibilityEvents* current_ = nullptr;
    QAccessible::UpdateHandler previous_ = nullptr;
    std::vector<Event> events_;
};

} // namespace shell::qt::testing
