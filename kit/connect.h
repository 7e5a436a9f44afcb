// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Binds a control's event to a form's handler so that whatever the handler throws goes
// to the default error handler at the handler's edge, never through Qt's own frames.
#pragma once

#include "kit/application.h"

#include <QObject>

namespace kit {

template <class Sender, class Signal, class Form, class... Args>
QMetaObject::Connection on(Sender* sender, Signal signal, Form* form,
                           void (Form::*handler)(Args...)) {
    return QObject::connect(sender, signal, form, [form, handler](Args... args) {
        guarded([&] { (form->*handler)(args...); });
    });
}

} // namespace kit
