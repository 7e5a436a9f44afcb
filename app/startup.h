// Start-up failures of the windowing system as the user should see them. Qt aborts the
// process, after advice to reinstall, when it cannot open the platform; while a
// StartupGuard stands, that abort becomes one line on standard error naming the cause
// and exit code 1. It does not change how Qt picks or opens the platform.
#pragma once

#include <QStringList>

namespace app {

class StartupGuard {
public:
    // Create before the application object; Qt's other messages are held back meanwhile.
    StartupGuard(int argc, char** argv);
    ~StartupGuard();
    StartupGuard(const StartupGuard&) = delete;
    StartupGuard& operator=(const StartupGuard&) = delete;

    // Call once the application object exists: passes the held messages on.
    void release();

private:
    bool m_armed = true;
};

// Why the platform named by the environment and `arguments` cannot start, as the line
// StartupGuard prints ("zelvan: cannot connect to display \":99\"").
QString startupFailure(const QStringList& arguments);

} // namespace app
