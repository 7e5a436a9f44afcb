// One-pixel 3D edges as the classic controls draw them: light on one pair of sides,
// shadow on the other. Only the drawing; which control wants which edge is its own.
#pragma once

#include <QPainter>
#include <QPalette>

namespace kit {

enum class Edge { Raised, Lowered };

// Draws the edge just inside `rect` and shrinks `rect` by one pixel on every side.
inline void drawEdge(QPainter& painter, QRect& rect, Edge edge, const QPalette& palette) {
    const QColor light = palette.color(QPalette::Light);
    const QColor dark = palette.color(QPalette::Dark);
    painter.setPen(edge == Edge::Raised ? light : dark);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(edge == Edge::Raised ? dark : light);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
    rect.adjust(1, 1, -1, -1);
}

} // namespace kit
