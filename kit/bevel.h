// A lowered divider line along the bottom edge of its rectangle: a shadow line above a
// highlight line. Other bevel shapes are not needed by the program.
#pragma once

#include <QWidget>

namespace kit {

class Bevel : public QWidget {
    Q_OBJECT
public:
    explicit Bevel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kit
