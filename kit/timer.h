// A periodic timer in the shape the forms use: an interval and an Enabled switch, ticks
// delivered as events. It keeps precise time and reports a start it could not make.
#pragma once

#include <QObject>
#include <QTimer>

class QThread;

namespace kit {

class Timer : public QObject {
    Q_OBJECT
    Q_PROPERTY(int interval READ interval WRITE setInterval)
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled)
public:
    explicit Timer(QObject* parent = nullptr);

    int interval() const { return m_timer.interval(); }
    void setInterval(int ms);
    bool isEnabled() const { return m_enabled; }
    // Enabling a timer the system cannot start throws "Not enough timers available".
    void setEnabled(bool enabled);
    bool isActive() const { return m_timer.isActive(); }
    Qt::TimerType timerType() const { return m_timer.timerType(); }

    // Test seam: timers created while a thread is set run in that thread. One that has not
    // been started has no event loop, so Qt really refuses to start them there.
    static void createInThreadForTesting(QThread* thread);

signals:
    void timer();

private:
    void restart();

    QTimer m_timer;
    bool m_enabled = false;
};

} // namespace kit
