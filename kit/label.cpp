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
    adjustSize();
}

} // namespace kit
