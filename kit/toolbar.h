// A toolbar with edge borders and buttons at fixed places, and a tool button whose Down
// state stays until the program changes it. Grouping and layout are left to the form.
#pragma once

#include <QPointer>
#include <QToolButton>
#include <QWidget>

namespace kit {

class ImageList;

class ToolBar : public QWidget {
    Q_OBJECT
public:
    explicit ToolBar(QWidget* parent = nullptr);

    // The list the buttons take their icons from; buttons refresh their icons from it.
    void setImages(const ImageList* images);
    const ImageList* images() const { return m_images; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ImageList* m_images = nullptr;
};

class ToolButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(bool stayDown READ isStayDown WRITE setStayDown)
    Q_PROPERTY(int imageIndex READ imageIndex WRITE setImageIndex)
    Q_PROPERTY(bool separator READ isSeparator WRITE setSeparator)
public:
    explicit ToolButton(QWidget* parent = nullptr);

    // The pressed look the program sets; independent of the mouse's own press.
    bool isStayDown() const { return m_stayDown; }
    void setStayDown(bool down);

    int imageIndex() const { return m_imageIndex; }
    void setImageIndex(int index);
    bool isSeparator() const { return m_separator; }
    void setSeparator(bool separator);

    // Takes the icon at imageIndex from the toolbar's image list.
    void refreshIcon();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_stayDown = false;
    int m_imageIndex = -1;
    bool m_separator = false;
};

} // namespace kit
