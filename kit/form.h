// A top-level window as the program's windows expect it: fixed client size, a border
// style, centred at first show, position kept after that. Closing the main form ends the
// program; closing any other form only hides it.
#pragma once

#include <QMainWindow>

namespace kit {

class Form : public QMainWindow {
    Q_OBJECT
public:
    enum class Border {
        Single, // fixed size, minimise and close boxes
        Dialog, // fixed size, close box only
    };

    explicit Form(QWidget* parent = nullptr);

    // Call once the form description has been loaded.
    void setClientSize(int width, int height);
    void setBorder(Border border);

    // Shows the form and brings it to the front, or only the latter when it is visible.
    void showInFront();

    // The first form created by Application::CreateForm; closing it ends the program.
    static Form* mainForm();
    static void setMainForm(Form* form);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_placed = false;
};

} // namespace kit
