#pragma once
// The preview window TFormPv: a small tool window above the main window that shows the
// whole page. It holds no logic of its own: the main window draws the picture
// (document/previewpage) and hands it over; the window reports what the user does to
// it through its handlers.

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class TFormPv;
}

class TFormPv : public QWidget {
    Q_OBJECT
public:
    explicit TFormPv(QWidget* parent);
    ~TFormPv() override;

    // The window's handlers, set by the main window.
    std::function<void()> FormPaint;   // the picture is needed anew
    std::function<void()> FormResize;  // the client area changed size
    std::function<void()> FormShow;
    std::function<void()> FormClose;   // the user closed it; it is hidden, not destroyed

    // The assembled picture of the client area, copied to the screen as it is.
    void ShowBuffer(QImage buffer);
    const QImage& Buffer() const { return buffer_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::TFormPv> ui;
    QImage buffer_;
};
