#include "kit/toolbar.h"

#include "kit/edges.h"
#include "kit/imagelist.h"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace kit {

ToolBar::ToolBar(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
}

void ToolBar::setImages(const ImageList* images) {
    m_images = images;
    for (ToolButton* button : findChildren<ToolButton*>(Qt::FindDirectChildrenOnly))
        button->refreshIcon();
}

// Etched edges on all four sides: a lowered outer line inside a raised inner one.
void ToolBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRect r = rect();
    drawEdge(painter, r, Edge::Lowered, palette());
    drawEdge(painter, r, Edge::Raised, palette());
}

ToolButton::ToolButton(QWidget* parent) : QToolButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(16, 16));
}

void ToolButton::setStayDown(bool down) {
    m_stayDown = down;
    update();
}

void ToolButton::setImageIndex(int index) {
    m_imageIndex = index;
    refreshIcon();
}

void ToolButton::setSeparator(bool separator) {
    m_separator = separator;
    setEnabled(!separator);
    update();
}

void ToolButton::refreshIcon() {
    const auto* bar = qobject_cast<ToolBar*>(parentWidget());
    const ImageList* images = bar ? bar->images() : nullptr;
    if (images && m_imageIndex >= 0 && m_imageIndex < images->count())
        setIcon(QIcon(QPixmap::fromImage(images->at(m_imageIndex))));
    else
        setIcon(QIcon());
}

void ToolButton::paintEvent(QPaintEvent*) {
    if (m_separator)
        return;
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    if (m_stayDown)
        option.state |= QStyle::State_Sunken | QStyle::State_On;
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

} // namespace kit
