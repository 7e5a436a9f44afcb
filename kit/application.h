// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: the look and font the forms are designed for, the forms'
// creation and ownership, the message loop, and the default error handler that reports
// a failed event handler and lets the program carry on. It knows no particular form and
// no particular program: the program hands it its identity.
#pragma once

#include "kit/form.h"

#include <QApplication>
#include <QImage>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace kit {

// Who the program is: the title that names the application and captions the error boxes,
// its version, the desktop file name it reports (the application id) and the picture every
// window carries as its icon. Plain data, so it can be made before the application object.
struct Identity {
    QString title;
    QString version;
    QString desktopFileName;
    QImage icon;
};

// Applies the classic style, the mapping of the forms' font family and the start-up format
// settings. Called by Application, and by tests that build forms under a plain
// QApplication, before any form exists.
void setUpLook(QApplication& app);

// Gives the application the program's identity; Application does it, tests may.
void setIdentity(QApplication& app, const Identity& identity);

// The family the form descriptions ask for.
QString designFontFamily();

// The platform's own status-bar font where it names one, else `fallback`.
QFont statusBarFont(const QFont& fallback);

// The title the program's identity gave, else the program file's name.
QString applicationTitle();

// Adds "." when the message's last character sorts after it, as the error boxes do.
QString withFinalStop(const QString& message);

// Where error boxes go: caption, text. The default shows a modal message box with a
// stop icon and an OK button. Tests replace it.
using MessageSink = std::function<void(const QString& caption, const QString& text)>;
void setMessageSink(MessageSink sink);

// The default handler: reports the message, captioned with the application title.
void handleException(const QString& message);
void handleCurrentException();

// What the exception being handled says; "Unknown failure" when it is no std::exception.
QString currentExceptionMessage();

// The box for a failure while the forms are created.
void showApplicationError(const QString& message);

// Runs an event handler and routes anything it throws to the default handler, so that
// no exception unwinds through Qt's own frames.
template <class Handler> void guarded(Handler&& handler) noexcept {
    try {
        handler();
    } catch (...) {
        handleCurrentException();
    }
}

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv, const Identity& identity);
    ~Application() override;

    // Makes a form and stores it in `ref`. The first form becomes the main form.
    template <class T> void CreateForm(T*& ref) {
        auto form = std::make_unique<T>();
        ref = form.get();
        if (!Form::mainForm())
            Form::setMainForm(ref);
        m_forms.push_back(std::move(form));
    }

    // Shows the main form and runs the message loop until it closes.
    int Run();

    // Last line of defence for a failure that escaped a handler's own guard.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    std::vector<std::unique_ptr<Form>> m_forms;
};

} // namespace kit
