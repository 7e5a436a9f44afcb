// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A top-level window as the program's windows expect it: fixed client size, a border
// style, never maximised or full screen, the button-face background, the font height its
// description asks for, the frame centred at first show and its position kept after that.
// Closing the main form ends the program; closing any other form only hides it.
#pragma once

#include <QMainWindow>
#include <QMargins>
#include <QPoint>

#include <optional>

namespace kit {

class Form : public QMainWindow {
    Q_OBJECT
    // A form description can give a font only in points; the forms are drawn in pixels.
    Q_PROPERTY(int fontPixelSize READ fontPixelSize WRITE setFontPixelSize)
public:
    enum class Border {
        Single, // fixed size, minimise and close boxes
        Dialog, // fixed size, close box only
    };

    explicit Form(QWidget* parent = nullptr);

    // Call once the form description has been loaded.
    void setClientSize(int width, int height);
    void setBorder(Border border);

    int fontPixelSize() const;
    void setFontPixelSize(int pixels);

    // Shows the form and brings it to the front, or only the latter when it is visible.
    void showInFront();

    // Another program destroyed the native window: the form forgets it and counts as
    // closed, so the next show makes a new one; for the main form the program ends.
    void nativeWindowLost();

    // The first form created by Application::CreateForm; closing it ends the program.
    static Form* mainForm();
    static void setMainForm(Form* form);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMargins windowFrameMargins() const;
    // Centres the window as if drawn with `frame`; returns the client's new corner.
    QPoint centreFrame(const QMargins& frame);

    bool m_placed = false;
    // Where the first show's centring last put the client, while nobody else has moved it,
    // and the frame it was centred for; whether that frame was one the manager had drawn.
    std::optional<QPoint> m_centredAt;
    QMargins m_centredFor;
    bool m_framed = false;
};

} // namespace kit
