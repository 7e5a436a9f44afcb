#include "kit/form.h"

#include "kit/accessible.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>

namespace kit {

namespace {
QPointer<Form> theMainForm;
}

Form::Form(QWidget* parent) : QMainWindow(parent) {
    installAccessibleInterfaces();
    setBackgroundRole(QPalette::Button);
    setBorder(Border::Single);
}

void Form::setClientSize(int width, int height) {
    if (QWidget* client = centralWidget())
        client->setFixedSize(width, height);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
}

void Form::setBorder(Border border) {
    Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                            Qt::MSWindowsFixedSizeDialogHint;
    if (border == Border::Single)
        flags |= Qt::Window | Qt::WindowMinimizeButtonHint;
    else
        flags |= Qt::Dialog;
    setWindowFlags(flags);
}

void Form::showInFront() {
    show();
    raise();
    activateWindow();
}

Form* Form::mainForm() { return theMainForm; }
void Form::setMainForm(Form* form) { theMainForm = form; }

void Form::showEvent(QShowEvent* event) {
    if (!m_placed && !event->spontaneous()) {
        m_placed = true;
        if (QScreen* s = screen()) {
            const QRect area = s->availableGeometry();
            move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
        }
    }
    QMainWindow::showEvent(event);
}

void Form::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted() && this == theMainForm)
        QCoreApplication::quit();
}

} // namespace kit
