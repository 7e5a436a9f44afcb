#include "kit/label.h"

namespace kit {

Label::Label(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setContentsMargins(0, 0, 0, 0);
    setMargin(0);
    setIndent(0);
}

void Label::setCaption(const QString& caption) {
    setText(caption);
    // A hidden label is sized when it is shown. The main window's state labels are
    // written at every press and never shown, and measuring their text through the font
    // engine was most of a press's cost.
    if (!isHidden())
        adjustSize();
}

void Label::showEvent(QShowEvent* event) {
    adjustSize();
    QLabel::showEvent(event);
}

} // namespace kit
