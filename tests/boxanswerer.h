#pragma once
// Answers every message box of the program as soon as it is shown, keeping its text:
// the window tests run the program's real error box, which would otherwise wait for a
// click that never comes. `seen` runs first with each box while it is still shown.

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <functional>

class TBoxAnswerer {
public:
    explicit TBoxAnswerer(std::function<void(QMessageBox&)> seen = {}) : seen_(std::move(seen)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                Texts << box->text();
                if (seen_)
                    seen_(*box);
                box->accept();
            }
        });
        timer_.start();
    }
    QStringList Texts;

private:
    std::function<void(QMessageBox&)> seen_;
    QTimer timer_;
};
