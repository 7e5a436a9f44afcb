// A periodic timer in the shape the forms use: an interval and an Enabled switch, ticks
// delivered as events. It keeps precise time and reports a start it could not make.
#pragma once

#include <QObject>
#include <QTimer>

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

    // Test seam: while set, every start fails as if the system had no timer left.
    static void failStartsForTesting(bool fail);

signals:
    void timer();

private:
    void restart();

    QTimer m_timer;
    bool m_enabled = false;
};

} // namespace kit
