// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/screenreader.h"

namespace platform {

struct ScreenReader::Impl {};

ScreenReader::ScreenReader(QObject* parent) : QObject(parent) {}
ScreenReader::~ScreenReader() = default;

bool ScreenReader::on() { return false; }
bool ScreenReader::editableTextOnly() const { return false; }
void ScreenReader::onEditableTextOnlyChanged(std::function<void()>) {}

} // namespace platform
