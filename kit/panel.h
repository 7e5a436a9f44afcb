// A flat panel with optional one-pixel outer and inner bevels, a fill colour and a
// centred caption. Children are placed by their own geometry; the panel lays out nothing.
#pragma once

#include <QColor>
#include <QWidget>

namespace kit {

class Panel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(Bevel bevelOuter READ bevelOuter WRITE setBevelOuter)
    Q_PROPERTY(Bevel bevelInner READ bevelInner WRITE setBevelInner)
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
public:
    enum Bevel { None, Lowered, Raised };
    Q_ENUM(Bevel)

    explicit Panel(QWidget* parent = nullptr);

    Bevel bevelOuter() const { return m_outer; }
    Bevel bevelInner() const { return m_inner; }
    QColor color() const;
    QString caption() const { return m_caption; }
    void setBevelOuter(Bevel bevel);
    void setBevelInner(Bevel bevel);
    void setColor(const QColor& color);
    void setCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Bevel m_outer = Raised;
    Bevel m_inner = None;
    QColor m_color; // invalid: the button face
    QString m_caption;
};

} // namespace kit
