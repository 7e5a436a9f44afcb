// A status bar of text panels of given widths; the last panel reaches the right end.
// No size grip and no simple mode: the program only writes panel texts.
#pragma once

#include <QStringList>
#include <QVector>
#include <QWidget>

namespace kit {

class StatusBar : public QWidget {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    void addPanel(const QString& text, int width);
    int panelCount() const { return static_cast<int>(m_panels.size()); }
    QString panelText(int index) const;
    // Throws std::out_of_range for a panel that does not exist.
    void setPanelText(int index, const QString& text);
    // The panel's rectangle in the bar's coordinates.
    QRect panelRect(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Panel {
        QString text;
        int width;
    };
    QVector<Panel> m_panels;
};

} // namespace kit
