#include "kit/statusbar.h"

#include "kit/edges.h"

#include <QPainter>

#include <stdexcept>
#include <string>

namespace kit {

namespace {
constexpr int kGap = 2; // between panels, and above them
}

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
}

void StatusBar::addPanel(const QString& text, int width) {
    m_panels.push_back({text, width});
    update();
}

QString StatusBar::panelText(int index) const {
    if (index < 0 || index >= panelCount())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return m_panels[index].text;
}

void StatusBar::setPanelText(int index, const QString& text) {
    if (index < 0 || index >= panelCount())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    m_panels[index].text = text;
    update(panelRect(index));
}

QRect StatusBar::panelRect(int index) const {
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += m_panels[i].width;
    const bool last = index == panelCount() - 1;
    const int right = last ? width() : left + m_panels[index].width - kGap;
    return QRect(QPoint(left, kGap), QPoint(right - 1, height() - 1));
}

void StatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int i = 0; i < panelCount(); ++i) {
        QRect r = panelRect(i);
        drawEdge(painter, r, Edge::Lowered, palette());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(r.adjusted(1, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         m_panels[i].text);
    }
}

} // namespace kit
