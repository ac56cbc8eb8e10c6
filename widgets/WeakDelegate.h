#pragma once

#include <QObject>
#include <QPointer>

// A weak reference to a delegate. A delegate that is a QObject is forgotten when it is destroyed;
// any other delegate has to stay alive while it is set (or be reset).
template <class Delegate> class WeakDelegate {
public:
    void set(Delegate* delegate) {
        m_delegate = delegate;
        m_object = dynamic_cast<QObject*>(delegate);
        m_tracked = !m_object.isNull();
    }
    Delegate* get() const { return (m_tracked && m_object.isNull()) ? nullptr : m_delegate; }

private:
    Delegate* m_delegate = nullptr;
    QPointer<QObject> m_object;
    bool m_tracked = false;
};
