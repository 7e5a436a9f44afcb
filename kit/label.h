// A label that sizes itself to its caption, as the forms' labels do. Layout of several
// labels relative to each other is left to the form description.
#pragma once

#include <QLabel>

namespace kit {

class Label : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
public:
    explicit Label(QWidget* parent = nullptr);

    QString caption() const { return text(); }
    void setCaption(const QString& caption);

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace kit
