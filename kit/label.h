// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A label that sizes itself to its caption, as the forms' labels do. Layout of several
// labels relative to each other is left to the form description. A hidden label keeps
// its caption to itself until it is shown, so writing it tells assistive technology
// nothing and measures no text.
#pragma once

#include <QLabel>

#include <optional>

namespace kit {

class Label : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
public:
    explicit Label(QWidget* parent = nullptr);

    QString caption() const { return m_held ? *m_held : text(); }
    void setCaption(const QString& caption);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The caption written while hidden, not yet the label's text.
    std::optional<QString> m_held;
};

} // namespace kit
