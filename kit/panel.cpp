#include "kit/panel.h"

#include "kit/edges.h"

#include <QPainter>

namespace kit {

namespace {

void drawBevel(QPainter& painter, QRect& rect, Panel::Bevel bevel, const QPalette& palette) {
    if (bevel != Panel::None)
        drawEdge(painter, rect, bevel == Panel::Raised ? Edge::Raised : Edge::Lowered, palette);
}

} // namespace

Panel::Panel(QWidget* parent) : QWidget(parent) {}

QColor Panel::color() const {
    return m_color.isValid() ? m_color : palette().color(QPalette::Button);
}

void Panel::setBevelOuter(Bevel bevel) {
    m_outer = bevel;
    update();
}

void Panel::setBevelInner(Bevel bevel) {
    m_inner = bevel;
    update();
}

void Panel::setColor(const QColor& color) {
    m_color = color;
    update();
}

void Panel::setCaption(const QString& caption) {
    m_caption = caption;
    update();
}

void Panel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), color());
    QRect inside = rect();
    drawBevel(painter, inside, m_outer, palette());
    drawBevel(painter, inside, m_inner, palette());
    if (!m_caption.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(inside, Qt::AlignCenter, m_caption);
    }
}

} // namespace kit
